#include "catalogue/orbit_file.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <sys/stat.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <filesystem>

#include "support/temp_dir.hpp"
#include "text/error.hpp"

namespace larkspan {
namespace {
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

TEST(AtomicWrite, CreatesFoldersAndKeepsPermissions) {
    TempDir dir;
    const auto target = dir / "a" / "b" / "CUSTOM.ORB";
    atomic_write(target, "one\n");
    EXPECT_EQ(read_file(target), "one\n");

#ifndef _WIN32  // Windows has no permission bits; its read-only flag is tested in tests/platform
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
#endif
    atomic_write(target, "two\n");
    EXPECT_EQ(read_file(target), "two\n");
#ifndef _WIN32
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
#endif
    // Nothing but the target remains in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(target.parent_path()), fs::directory_iterator()), 1);
}

TEST(AtomicWrite, NewFileGetsTheUsualModeNotPrivateTempMode) {
#ifdef _WIN32
    GTEST_SKIP() << "no permission bits on Windows";
#endif
    TempDir dir;
    const mode_t old = ::umask(022);
    atomic_write(dir / "new.txt", "x");
    ::umask(old);
    EXPECT_EQ(fs::status(dir / "new.txt").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
}

TEST(AtomicWrite, SymbolicLinkStaysALinkAndItsTargetIsReplaced) {
#ifdef _WIN32
    GTEST_SKIP() << "Wine cannot make symbolic links";
#endif
    TempDir dir;
    write_file(dir / "real" / "CUSTOM.ORB", "old\n");
    fs::create_directories(dir / "links");
    fs::create_symlink("../real/CUSTOM.ORB", dir / "links" / "CUSTOM.ORB");
    atomic_write(dir / "links" / "CUSTOM.ORB", "new\n");
    EXPECT_TRUE(fs::is_symlink(dir / "links" / "CUSTOM.ORB"));
    EXPECT_EQ(read_file(dir / "real" / "CUSTOM.ORB"), "new\n");
}

TEST(AtomicWrite, FailureLeavesTargetAndNoTemporaryFile) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no read-only folders; the rename failure is covered in tests/platform";
#else
    if (::geteuid() == 0) GTEST_SKIP() << "root ignores folder permissions";
#endif
    TempDir dir;
    write_file(dir / "ro" / "CUSTOM.ORB", "keep\n");
    fs::permissions(dir / "ro", fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_THROW(atomic_write(dir / "ro" / "CUSTOM.ORB", "lost\n"), Error);
    fs::permissions(dir / "ro", fs::perms::owner_all);
    EXPECT_EQ(read_file(dir / "ro" / "CUSTOM.ORB"), "keep\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "ro"), fs::directory_iterator()), 1);
}

TEST(AtomicWrite, RenameFailureRemovesTemporaryFile) {
    // Renaming a file onto a non-empty folder fails even for root.
    TempDir dir;
    write_file(dir / "CUSTOM.ORB" / "inside", "x");
    EXPECT_THROW(atomic_write(dir / "CUSTOM.ORB", "data\n"), Error);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(AtomicWrite, ClearsOwnLeftoversOlderThanTenMinutes) {
    TempDir dir;
    const auto age = [&](const std::string& name, std::chrono::minutes minutes) {
        write_file(dir / name, "left over");
        fs::last_write_time(dir / name, fs::file_time_type::clock::now() - minutes);
    };
    age(".CUSTOM.ORB.a1B2c3", std::chrono::minutes(11));       // a killed run's temporary file
    age(".CUSTOM.ORB.4242.98765.tmp", std::chrono::minutes(60));  // the same from Windows
    age(".CUSTOM.ORB.x9Y8z7", std::chrono::minutes(2));        // maybe a write under way
    age(".other.orb.a1B2c3", std::chrono::minutes(60));        // another file's
    age(".CUSTOM.ORB.notes", std::chrono::minutes(60));        // not our name form
    age("CUSTOM.ORB.a1B2c3", std::chrono::minutes(60));
    atomic_write(dir / "CUSTOM.ORB", "data\n");
    std::set<std::string> left;
    for (const auto& entry : fs::directory_iterator(dir.path())) left.insert(entry.path().filename().string());
    EXPECT_EQ(left, (std::set<std::string>{"CUSTOM.ORB", ".CUSTOM.ORB.x9Y8z7", ".other.orb.a1B2c3", ".CUSTOM.ORB.notes",
                                           "CUSTOM.ORB.a1B2c3"}));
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
