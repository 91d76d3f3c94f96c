#pragma once
// Catalogues made from record lines, for tests and benchmarks.
#include <stdexcept>
#include <string>
#include <vector>

#include "catalogue/orbit_file.hpp"

namespace larkspan::test {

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
