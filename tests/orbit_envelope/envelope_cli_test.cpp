#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <string>

#include "support/loopback_server.hpp"
#include "support/raw_server.hpp"
#include "support/run_program.hpp"
#include "support/temp_dir.hpp"
#include "text/json_text.hpp"

namespace larkspan::test {
namespace {
namespace fs = std::filesystem;

constexpr const char* ORBITS_ALL =
    "Object   H     G   Epoch  M         Peri.      Node       Incl.      e          n            a\n"
    "P21Abc  19.2  0.15 K25CD  12.5  110.0  80.0  8.0 0.30 0.29 2.30\n"
    "P21Abc  19.2  0.15 K25CD  12.7  110.2  80.1  8.1 0.31 0.28 2.32\n"
    "A9      18.0  0.15 K2481 200.0  150.0  10.0  3.0 0.12 0.40 1.90\n";

class EnvelopeCommand : public ::testing::Test {
protected:
    void SetUp() override {
        service.serve("/orbits.all", ORBITS_ALL);
        service.serve("/CUSTOM.ORB", "never asked for", "", 500);
        service.start();
        exe = install_larkspan(dir.path() / "app");
        env = {{"LARKSPAN_ORBIT_SERVICE", service.base_url()}};
    }
    ProgramResult run(const std::vector<std::string>& args, const fs::path& cwd = {}) {
        return run_program(exe, args, env, cwd.empty() ? dir.path() : cwd);
    }
    LoopbackServer service;
    TempDir dir;
    fs::path exe;
    std::map<std::string, std::string> env;
};

TEST_F(EnvelopeCommand, WritesBothFilesBesideTheProgramAndPrintsOneLine) {
    // Batch and task options beside --envelope are not looked at.
    const auto r = run({"--envelope", "--envelope-time", "2025-12-13T06:00:00Z", "--download", "--unschedule",
                        "--source-url", "http://127.0.0.1:1/elsewhere"});
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    const fs::path web = fs::canonical(dir.path() / "app") / "web";
    EXPECT_EQ(r.out, (web / "bewegung_pa_huelle.html").string() +
                         " | 2 Objekte | 3 Varianten | 2025-12-13 06:00:00 UTC\n");
    const std::string page = read_file(web / "bewegung_pa_huelle.html");
    EXPECT_TRUE(page.starts_with("<!doctype html>\n<html lang=\"de\">\n"));
    EXPECT_NE(page.find("Quelle: <a href=\"" + service.base_url() + "orbits.all\">"), std::string::npos);
    const std::string doc = read_file(web / "bewegung_pa_huelle.json");
    EXPECT_NE(doc.find("\"cadence_seconds\": 60.0,\n"), std::string::npos);
    EXPECT_NE(doc.find("\"designation\": \"A9\""), std::string::npos);
    EXPECT_FALSE(fs::exists(dir.path() / "app" / "settings.json"));
}

TEST_F(EnvelopeCommand, OutputOptionsRelativeToTheWorkingFolder) {
    fs::create_directories(dir.path() / "work");
    const auto r = run({"--envelope", "--envelope-time=2025-12-13", "--envelope-cadence", "90.5", "--envelope-out",
                        "report.htm"},
                       dir.path() / "work");
    EXPECT_EQ(r.status, 0) << r.err;
    const fs::path work = fs::canonical(dir.path() / "work");
    EXPECT_EQ(r.out, (work / "report.htm").string() + " | 2 Objekte | 3 Varianten | 2025-12-13 00:00:00 UTC\n");
    EXPECT_NE(read_file(work / "report.htm").find("<strong>Differenzschritt:</strong> 90 s"), std::string::npos);
    EXPECT_NE(read_file(work / "report.json").find("\"cadence_seconds\": 90.5,"), std::string::npos);

    const auto own_json = run({"--envelope", "--envelope-out", "a/page.html", "--envelope-json-out", "doc.json"},
                              dir.path() / "work");
    EXPECT_EQ(own_json.status, 0) << own_json.err;
    EXPECT_TRUE(fs::exists(work / "a/page.html"));
    EXPECT_TRUE(fs::exists(work / "doc.json"));
    EXPECT_FALSE(fs::exists(work / "a/page.json"));
}

TEST_F(EnvelopeCommand, ErrorsEndWithStatusTwoAndNoFile) {
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"--envelope", "--envelope-time", "gestern"}, "Fehler: Ungültiger ISO-8601-Zeitpunkt: 'gestern'\n"},
        // The plan's 24 hours would run past the years a time prints with.
        {{"--envelope", "--envelope-time", "9999-12-31T20:00:00Z", "--envelope-site", "10,20,0",
          "--envelope-propagation", "two-body"},
         "Fehler: Mit einem Standort reicht der Beobachtungsplan 24 Stunden über den Zeitpunkt hinaus; der "
         "Zeitpunkt muss vor dem 31.12.9999 liegen: 9999-12-31 20:00:00 UTC.\n"},
    };
    for (const auto& c : cases) {
        const auto r = run(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err);
    }
    env["LARKSPAN_ORBIT_SERVICE"] = service.base_url() + "nothing/";
    const auto missing = run({"--envelope"});
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.err, "Fehler: Download der Variantenbahnen fehlgeschlagen: Not Found\n");
    EXPECT_FALSE(fs::exists(dir.path() / "app" / "web"));

    RawServer cut_short("HTTP/1.1 200 OK\r\nContent-Length: 500\r\nConnection: close\r\n\r\n" +
                        std::string(ORBITS_ALL).substr(0, 200));
    env["LARKSPAN_ORBIT_SERVICE"] = cut_short.base_url();
    const auto short_body = run({"--envelope"});
    EXPECT_EQ(short_body.status, 2);
    EXPECT_EQ(short_body.err, "Fehler: Download der Variantenbahnen fehlgeschlagen: "
                              "Verbindung vor dem Ende der Daten abgebrochen (200 von 500 Bytes)\n");
    EXPECT_FALSE(fs::exists(dir.path() / "app" / "web"));
}

