#include "orbit_envelope/envelope/observatories.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

#include "platform/files.hpp"
#include "platform/system.hpp"
#include "text/decimal.hpp"
#include "text/error.hpp"
#include "text/utf8.hpp"

namespace larkspan::orbit_envelope {
namespace {

constexpr const char* EXPECTED =
    "Erwartet wird ein MPC-Beobachtungsort-Code (z. B. 568, G96, I41) oder LON,LAT,ALT: östliche Länge und "
    "geodätische Breite (WGS84) in Grad, Höhe in Metern (z. B. -70.7366,-30.2407,2715).";

std::string_view trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

// A number of the entry or of the list: spaces around it are skipped; the
// words for infinity and not-a-number, and what a double cannot hold, are
// no number.
std::optional<double> number(std::string_view text) {
    return text::read_decimal(text, {.spaces = text::Spaces::ascii});
}

bool is_code(std::string_view s) {
    return s.size() == 3 &&
           std::all_of(s.begin(), s.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
}

std::string unescape(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        static constexpr std::pair<std::string_view, char> ENTITIES[] = {
            {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''}};
        bool replaced = false;
        for (const auto& [entity, c] : ENTITIES) {
            if (s.substr(i, entity.size()) == entity) {
                out.push_back(c);
                i += entity.size() - 1;
                replaced = true;
                break;
            }
        }
        if (!replaced) out.push_back(s[i]);
    }
    return out;
}

// Real lists are about 200 KB; anything far larger is not the list.
constexpr std::uintmax_t MAX_LIST_BYTES = 4 * 1024 * 1024;
// The parallax constants of a place on the Earth, in Earth radii: the
// highest observatory lies 0.001 above the equatorial radius.
constexpr double MAX_PARALLAX_CONSTANT = 1.01;
// Names are shown in the page, the document and the window.
constexpr std::size_t MAX_NAME_CODE_POINTS = 100;

std::string shortest(double value);

// A name as the report may carry it: UTF-8 (a list saved as Latin-1 is read
// as such), entities replaced, control characters dropped, a sane length.
std::string site_name(std::string_view raw) {
    std::string utf8;
    if (text::is_valid_utf8(raw)) {
        utf8 = raw;
    } else {
        for (const char c : raw) text::append_utf8(utf8, static_cast<unsigned char>(c));
    }
    const std::string unescaped = unescape(utf8);
    std::string out;
    std::size_t pos = 0, count = 0;
    while (pos < unescaped.size()) {
        const char32_t cp = text::next_code_point(unescaped, pos);
        if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp <= 0x9F) || cp == 0x2028 || cp == 0x2029) continue;
        if (count == MAX_NAME_CODE_POINTS) {
            out += "…";
            break;
        }
        text::append_utf8(out, cp);
        ++count;
    }
    return std::string(trim(out));
}

std::string list_text(const std::filesystem::path& list) {
    try {
        return platform::read_regular_file(list, MAX_LIST_BYTES);
    } catch (const std::exception& e) {
        throw Error("Die Liste der Beobachtungsorte " + platform::path_to_utf8(list) +
                    " konnte nicht gelesen werden: " + e.what());
    }
}

// The coordinates of a code's line: absent when they are left blank (a
// space telescope, a roving observer); Error when they are unreadable or
// no place on the Earth.
std::optional<Site> coordinates_of(Site site, std::string_view lon_text, std::string_view c_text,
                                   std::string_view s_text, std::string_view line) {
    if (trim(lon_text).empty() && trim(c_text).empty() && trim(s_text).empty()) return std::nullopt;
    const auto lon = number(lon_text), c = number(c_text), s = number(s_text);
    const std::string which = "Der Beobachtungsort " + *site.code + " (" + site.name + ")";
    if (!lon || !c || !s) {
        throw Error(which + " steht in einer unlesbaren Zeile der Liste der Beobachtungsorte: '" +
                    text::shown(line) + "'.");
    }
    std::string reason;
    if (*lon < 0 || *lon > 360) {
        reason = "Länge " + shortest(*lon) + "° liegt nicht zwischen 0 und 360°";
    } else if (*c < 0 || *c > MAX_PARALLAX_CONSTANT) {
        reason = "ρ cos φ′ = " + shortest(*c) + " liegt nicht zwischen 0 und 1.01 Erdradien";
    } else if (std::abs(*s) > MAX_PARALLAX_CONSTANT) {
        reason = "ρ sin φ′ = " + shortest(*s) + " liegt nicht zwischen -1.01 und 1.01 Erdradien";
    }
    if (!reason.empty()) throw Error(which + " ist kein Ort auf der Erde: " + reason + ".");
    site.longitude_deg = *lon;
    site.rho_cos_phi = *c;
    site.rho_sin_phi = *s;
    return site;
}

