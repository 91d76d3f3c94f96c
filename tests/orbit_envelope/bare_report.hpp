#pragma once
// A report to fill by hand, for the tests of the page and the document.
#include <cstddef>

#include "orbit_envelope/report/report.hpp"

namespace larkspan::orbit_envelope {

// A report of `samples` variants from 17 lines at `when`, without objects yet.
inline EnvelopeReport bare_report(double when, std::size_t samples) {
    EnvelopeReport r;
    r.when_jd = when;
    r.cadence_seconds = 60;
    r.source_url = "http://x/orbits.all";
    r.samples = samples;
    r.lines = 17;
    return r;
}

}  // namespace larkspan::orbit_envelope
