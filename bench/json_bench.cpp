// Outside JSON: a status document of many keys (869 KB, as a hostile or
// broken service might send) through ordered_json's own parser and ours.
//   usage: json_bench [KEYS]     (default 47,000 keys, about 870 KB)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "text/json_text.hpp"

namespace {

template <class F>
double seconds(F&& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    using larkspan::text::Json;
    const long keys = argc > 1 ? std::atol(argv[1]) : 47000;
    std::string text = "{\"schema\": \"orbfeed.activity-status.v1\"";
    for (long i = 0; i < keys; ++i) text += ", \"key" + std::to_string(i) + "\": " + std::to_string(i);
    text += "}";
    std::size_t size_ours = 0, size_library = 0;
    const double ours = seconds([&] { size_ours = larkspan::text::parse_outside_json(text).size(); });
    const double library = seconds([&] { size_library = Json::parse(text).size(); });
    std::printf("%zu bytes, %zu keys: parse_outside_json %.3f s, ordered_json::parse %.3f s\n", text.size(), size_ours,
                ours, library);
    return size_ours == size_library ? 0 : 1;
}
