// The number fields of orbits.all (columns 5 to 11, seven a line) through the
// decimal reader and, beside it, through bare std::from_chars. The fastest of
// five rounds counts.
//   usage: decimal_bench ORBITS_ALL      (envelope_generate makes one)
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.hpp"
#include "text/decimal.hpp"
#include "text/utf8.hpp"

namespace {

template <class F>
double best_ms(F&& f) {
    double best = 1e300;
    for (int round = 0; round < 5; ++round) {
        const auto start = std::chrono::steady_clock::now();
        f();
        best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s ORBITS_ALL\n", argv[0]);
        return 2;
    }
    const std::string text = larkspan::platform::read_file_bytes(argv[1]);
    std::vector<std::string_view> numbers;
    larkspan::text::for_each_line(text, [&](std::string_view line) {
        const auto fields = larkspan::text::fields(line);
        for (std::size_t i = 4; i < std::min<std::size_t>(fields.size(), 11); ++i) numbers.push_back(fields[i]);
    });
    constexpr larkspan::text::DecimalSyntax ORBIT_NUMBER{.words = true,
                                                         .out_of_range = larkspan::text::OutOfRange::saturate};
    double sum_reader = 0, sum_from_chars = 0;
    const double reader = best_ms([&] {
        sum_reader = 0;
        for (const auto s : numbers) sum_reader += larkspan::text::read_decimal(s, ORBIT_NUMBER).value_or(0);
    });
    const double from_chars = best_ms([&] {
        sum_from_chars = 0;
        for (const auto s : numbers) {
            double v = 0;
            std::from_chars(s.data(), s.data() + s.size(), v);
            sum_from_chars += v;
        }
    });
    std::printf("%zu fields: read_decimal %.1f ms (%.1f ns a field), std::from_chars %.1f ms (sums %.6g, %.6g)\n",
                numbers.size(), reader, reader * 1e6 / static_cast<double>(numbers.size()), from_chars, sum_reader,
                sum_from_chars);
}
