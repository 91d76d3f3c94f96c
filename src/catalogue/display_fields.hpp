#pragma once
// The fifteen display values of one orbit record, as the stored-orbits table
// shows them. They serve display, sorting and hover help only; the record
// itself is never changed.
#include <array>
#include <string>
#include <string_view>

namespace larkspan {

inline constexpr std::size_t ORBIT_TABLE_COLUMNS = 15;
using OrbitTableValues = std::array<std::string, ORBIT_TABLE_COLUMNS>;

// Lines shorter than this many characters are split at white space; longer
// ones are cut at fixed character columns.
inline constexpr std::size_t FIXED_COLUMN_LENGTH = 150;

// object, h, g, m, peri, node, incl, ecc, motion, a, source, obs, interval,
// res, author. Never fails: short or sparse lines give empty values.
OrbitTableValues orbit_table_values(std::string_view raw);

// A decimal value with one place fewer (at least one), rounded half to even
// from the double's exact value. Values without "." and values that do not
// read as a number come back unchanged.
std::string shorten_decimal(std::string_view value);

}  // namespace larkspan
