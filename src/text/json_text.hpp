#pragma once
// Our JSON printer: 2-space indent, ": " after keys, non-ASCII as is, and
// doubles in their shortest round-trip form with a Python-like choice between
// fixed and exponent notation (60.0, 0.0001, 1e-05, 1e+16).
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace larkspan::text {

using Json = nlohmann::ordered_json;

// Documents from outside (the status document, the update manifest,
// settings.json) nest no deeper than this.
inline constexpr std::size_t MAX_JSON_DEPTH = 100;

struct JsonSyntaxError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Parses outside JSON as Json::parse does (key order kept; a repeated key
// keeps its first place and its last value), but refuses nesting deeper than
// MAX_JSON_DEPTH and builds objects in linear time, where ordered_json looks
// every new key up one by one. Throws JsonSyntaxError with a one-line message
// of bounded length.
Json parse_outside_json(std::string_view text);
// The same without an exception: nothing for a document that does not parse.
std::optional<Json> try_parse_outside_json(std::string_view text);

// A document from outside as the program reads every one (the status
// document, the update manifest, settings.json): a byte-order mark skipped,
// bytes that are not UTF-8 refused with an Error naming `what` ("Die
// Updateinformation"), then parse_outside_json. A document that does not
// parse raises Error "{what} ist kein gültiges JSON: {reason}"; the try_
// form gives nothing instead. Whether it must be an object, and what
// else, is the caller's.
Json read_outside_json(std::string_view bytes, std::string_view what);
std::optional<Json> try_read_outside_json(std::string_view bytes, std::string_view what);

// The document without a final line break.
std::string json_text(const Json& value, int indent = 2);

// One double as it appears in our JSON documents.
std::string format_double(double value);

// A string as a JSON literal, quotes included.
std::string json_quote(std::string_view s);

// Truth value of a JSON value: false, null, 0, "" (and empty containers) are false.
bool truthy(const Json& value);

}  // namespace larkspan::text