// What cannot give a sound report is refused before the download, and no
// file is written: cadences that give no meaningful rate, outputs that would
// overwrite each other or the user's orbit file or settings, an instant
// beyond the years of the n-body bodies.
TEST_F(EnvelopeCommand, RefusesBeforeTheDownload) {
    write_file(dir.path() / "page.html", "old page\n");
    write_file(dir.path() / "tycho" / "CUSTOM.ORB", "orbits\n");
    write_file(dir.path() / "app" / "settings.json",
               "{\n  \"custom_orb\": \"" + (dir.path() / "tycho" / "CUSTOM.ORB").generic_string() + "\"\n}\n");
    const std::string cadence_refused = "Fehler: Der Differenzschritt muss zwischen 1 und 86400 Sekunden liegen: ";
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"--envelope-cadence", "-60"}, cadence_refused + "-60.\n"},
        {{"--envelope-cadence", "1e-9"}, cadence_refused + "1e-09.\n"},
        {{"--envelope-cadence", "0"}, cadence_refused + "0.\n"},
        {{"--envelope-cadence", "86401"}, cadence_refused + "86401.\n"},
        {{"--envelope-cadence", "nan"}, cadence_refused + "nan.\n"},
        {{"--envelope-cadence", "inf"}, cadence_refused + "inf.\n"},
        {{"--envelope-out", "report.json"},
         "Fehler: HTML-Bericht und JSON-Dokument würden in dieselbe Datei geschrieben: report.json. Bitte für das "
         "JSON-Dokument einen anderen Pfad angeben.\n"},
        {{"--envelope-out", "page.html", "--envelope-json-out", "./page.html"},
         "Fehler: HTML-Bericht und JSON-Dokument würden in dieselbe Datei geschrieben: page.html. Bitte für das "
         "JSON-Dokument einen anderen Pfad angeben.\n"},
        {{"--envelope-out", "page.html", "--envelope-json-out", "tycho/CUSTOM.ORB"},
         "Fehler: Der Bericht tycho/CUSTOM.ORB würde die Orbitdatei " +
             (dir.path() / "tycho" / "CUSTOM.ORB").generic_string() +
             " überschreiben; bitte einen anderen Pfad angeben.\n"},
        {{"--envelope-out", "page.html", "--envelope-json-out", "other.json", "--custom-orb", "other.json"},
         "Fehler: Der Bericht other.json würde die Orbitdatei other.json überschreiben; bitte einen anderen Pfad "
         "angeben.\n"},
        {{"--envelope-out", "page.html", "--envelope-json-out", "app/settings.json"},
         "Fehler: Der Bericht app/settings.json würde die Einstellungsdatei "},
        {{"--envelope-out", "page.html", "--envelope-json-out", "no/such/doc.json"},
         "Fehler: Datei no/such/doc.json konnte nicht geschrieben werden: der Ordner no/such existiert nicht.\n"},
        {{"--envelope-site", "10,20,0", "--envelope-time", "9999-12-31"},
         "Fehler: Der Zeitpunkt 9999-12-31 00:00:00 UTC liegt außerhalb der Jahre 1900 bis 2100, für die die "
         "n-Körper-Propagation die Örter von Sonne, Planeten und Mond kennt. Mit Zwei-Körper-Propagation oder ohne "
         "Standort ist er möglich.\n"},
    };
    env["LARKSPAN_ORBIT_SERVICE"] = "http://127.0.0.1:9/";  // never reached
    for (const auto& c : cases) {
        std::vector<std::string> args{"--envelope"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto r = run(args);
        EXPECT_EQ(r.status, 2) << c.args[1];
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(r.err.starts_with(c.err)) << r.err;
    }
    EXPECT_EQ(read_file(dir.path() / "page.html"), "old page\n");
    EXPECT_EQ(read_file(dir.path() / "tycho" / "CUSTOM.ORB"), "orbits\n");
    EXPECT_FALSE(fs::exists(dir.path() / "report.json"));
    EXPECT_FALSE(fs::exists(dir.path() / "app" / "web"));
    EXPECT_FALSE(fs::exists(dir.path() / "no"));

    // The range's ends are accepted.
    env["LARKSPAN_ORBIT_SERVICE"] = service.base_url();
    for (const char* cadence : {"1", "86400"}) {
        const auto r = run({"--envelope", "--envelope-cadence", cadence, "--envelope-out", "page.html"});
        EXPECT_EQ(r.status, 0) << r.err;
    }
}

