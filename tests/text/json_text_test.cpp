#include "text/json_text.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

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

TEST(OutsideJson, ParsesAsTheLibraryDoesKeepingOrderAndFirstPlaceOfARepeatedKey) {
    for (const std::string& text : std::vector<std::string>{
             R"({"b": 1, "a": [true, null, -2, 18446744073709551615, 1.5e3, "x\u00e9"], "c": {}, "d": []})",
          R"({"k": 1, "j": 2, "k": {"z": 3}})", R"("just text")", "  [ ]  ", "0"}) {
        EXPECT_EQ(parse_outside_json(text).dump(), Json::parse(text).dump()) << text;
    }
}

TEST(OutsideJson, RefusesDeepNestingAndBrokenTextInOneShortLine) {
    const std::string deep_ok = std::string(MAX_JSON_DEPTH, '[') + std::string(MAX_JSON_DEPTH, ']');
    EXPECT_NO_THROW(parse_outside_json(deep_ok));
    for (const std::string& text : std::vector<std::string>{
             "{\"checked_utc\": " + std::string(200000, '[') + "1" + std::string(200000, ']') + "}",
          std::string(MAX_JSON_DEPTH + 1, '{'), "{\"a\": 1", "{\"a\": \"" + std::string(100000, 'x') + "\n\"}", "", "{} x"}) {
        try {
            parse_outside_json(text);
            FAIL() << text.substr(0, 40);
        } catch (const JsonSyntaxError& e) {
            const std::string message = e.what();
            EXPECT_LE(message.size(), 210u * 4) << message;
            EXPECT_EQ(message.find('\n'), std::string::npos) << message;
        }
        EXPECT_FALSE(try_parse_outside_json(text));
    }
}

TEST(OutsideJson, ManyKeysKeepTheirOrder) {
    std::string text = "{";
    for (int i = 0; i < 5000; ++i) text += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":" + std::to_string(i);
    text += ",\"k7\":\"again\"}";
    const Json doc = parse_outside_json(text);
    ASSERT_EQ(doc.size(), 5000u);
    EXPECT_EQ(doc.begin().key(), "k0");
    EXPECT_EQ(doc["k7"], "again");
    EXPECT_EQ(std::next(doc.begin(), 7).key(), "k7");
}

TEST(JsonTruth, FalseNullZeroAndEmptyAreFalse) {
    const std::pair<const char*, bool> cases[] = {
        {"false", false}, {"null", false}, {"0", false},  {"0.0", false}, {"-0.0", false}, {"\"\"", false},
        {"[]", false},    {"{}", false},   {"true", true}, {"-1", true},  {"18446744073709551615", true},
        {"1e-300", true}, {"\"0\"", true}, {"\"false\"", true}, {"[0]", true}, {"{\"a\": null}", true},
    };
    for (const auto& [literal, truth] : cases) EXPECT_EQ(truthy(Json::parse(literal)), truth) << literal;
}

}  // namespace
}  // namespace larkspan::text
