#include "tasks/task_details.hpp"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "text/utf8.hpp"

namespace larkspan {
namespace {

using Pair = std::pair<std::string_view, std::string_view>;

// German label of the Task Scheduler's list form -> English label.
constexpr std::array<Pair, 29> LABELS{{
    {"Ordner", "Folder"},
    {"Hostname", "Host name"},
    {"Aufgabenname", "Task name"},
    {"Nächste Laufzeit", "Next run time"},
    {"Status", "Status"},
    {"Anmeldemodus", "Logon mode"},
    {"Letzte Laufzeit", "Last run time"},
    {"Letztes Ergebnis", "Last result"},
    {"Autor", "Author"},
    {"Auszuführende Aufgabe", "Task to run"},
    {"Starten in", "Start in"},
    {"Kommentar", "Comment"},
    {"Status der geplanten Aufgabe", "Scheduled task status"},
    {"Leerlaufzeit", "Idle time"},
    {"Energieverwaltung", "Power management"},
    {"Als Benutzer ausführen", "Run as user"},
    {"Aufgabe löschen, falls nicht verlegt", "Delete task if no longer scheduled"},
    {"Aufgabe beenden, falls sie X Std. und X Min. ausgeführt wird", "Stop task after maximum runtime"},
    {"Zeitplan", "Schedule"},
    {"Zeitplantyp", "Schedule type"},
    {"Startzeit", "Start time"},
    {"Startdatum", "Start date"},
    {"Enddatum", "End date"},
    {"Tage", "Days"},
    {"Monate", "Months"},
    {"Wiederholung: Jede(n)", "Recurrence: Every"},
    {"Wiederholung: Bis: Zeit", "Recurrence: Until time"},
    {"Wiederholung: Bis: Dauer", "Recurrence: Duration"},
    {"Wiederholung: Beenden, falls immer noch ausgeführt", "Recurrence: Stop if still running"},
}};

// Whole German values -> English values.
constexpr std::array<Pair, 8> VALUES{{
    {"Nicht zutreffend", "Not applicable"},
    {"Bereit", "Ready"},
    {"Aktiviert", "Enabled"},
    {"Deaktiviert", "Disabled"},
    {"Nur interaktiv", "Interactive only"},
    {"Keine", "None"},
    {"Einmal, Minute", "Once, minute"},
    {"Zeitplaninformationen sind in diesem Format nicht verfügbar.",
     "Schedule information is unavailable in this format."},
}};

struct Entry {
    std::string label;  // empty: a line without label
    std::string value;
};

// Longest first, so a label holding colons ("Wiederholung: Bis: Zeit") wins
// over a shorter one it starts with, and over a split at its first colon.
const std::vector<Pair>& labels_longest_first() {
    static const std::vector<Pair> sorted = [] {
        std::vector<Pair> v(LABELS.begin(), LABELS.end());
        std::stable_sort(v.begin(), v.end(), [](const Pair& a, const Pair& b) {
            return text::code_point_count(a.first) > text::code_point_count(b.first);
        });
        return v;
    }();
    return sorted;
}

template <std::size_t N>
std::string_view translated(const std::array<Pair, N>& table, std::string_view german) {
    for (const auto& [de, en] : table)
        if (de == german) return en;
    return german;
}

// Lines end at LF, CR LF or CR; a break after the last line adds no line.
std::vector<std::string_view> lines_of(std::string_view s) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\n' && s[i] != '\r') continue;
        lines.push_back(s.substr(start, i - start));
        if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < s.size()) lines.push_back(s.substr(start));
    return lines;
}

Entry entry_of(std::string_view raw, Language language) {
    const std::string_view line = text::strip(raw);
    for (const auto& [de, en] : labels_longest_first()) {
        if (line.size() > de.size() && line.starts_with(de) && line[de.size()] == ':') {
            const std::string_view value = text::strip(line.substr(de.size() + 1));
            if (language == Language::german) return {std::string(de), std::string(value)};
            return {std::string(en), std::string(translated(VALUES, value))};
        }
    }
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) return {"", std::string(line)};
    const std::string_view label = text::strip(line.substr(0, colon));
    const std::string_view value = text::strip(line.substr(colon + 1));
    if (language == Language::german) return {std::string(label), std::string(value)};
    return {std::string(translated(LABELS, label)), std::string(translated(VALUES, value))};
}

}  // namespace

std::string localized_task_details(std::string_view text, Language language) {
    std::vector<Entry> entries;
    for (const auto line : lines_of(text)) entries.push_back(entry_of(line, language));

    std::size_t width = 0;
    for (const auto& e : entries)
        if (!e.label.empty()) width = std::max(width, text::code_point_count(e.label));
    width += 2;

    std::string out;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i > 0) out += '\n';
        const Entry& e = entries[i];
        if (!e.label.empty()) {
            out += e.label;
            out += ':';
            out.append(width - text::code_point_count(e.label) - 1, ' ');
        }
        out += e.value;
    }
    return out;
}

}  // namespace larkspan