// Neither the program nor anything in its resources folder is a place for a
// report; nor is the orbit file a settings.json names when other values
// spoil it, and the run says it could not read the settings.
TEST_F(EnvelopeCommand, KeepsTheProgramItsResourcesAndWhatUnreadableSettingsName) {
    write_file(dir.path() / "tycho" / "CUSTOM.ORB", "orbits\n");
    const std::string orbit_file = (dir.path() / "tycho" / "CUSTOM.ORB").generic_string();
    const std::string settings = "{\"custom_orb\": \"" + orbit_file + "\", \"envelope_fwhm_arcsec\": 1e999}";
    write_file(dir.path() / "app" / "settings.json", settings);
    const std::string note = "Hinweis: Die Einstellungen in " + (fs::canonical(dir.path() / "app") / "settings.json").string() +
                             " konnten nicht gelesen werden; dieser Lauf verwendet die Voreinstellungen.\n";
    const std::string program = fs::canonical(exe).string();
    const std::string resources = (fs::canonical(dir.path() / "app") / "resources").string();
    const std::string own = "app/" + exe.filename().string();  // larkspan.exe on Windows
    const std::string own_dotted = "app/../app/" + exe.filename().string();
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"--envelope-out", own},
         "Fehler: Der Bericht " + own + " würde das Programm " + program + " überschreiben; bitte einen anderen Pfad "
         "angeben.\n"},
        {{"--envelope-out", "page.html", "--envelope-json-out", own_dotted},
         "Fehler: Der Bericht " + own_dotted + " würde das Programm " + program + " überschreiben; bitte einen "
         "anderen Pfad angeben.\n"},
        {{"--envelope-out", "app/resources/page.html"},
         "Fehler: Der Bericht app/resources/page.html würde in den Ressourcenordner des Programms " + resources +
             " geschrieben; bitte einen anderen Pfad angeben.\n"},
        {{"--envelope-out", "app/resources/new/page.html", "--envelope-json-out", "page.json"},
         "Fehler: Der Bericht app/resources/new/page.html würde in den Ressourcenordner des Programms " + resources +
             " geschrieben; bitte einen anderen Pfad angeben.\n"},
        {{"--envelope-out", "page.html", "--envelope-json-out", "tycho/CUSTOM.ORB"},
         "Fehler: Der Bericht tycho/CUSTOM.ORB würde die Orbitdatei " + orbit_file +
             " überschreiben; bitte einen anderen Pfad angeben.\n"},
        {{"--envelope-out", "page.html", "--envelope-json-out", "app/settings.json"},
         "Fehler: Der Bericht app/settings.json würde die Einstellungsdatei "},
    };
    env["LARKSPAN_ORBIT_SERVICE"] = "http://127.0.0.1:9/";  // never reached
    for (const auto& c : cases) {
        std::vector<std::string> args{"--envelope"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto r = run(args);
        EXPECT_EQ(r.status, 2) << c.args[1];
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(r.err.starts_with(note + c.err)) << r.err;
    }
    EXPECT_TRUE(read_file(exe) == read_file(larkspan_executable()));
    EXPECT_FALSE(fs::exists(dir.path() / "app" / "resources"));
    EXPECT_EQ(read_file(dir.path() / "tycho" / "CUSTOM.ORB"), "orbits\n");
    EXPECT_EQ(read_file(dir.path() / "app" / "settings.json"), settings);

    // The run itself goes on with the defaults, and says why.
    env["LARKSPAN_ORBIT_SERVICE"] = service.base_url();
    const auto r = run({"--envelope", "--envelope-time", "2025-12-13T06:00:00Z", "--envelope-out", "page.html"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, note);
    EXPECT_TRUE(r.out.ends_with(" | 2 Objekte | 3 Varianten | 2025-12-13 06:00:00 UTC\n")) << r.out;
}

// The site in both forms, the list found beside the program; a site that
// cannot be used fails before anything is downloaded or written.
TEST_F(EnvelopeCommand, FromTheObserversSite) {
    write_file(dir.path() / "app" / "resources" / "ObsCodes.html",
               "<pre>\nCode  Long.   cos      sin    Name\n"
               "274                           James Webb Space Telescope\n"
               "568 204.5278 0.94171 +0.33725 Maunakea\n</pre>\n");
    const fs::path web = fs::canonical(dir.path() / "app") / "web";
    const std::string line = (web / "bewegung_pa_huelle.html").string() +
                             " | 2 Objekte | 3 Varianten | 2025-12-13 06:00:00 UTC | Standort ";
    const struct {
        std::vector<std::string> site;
        std::string shown;
    } forms[] = {
        {{"--envelope-site", "568"}, "568"},
        // A negative longitude as the option's separate argument.
        {{"--envelope-site", "-70.7366,-30.2407,2715"}, "-70.7366,-30.2407,2715"},
        {{"--envelope-site=-70.7366,-30.2407,2715"}, "-70.7366,-30.2407,2715"},
        {{"--envelope-site", "155.5,19.8,100000"}, "155.5,19.8,100000"},  // not 1e+05
    };
    for (const auto& form : forms) {
        std::vector<std::string> args{"--envelope", "--envelope-time", "2025-12-13T06:00:00Z"};
        args.insert(args.end(), form.site.begin(), form.site.end());
        const auto r = run(args);
        EXPECT_EQ(r.err, "");
        // No object of the file stands high enough at night there.
        EXPECT_EQ(r.out, line + form.shown + " | 0 beobachtbar\n");
        const std::string doc = read_file(web / "bewegung_pa_huelle.json");
        EXPECT_NE(doc.find("\"topocentric\": {\n    \"site\": {\n"), std::string::npos);
        EXPECT_NE(read_file(web / "bewegung_pa_huelle.html").find("<svg "), std::string::npos);
    }

    fs::remove_all(web);
    const struct {
        std::string site, err;
    } refused[] = {
        {"Mars", "Fehler: Ungültiger Standort: 'Mars'. Erwartet wird ein MPC-Beobachtungsort-Code (z. B. 568, G96, "
                 "I41) oder LON,LAT,ALT: östliche Länge und geodätische Breite (WGS84) in Grad, Höhe in Metern "
                 "(z. B. -70.7366,-30.2407,2715).\n"},
        {"10,95,0", "Fehler: Die geodätische Breite des Standorts muss zwischen -90 und 90 Grad liegen: 95.\n"},
        {"274", "Fehler: Der Beobachtungsort 274 (James Webb Space Telescope) hat keine festen Koordinaten "
                "(Weltraumteleskop oder wandernder Beobachter); bitte einen Ort auf der Erde angeben.\n"},
    };
    env["LARKSPAN_ORBIT_SERVICE"] = "http://127.0.0.1:9/";  // never reached
    for (const auto& c : refused) {
        const auto r = run({"--envelope", "--envelope-site", c.site});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err);
    }
    EXPECT_FALSE(fs::exists(web));
}

