#include "text/json_text.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace larkspan::text {
namespace {

TEST(JsonText, DoublesPrintShortestWithPythonNotation) {
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        {60.0, "60.0"},
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {0.1, "0.1"},
        {1e-05, "1e-05"},
        {0.0001, "0.0001"},
        {0.00012345, "0.00012345"},
        {123456789012345.0, "123456789012345.0"},
        {1e15, "1000000000000000.0"},
        {9999999999999998.0, "9999999999999998.0"},
        {1e16, "1e+16"},
        {1.5e16, "1.5e+16"},
        {1.2345e-7, "1.2345e-07"},
        {1e100, "1e+100"},
        {-2.5, "-2.5"},
        {1.0 / 3.0, "0.3333333333333333"},
        {5e-324, "5e-324"},
        {std::numeric_limits<double>::infinity(), "Infinity"},
    };
    for (const auto& c : cases) EXPECT_EQ(format_double(c.value), c.text) << c.text;
}

TEST(JsonText, DocumentLayout) {
    Json doc = Json::object();
    doc["text"] = "Grüße \"q\" \\ \n\t\x01";
    doc["list"] = Json::array({1, 2.5});
    doc["empty_list"] = Json::array();
    doc["empty_object"] = Json::object();
    doc["nested"] = Json::object({{"b", true}, {"n", nullptr}});
    EXPECT_EQ(json_text(doc),
              "{\n"
              "  \"text\": \"Grüße \\\"q\\\" \\\\ \\n\\t\\u0001\",\n"
              "  \"list\": [\n"
              "    1,\n"
              "    2.5\n"
              "  ],\n"
              "  \"empty_list\": [],\n"
              "  \"empty_object\": {},\n"
              "  \"nested\": {\n"
              "    \"b\": true,\n"
              "    \"n\": null\n"
              "  }\n"
              "}");
}

}  // namespace
}  // namespace larkspan::text
