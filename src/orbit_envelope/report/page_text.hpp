#pragma once
// How the report's page writes text and numbers: escaping, counts with
// thousands separators, fixed and shortest decimals. One place for each, so
// the tables, the pictures and the plan print alike.
#include <string>
#include <string_view>

namespace larkspan::orbit_envelope {

// Text for HTML.
//   Given:    text  UTF-8
//   Returned: & < > " ' as entities, "&" first
std::string html_escape(std::string_view text);
// A count with thousands separators.
//   Given:    value  any
//   Returned: 12345 -> "12,345", -1234 -> "-1,234"
std::string with_thousands(long long value);

// A number with `decimals` places, rounded as printf does, without the
// locale's say.
std::string fixed(double value, int decimals);
// The shortest decimal that reads back to the same double ("0.1", "1e-05").
std::string shortest(double value);

}  // namespace larkspan::orbit_envelope