// Without the option the run takes the stored site; "none" in any case, or
// an empty value, turns it off for one run, and the settings keep it.
TEST_F(EnvelopeCommand, StoredSiteUnlessTurnedOff) {
    write_file(dir.path() / "app" / "resources" / "ObsCodes.html",
               "<pre>\nCode  Long.   cos      sin    Name\n568 204.5278 0.94171 +0.33725 Maunakea\n</pre>\n");
    const std::string settings = R"({"envelope_site": "568"})";
    write_file(dir.path() / "app" / "settings.json", settings);
    const fs::path web = fs::canonical(dir.path() / "app") / "web";
    const std::string line = (web / "bewegung_pa_huelle.html").string() +
                             " | 2 Objekte | 3 Varianten | 2025-12-13 06:00:00 UTC";
    const struct {
        std::vector<std::string> site;
        std::string tail;
    } cases[] = {
        {{}, " | Standort 568 | 0 beobachtbar"},
        {{"--envelope-site", "-70.7366,-30.2407,2715"}, " | Standort -70.7366,-30.2407,2715 | 0 beobachtbar"},
        {{"--envelope-site", "none"}, ""},
        {{"--envelope-site", "NONE"}, ""},
        {{"--envelope-site", ""}, ""},
        {{"--envelope-site="}, ""},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{"--envelope", "--envelope-time", "2025-12-13T06:00:00Z"};
        args.insert(args.end(), c.site.begin(), c.site.end());
        const auto r = run(args);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, line + c.tail + "\n");
        const std::string doc = read_file(web / "bewegung_pa_huelle.json");
        EXPECT_EQ(doc.find("\"topocentric\"") != std::string::npos, !c.tail.empty()) << r.out;
    }
    EXPECT_EQ(read_file(dir.path() / "app" / "settings.json"), settings);
    // A stored site that cannot be used stops the run before the download, as the option does.
    write_file(dir.path() / "app" / "settings.json", R"({"envelope_site": "10,95,0"})");
    env["LARKSPAN_ORBIT_SERVICE"] = "http://127.0.0.1:9/";  // never reached
    auto r = run({"--envelope"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "Fehler: Die geodätische Breite des Standorts muss zwischen -90 und 90 Grad liegen: 95.\n");
    r = run({"--envelope", "--envelope-site", "none", "--envelope-out", "page.html"});
    EXPECT_NE(r.err, "");  // the closed port, not the stored site
    EXPECT_EQ(r.err.find("Breite"), std::string::npos) << r.err;
}

