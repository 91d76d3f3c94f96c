#pragma once
// The columns of the envelope tables, each described once: its key, its
// heading on the page (the report's language, German) and in the window
// (each interface language), the unit of its numbers, how it rounds and
// writes them, and the members of the JSON row its values come from. The
// page's tables, the JSON rows and the window's tab are all made from these
// lists, so a new column is one more entry here.
#include <array>
#include <string>
#include <vector>

#include "orbit_envelope/envelope/rows.hpp"
#include "orbit_envelope/envelope/plan.hpp"
#include "text/json_text.hpp"
#include "text/language.hpp"

namespace larkspan::orbit_envelope {

// How a cell is written. The page writes numbers as they are and counts with
// thousands separators; the window pads numbers to a fixed width and writes
// counts plainly, so its tables, which sort by text, sort as they read.
enum class CellStyle { page, window };

// One member of a JSON row.
//   Given:    name   the member's key
//             place  its place among the row's members (the schema's
//                    order, which is not the page's)
//             value  reads it from a row, unrounded; a "discarded" value
//                    leaves the member out of that row
template <typename Row>
struct JsonMember {
    const char* name;
    int place;
    text::Json (*value)(const Row& row);
};

template <typename Row>
struct ReportColumn {
    const char* key;  // the window's column id
    // Given: the heading on the page (HTML) and the unit its second line
    // names in brackets ("" for none).
    const char* page_heading;
    const char* unit;
    Texts heading;      // in the window, per interface language
    Texts explanation;  // the window's hover text
    int width;                                // the window's first width in pixels
    bool right_aligned;
    // The object's identity (designation, variant count): the window's one
    // table shows it once, from the geocentric row.
    bool identity;
    // Nothing for a value only the JSON row carries.
    std::string (*cell)(const Row& row, CellStyle style);
    std::vector<JsonMember<Row>> json;

    bool in_tables() const { return cell != nullptr; }
};

// The geocentric table's columns.
//   Returned: the columns in the page's order, then the members only the
//             JSON rows carry
//   Notes:    rows hold their rates rounded already; a site row's are
//             rounded by its cells.
const std::vector<ReportColumn<EnvelopeRow>>& envelope_columns();
// The same for the table of a site.
const std::vector<ReportColumn<SiteRow>>& site_columns();

// The same for tonight's plan; its JSON members join the site's rows.
const std::vector<ReportColumn<PlanRow>>& plan_columns();


// A plan count the row holds no number for, as the page and the window
// write it in its cell: "> 1.000.000.000" above MAX_PLAN_COUNT; the page's
// word for a cloud too wide to tile (the window says it in its language).
std::string too_many_text();
inline constexpr const char* TOO_WIDE_TEXT = "zu weit verteilt";
// The note's value in the JSON row ("grid_trials_note", "pointings_note"):
// "too_many" or "too_wide"; "" for none.
const char* count_note_code(CountNote note);

// The page's pieces of a table.
//   Returned: the heading cells ("<th>…</th>" each) and a row of cells
//             ("<tr>…</tr>", escaped), without indentation or line break
std::string envelope_html_headings();
std::string site_html_headings();
std::string html_row(const EnvelopeRow& row);
std::string html_row(const SiteRow& row);
std::string plan_html_headings();
std::string html_row(const PlanRow& row);

// A row's first visible stretch: "12-16 18:05 – 12-17 04:30" from its ISO
// texts, the second date only when it differs (the stretch may start
// tomorrow); a dash for none.
std::string stretch_text(const PlanRow& row);

// One JSON row.
//   Given:    row
//   Returned: its members in the schema's order, numbers unrounded
text::Json json_row(const EnvelopeRow& row);
text::Json json_row(const SiteRow& row);
// A site row with its plan's members after its own.
text::Json json_row(const SiteRow& row, const PlanRow& plan);

}  // namespace larkspan::orbit_envelope
