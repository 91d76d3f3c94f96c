#include <gtest/gtest.h>

#include "app/cli_selection.hpp"
#include "support/temp_dir.hpp"
#include "text/error.hpp"

namespace larkspan {
namespace {
using Keys = std::vector<std::string>;

TEST(ResolveCliSelection, AllListFileOrOneDesignation) {
    const Keys available{"P2b", "A1a", "C3c"};
    for (const char* all : {"all", "ALL", "All"}) EXPECT_EQ(resolve_cli_selection(all, available), (Keys{"A1a", "C3c", "P2b"}));
    EXPECT_EQ(resolve_cli_selection("  C3c \t", available), Keys{"C3c"});

    test::TempDir dir;
    test::write_file(dir / "list.txt", "\xEF\xBB\xBF  P2b\r\n\n\tA1a  \nP2b\n");
    EXPECT_EQ(resolve_cli_selection((dir / "list.txt").string(), available), (Keys{"P2b", "A1a", "P2b"}));

    test::write_file(dir / "bad.txt", "P2b\n\xFF\n");
    EXPECT_THROW(resolve_cli_selection((dir / "bad.txt").string(), available), Error);
}

TEST(ResolveCliSelection, NamesEveryMissingDesignationInRequestOrder) {
    test::TempDir dir;
    test::write_file(dir / "list.txt", "Z9\nA1a\nY8\nZ9\n");
    try {
        resolve_cli_selection((dir / "list.txt").string(), {"A1a"});
        FAIL();
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "Nicht in der passenden Orbitliste gefunden: Z9, Y8, Z9");
    }
}

}  // namespace
}  // namespace larkspan
