#pragma once
// Synthetic MPCORB records for the benchmarks: 202 characters, keys
// "K000000" upward in ascending order; `changed` alters the observation count.
#include <cstdio>
#include <string>

namespace larkspan::bench {

inline std::string record(std::size_t i, bool changed) {
    char key[32];
    std::snprintf(key, sizeof key, "K%06zu", i);
    char buf[512];
    std::snprintf(buf, sizeof buf,
                  "%-7s %5.2f  0.15 K26CG %9.5f  %9.5f  %9.5f  %9.5f  %9.7f %11.8f %11.7f  0 NEOCP     %5zu   1    2 "
                  "days 0.45 M-v 3Eh orbfeed    0000 %-28s20261216",
                  key, 18.0 + static_cast<double>(i % 700) / 100.0, static_cast<double>(i % 36000) / 100.0,
                  static_cast<double>((i * 7) % 36000) / 100.0, static_cast<double>((i * 13) % 36000) / 100.0,
                  static_cast<double>(i % 4000) / 100.0, 0.1 + static_cast<double>(i % 600) / 1000.0,
                  0.5 + static_cast<double>(i % 997) / 1000.0, 1.0 + static_cast<double>(i % 2000) / 1000.0,
                  changed ? 7 + i % 20 : 3 + i % 20, key);
    std::string s(buf);
    s.resize(202, ' ');
    return s;
}

}  // namespace larkspan::bench
