// Writes a deterministic orbits.all: NEOCP-like objects with 100 to 1,000
// variant orbits each, in MPC one-line orbit format, exactly N lines
// including the heading. A few cometary variants are parabolic or
// hyperbolic, as on the PCCP, and are dropped by the reader.
//
//   envelope_generate [--bare] [--variants N] LINES OUT [SEED]
//
// --bare writes only the eleven fields the reader uses (about 95 bytes a
// line instead of about 160), the hardest case for memory per file byte.
// --variants gives every object N variants (a confirmation page's typical
// load is 100 objects of 1,000).
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

struct Rng {
    std::uint64_t state;
    std::uint64_t next() {  // splitmix64
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    double uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
    double uniform(double lo, double hi) { return lo + (hi - lo) * uniform(); }
    // Sum of uniforms: close enough to a normal spread for variant scatter.
    double spread() { return (uniform() + uniform() + uniform() + uniform() - 2.0) * 1.7; }
};

constexpr const char* ALPHABET = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

std::string designation(Rng& rng, std::uint64_t index) {
    // Temporary NEOCP designations such as "P21kQ4a", comets as "C" + 6.
    std::string d = (rng.uniform() < 0.08) ? "C" : (rng.uniform() < 0.5 ? "P2" : "A1");
    while (d.size() < 3) d.push_back(ALPHABET[rng.next() % 36]);
    for (int i = 0; i < 4; ++i) d.push_back(ALPHABET[(index / (i == 0 ? 1 : 62ULL * i) + rng.next()) % 62]);
    return d;
}

double wrap360(double x) {
    x = std::fmod(x, 360.0);
    return x < 0 ? x + 360.0 : x;
}

}  // namespace

int main(int argc, char** argv) {
    bool bare = false;
    int fixed_variants = 0;
    while (argc > 1 && std::string(argv[1]).starts_with("--")) {
        if (std::string(argv[1]) == "--bare") {
            bare = true;
        } else if (std::string(argv[1]) == "--variants" && argc > 2) {
            fixed_variants = std::atoi(argv[2]);
            --argc;
            ++argv;
        } else {
            break;
        }
        --argc;
        ++argv;
    }
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s [--bare] [--variants N] LINES OUT [SEED]\n", argv[0]);
        return 2;
    }
    const long long lines = std::atoll(argv[1]);
    Rng rng{argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 20261216ULL};
    std::ofstream out(argv[2], std::ios::binary);
    out << "Object   H     G   Epoch  M         Peri.      Node       Incl.      e          n            a"
           "           Ref        #Obs #Opp   Arc   rms  Computer\n";
    long long written = 1;
    std::uint64_t object = 0;
    char buf[512];
    while (written < lines) {
        const std::string des = designation(rng, object++);
        const bool comet = des[0] == 'C';
        const int drawn = 100 + static_cast<int>(rng.next() % 901);
        const int variants = fixed_variants > 0 ? fixed_variants : drawn;
        const double a0 = comet ? rng.uniform(3.0, 40.0) : rng.uniform(0.7, 4.0);
        const double e0 = comet ? rng.uniform(0.90, 0.995) : rng.uniform(0.02, 0.75);
        const double i0 = rng.uniform(0.0, comet ? 160.0 : 45.0);
        const double node0 = rng.uniform(0.0, 360.0), peri0 = rng.uniform(0.0, 360.0), m0 = rng.uniform(0.0, 360.0);
        const double h = rng.uniform(17.0, 25.0);
        const double scatter = rng.uniform(0.002, 0.05);  // how poorly the arc fixes the orbit
        const int obs = 3 + static_cast<int>(rng.next() % 20);
        for (int v = 0; v < variants && written < lines; ++v, ++written) {
            const double a = a0 * (1.0 + scatter * rng.spread());
            double e = e0 + scatter * 0.5 * rng.spread();
            if (e < 0) e = -e;
            if (!comet && e >= 0.99) e = 0.99;
            const double n = a > 0 ? 0.9856076686 / std::pow(a, 1.5) : 0.0;
            const int len = std::snprintf(
                buf, sizeof buf,
                "%-7s %5.2f  0.15 K25CD %9.5f  %9.5f  %9.5f  %9.5f  %9.7f %11.8f %11.7f  E NEOCPV%04d %4d   1 %6.2f d 0.%02d Larkspan  %s\n",
                des.c_str(), h, wrap360(m0 + 40 * scatter * rng.spread()), wrap360(peri0 + 20 * scatter * rng.spread()),
                wrap360(node0 + 5 * scatter * rng.spread()), std::fabs(i0 + 5 * scatter * rng.spread()), e,
                (comet || rng.uniform() < 0.01) && a > 30 ? 0.0 : n, a, v, obs, 0.05 + scatter * 20,
                static_cast<int>(rng.next() % 100), des.c_str());
            if (bare) {
                // Cut after the semi-major axis (column 103).
                out.write(buf, 103);
                out.put('\n');
            } else {
                out.write(buf, len);
            }
        }
    }
    return out ? 0 : 1;
}
