#include <gtest/gtest.h>

#include <QListWidget>
#include <functional>

#include "catalogue/orbit_file.hpp"
#include "edit_fixture.hpp"
#include "platform/utc_time.hpp"

namespace larkspan::gui {
namespace {

using test::orb_record;
using test::orb_text;

std::vector<std::string> keys_in(const std::filesystem::path& file) {
    std::vector<std::string> keys;
    for (const auto& r : read_orbit_file(file).records) keys.emplace_back(r.key);
    return keys;
}

struct ApplyRemove : ::testing::Test, test::EditFixture {
    // Five changed orbits (K24A0..K24A4), three stale ones (C00..C02) and one
    // new one on the service.
    void five_changed_three_stale() {
        std::vector<std::string> published, local;
        for (int i = 0; i < 5; ++i) {
            const std::string key = "K24A0" + std::to_string(i);
            published.push_back(orb_record(key, "10.5"));
            local.push_back(orb_record(key));
        }
        published.push_back(orb_record("P21Lmno"));
        for (int i = 0; i < 3; ++i) local.push_back(orb_record("C0000" + std::to_string(i)));
        publish(published);
        larkspan::test::write_file(orb, orb_text(local));
    }
    std::unique_ptr<Application> checked(const char* language, text::Json more = text::Json::object()) {
        more["language"] = language;
        more["custom_orb"] = orb.string();
        auto w = window(more);
        check(*w);
        return w;
    }
};

TEST_F(ApplyRemove, GuardsRefuseWithTheirTextAndChangeNothing) {
    publish({orb_record("K24A01B")});
    larkspan::test::write_file(orb, orb_text({orb_record("K24A01B")}));  // nothing new, nothing stale
    using Setup = std::function<void(Application&)>;
    const Setup none = [](Application&) {};
    const Setup run_check = [](Application& w) { check(w); };
    const Setup check_then_forget_file = [](Application& w) {
        check(w);
        w.settings()["custom_orb"] = "";
    };
    const Setup select_placeholders = [](Application& w) {
        check(w);
        w.tabs().update_list()->selectAll();
        w.tabs().stale_list()->selectAll();
    };
    const struct {
        const char* name;
        Setup setup;
        bool apply;  // else remove
        const char* kind;
        const char* de;
        const char* en;
    } cases[] = {
        {"apply before a check", none, true, "warning", "Zuerst die Bahnen prüfen.", "Check the orbits first."},
        {"remove before a check", none, false, "warning", "Zuerst CUSTOM.ORB auswählen und prüfen.",
         "Select and check CUSTOM.ORB first."},
        {"remove without a file", check_then_forget_file, false, "warning", "Zuerst CUSTOM.ORB auswählen und prüfen.",
         "Select and check CUSTOM.ORB first."},
        {"apply, only the placeholder selected", select_placeholders, true, "information",
         "Keine neuen oder aktualisierbaren Bahnen ausgewählt.", "No new or updatable orbits are selected."},
        {"remove, only the placeholder selected", select_placeholders, false, "information",
         "Keine veralteten Bahnen ausgewählt.", "No obsolete orbits are selected."},
        {"apply, nothing selected", run_check, true, "information",
         "Keine neuen oder aktualisierbaren Bahnen ausgewählt.", "No new or updatable orbits are selected."},
    };
    const std::string before = larkspan::test::read_file(orb);
    for (const auto& c : cases) {
        for (const char* language : {"de", "en"}) {
            SCOPED_TRACE(std::string(c.name) + " / " + language);
            boxes.shown.clear();
            const auto w = window({{"language", language}, {"custom_orb", orb.string()}});
            c.setup(*w);
            const QString status = w->status();
            c.apply ? w->check_cycle().apply_selected() : w->check_cycle().remove_selected();
            ASSERT_EQ(boxes.shown.size(), 1u);
            EXPECT_EQ(boxes.shown[0].first, c.kind);
            EXPECT_EQ(boxes.shown[0].second, QString::fromUtf8(std::string(language) == "en" ? c.en : c.de));
            EXPECT_EQ(w->status(), status);  // no check started
            EXPECT_EQ(larkspan::test::read_file(orb), before);
            EXPECT_EQ(stored().value("last_orbit_refresh_utc", ""), "");
        }
    }
}

TEST_F(ApplyRemove, ApplyingWithoutAFileOpensTheFileChoice) {
    publish({orb_record("K24A01B")});
    const auto w = window({{"language", "de"}, {"custom_orb", ""}});
    check(*w);
    w->tabs().update_list()->selectAll();
    boxes.file = "";  // cancelled
    w->check_cycle().apply_selected();
    ASSERT_EQ(boxes.choices.size(), 1u);
    EXPECT_EQ(boxes.choices[0].title, "Tycho CUSTOM.ORB auswählen");
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(ApplyRemove, ApplyWritesTheSelectionAndRemovesStaleOnlyWithoutRetention) {
    const struct {
        bool retain;
        const char* language;
        QString question;
        std::vector<std::string> keys_after;
    } cases[] = {
        {false, "de",
         "2 ausgewählte Bahnen in CUSTOM.ORB übernehmen?\n\nDabei werden außerdem 3 veraltete Bahnen entfernt, weil "
         "die Aufbewahrungsoption ausgeschaltet ist.",
         {"K24A00", "K24A01", "K24A02", "K24A03", "K24A04"}},
        {false, "en",
         "Apply 2 selected orbits to CUSTOM.ORB?\n\nThis will also remove 3 obsolete orbits because retention is "
         "disabled.",
         {"K24A00", "K24A01", "K24A02", "K24A03", "K24A04"}},
        {true, "en", "Apply 2 selected orbits to CUSTOM.ORB?",
         {"C00000", "C00001", "C00002", "K24A00", "K24A01", "K24A02", "K24A03", "K24A04"}},
    };
    five_changed_three_stale();
    const std::string original = larkspan::test::read_file(orb);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.question.toStdString());
        larkspan::test::write_file(orb, original);
        boxes.shown.clear();
        const auto w = checked(c.language, {{"retain_obsolete", c.retain}});
        ASSERT_EQ(w->check_cycle().last_check()->comparison().changed.size(), 5u);
        const Language en = std::string(c.language) == "en" ? Language::english : Language::german;
        test::select_lines(w->tabs().update_list(), {update_line("K24A03", false, en), update_line("K24A01", false, en)});
        // A line that is not a listed key does not count.
        w->tabs().update_list()->addItem(update_line("K99Z99Z", true, en));
        w->tabs().update_list()->item(w->tabs().update_list()->count() - 1)->setSelected(true);
        EXPECT_EQ(w->tabs().selected_update_keys(), (std::vector<std::string>{"K24A01", "K24A03"}));

        const auto before = platform::utc_now();
        w->check_cycle().apply_selected();
        ASSERT_EQ(boxes.texts(), std::vector<QString>{"question: " + c.question});
        EXPECT_EQ(keys_in(orb), c.keys_after);
        const OrbitFile written = read_orbit_file(orb);
        for (const auto& r : written.records) {
            const bool updated = r.key == "K24A01" || r.key == "K24A03";
            EXPECT_EQ(r.raw.find(" 10.5 ") != std::string::npos, updated) << r.raw;
        }
        const Settings s = stored();
        EXPECT_GE(parse_utc(s["last_orbit_refresh_utc"].get<std::string>()) + std::chrono::seconds(1), before);
        EXPECT_TRUE(s["last_orbit_refresh_utc"].get<std::string>().ends_with("+00:00"));
        EXPECT_TRUE(check_started(*w));

        // The check that follows shows the new state of the file.
        ASSERT_TRUE(test::spin_until([&] { return w->progress().value() == 100; }));
        test::spin(20);
        EXPECT_EQ(w->check_cycle().last_check()->comparison().changed, (std::vector<std::string>{"K24A00", "K24A02", "K24A04"}));
        EXPECT_EQ(w->check_cycle().last_check()->comparison().stale.size(), c.retain ? 3u : 0u);
    }
}

TEST_F(ApplyRemove, RemovingTakesOnlySelectedStaleKeysAndLeavesTheSettings) {
    five_changed_three_stale();
    const auto w = checked("de");
    test::select_lines(w->tabs().stale_list(), {"C00000", "C00002"});
    w->check_cycle().remove_selected();
    ASSERT_EQ(boxes.texts(), std::vector<QString>{"question: 2 ausgewählte Bahnen aus CUSTOM.ORB entfernen?"});
    EXPECT_EQ(keys_in(orb), (std::vector<std::string>{"C00001", "K24A00", "K24A01", "K24A02", "K24A03", "K24A04"}));
    EXPECT_EQ(stored()["last_orbit_refresh_utc"], "");
    ASSERT_TRUE(check_started(*w));
    ASSERT_TRUE(test::spin_until([&] { return w->progress().value() == 100; }));
    test::spin(20);
    EXPECT_EQ(w->check_cycle().last_check()->comparison().stale, std::vector<std::string>{"C00001"});

    // English, and a selection that mixes a key with the placeholder line.
    w->settings()["language"] = "en";
    w->rebuild();
    check(*w);
    boxes.shown.clear();
    w->tabs().stale_list()->addItem("No obsolete orbits are available.");
    w->tabs().stale_list()->selectAll();
    w->check_cycle().remove_selected();
    EXPECT_EQ(boxes.texts(), std::vector<QString>{"question: Remove 1 selected orbits from CUSTOM.ORB?"});
}

TEST_F(ApplyRemove, AnsweringNoChangesNothing) {
    five_changed_three_stale();
    const std::string before = larkspan::test::read_file(orb);
    for (const bool apply : {true, false}) {
        const auto w = checked("de", {{"retain_obsolete", false}});
        w->tabs().update_list()->selectAll();
        w->tabs().stale_list()->selectAll();
        const QStringList updates = test::list_lines(w->tabs().update_list());
        const QString status = w->status();
        boxes.answer = false;
        apply ? w->check_cycle().apply_selected() : w->check_cycle().remove_selected();
        EXPECT_EQ(boxes.shown.back().first, "question");
        EXPECT_EQ(larkspan::test::read_file(orb), before);
        EXPECT_EQ(stored()["last_orbit_refresh_utc"], "");
        EXPECT_EQ(w->status(), status);
        EXPECT_EQ(test::list_lines(w->tabs().update_list()), updates);
    }
}

TEST_F(ApplyRemove, AFailedWriteIsReportedAndNothingElseHappens) {
    publish({orb_record("K24A01B")});
    // A folder where the file should be: no write can replace it, not even root's.
    std::filesystem::create_directories(orb);
    larkspan::test::write_file(orb / "keep.txt", "kept");
    for (const char* language : {"de", "en"}) {
        boxes.shown.clear();
        const auto w = checked(language);
        w->tabs().update_list()->selectAll();
        const QString status = w->status();
        w->check_cycle().apply_selected();
        ASSERT_EQ(boxes.shown.size(), 2u);
        EXPECT_EQ(boxes.shown[1].first, "error");
        const QString lead = std::string(language) == "en" ? "CUSTOM.ORB could not be written; the file is unchanged.\n\n"
                                                           : "CUSTOM.ORB konnte nicht geschrieben werden; die Datei "
                                                             "bleibt unverändert.\n\n";
        EXPECT_TRUE(boxes.shown[1].second.startsWith(lead + "Datei ")) << boxes.shown[1].second.toStdString();
        EXPECT_EQ(larkspan::test::read_file(orb / "keep.txt"), "kept");
        EXPECT_EQ(stored()["last_orbit_refresh_utc"], "");
        EXPECT_EQ(w->status(), status);
    }
}

TEST_F(ApplyRemove, ResultsOfAnotherFileAreNeverWrittenToTheNewOne) {
    five_changed_three_stale();
    const std::filesystem::path second = dir / "Second" / "CUSTOM.ORB";
    larkspan::test::write_file(second, orb_text({orb_record("K24A00")}));
    const std::string second_before = larkspan::test::read_file(second);
    const struct {
        bool apply;
        const char* language;
        const char* text;
    } cases[] = {
        {true, "de",
         "Die Orbitdatei wurde seit der letzten Prüfung geändert. Die neue Datei wird jetzt zuerst geprüft; bitte "
         "danach die Auswahl erneut treffen."},
        {false, "en",
         "The orbit file has changed since the last check. The new file is checked first now; please make the "
         "selection again afterwards."},
    };
    for (const auto& c : cases) {
        boxes.shown.clear();
        const auto w = checked(c.language);
        w->tabs().update_list()->selectAll();
        w->tabs().stale_list()->selectAll();
        w->settings()["custom_orb"] = second.string();  // chosen, its check not yet done
        c.apply ? w->check_cycle().apply_selected() : w->check_cycle().remove_selected();
        EXPECT_EQ(boxes.texts(), std::vector<QString>{"warning: " + QString::fromUtf8(c.text)});
        EXPECT_EQ(larkspan::test::read_file(second), second_before);
        EXPECT_TRUE(check_started(*w));
        // Once the new file is checked, the edit works on it.
        ASSERT_TRUE(test::spin_until([&] { return w->progress().value() == 100; }));
        test::spin(20);
        EXPECT_EQ(w->check_cycle().last_check()->local().size(), 1u);
        boxes.shown.clear();
        w->tabs().update_list()->selectAll();
        w->check_cycle().apply_selected();
        EXPECT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(keys_in(second).size(), 6u);
        larkspan::test::write_file(second, second_before);
        ASSERT_TRUE(test::spin_until([&] { return w->progress().value() == 100; }));
    }
}

TEST_F(ApplyRemove, EditsMadeSinceTheCheckAreNeverOverwritten) {
    five_changed_three_stale();
    const std::string text =
        "Die Orbitdatei wurde seit der letzten Prüfung geändert. Die neue Datei wird jetzt zuerst geprüft; bitte "
        "danach die Auswahl erneut treffen.";
    // The user's own orbit, added with an editor after the check; once with
    // the size kept and the time set back, so only the content tells.
    const std::string mine = orb_record("Z99mine");
    const std::string original = larkspan::test::read_file(orb);
    for (const bool same_size_and_time : {false, true}) {
        for (const bool apply : {true, false}) {
            larkspan::test::write_file(orb, original);
            boxes.shown.clear();
            const auto w = checked("de");
            w->tabs().update_list()->selectAll();
            w->tabs().stale_list()->selectAll();
            const auto modified = std::filesystem::last_write_time(orb);
            std::string edited = larkspan::test::read_file(orb);
            if (same_size_and_time) {
                edited[edited.size() - 2] = edited[edited.size() - 2] == '9' ? '8' : '9';
            } else {
                edited += mine + "\n";
            }
            larkspan::test::write_file(orb, edited);
            if (same_size_and_time) std::filesystem::last_write_time(orb, modified);
            apply ? w->check_cycle().apply_selected() : w->check_cycle().remove_selected();
            EXPECT_EQ(boxes.texts(), std::vector<QString>{"warning: " + QString::fromUtf8(text)});
            EXPECT_EQ(larkspan::test::read_file(orb), edited);
            EXPECT_TRUE(check_started(*w));
            ASSERT_TRUE(test::spin_until([&] { return w->progress().value() == 100; }));
            test::spin(20);
        }
    }
}

TEST_F(ApplyRemove, ImmediateUpdateAppliesWithoutQuestionsAndChecksOnceMore) {
    five_changed_three_stale();
    const struct {
        const char* name;
        bool file_configured;
        int downloads;
        std::vector<std::string> keys_after;
    } cases[] = {
        {"applies and removes stale", true, 2, {"K24A00", "K24A01", "K24A02", "K24A03", "K24A04", "P21Lmno"}},
        {"no file configured", false, 1, {"C00000", "C00001", "C00002", "K24A00", "K24A01", "K24A02", "K24A03", "K24A04"}},
    };
    const std::string original = larkspan::test::read_file(orb);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        larkspan::test::write_file(orb, original);
        *downloads = 0;
        boxes.shown.clear();
        const auto w = window({{"language", "de"},
                               {"custom_orb", c.file_configured ? orb.string() : ""},
                               {"immediate_update", true},
                               {"retain_obsolete", false}});
        w->check_cycle().refresh();
        // The chain ends with a check that finds nothing more to do.
        ASSERT_TRUE(test::spin_until([&] { return *downloads == c.downloads && w->progress().value() == 100; }));
        test::spin(400);
        EXPECT_EQ(*downloads, c.downloads);
        EXPECT_TRUE(boxes.shown.empty());
        EXPECT_EQ(keys_in(orb), c.keys_after);
        if (c.file_configured) {
            const Comparison& cmp = w->check_cycle().last_check()->comparison();
            EXPECT_TRUE(cmp.new_keys.empty() && cmp.changed.empty() && cmp.stale.empty());
            EXPECT_NE(stored()["last_orbit_refresh_utc"], "");
        }
    }
}

}  // namespace
}  // namespace larkspan::gui
