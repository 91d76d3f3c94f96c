#include "catalogue/orbit_file.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/orbit_files.hpp"
#include "support/temp_dir.hpp"
#include "text/error.hpp"

namespace larkspan {
namespace {
using test::make_orbit_file;
namespace fs = std::filesystem;
using test::read_file;
using test::TempDir;
using test::write_file;

// A record line of the given designation, padded to MPCORB width.
std::string rec(const std::string& key, const std::string& tail = "data") {
    std::string line = key + " 18.5 0.15 K26CG " + tail;
    line.resize(std::max<std::size_t>(line.size(), 120), ' ');
    line += "end";
    return line;
}

TEST(ParseOrbitText, ClassifiesLines) {
    struct Case {
        std::string line;
        bool header;
        std::string key;
    } cases[] = {
        {"", true, ""},
        {"   \t  ", true, ""},
        {std::string(30, ' '), true, ""},
        {"# comment that is long enough to be a record", true, ""},
        {"! also a comment, long enough to be a record", true, ""},
        {"Object Hmag Slope Short M Perihelion", true, ""},
        {"object lower case line with enough characters", false, "object"},
        {"  #indented comment is a record line now", false, "#indented"},
        {std::string("K25A01B") + std::string(12, 'x'), true, ""},         // 19 characters
        {std::string("K25A01B ") + std::string(12, 'x'), false, "K25A01B"},  // 20 characters
        {"ÄÄÄÄÄÄÄÄÄÄ ÖÖÖÖÖÖÖÖ", true, ""},                                  // 19 characters, 37 bytes
        {"\t  P21Abcd 1 2 3 4 5 6 7 8 9", false, "P21Abcd"},
    };
    for (const auto& c : cases) {
        const std::string text = c.line + "\n" + rec("ZZZZZZZ");
        const OrbitFile f = parse_orbit_text(text);
        if (c.header) {
            ASSERT_EQ(f.header.size(), 1u) << c.line;
            EXPECT_EQ(f.header[0], c.line);
            EXPECT_EQ(f.size(), 1u) << c.line;
        } else {
            EXPECT_TRUE(f.header.empty()) << c.line;
            const OrbitRecord* r = f.find(c.key);
            ASSERT_NE(r, nullptr) << c.line;
            EXPECT_EQ(r->raw, c.line);  // leading white space kept
        }
    }
}

TEST(ParseOrbitText, WithoutRecordsIsNoCatalogue) {
    for (const std::string text : {"", "\n\n", "# only a comment\n\nshort line\nObject Hmag Slope Short M\n"}) {
        try {
            parse_orbit_text(text);
            FAIL() << text;
        } catch (const Error& e) {
            EXPECT_STREQ(e.what(), "Keine lesbaren MPCORB-Datensätze gefunden.");
        }
    }
}

TEST(ParseOrbitText, LaterDuplicateWinsAndWritingSortsHeaderFirst) {
    const std::string text = "# top\n" + rec("P2bbbbb", "first") + "\n# middle\n" + rec("A1aaaaa") + "\n" +
                             rec("P2bbbbb", "second") + "\nshort\n";
    const OrbitFile f = parse_orbit_text(text);
    ASSERT_EQ(f.size(), 2u);
    EXPECT_EQ(f.find("P2bbbbb")->raw, rec("P2bbbbb", "second"));
    EXPECT_EQ(serialize_orbit_file(f),
              "# top\n# middle\nshort\n" + rec("A1aaaaa") + "\n" + rec("P2bbbbb", "second") + "\n");
}

TEST(ParseOrbitText, KeysSortByCodePoint) {
    const OrbitFile f = parse_orbit_text(rec("b") + "\n" + rec("\xC3\xA4") + "\n" + rec("B") + "\n" + rec("a") + "\n");
    EXPECT_EQ(f.keys(), (std::vector<std::string>{"B", "a", "b", "\xC3\xA4"}));
}

TEST(SerializeOrbitFile, DefaultHeaderWhenThereIsNone) {
    OrbitFile f = make_orbit_file({}, {rec("K1")});
    EXPECT_EQ(serialize_orbit_file(f), std::string(DEFAULT_HEADER) + "\n" + rec("K1") + "\n");
}

TEST(ReadOrbitFile, DropsBomAndCarriageReturnsAndReplacesBadBytes) {
    TempDir dir;
    const std::string bad = rec("X1") + "\xFF";
    write_file(dir / "CUSTOM.ORB", "\xEF\xBB\xBF# head\r\n" + rec("K2") + "\r\n" + bad + "\r\n");
    const OrbitFile f = read_orbit_file(dir / "CUSTOM.ORB");
    EXPECT_EQ(serialize_orbit_file(f), "# head\n" + rec("K2") + "\n" + rec("X1") + "\xEF\xBF\xBD\n");
}

TEST(ExistingOrEmpty, MissingFileOrFolderGivesEmptyCatalogueWithHeader) {
    TempDir dir;
    fs::create_directories(dir / "folder");
    for (const std::optional<fs::path>& p :
         {std::optional<fs::path>{}, std::optional<fs::path>(dir / "none.orb"), std::optional<fs::path>(dir / "folder")}) {
        const OrbitFile f = existing_or_empty(p, {"# h"});
        EXPECT_EQ(f.size(), 0u);
        EXPECT_EQ(f.header, std::vector<std::string>{"# h"});
    }
}

TEST(ExistingOrEmpty, FileWithoutRecordsIsEmptyCatalogueKeepingItsHeader) {
    TempDir dir;
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {"# nothing\n\nObject Hmag\n", {"# nothing", "", "Object Hmag"}},
        {"\xEF\xBB\xBF# mine\r\n", {"# mine"}},
        {"", {"# h"}},  // a 0-byte file has no header of its own
    };
    for (const auto& [content, header] : cases) {
        write_file(dir / "local.orb", content);
        const OrbitFile f = existing_or_empty(dir / "local.orb", {"# h"});
        EXPECT_EQ(f.size(), 0u);
        EXPECT_EQ(f.header, header);
    }
}

}  // namespace
}  // namespace larkspan
