// demo-gen: writes the demo's orbit-service data, deterministically.
//
//   demo-gen OUTDIR
//
// OUTDIR/state1 and OUTDIR/state2 each get CUSTOM.ORB and orbits.all:
// NEOCP/PCCP-like objects with 7-character temporary designations, a few of
// them comets, in 202-character MPCORB lines. state2 is state1 a poll later:
// some objects left the pages, some arrived, some orbits were refined.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Rng {
    std::uint64_t s;
    std::uint64_t next() {
        s = s * 6364136223846793005ULL + 1442695040888963407ULL;
        return s >> 33;
    }
    double uniform(double lo, double hi) { return lo + (hi - lo) * static_cast<double>(next() % 1000000) / 1e6; }
    int integer(int lo, int hi) { return lo + static_cast<int>(next() % static_cast<std::uint64_t>(hi - lo + 1)); }
};

struct Object {
    std::string designation;
    bool comet = false;
    double h = 0, m = 0, peri = 0, node = 0, incl = 0, e = 0, a = 0;
    int nobs = 0, arc_days = 0;
    double rms = 0;
};

constexpr const char* EPOCH = "K26CG";  // 2026-12-16
constexpr double GAUSS_DEG_PER_DAY = 0.9856076686;

std::string designation(Rng& r) {
    static const char* ALNUM = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static const char* PREFIXES[] = {"A1", "C4", "ZTF0", "P2", "X8", "K6", "LSST", "G9"};
    std::string d = PREFIXES[r.next() % 8];
    while (d.size() < 7) d.push_back(ALNUM[r.next() % 62]);
    return d;
}

Object make_object(Rng& r, bool comet) {
    Object o;
    o.designation = designation(r);
    o.comet = comet;
    // Bright enough for the surveys that found them, as the page's objects are.
    o.h = comet ? r.uniform(12.0, 16.0) : r.uniform(16.5, 22.5);
    o.m = r.uniform(0, 360);
    o.peri = r.uniform(0, 360);
    o.node = r.uniform(0, 360);
    o.incl = comet ? r.uniform(5, 150) : r.uniform(0.5, 40);
    o.e = comet ? r.uniform(0.90, 0.995) : r.uniform(0.05, 0.75);
    o.a = comet ? r.uniform(6.0, 60.0) : r.uniform(0.75, 3.2);
    if (comet) o.m = r.uniform(0, 4);  // near perihelion, where comets are found
    o.nobs = r.integer(3, 40);
    o.arc_days = r.integer(0, 4);
    o.rms = r.uniform(0.1, 0.9);
    return o;
}

// The last observation: the longer the list of observations, the more
// recent, within the last four days before the epoch.
std::string last_seen(const Object& o) { return "202612" + std::to_string(16 - (40 - o.nobs) / 10); }

std::string line(const Object& o, double dm, double dperi, double dnode, double dincl, double de, double da) {
    const double a = o.a * (1 + da);
    const double n = GAUSS_DEG_PER_DAY / std::pow(a, 1.5);
    auto wrap = [](double deg) { return std::fmod(deg + 360.0, 360.0); };
    char buf[512];
    std::snprintf(buf, sizeof buf,
                  "%-7s %5.2f  %4.2f %5s %9.5f  %9.5f  %9.5f  %9.5f  %9.7f %11.8f %11.7f  %1s %-9s %5d %3d %4d days "
                  "%4.2f %3s %3s %-10s %4s %-28s%8s",
                  o.designation.c_str(), o.h, 0.15, EPOCH, wrap(o.m + dm), wrap(o.peri + dperi), wrap(o.node + dnode),
                  o.incl + dincl, std::min(0.9999999, o.e + de), n, a, "", o.comet ? "PCCP" : "NEOCP", o.nobs, 1,
                  o.arc_days, o.rms, "M-v", "3Eh", "orbfeed", "0000", o.designation.c_str(), last_seen(o).c_str());
    std::string s(buf);
    s.resize(202, ' ');
    return s;
}

std::string nominal(const Object& o) { return line(o, 0, 0, 0, 0, 0, 0); }

void write(const fs::path& p, const std::string& text) {
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f << text;
}

void write_state(const fs::path& dir, const std::vector<Object>& objects, std::uint64_t seed) {
    fs::create_directories(dir);
    std::string orb = "# orbfeed: current orbits of the objects on NEOCP and PCCP\n";
    orb += "Object Hmag Slope Short M Perihelion Node Inclination Eccentricity DailyMotion HalfAxis Source Obs. Opp "
           "Interval Res.\n";
    std::string all = "Object H G Epoch M Peri Node Incl e n a Ref Obs Opp Arc rms\n";
    Rng r{seed};
    for (const auto& o : objects) {
        orb += nominal(o) + "\n";
        all += nominal(o) + "\n";
        // Short arcs leave wide uncertainty: the variants spread accordingly,
        // over arcminutes to a few degrees of sky.
        const double spread = 0.12 / (1.0 + o.arc_days);
        const int variants = r.integer(12, 24);
        for (int k = 0; k < variants; ++k) {
            all += line(o, r.uniform(-6, 6) * spread, r.uniform(-4, 4) * spread, r.uniform(-1, 1) * spread,
                        r.uniform(-2, 2) * spread, r.uniform(-0.08, 0.08) * spread, r.uniform(-0.15, 0.15) * spread) +
                   "\n";
        }
    }
    write(dir / "CUSTOM.ORB", orb);
    write(dir / "orbits.all", all);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: demo-gen OUTDIR\n";
        return 2;
    }
    const fs::path out = argv[1];
    Rng r{20261216};
    std::vector<Object> objects;
    for (int i = 0; i < 30; ++i) objects.push_back(make_object(r, i % 10 == 9));
    write_state(out / "state1", objects, 1);

    // A poll later: five objects left, four orbits were refined, three arrived.
    std::vector<Object> later(objects.begin() + 5, objects.end());
    for (int i = 0; i < 4; ++i) {
        Object& o = later[static_cast<std::size_t>(i * 5)];
        o.nobs += r.integer(2, 8);
        o.arc_days += 1;
        o.m += r.uniform(-0.5, 0.5);
        o.rms = r.uniform(0.1, 0.6);
    }
    for (int i = 0; i < 3; ++i) later.push_back(make_object(r, i == 2));
    write_state(out / "state2", later, 2);
    return 0;
}