// The plan's optics and limits come from the settings, each overridden by
// its option for one run; a value that cannot be used fails before the
// download.
TEST_F(EnvelopeCommand, PlanOpticsFromSettingsAndOptions) {
    write_file(dir.path() / "app" / "resources" / "ObsCodes.html",
               "<pre>\nCode  Long.   cos      sin    Name\n568 204.5278 0.94171 +0.33725 Maunakea\n</pre>\n");
    write_file(dir.path() / "app" / "settings.json",
               R"({"envelope_fwhm_arcsec": 2.0, "envelope_stack_minutes": 40, "envelope_field_arcmin": [60, 40]})");
    const fs::path json = fs::canonical(dir.path() / "app") / "web" / "bewegung_pa_huelle.json";
    auto r = run({"--envelope", "--envelope-time", "2025-12-13T06:00:00Z", "--envelope-site", "568",
                  "--envelope-stack-minutes", "20", "--envelope-sun-limit", "-18", "--envelope-min-altitude=30.5",
                  "--envelope-limiting-magnitude", "19"});
    ASSERT_EQ(r.status, 0) << r.err;
    const text::Json topo = text::Json::parse(read_file(json)).at("topocentric");
    EXPECT_EQ(topo.at("plan").dump(),
              R"({"fwhm_arcsec":2.0,"stack_minutes":20.0,"field_arcmin":[60.0,40.0],"min_altitude_deg":30.5,)"
              R"("sun_limit_deg":-18.0,"limiting_magnitude":19.0})");
    for (const char* key : {"sun_altitude_deg", "moon_altitude_deg", "moon_illumination"})
        EXPECT_TRUE(topo.at("sky").at(key).is_number()) << key;
    const auto& row = topo.at("rows").at(0);
    EXPECT_EQ(row.at("grid_rate_step").get<double>(), 0.1);
    EXPECT_TRUE(row.at("pointings").is_number_integer());
    EXPECT_NE(read_file(json.parent_path() / "bewegung_pa_huelle.html").find("<h2>Beobachtungsplan</h2>"),
              std::string::npos);

    env["LARKSPAN_ORBIT_SERVICE"] = "http://127.0.0.1:9/";  // never reached
    const std::string FWHM = "Fehler: Die Sternbreite (FWHM) muss zwischen 0.1 und 60 Bogensekunden liegen: ";
    const std::string STACK = "Fehler: Die Stapeldauer muss zwischen 0.5 und 600 Minuten liegen: ";
    const std::string FIELD =
        "Fehler: Breite und Höhe des Kamerafelds müssen je zwischen 0.1 und 600 Bogenminuten liegen: ";
    const struct {
        std::vector<std::string> args;
        std::string err;
    } refused[] = {
        {{"--envelope-fwhm", "0"}, FWHM + "0.\n"},
        {{"--envelope-fwhm", "1e-9"}, FWHM + "1e-09.\n"},
        {{"--envelope-fwhm", "60.5"}, FWHM + "60.5.\n"},
        {{"--envelope-fwhm", "nan"}, FWHM + "nan.\n"},
        {{"--envelope-stack-minutes", "-5"}, STACK + "-5.\n"},
        {{"--envelope-stack-minutes", "0.4"}, STACK + "0.4.\n"},
        {{"--envelope-stack-minutes", "601"}, STACK + "601.\n"},
        {{"--envelope-stack-minutes", "x"}, "Fehler: --envelope-stack-minutes erwartet eine Zahl: 'x'.\n"},
        {{"--envelope-field", "30"}, "Fehler: Das Kamerafeld muss als BREITE,HÖHE in Bogenminuten angegeben werden "
                                     "(z. B. 30,20): '30'.\n"},
        {{"--envelope-field", "30,0"}, FIELD + "30,0.\n"},
        {{"--envelope-field", "1e-9,1e-9"}, FIELD + "1e-09,1e-09.\n"},
        {{"--envelope-field", "601,20"}, FIELD + "601,20.\n"},
        {{"--envelope-min-altitude", "91"}, "Fehler: Die Mindesthöhe muss zwischen -90 und 90 Grad liegen: 91.\n"},
        {{"--envelope-sun-limit=-inf"}, "Fehler: Die Sonnenhöhengrenze muss zwischen -90 und 90 Grad liegen: -inf.\n"},
        {{"--envelope-limiting-magnitude", "4.9"}, "Fehler: Die Grenzgröße muss zwischen 5 und 30 mag liegen: 4.9.\n"},
        {{"--envelope-limiting-magnitude", "inf"}, "Fehler: Die Grenzgröße muss zwischen 5 und 30 mag liegen: inf.\n"},
    };
    for (const auto& c : refused) {
        std::vector<std::string> args{"--envelope", "--envelope-site", "568", "--envelope-out", "no/page.html"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        r = run(args);
        EXPECT_EQ(r.status, 2) << c.args[0];
        EXPECT_EQ(r.err, c.err);
    }
    // The same values stored in settings.json fail the same way.
    const struct {
        std::string stored, err;
    } stored_refused[] = {
        {R"("envelope_fwhm_arcsec": 1e-9)", FWHM + "1e-09.\n"},
        {R"("envelope_stack_minutes": 0.4)", STACK + "0.4.\n"},
        {R"("envelope_field_arcmin": [30, 0])", FIELD + "30,0.\n"},
        {R"("envelope_field_arcmin": [1e-9, 1e-9])", FIELD + "1e-09,1e-09.\n"},
        {R"("envelope_min_altitude_deg": 91)", "Fehler: Die Mindesthöhe muss zwischen -90 und 90 Grad liegen: 91.\n"},
        {R"("envelope_sun_limit_deg": -90.5)",
         "Fehler: Die Sonnenhöhengrenze muss zwischen -90 und 90 Grad liegen: -90.5.\n"},
        {R"("envelope_limiting_magnitude": 31)", "Fehler: Die Grenzgröße muss zwischen 5 und 30 mag liegen: 31.\n"},
    };
    for (const auto& c : stored_refused) {
        write_file(dir.path() / "app" / "settings.json", "{" + c.stored + "}");
        r = run({"--envelope", "--envelope-site", "568", "--envelope-out", "no/page.html"});
        EXPECT_EQ(r.status, 2) << c.stored;
        EXPECT_EQ(r.err, c.err);
    }
    // A stored value that is no number says where it stands.
    write_file(dir.path() / "app" / "settings.json", R"({"envelope_sun_limit_deg": "dusk"})");
    r = run({"--envelope", "--envelope-site", "568", "--envelope-out", "no/page.html"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "Fehler: Die Einstellung envelope_sun_limit_deg in settings.json ist keine Zahl: \"dusk\"\n");
    EXPECT_FALSE(fs::exists(dir.path() / "no"));
    // Without a site there is no plan: the settings stay unread, typed options are still checked.
    env["LARKSPAN_ORBIT_SERVICE"] = service.base_url();
    r = run({"--envelope", "--envelope-out", "page.html"});
    EXPECT_EQ(r.status, 0) << r.err;
    r = run({"--envelope", "--envelope-out", "page.html", "--envelope-fwhm", "-1"});
    EXPECT_EQ(r.status, 2);
}

// Two-body gives the site's member exactly as the program gave it before the
// planets were added (figures of that program, printed to 17 digits); n-body,
// the default, moves every variant a little and says so.
TEST_F(EnvelopeCommand, PropagationOfTheSitesRows) {
    write_file(dir.path() / "app" / "resources" / "ObsCodes.html",
               "<pre>\nCode  Long.   cos      sin    Name\n568 204.5278 0.94171 +0.33725 Maunakea\n</pre>\n");
    const fs::path json = fs::canonical(dir.path() / "app") / "web" / "bewegung_pa_huelle.json";
    const std::vector<std::string> base{"--envelope", "--envelope-time", "2025-12-13T06:00:00Z", "--envelope-site",
                                        "568"};
    const struct {
        const char* designation;
        double figures[8];  // min, max, median, p05, p95, PA start, end, width
    } before[] = {
        {"A9", {1.623883098838645, 1.623883098838645, 1.623883098838645, 1.623883098838645, 1.623883098838645,
                107.72203883074855, 107.72203883074855, 0}},
        {"P21Abc", {1.742508883939448, 1.7528746311602628, 1.7476917575498554, 1.7430271713004888,
                    1.752356343799222, 106.67158310385368, 106.88125554526235, 0.20967244140867081}},
    };
    const char* keys[] = {"rate_min", "rate_max", "rate_median", "rate_p05", "rate_p95", "pa_start", "pa_end",
                          "pa_width"};
    std::vector<std::string> args = base;
    args.insert(args.end(), {"--envelope-propagation", "two-body"});
    auto r = run(args);
    ASSERT_EQ(r.status, 0) << r.err;
    text::Json topo = text::Json::parse(read_file(json)).at("topocentric");
    std::vector<std::string> members;
    for (const auto& [k, v] : topo.items()) members.push_back(k);
    EXPECT_EQ(members, (std::vector<std::string>{"site", "earth", "propagation", "sky", "plan", "rows"}));
    EXPECT_EQ(topo.at("propagation"), "two-body");
    ASSERT_EQ(topo.at("rows").size(), 2U);
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(before[i].designation);
        const auto& row = topo.at("rows").at(i);
        EXPECT_EQ(row.at("designation"), before[i].designation);
        for (std::size_t k = 0; k < 8; ++k) EXPECT_EQ(row.at(keys[k]).get<double>(), before[i].figures[k]) << keys[k];
    }

    r = run(base);
    ASSERT_EQ(r.status, 0) << r.err;
    // The printed line does not change with the propagation.
    EXPECT_TRUE(r.out.ends_with(" | 2 Objekte | 3 Varianten | 2025-12-13 06:00:00 UTC | Standort 568 | 0 beobachtbar\n"))
        << r.out;
    topo = text::Json::parse(read_file(json)).at("topocentric");
    EXPECT_EQ(topo.at("propagation"), "n-body");
    // P21Abc's epoch lies six hours before the instant: the planets and the
    // Moon change little then.
    const double moved = topo.at("rows").at(1).at("rate_min").get<double>() - before[1].figures[0];
    EXPECT_NE(moved, 0);
    EXPECT_LT(std::fabs(moved), 0.01);
    // A9's epoch lies 500 days back: the pull of the planets moves it by half
    // an arcsecond a minute. The same model in scipy
    // (tools/envelope-fixtures/check_long_arcs.py) gives 1.06052 arcsec/min at
    // 113.833 degrees.
    EXPECT_NEAR(topo.at("rows").at(0).at("rate_min").get<double>(), 1.06052, 0.001);
    EXPECT_NEAR(topo.at("rows").at(0).at("pa_start").get<double>(), 113.833, 0.01);

    args = base;
    args.insert(args.end(), {"--envelope-propagation", "three-body"});
    r = run(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("--envelope-propagation"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace larkspan::test
