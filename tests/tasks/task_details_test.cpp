#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tasks/task_details.hpp"
#include "text/utf8.hpp"

namespace larkspan {
namespace {

std::string blanks(std::size_t n) { return std::string(n, ' '); }

struct Case {
    const char* what;
    std::string text;
    Language language;
    std::string expected;
};

const std::string TASK_PATH = "\\Larkspan - CUSTOM.ORB aktualisieren";
const std::string THREE_LINES = "Ordner: \\\r\nAufgabenname:" + blanks(26) + TASK_PATH + "\r\nStatus:" + blanks(32) + "Bereit";

TEST(LocalizedTaskDetails, AlignsAndTranslates) {
    const std::vector<Case> cases{
        {"German: column after the longest label", THREE_LINES, Language::german,
         "Ordner:" + blanks(7) + "\\\nAufgabenname: " + TASK_PATH + "\nStatus:" + blanks(7) + "Bereit"},
        {"English: the column follows the English labels", THREE_LINES, Language::english,
         "Folder:" + blanks(4) + "\\\nTask name: " + TASK_PATH + "\nStatus:" + blanks(4) + "Ready"},
        {"labels with colons stay whole", "Wiederholung: Jede(n): 1 Stunde(n)\nWiederholung: Bis: Zeit: Keine\nTage: Nicht zutreffend", Language::german,
         "Wiederholung: Jede(n):" + blanks(3) + "1 Stunde(n)\nWiederholung: Bis: Zeit: Keine\nTage:" + blanks(20) +
             "Nicht zutreffend"},
        {"labels with colons, English", "Wiederholung: Jede(n): 1 Stunde(n)\nWiederholung: Bis: Zeit: Keine\nTage: Nicht zutreffend", Language::english,
         "Recurrence: Every:" + blanks(6) + "1 Stunde(n)\nRecurrence: Until time: None\nDays:" + blanks(19) +
             "Not applicable"},
        {"lengths count characters; the time keeps its colons",
         "N\xc3\xa4" "chste Laufzeit:  17.12.2026 08:00:00\nStatus: Bereit", Language::german,
         "N\xc3\xa4" "chste Laufzeit: 17.12.2026 08:00:00\nStatus:" + blanks(11) + "Bereit"},
        {"a whole listed value is translated",
         "Zeitplan: Zeitplaninformationen sind in diesem Format nicht verf\xc3\xbc" "gbar.", Language::english,
         "Schedule: Schedule information is unavailable in this format."},
        {"the longest matching label wins", "Status der geplanten Aufgabe: Aktiviert\nStatus: Bereit", Language::english,
         "Scheduled task status: Enabled\nStatus:" + blanks(16) + "Ready"},
        {"unknown labels split at the first colon, untranslated",
         "Next Run Time:   12/17/2026 8:00:00 AM\nStatus:   Ready\nTaskName: \\Larkspan", Language::english,
         "Next Run Time: 12/17/2026 8:00:00 AM\nStatus:" + blanks(8) + "Ready\nTaskName:" + blanks(6) + "\\Larkspan"},
        {"a label found only after trimming is still translated", "Zeitplantyp : Keine", Language::english, "Schedule type: None"},
        {"a value that merely contains a listed one stays", "Status: Bereit (2)", Language::english, "Status: Bereit (2)"},
        {"the fallback text has no colon", "Kein Update-Auftrag vorhanden.", Language::english, "Kein Update-Auftrag vorhanden."},
        {"lines without a colon keep no column", "Ordner: \\\nINFO ohne Doppelpunkt\nAutor: ich", Language::german,
         "Ordner: \\\nINFO ohne Doppelpunkt\nAutor:  ich"},
        {"blank lines stay; LF, CR LF and CR all break", "\r\nOrdner: \\\r\n\r\nAutor: ich\rTage: Keine\n", Language::german,
         "\nOrdner: \\\n\nAutor:  ich\nTage:   Keine"},
        {"empty text", "", Language::english, ""},
        {"German only aligns", "Status: Bereit\nAufgabenname: x", Language::german,
         "Status:" + blanks(7) + "Bereit\nAufgabenname: x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(localized_task_details(c.text, c.language), c.expected);
    }
}

TEST(LocalizedTaskDetails, LongestGermanLabelPutsTheValuesAtCharacter63) {
    const std::string out = localized_task_details(
        "Aufgabe beenden, falls sie X Std. und X Min. ausgef\xc3\xbc" "hrt wird: 72:00:00\nAutor: ich", Language::german);
    const auto first = out.substr(0, out.find('\n'));
    EXPECT_EQ(text::code_point_count(first.substr(0, first.find("72:00:00"))), 62u);
    EXPECT_EQ(out.substr(out.find('\n') + 1), "Autor:" + blanks(56) + "ich");
}

}  // namespace
}  // namespace larkspan
