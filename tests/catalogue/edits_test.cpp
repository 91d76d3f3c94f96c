#include <gtest/gtest.h>

#include "catalogue/orbit_file.hpp"
#include "support/orbit_files.hpp"
#include "support/temp_dir.hpp"
#include "text/error.hpp"

namespace larkspan {
namespace {
using test::make_orbit_file;
using Keys = std::vector<std::string>;

std::string rec(const std::string& key, const std::string& tail = "v1") {
    return key + " 18.50 0.15 K26CG  12.34567  " + tail + std::string(100, ' ') + "x";
}

TEST(Comparison, NewChangedStaleAscending) {
    const OrbitFile local = make_orbit_file({}, {rec("D"), rec("B"), rec("C"), rec("E", "v1 ")});
    const OrbitFile current = make_orbit_file({}, {rec("A"), rec("C", "v2"), rec("B"), rec("E"), rec("F")});
    const Comparison c = comparison(local, current);
    EXPECT_EQ(c.new_keys, (Keys{"A", "F"}));
    EXPECT_EQ(c.changed, (Keys{"C", "E"}));  // trailing white space counts
    EXPECT_EQ(c.stale, (Keys{"D"}));
}

TEST(MergeOrbits, CountsSelectionAndTakesHeaderFromLocalElseCurrent) {
    const OrbitFile current = make_orbit_file({"# current"}, {rec("A", "new"), rec("B", "new")});
    const OrbitFile local = make_orbit_file({"# local"}, {rec("B", "old"), rec("C")});
    const auto merged = merge_orbits(local, current, {"B", "X", "A", "B"});
    EXPECT_EQ(merged.count, 3u);  // X skipped, B twice
    EXPECT_EQ(merged.file.header, Keys{"# local"});
    EXPECT_EQ(merged.file.keys(), (Keys{"A", "B", "C"}));
    EXPECT_EQ(merged.file.find("B")->raw, rec("B", "new"));
    EXPECT_EQ(local.find("B")->raw, rec("B", "old"));  // input untouched

    const OrbitFile bare = make_orbit_file({}, {rec("C")});
    EXPECT_EQ(merge_orbits(bare, current, {}).file.header, Keys{"# current"});
}

TEST(MergeOrbits, SurvivesTheSourceCatalogueGoingAway) {
    OrbitFile merged;
    {
        const OrbitFile current = parse_orbit_text(rec("A", "new") + "\n");
        merged = merge_orbits(OrbitFile{}, current, {"A"}).file;
    }
    EXPECT_EQ(serialize_orbit_file(merged), std::string(DEFAULT_HEADER) + "\n" + rec("A", "new") + "\n");
}

TEST(RemoveRecords, CountsEachPresentKeyOnce) {
    const OrbitFile f = make_orbit_file({}, {rec("A"), rec("B"), rec("C")});
    const auto r = remove_records(f, {"B", "Z", "B", "A"});
    EXPECT_EQ(r.count, 2u);
    EXPECT_EQ(r.file.keys(), Keys{"C"});
    EXPECT_TRUE(r.file.header.empty());

    // Removing everything writes a header-only file that no longer reads as a catalogue.
    const auto all = remove_records(f, f.keys());
    EXPECT_EQ(serialize_orbit_file(all.file), std::string(DEFAULT_HEADER) + "\n");
    EXPECT_THROW(parse_orbit_text(serialize_orbit_file(all.file)), Error);
}

TEST(CompareOrbitFormat, Verdicts) {
    const std::string f17 = "A 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 " + std::string(80, 'x');
    const std::string f16 = "B 1 2 3 4 5 6 7 8 9 10 11 12 13 14 " + std::string(80, 'y');
    const std::string short17 = "C 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 zz";
    struct Case {
        Keys reference, target;
        bool agrees;
        std::string message;
    } cases[] = {
        {{f17}, {}, false, "Orbitdatei enthält keine vergleichbaren Datensätze."},
        {{f17}, {f17, f16}, false, "Feldzahl weicht ab: orbfeed [17], Tycho [16, 17]."},
        {{f17}, {f17, short17}, false, "1 Tycho-Datensätze sind für MPCORB zu kurz."},
        {{f17, f16}, {f17}, true, "Format stimmt überein (1 Datensätze, [17] Felder)."},
    };
    for (const auto& c : cases) {
        const auto check = compare_orbit_format(make_orbit_file({}, c.reference), make_orbit_file({}, c.target));
        EXPECT_EQ(check.agrees, c.agrees) << c.message;
        EXPECT_EQ(check.message, c.message);
    }
}

}  // namespace
}  // namespace larkspan
