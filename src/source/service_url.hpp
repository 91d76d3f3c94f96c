#pragma once
// Where the orbit service publishes CUSTOM.ORB, status.json and orbits.all.
#include <string>

namespace larkspan {

inline constexpr const char* ORBIT_SERVICE_ENV = "LARKSPAN_ORBIT_SERVICE";

// The compiled-in HTTPS directory URL, or LARKSPAN_ORBIT_SERVICE when set
// (a "/" is added when the override lacks it). Always ends with "/".
std::string orbit_service_base_url();
std::string default_source_url();  // base + "CUSTOM.ORB"
std::string default_status_url();  // base + "status.json"
std::string default_variants_url();  // base + "orbits.all"

// The status document beside a source URL.
std::string status_url_for(const std::string& source_url);

}  // namespace larkspan