// Columns 1-3 code, 5-13 longitude, 14-21 rho cos phi', 22-30 rho sin phi',
// 31- name; blank coordinates for observers without a fixed place.
Site look_up(const std::string& code, const std::filesystem::path& list) {
    const std::string text = list_text(list);
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string_view line(text.data() + start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.size() < 3 || line.substr(0, 3) != code || (line.size() > 3 && line[3] != ' ')) continue;
        const auto column = [&](std::size_t from, std::size_t to) {
            return from >= line.size() ? std::string_view() : line.substr(from, to - from);
        };
        Site site;
        site.code = code;
        site.name = site_name(trim(column(30, line.size())));
        auto placed = coordinates_of(site, column(4, 13), column(13, 21), column(21, 30), line);
        if (!placed) {
            throw Error("Der Beobachtungsort " + code + " (" + site.name +
                        ") hat keine festen Koordinaten (Weltraumteleskop oder wandernder Beobachter); bitte einen "
                        "Ort auf der Erde angeben.");
        }
        return *placed;
    }
    throw Error("Der Beobachtungsort-Code " + code + " steht nicht in der Liste der Beobachtungsorte " +
                platform::path_to_utf8(list) + ".");
}

std::string shortest(double value) { return coordinate_text(value); }

}  // namespace

std::string coordinate_text(double value) {
    char buf[400];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    return std::string(buf, res.ptr);
}

Site parse_site(std::string_view text, const std::filesystem::path& observatory_list) {
    const std::string_view entered = trim(text);
    if (is_code(entered)) {
        std::string code(entered);
        std::transform(code.begin(), code.end(), code.begin(),
                       [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); });
        return look_up(code, observatory_list);
    }
    const auto first = entered.find(',');
    const auto second = first == std::string_view::npos ? first : entered.find(',', first + 1);
    if (second == std::string_view::npos || entered.find(',', second + 1) != std::string_view::npos) {
        throw Error("Ungültiger Standort: '" + std::string(entered) + "'. " + EXPECTED);
    }
    const auto lon = number(entered.substr(0, first));
    const auto lat = number(entered.substr(first + 1, second - first - 1));
    const auto alt = number(entered.substr(second + 1));
    if (!lon || !lat || !alt) throw Error("Ungültiger Standort: '" + std::string(entered) + "'. " + EXPECTED);
    if (*lat < -90 || *lat > 90) {
        throw Error("Die geodätische Breite des Standorts muss zwischen -90 und 90 Grad liegen: " + shortest(*lat) +
                    ".");
    }
    if (*lon < -360 || *lon > 360) {
        throw Error("Die östliche Länge des Standorts muss zwischen -360 und 360 Grad liegen: " + shortest(*lon) +
                    ".");
    }
    // Far below the sea floor or beyond the atmosphere is a typing slip.
    if (*alt < -12000 || *alt > 100000) {
        throw Error("Die Höhe des Standorts muss zwischen -12000 und 100000 Metern liegen: " + shortest(*alt) + ".");
    }
    Site site;
    site.longitude_deg = *lon;
    site.latitude_deg = *lat;
    site.altitude_m = *alt;
    return site;
}

void check_site_text(std::string_view text) {
    // Only a code reads the list; the other form is checked whole.
    if (!is_code(trim(text))) parse_site(text, {});
}

std::string site_label(const Site& site) {
    if (site.code) return *site.code;
    return shortest(site.longitude_deg) + "," + shortest(site.latitude_deg) + "," + shortest(site.altitude_m);
}

}  // namespace larkspan::orbit_envelope
