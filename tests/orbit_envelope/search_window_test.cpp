#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "orbit_envelope/report/search_window.hpp"

namespace larkspan::orbit_envelope {
namespace {

const double NaN = std::nan("");

EnvelopeRow geo(double rate_min, double rate_max, double pa_start, double pa_end) {
    return {"P21Abc", 3, rate_min, rate_max, 1.0, pa_start, pa_end, pa_start > pa_end, 20, 0.0};
}
SiteRow seen(std::int64_t variants, double rate_min, double rate_max, double pa_start, double pa_end) {
    return {"P21Abc", variants, rate_min, rate_max, 1.0, rate_min, rate_max, pa_start, pa_end, 20.0};
}

TEST(SearchWindow, OneLinePerObjectFromTheSiteWhenThereIsOne) {
    const struct {
        const char* name;
        ObjectEnvelope object;
        std::string line;
    } cases[] = {
        // The site's unrounded values are rounded outward; the geocentric row is not read.
        {"site", {geo(5.0, 9.0, 10, 20), seen(3, 0.83, 1.37, 112.4, 130.2), {}, {}}, "P21Abc  0.8–1.4 ″/min  PA 112–131°"},
        // Values on a tenth or a whole degree stay where they are.
        {"site on the tenth", {geo(5.0, 9.0, 10, 20), seen(3, 0.8, 1.4, 112.0, 131.0), {}, {}},
         "P21Abc  0.8–1.4 ″/min  PA 112–131°"},
        // The geocentric row holds its rates rounded already: not moved a second tenth.
        {"geocentric", {geo(1.2, 3.5, 20.5, 40.5), {}, {}, {}}, "P21Abc  1.2–3.5 ″/min  PA 20–41°"},
        {"arc through 0", {geo(1.2, 3.5, 350.2, 10.4), {}, {}, {}}, "P21Abc  1.2–3.5 ″/min  PA 350–11°"},
        {"no motion", {envelope_row_without_motion("P21Abc", 3), {}, {}, {}}, ""},
        // No motion from the site: the Earth's centre is no stand-in for it.
        {"no motion from the site", {geo(1.2, 3.5, 20, 40), site_row_without_motion("P21Abc"), {}, {}}, ""},
        {"site row with a value missing", {geo(1.2, 3.5, 20, 40), seen(3, 0.5, NaN, 10, 20), {}, {}}, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(search_window_line(c.object), c.line) << c.name;
}

TEST(SearchWindow, TextSkipsObjectsWithoutMotion) {
    ObjectEnvelope a{geo(1.2, 3.5, 20, 40), {}, {}, {}};
    ObjectEnvelope none{envelope_row_without_motion("K24Z", 2), {}, {}, {}};
    ObjectEnvelope b{geo(0.1, 0.3, 300, 5), {}, {}, {}};
    b.row.designation = "C7";
    EXPECT_EQ(search_window_text({&a, &none, &b}),
              "P21Abc  1.2–3.5 ″/min  PA 20–40°\nC7  0.1–0.3 ″/min  PA 300–5°\n");
    EXPECT_EQ(search_window_text({&none}), "");
}

}  // namespace
}  // namespace larkspan::orbit_envelope
