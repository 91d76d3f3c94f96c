#pragma once
// Catalogues made from record lines, for tests and benchmarks.
#include <stdexcept>
#include <string>
#include <vector>

#include "catalogue/orbit_file.hpp"

namespace larkspan::test {

// A record line as the orbit service writes it: `key`, a field that tells
// versions apart, and the last-observation date where the format keeps it.
inline std::string record_line(const std::string& key, const std::string& version = "v1") {
    std::string line = key + " 18.50  0.15 K26CG  12.34567  " + version;
    line.resize(194, ' ');
    return line + "20261216";
}

// The service's CUSTOM.ORB holding `lines`.
inline std::string service_orbits(const std::vector<std::string>& lines) {
    std::string out = "# orbfeed current orbits\n";
    for (const auto& l : lines) out += l + "\n";
    return out;
}

// A catalogue of `lines` under `header`; every line must read as a record,
// so the catalogue is what the program's own reader makes of them.
inline OrbitFile make_orbit_file(std::vector<std::string> header, const std::vector<std::string>& lines) {
    std::string joined;
    for (const auto& line : lines) joined += line + "\n";
    OrbitFile file = lines.empty() ? OrbitFile{} : parse_orbit_text(std::move(joined));
    if (!file.header.empty()) throw std::invalid_argument("not a record line: " + file.header.front());
    file.header = std::move(header);
    return file;
}

}  // namespace larkspan::test
