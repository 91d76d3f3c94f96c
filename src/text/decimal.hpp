#pragma once
// The one reader of decimal numbers from text: the fields of orbits.all, the
// site's longitude, latitude and altitude, table cells, the dialogs' entries
// and the status document's interval. Every caller names the syntax it takes
// in a DecimalSyntax; the grammar below is the same for all. It never
// allocates: orbits.all brings millions of fields per run.
#include <optional>
#include <string_view>

namespace larkspan::text {

enum class Spaces : unsigned char {
    none,     // the text is the number and nothing else
    ascii,    // space, \t, \n, \v, \f and \r around the number are skipped
    unicode,  // white space as strip() knows it around the number is skipped
};

enum class OutOfRange : unsigned char {
    reject,    // a value beyond the double's range is no number
    saturate,  // it is infinity (or 0 below the smallest), as a float conversion gives
};

struct DecimalSyntax {
    Spaces spaces = Spaces::none;
    // A point among the digits: 5.25, 5. and .5.
    bool fraction = true;
    // e or E, an optional sign, digits.
    bool exponent = true;
    // nan, inf and infinity in any case, after the optional sign.
    bool words = false;
    OutOfRange out_of_range = OutOfRange::reject;
};

// Given: `text`, which holds an optional sign (+ or -), then digits with an
// optional point (one digit at least), then an optional exponent, as
// `syntax` allows.
// Returned: the nearest double (std::from_chars rounding), negated for "-";
// nothing when `text` holds anything else.
// Notes: no hexadecimal, no digit grouping, no decimal comma; "+-5" is no
// number. "-0" gives -0.0.
std::optional<double> read_decimal(std::string_view text, DecimalSyntax syntax = {});

}  // namespace larkspan::text
