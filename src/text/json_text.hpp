#pragma once
// Our JSON printer: 2-space indent, ": " after keys, non-ASCII as is, and
// doubles in their shortest round-trip form with a Python-like choice between
// fixed and exponent notation (60.0, 0.0001, 1e-05, 1e+16).
#include <nlohmann/json.hpp>
#include <string>

namespace larkspan::text {

using Json = nlohmann::ordered_json;

// The document without a final line break.
std::string json_text(const Json& value, int indent = 2);

// One double as it appears in our JSON documents.
std::string format_double(double value);

// A string as a JSON literal, quotes included.
std::string json_quote(std::string_view s);

}  // namespace larkspan::text
