#include "orbit_envelope/report/search_window.hpp"

#include <charconv>
#include <cmath>

#include "orbit_envelope/envelope/rows.hpp"

namespace larkspan::orbit_envelope {
namespace {

// Written with to_chars: the C library's printf follows the user's locale
// once the window has set it, and a comma would break the pasted numbers.
std::string tenth(double value) {
    char buf[64];
    const auto end = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 1).ptr;
    return std::string(buf, end);
}

std::string whole(double value) { return std::to_string(static_cast<long long>(value)); }

std::string line(const std::string& designation, double rate_min, double rate_max, double pa_start, double pa_end) {
    if (!std::isfinite(rate_min) || !std::isfinite(rate_max) || !std::isfinite(pa_start) || !std::isfinite(pa_end)) {
        return {};
    }
    // Rounded outward as the tables round them, so the window holds every variant.
    return designation + "  " + tenth(floor_tenth(rate_min)) + "–" + tenth(ceil_tenth(rate_max)) + " ″/min  PA " +
           whole(std::floor(pa_start)) + "–" + whole(std::ceil(pa_end)) + "°";
}

}  // namespace

std::string search_window_line(const ObjectEnvelope& object) {
    if (object.site) {
        const SiteRow& s = *object.site;
        if (s.variants == 0) return {};
        return line(s.designation, s.rate_min, s.rate_max, s.pa_start, s.pa_end);
    }
    const EnvelopeRow& g = object.row;
    if (!g.has_motion()) return {};
    return line(g.designation, g.rate_min, g.rate_max, g.pa_start, g.pa_end);
}

std::string search_window_text(const std::vector<const ObjectEnvelope*>& objects) {
    std::string out;
    for (const ObjectEnvelope* o : objects) {
        const std::string l = search_window_line(*o);
        if (!l.empty()) out += l + "\n";
    }
    return out;
}

}  // namespace larkspan::orbit_envelope
