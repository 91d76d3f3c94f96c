#include "source/service_url.hpp"

#include "platform/system.hpp"

namespace larkspan {

std::string orbit_service_base_url() {
    std::string base = LARKSPAN_ORBIT_SERVICE_URL;
    if (auto env = platform::get_env(ORBIT_SERVICE_ENV); env && !env->empty()) base = *env;
    if (!base.ends_with('/')) base += '/';
    return base;
}

std::string default_source_url() { return orbit_service_base_url() + "CUSTOM.ORB"; }
std::string default_status_url() { return orbit_service_base_url() + "status.json"; }
std::string default_variants_url() { return orbit_service_base_url() + "orbits.all"; }

std::string status_url_for(const std::string& source_url) {
    if (source_url == default_source_url()) return default_status_url();
    const auto slash = source_url.rfind('/');
    if (slash == std::string::npos) return source_url + "/status.json";
    return source_url.substr(0, slash) + "/status.json";
}

}  // namespace larkspan
