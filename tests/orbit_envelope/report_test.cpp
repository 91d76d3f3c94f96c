#include <gtest/gtest.h>

#include <httplib.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <atomic>
#include <cerrno>
#include <cmath>
#include <iterator>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "orbit_envelope/envelope/observatories.hpp"
#include "platform/file_calls.hpp"
#include "orbit_envelope/report/page_text.hpp"
#include "orbit_envelope/report/report.hpp"
#include "orbit_envelope/report/report_checks.hpp"
#include "support/loopback_server.hpp"
#include "support/temp_dir.hpp"
#include "text/error.hpp"

namespace larkspan::orbit_envelope {
namespace {
namespace fs = std::filesystem;
using test::LoopbackServer;
using test::TempDir;

constexpr const char* FIXTURE =
    "Object   H     G   Epoch  M         Peri.      Node       Incl.      e          n            a\n"
    "P21Abc  19.2  0.15 K25CD  12.5  110.0  80.0  8.0 0.30 0.29 2.30 NEOCPNomin\n"
    "P21Abc  19.2  0.15 K25CD  12.7  110.2  80.1  8.1 0.31 0.28 2.32 NEOCPV0001\n"
    "P<1     21.0  0.15 K25CD 350.0   20.0 300.0 25.0 0.55 0    1.40\n"
    "\n"
    "C2      15.0  0.15 K25CD   0.5   30.0 200.0 120.0 1.0 0    10.0\n"
    "P21Abc  19.2  0.15 K25CD  12.3  109.8  79.9  7.9 0.29 0.30 2.28 NEOCPV0002\n"
    "P<1     21.0  0.15 K25CD 351.0   21.0 301.0 25.5 0.56 0    1.42\n"
    "A9      18.0  0.15 K2481 200.0  150.0  10.0  3.0 0.12 0.40 1.90\n";

// 2026-08-18T21:58:03.123456Z
const platform::Instant PINNED_NOW{std::chrono::microseconds(1787090283123456LL)};

struct Service {
    LoopbackServer server;
    explicit Service(std::string body) {
        server.serve("/orbits.all", std::move(body));
        server.serve("/missing.all", "nope", "", 404);
        server.start();
    }
    std::string url(const std::string& name = "orbits.all") const { return server.base_url() + name; }
};

ReportOptions pinned() {
    ReportOptions o;
    o.fetch.timeout_seconds = 2;
    o.clock = [] { return PINNED_NOW; };
    return o;
}

std::string message_of(auto&& f) {
    try {
        f();
    } catch (const Error& e) {
        return e.what();
    }
    return "(no error)";
}

using Calls = std::vector<std::pair<int, Activity>>;

// The rows of the page and of the document. The angles agree to the last bit
// with an independent implementation of the same formulas.
const std::string EXPECTED_ROWS_HTML =
    "<tr><td>A9</td><td>1</td><td>1.6 – 1.7</td><td>1.6</td><td>107° - 108°</td><td>0°</td></tr>\n"
    "<tr><td>P21Abc</td><td>3</td><td>1.7 – 1.8</td><td>1.7</td><td>106° - 108°</td><td>1°</td></tr>\n"
    "<tr><td>P&lt;1</td><td>2</td><td>3.4 – 3.6</td><td>3.5</td><td> 73° -  75°</td><td>2°</td></tr>";
const std::string EXPECTED_ROWS_JSON =
    "    {\n"
    "      \"designation\": \"A9\",\n"
    "      \"variants\": 1,\n"
    "      \"rate_min\": 1.6,\n"
    "      \"rate_max\": 1.7,\n"
    "      \"rate_med\": 1.6,\n"
    "      \"pa_start\": 107.93166217417259,\n"
    "      \"pa_end\": 107.93166217417259,\n"
    "      \"pa_wraps\": false,\n"
    "      \"pa_width\": 0,\n"
    "      \"pa_med\": 107.93166217417259\n"
    "    },\n"
    "    {\n"
    "      \"designation\": \"P21Abc\",\n"
    "      \"variants\": 3,\n"
    "      \"rate_min\": 1.7,\n"
    "      \"rate_max\": 1.8,\n"
    "      \"rate_med\": 1.7,\n"
    "      \"pa_start\": 106.85365925592616,\n"
    "      \"pa_end\": 107.26033186695439,\n"
    "      \"pa_wraps\": false,\n"
    "      \"pa_width\": 1,\n"
    "      \"pa_med\": 107.06254699439779\n"
    "    },\n"
    "    {\n"
    "      \"designation\": \"P<1\",\n"
    "      \"variants\": 2,\n"
    "      \"rate_min\": 3.4,\n"
    "      \"rate_max\": 3.6,\n"
    "      \"rate_med\": 3.5,\n"
    "      \"pa_start\": 73.44138163749885,\n"
    "      \"pa_end\": 74.86406051443029,\n"
    "      \"pa_wraps\": false,\n"
    "      \"pa_width\": 2,\n"
    "      \"pa_med\": 74.15272107596456\n"
    "    }";

std::string expected_page(const std::string& source_html) {
    return std::string(
               "<!doctype html>\n"
               "<html lang=\"de\">\n"
               "<head>\n"
               "  <meta charset=\"utf-8\">\n"
               "  <meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
               "  <title>NEOCP/PCCP: Bewegungs- und PA-Hülle</title>\n"
               "  <style>\n"
               "    body { margin: 0; background: #edf2f7; color: #1f2937; font: 14px 'Segoe UI', Arial, sans-serif; }\n"
               "    header { background: #102a43; color: white; padding: 22px calc((100% - 1180px)/2); }\n"
               "    main { max-width: 1180px; margin: 20px auto; padding: 0 18px; }\n"
               "    .card { background: white; border: 1px solid #cbd5e1; border-radius: 5px; padding: 16px; margin-bottom: 16px; }\n"
               "    .notice { border-left: 5px solid #d69e2e; background: #fffaf0; }\n"
               "    table { border-collapse: collapse; width: 100%; background: white; }\n"
               "    th { background: #d9e2ec; text-align: left; position: sticky; top: 0; }\n"
               "    th, td { padding: 8px 10px; border-bottom: 1px solid #d9e2ec; white-space: nowrap; }\n"
               "    tr:nth-child(even) { background: #f8fafc; }\n"
               "    .table-wrap { overflow: auto; max-height: 65vh; border: 1px solid #cbd5e1; }\n"
               "    code { background: #e6eef6; padding: 1px 4px; }\n"
               "  </style>\n"
               "</head>\n"
               "<body>\n"
               "  <header><h1>NEOCP/PCCP: Bewegungs- und PA-Hülle</h1><p>Alle publizierten Variantenbahnen je Objekt, für Tycho-Tracker-Vorplanung.</p></header>\n"
               "  <main>\n"
               "    <section class=\"card\"><strong>Zeitpunkt:</strong> 2025-12-13 06:00:00 UTC &nbsp; <strong>Differenzschritt:</strong> 60 s &nbsp; <strong>Varianten:</strong> 6 von 9 &nbsp; <strong>Objekte:</strong> 3<br>\n"
               "      Quelle: <a href=\"") +
           source_html + "\">" + source_html +
           "</a></section>\n"
           "    <section class=\"card notice\"><strong>Berechnungsscope:</strong> Geozentrische Kepler-Propagation jeder auswertbaren veröffentlichten elliptischen Variante. Die Werte sind die vollständige Hülle dieser Stichprobe, kein statistisches 2-Sigma-Intervall. 1 exakt parabolische, in der Quelle numerisch degenerierte Varianten besitzen keine propagierbaren Elemente und werden offen nicht in die Hülle einbezogen. Bei elliptischen Varianten mit auf null gerundeter Tagesbewegung wird diese aus der großen Halbachse abgeleitet. PA zählt astronomisch von Nord über Ost. Für sehr nahe Objekte die endgültige Tycho-Suche zusätzlich mit einer topozentrischen Find_Orb-/MPC-Ephemeride absichern.</section>\n"
           "    <section class=\"card\"><strong>Bewegung:</strong> immer 0,1 Bogensekunden/Minute; Minimum ab-, Maximum aufgerundet. <strong>PA-Hülle:</strong> immer ganze Grad, kleinster Kreisbogen aller Varianten; ein Übergang über 360°/0° wird explizit markiert.</section>\n"
           "    <div class=\"table-wrap\"><table><thead><tr><th>Objekt</th><th>Varianten</th><th>Bewegung min – max<br>(arcsec/min)</th><th>Median</th><th>PA-Hülle</th><th>PA-Breite<br>(Grad)</th></tr></thead><tbody>\n" +
           EXPECTED_ROWS_HTML +
           "\n"
           "    </tbody></table></div>\n"
           "  </main>\n"
           "</body>\n"
           "</html>\n";
}

std::string expected_document(const std::string& source) {
    return "{\n"
           "  \"schema\": \"larkspan.motion-pa-envelope.v1\",\n"
           "  \"generated_utc\": \"2026-08-18T21:58:03.123456+00:00\",\n"
           "  \"target_utc\": \"2025-12-13 06:00:00 UTC\",\n"
           "  \"cadence_seconds\": 60.0,\n"
           "  \"source_url\": \"" +
           source +
           "\",\n"
           "  \"objects\": 3,\n"
           "  \"variants\": 6,\n"
           "  \"rows\": [\n" +
           EXPECTED_ROWS_JSON +
           "\n"
           "  ]\n"
           "}\n";
}

TEST(Report, PageAndDocumentByteForByte) {
    Service service(FIXTURE);
    TempDir dir;
    Calls calls;
    // An ampersand in the source and "<" in a designation are escaped in the
    // page only.
    const std::string source = service.url("orbits.all?a=1&b=2");
    const auto result = generate_report(
        "2025-12-13T06:00:00Z", 60.0, source, dir / "web/bewegung_pa_huelle.html", std::nullopt,
        [&](const Progress& step) { calls.emplace_back(step.percent, step.activity); }, pinned());
    EXPECT_EQ(result.objects.size(), 3u);
    EXPECT_EQ(result.samples, 6u);
    EXPECT_EQ(result.stamp(), "2025-12-13 06:00:00 UTC");
    EXPECT_EQ(calls, (Calls{{12, Activity::load_variant_orbits},
                            {42, Activity::compute_motion},
                            {88, Activity::write_report},
                            {98, Activity::prepare_result}}));
    const std::string page = test::read_file(dir / "web/bewegung_pa_huelle.html");
    EXPECT_EQ(page, expected_page(service.url("orbits.all?a=1&amp;b=2")));
    EXPECT_EQ(test::read_file(dir / "web/bewegung_pa_huelle.json"), expected_document(source));
}

TEST(Report, JsonPathBesideThePageOrAsGiven) {
    EXPECT_EQ(json_path_beside("report.htm"), fs::path("report.json"));
    EXPECT_EQ(json_path_beside("report"), fs::path("report.json"));
    EXPECT_EQ(json_path_beside("out/a.b.html"), fs::path("out/a.b.json"));

    Service service(FIXTURE);
    TempDir dir;
    generate_report("2025-12-13", 60.0, service.url(), dir / "page", dir / "other.json", {}, pinned());
    EXPECT_TRUE(fs::exists(dir / "page"));
    EXPECT_TRUE(fs::exists(dir / "other.json"));
    EXPECT_FALSE(fs::exists(dir / "page.json"));
}

TEST(Report, CadenceAndNow) {
    Service service(FIXTURE);
    TempDir dir;
    const auto result = generate_report("now", 90.5, service.url(), dir / "r.html", std::nullopt, {}, pinned());
    EXPECT_EQ(result.stamp(), "2026-08-18 21:58:03 UTC");
    const std::string page = test::read_file(dir / "r.html");
    EXPECT_NE(page.find("<strong>Zeitpunkt:</strong> 2026-08-18 21:58:03 UTC &nbsp; "
                        "<strong>Differenzschritt:</strong> 90 s &nbsp;"),
              std::string::npos);
    const std::string doc = test::read_file(dir / "r.json");
    EXPECT_NE(doc.find("\"cadence_seconds\": 90.5,\n"), std::string::npos);
    EXPECT_NE(doc.find("\"target_utc\": \"2026-08-18 21:58:03 UTC\",\n"), std::string::npos);
}

// The notice counts the exactly parabolic variants it names, not the heading
// or lines that are no variant at all.
TEST(Report, CountsEveryLineOfTheFile) {
    std::string text = "Object H G Epoch M Peri Node Incl e n a\n";
    for (int i = 0; i < 997; ++i) text += "P21Abc 19.2 0.15 K25CD 12.5 110.0 80.0 8.0 0.30 0.29 2.30\n";
    text += "C2 15.0 0.15 K25CD 0.5 30.0 200.0 120.0 1.0 0 10.0\n";
    text += "P21Abc 19.2 0.15 K25CD 12.5 110.0 80.0 8.0 -0.30 0.29 2.30\n";
    Service service(text);
    TempDir dir;
    generate_report("2025-12-13T06:00:00Z", 60.0, service.url(), dir / "r.html", std::nullopt, {}, pinned());
    const std::string page = test::read_file(dir / "r.html");
    EXPECT_NE(page.find("<strong>Varianten:</strong> 997 von 1,000 &nbsp; <strong>Objekte:</strong> 1<br>"),
              std::string::npos);
    EXPECT_NE(page.find("Intervall. 1 exakt parabolische"), std::string::npos);
    EXPECT_NE(page.find("<tr><td>P21Abc</td><td>997</td>"), std::string::npos);
}

TEST(Report, FailuresWriteNoFileAndReportOnlyTheStepsReached) {
    Service service(FIXTURE);
    Service empty("Object H G Epoch M Peri Node Incl e n a\n");
    TempDir dir;
    const fs::path page = dir / "web/r.html";
    const struct {
        const char* name;
        std::string when;
        double cadence;
        std::string url;
        std::string message;  // its start
        std::vector<int> steps;
    } cases[] = {
        {"time text", "2025-13-01", 60.0, service.url(), "Ungültiger ISO-8601-Zeitpunkt: '2025-13-01'", {}},
        {"Now is no keyword", "Now", 60.0, service.url(), "Ungültiger ISO-8601-Zeitpunkt: 'Now'", {}},
        {"HTTP error", "now", 60.0, service.url("missing.all"),
         "Download der Variantenbahnen fehlgeschlagen: Not Found", {12}},
        {"no usable orbit", "now", 60.0, empty.url(), "Keine elliptischen Variantenbahnen in der Datei gefunden.",
         {12}},
        {"cadence 0", "now", 0.0, service.url(), "Der Differenzschritt muss zwischen 1 und 86400 Sekunden liegen: 0.",
         {}},
        {"cadence below a second", "now", 0.5, service.url(), "Der Differenzschritt muss zwischen 1 und 86400", {}},
        {"cadence beyond a day", "now", 86400.5, service.url(), "Der Differenzschritt muss zwischen 1 und 86400",
         {}},
        {"negative cadence", "now", -60, service.url(), "Der Differenzschritt muss zwischen 1 und 86400 Sekunden "
                                                        "liegen: -60.", {}},
        {"cadence not a number", "now", std::nan(""), service.url(), "Der Differenzschritt muss zwischen", {}},
        {"infinite cadence", "now", HUGE_VAL, service.url(), "Der Differenzschritt muss zwischen", {}},
    };
    for (const auto& c : cases) {
        std::vector<int> steps;
        const std::string message = message_of([&] {
            generate_report(c.when, c.cadence, c.url, page, std::nullopt,
                            [&](const Progress& step) { steps.push_back(step.percent); }, pinned());
        });
        EXPECT_TRUE(message.starts_with(c.message)) << c.name << ": " << message;
        EXPECT_EQ(steps, c.steps) << c.name;
        EXPECT_FALSE(fs::exists(dir / "web")) << c.name;
    }
}

TEST(Report, DownloadsWithItsOwnUserAgentAndFollowsRedirects) {
    LoopbackServer server;
    std::string agent;
    server.get("/moved", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/orbits.all"); });
    server.get("/orbits.all", [&](const httplib::Request& req, httplib::Response& res) {
        agent = req.get_header_value("User-Agent");
        res.set_content(FIXTURE, "text/plain");
    });
    server.start();
    TempDir dir;
    // The caller names itself; the engine knows no service.
    ReportOptions options = pinned();
    options.fetch.user_agent = "Larkspan-envelope/1.0";
    const auto result = generate_report("now", 60.0, server.base_url() + "moved", dir / "r.html", std::nullopt, {},
                                        options);
    EXPECT_EQ(agent, "Larkspan-envelope/1.0");
    EXPECT_EQ(result.samples, 6u);
}

TEST(Report, UnreachableServiceFailsWithTheClientsReason) {
    int port = 0;
    {
        LoopbackServer closed;
        closed.start();
        port = closed.port();
    }
    TempDir dir;
    const std::string message = message_of([&] {
        generate_report("now", 60.0, "http://127.0.0.1:" + std::to_string(port) + "/orbits.all", dir / "r.html",
                        std::nullopt, {}, pinned());
    });
    EXPECT_TRUE(message.starts_with("Download der Variantenbahnen fehlgeschlagen: ")) << message;
    EXPECT_GT(message.size(), std::string("Download der Variantenbahnen fehlgeschlagen: ").size());
}

TEST(Report, AFailedCalculationLeavesEarlierFilesAlone) {
    // An object whose only variant moves by no finite amount.
    Service service("X1 19.2 0.15 K25CD 12.5 110.0 80.0 8.0 0.30 inf 2.30\n");
    TempDir dir;
    test::write_file(dir / "r.html", "old page");
    test::write_file(dir / "r.json", "old document");
    EXPECT_THROW(generate_report("now", 60.0, service.url(), dir / "r.html", std::nullopt, {}, pinned()), Error);
    EXPECT_EQ(test::read_file(dir / "r.html"), "old page");
    EXPECT_EQ(test::read_file(dir / "r.json"), "old document");
}

// The two files are one result: when the second cannot reach the disk
// (a full disk), neither replaces the last run's, and the message names it.
std::atomic<int> flushes{0};
#ifdef _WIN32
BOOL WINAPI second_flush_fails(HANDLE h) {
    if (++flushes == 2) return SetLastError(ERROR_DISK_FULL), FALSE;
    return FlushFileBuffers(h);
}
#else
int second_flush_fails(int fd) {
    if (++flushes == 2) return errno = ENOSPC, -1;
    return ::fsync(fd);
}
#endif

TEST(Report, AFileThatCannotBeWrittenLeavesTheLastPair) {
    Service service(FIXTURE);
    TempDir dir;
    test::write_file(dir / "r.html", "old page");
    test::write_file(dir / "r.json", "old document");
    platform::FileCalls full = platform::file_calls();
#ifdef _WIN32
    full.flush_file_buffers = second_flush_fails;
#else
    full.fsync = second_flush_fails;
#endif
    flushes = 0;
    {
        const platform::FileCallsOverride disk_full(full);
        try {
            generate_report("now", 60.0, service.url(), dir / "r.html", std::nullopt, {}, pinned());
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find("r.json konnte nicht geschrieben werden"), std::string::npos)
                << e.what();
        }
    }
    EXPECT_EQ(test::read_file(dir / "r.html"), "old page");
    EXPECT_EQ(test::read_file(dir / "r.json"), "old document");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
}

// The two files are one result: a document path that cannot be written
// fails the run before anything is downloaded, and the page of the last
// run stays as it was.
TEST(Report, BothPathsAreCheckedBeforeEitherFileIsReplaced) {
    Service service(FIXTURE);
    TempDir dir;
    test::write_file(dir / "r.html", "old page");
    fs::create_directories(dir / "folder");
    const struct {
        const char* name;
        fs::path json;
        std::string message;
    } cases[] = {
        {"missing folder", dir / "missing/r.json",
         "Datei " + (dir / "missing/r.json").string() + " konnte nicht geschrieben werden: der Ordner " +
             (dir / "missing").string() + " existiert nicht."},
        {"a folder", dir / "folder", "Datei " + (dir / "folder").string() +
                                         " konnte nicht geschrieben werden: es ist ein Ordner."},
#ifndef _WIN32
        {"a device", "/dev/null", "Datei /dev/null konnte nicht geschrieben werden: es ist keine gewöhnliche Datei "
                                  "(Gerät, Pipe oder Socket)."},
#endif
        {"the page itself", dir / "folder/../r.html",
         "HTML-Bericht und JSON-Dokument würden in dieselbe Datei geschrieben: " + (dir / "r.html").string() + "."},
    };
    for (const auto& c : cases) {
        std::vector<int> steps;
        const std::string message = message_of([&] {
            generate_report("now", 60.0, service.url(), dir / "r.html", c.json,
                            [&](const Progress& step) { steps.push_back(step.percent); }, pinned());
        });
        EXPECT_TRUE(message.starts_with(c.message)) << c.name << ": " << message;
        EXPECT_EQ(steps, std::vector<int>{}) << c.name;
        EXPECT_EQ(test::read_file(dir / "r.html"), "old page") << c.name;
    }
    EXPECT_FALSE(fs::exists(dir / "missing"));
    // A page without a document path is refused when both would be one file.
    EXPECT_TRUE(message_of([&] {
                    generate_report("now", 60.0, service.url(), dir / "report.json", std::nullopt, {}, pinned());
                }).starts_with("HTML-Bericht und JSON-Dokument würden in dieselbe Datei geschrieben"));
    // The document may go into the page's folder that the run creates.
    generate_report("now", 60.0, service.url(), dir / "new/r.html", dir / "new/doc.json", {}, pinned());
    EXPECT_TRUE(fs::exists(dir / "new/doc.json"));
}

TEST(Report, NeitherPathMayNameAFileToKeep) {
    TempDir dir;
    test::write_file(dir / "tycho/CUSTOM.ORB", "orbits\n");
    const std::vector<KeptFile> keep{{dir / "settings.json", "die Einstellungsdatei"},
                                     {dir / "tycho/CUSTOM.ORB", "die Orbitdatei"}};
    EXPECT_EQ(message_of([&] { check_report_paths(dir / "r.html", dir / "tycho/../tycho/CUSTOM.ORB", keep); }),
              "Der Bericht " + (dir / "tycho/../tycho/CUSTOM.ORB").string() + " würde die Orbitdatei " +
                  (dir / "tycho/CUSTOM.ORB").string() + " überschreiben; bitte einen anderen Pfad angeben.");
    EXPECT_TRUE(message_of([&] { check_report_paths(dir / "settings.json", dir / "r.json", keep); })
                    .starts_with("Der Bericht " + (dir / "settings.json").string() + " würde die Einstellungsdatei"));
#ifndef _WIN32
    fs::create_hard_link(dir / "tycho/CUSTOM.ORB", dir / "alias.json");
    EXPECT_TRUE(message_of([&] { check_report_paths(dir / "r.html", dir / "alias.json", keep); })
                    .starts_with("Der Bericht "));
#endif
    check_report_paths(dir / "r.html", dir / "r.json", keep);
    EXPECT_EQ(test::read_file(dir / "tycho/CUSTOM.ORB"), "orbits\n");
}

TEST(Report, ADanglingLinkMakesNoFolderWhereItPoints) {
#ifdef _WIN32
    GTEST_SKIP() << "Wine cannot make symbolic links";
#endif
    Service service(FIXTURE);
    TempDir dir;
    fs::create_symlink(dir / "nowhere/deeper/r.html", dir / "page.html");
    const std::string message = message_of([&] {
        generate_report("now", 60.0, service.url(), dir / "page.html", dir / "r.json", {}, pinned());
    });
    EXPECT_EQ(message, "Datei " + (dir / "page.html").string() +
                           " konnte nicht geschrieben werden: die symbolische Verknüpfung zeigt auf " +
                           (dir / "nowhere/deeper/r.html").string() + ", dessen Ordner es nicht gibt.");
    EXPECT_FALSE(fs::exists(dir / "nowhere"));
    EXPECT_FALSE(fs::exists(dir / "r.json"));
    // Into a folder that exists, the link's target is written and the link stays.
    fs::create_directories(dir / "nowhere/deeper");
    generate_report("now", 60.0, service.url(), dir / "page.html", dir / "r.json", {}, pinned());
    EXPECT_TRUE(fs::is_symlink(dir / "page.html"));
    EXPECT_TRUE(test::read_file(dir / "nowhere/deeper/r.html").starts_with("<!doctype html>"));
}

// With a site, one object that moves by no finite amount from there does not
// end the run: its geocentric row stands, the site's table says why.
TEST(Report, AnObjectWithoutMotionFromTheSiteKeepsItsRow) {
    Service service(std::string(FIXTURE) + "X1      19.2  0.15 K25CD  12.5  110.0  80.0  8.0 0.30 0    1e308\n");
    TempDir dir;
    ReportOptions options = pinned();
    options.site = parse_site("10,20,0", dir / "unused.html");
    const auto result = generate_report("2025-12-13T06:00:00Z", 60.0, service.url(), dir / "r.html", std::nullopt,
                                        {}, options);
    ASSERT_EQ(result.objects.size(), 4u);
    EXPECT_EQ(result.objects[3].row.designation, "X1");
    EXPECT_EQ(result.objects[3].site->variants, 0);
    EXPECT_GT(result.objects[2].site->variants, 0);
    const std::string page = test::read_file(dir / "r.html");
    EXPECT_NE(page.find("<tr><td>X1</td><td>0</td><td colspan=\"5\">ohne Werte: keine Variante ergibt von diesem "
                        "Standort eine endliche Bewegung</td></tr>"),
              std::string::npos);
    EXPECT_EQ(page.find("nan"), std::string::npos);
    const std::string doc = test::read_file(dir / "r.json");
    EXPECT_NE(doc.find("\"designation\": \"X1\",\n        \"variants\": 0,\n        \"rate_min\": null,"),
              std::string::npos)
        << doc;
}

// One broken record does not deny the others: an object none of whose
// variants moves by a finite amount gets a row that says why, in the page,
// the document and the site's table; a semi-major axis that is no normal
// number leaves its line out.
TEST(Report, AnObjectWithoutAnyFiniteMotionKeepsARowWithoutValues) {
    Service service(std::string(FIXTURE) + "ZBAD    19.2  0.15 K25CD  12.5  110.0  80.0  8.0 0.30 inf  2.30\n" +
                    "ZTINY   19.2  0.15 K25CD  12.5  110.0  80.0  8.0 0.30 0    1e-320\n");
    TempDir dir;
    for (const bool with_site : {false, true}) {
        SCOPED_TRACE(with_site);
        ReportOptions options = pinned();
        if (with_site) options.site = parse_site("10,20,0", dir / "unused.html");
        const auto result = generate_report("2025-12-13T06:00:00Z", 60.0, service.url(), dir / "r.html",
                                            std::nullopt, {}, options);
        ASSERT_EQ(result.objects.size(), 4u);  // ZTINY's line is not read
        const ObjectEnvelope& bad = result.objects[3];
        EXPECT_EQ(bad.row.designation, "ZBAD");
        EXPECT_FALSE(bad.row.has_motion());
        EXPECT_TRUE(result.objects[2].row.has_motion());
        const std::string page = test::read_file(dir / "r.html");
        EXPECT_NE(page.find("<tr><td>ZBAD</td><td>1</td><td colspan=\"4\">ohne Werte: keine Variante ergibt eine "
                            "endliche Bewegung</td></tr>"),
                  std::string::npos);
        EXPECT_EQ(page.find("nan"), std::string::npos);
        const std::string doc = test::read_file(dir / "r.json");
        EXPECT_NE(doc.find("\"designation\": \"ZBAD\",\n      \"variants\": 1,\n      \"rate_min\": null,"),
                  std::string::npos)
            << doc;
        EXPECT_EQ(doc.find("ZTINY"), std::string::npos);
    }
    // Only a file in which nothing moves gives no report.
    Service nothing("ZBAD    19.2  0.15 K25CD  12.5  110.0  80.0  8.0 0.30 inf  2.30\n"
                    "ZBAE    19.2  0.15 K25CD  12.5  110.0  80.0  8.0 0.30 inf  2.30\n");
    try {
        generate_report("2025-12-13T06:00:00Z", 60.0, nothing.url(), dir / "n.html", std::nullopt, {}, pinned());
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "Keine Variante eines der 2 Objekte ergibt eine endliche Bewegung; die Hülle kann nicht "
                               "berechnet werden.");
    }
    EXPECT_FALSE(fs::exists(dir / "n.html"));
}

// From a site, a variant whose epoch lies more than ten years from the
// instant is left out, however it moves, and counted: the page says how
// many and the document's site member gains the count. The geocentric rows
// keep it, and a report without such variants has neither.
TEST(Report, VariantsTenYearsFromTheInstantAreLeftOutFromTheSite) {
    const std::string far_lines = "E1      18.0  0.15 K15CE 200.0  150.0  10.0  3.0 0.12 0.40 1.90\n"  // 3652 days
                                  "E2      18.0  0.15 K15CD 200.0  150.0  10.0  3.0 0.12 0.40 1.90\n"  // 3653 days
                                  "E3      18.0  0.15 J5661 200.0  150.0  10.0  3.0 0.12 0.40 1.90\n";
    Service service(std::string(FIXTURE) + far_lines);
    Service near_only(FIXTURE);
    TempDir dir;
    for (const Propagation propagation : {Propagation::n_body, Propagation::two_body}) {
        SCOPED_TRACE(propagation_name(propagation));
        ReportOptions options = pinned();
        options.site = parse_site("10,20,0", dir / "unused.html");
        options.propagation = propagation;
        const auto result = generate_report("2025-12-13T00:00:00Z", 60.0, service.url(), dir / "r.html",
                                            std::nullopt, {}, options);
        EXPECT_EQ(result.skipped_far_epoch, 2u);
        std::map<std::string, const ObjectEnvelope*> by_name;
        for (const ObjectEnvelope& o : result.objects) by_name[o.row.designation] = &o;
        EXPECT_EQ(by_name.at("E1")->site->variants, 1);
        for (const char* name : {"E2", "E3"}) {
            EXPECT_EQ(by_name.at(name)->site->variants, 0) << name;
            EXPECT_EQ(by_name.at(name)->row.variants, 1) << name;
        }
        EXPECT_EQ(by_name.at("A9")->site->variants, 1);
        const std::string page = test::read_file(dir / "r.html");
        EXPECT_NE(page.find("<strong>Ausgelassen:</strong> 2 Varianten mit einer Epoche mehr als 10 Jahre vor oder "
                            "nach dem Zeitpunkt;"),
                  std::string::npos);
        EXPECT_NE(test::read_file(dir / "r.json").find(std::string("\"propagation\": \"") +
                                                       propagation_name(propagation) +
                                                       "\",\n    \"skipped_far_epoch\": 2,\n"),
                  std::string::npos);

        const auto close_only = generate_report("2025-12-13T00:00:00Z", 60.0, near_only.url(), dir / "n.html",
                                          std::nullopt, {}, options);
        EXPECT_EQ(close_only.skipped_far_epoch, 0u);
        EXPECT_EQ(test::read_file(dir / "n.html").find("Ausgelassen"), std::string::npos);
        EXPECT_EQ(test::read_file(dir / "n.json").find("skipped_far_epoch"), std::string::npos);
    }
}

// ERFA's bodies for the n-body propagation hold for the years 1900 to 2100:
// an instant outside them is refused before the download when the site's
// variants move that way; two-body motion and the geocentric table take it.
TEST(Report, NBodyInstantsOutsideTheBodiesYearsAreRefusedFirst) {
    Service service(FIXTURE);
    TempDir dir;
    ReportOptions nbody = pinned();
    nbody.site = parse_site("10,20,0", dir / "unused.html");
    ReportOptions two_body = nbody;
    two_body.propagation = Propagation::two_body;
    ReportOptions geocentric = pinned();
    const struct {
        const char* when;
        bool refused;
    } cases[] = {{"1899-12-31T23:59:59Z", true}, {"1900-01-01T00:00:00Z", false},
                 {"2100-12-31T23:59:59Z", false}, {"2101-01-01T00:00:00Z", true},
                 {"9999-12-30", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.when);
        const std::string refused = message_of([&] {
            compute_report(c.when, 60.0, "http://127.0.0.1:9/never.all", {}, nbody);
        });
        if (c.refused) {
            EXPECT_EQ(refused, std::string("Der Zeitpunkt ") + jd_to_text(iso_to_jd(c.when)) +
                                   " liegt außerhalb der Jahre 1900 bis 2100, für die die n-Körper-Propagation die "
                                   "Örter von Sonne, Planeten und Mond kennt. Mit Zwei-Körper-Propagation oder "
                                   "ohne Standort ist er möglich.");
        } else {
            EXPECT_TRUE(refused.starts_with("Download der Variantenbahnen fehlgeschlagen")) << refused;
        }
        for (const ReportOptions* other : {&two_body, &geocentric})
            EXPECT_NO_THROW(compute_report(c.when, 60.0, service.url(), {}, *other));
    }
}

// A server cannot make the report huge: too many objects are refused while
// the file is read, and the page draws pictures for the first objects only.
TEST(Report, LimitsWhatOneReportHolds) {
    const auto objects = [](std::size_t n) {
        std::string text = "Object H G Epoch M Peri Node Incl e n a\n";
        for (std::size_t i = 0; i < n; ++i) {
            text += "A" + std::to_string(100000 + i) + " 19.2 0.15 K25CD 12.5 110.0 80.0 8.0 0.30 0.29 2.30\n";
        }
        return text;
    };
    TempDir dir;
    Service too_many(objects(MAX_REPORT_OBJECTS + 1));
    std::vector<int> steps;
    const std::string message = message_of([&] {
        generate_report("2025-12-13T06:00:00Z", 60.0, too_many.url(), dir / "r.html", std::nullopt,
                        [&](const Progress& step) { steps.push_back(step.percent); }, pinned());
    });
    EXPECT_EQ(message, "Die Variantenbahnen nennen mehr als 5,000 Objekte; ein Bericht fasst höchstens so viele "
                       "(eine Bestätigungsseite hat einige hundert).");
    EXPECT_EQ(steps, (std::vector<int>{12, 42}));
    EXPECT_FALSE(fs::exists(dir / "r.html"));

    Service many(objects(MAX_PAGE_PICTURES + 2));
    ReportOptions options = pinned();
    options.site = parse_site("10,20,0", dir / "unused.html");
    const auto result =
        generate_report("2025-12-13T06:00:00Z", 60.0, many.url(), dir / "r.html", std::nullopt, {}, options);
    EXPECT_EQ(result.objects.size(), MAX_PAGE_PICTURES + 2);
    const std::string page = test::read_file(dir / "r.html");
    std::size_t figures = 0;
    for (auto at = page.find("<figure>"); at != std::string::npos; at = page.find("<figure>", at + 1)) ++figures;
    EXPECT_EQ(figures, MAX_PAGE_PICTURES);
    EXPECT_NE(page.find("<p>Bilder nur für die ersten 500 von 502 Objekten; die Tabellen oben nennen alle.</p>"),
              std::string::npos);

    check_report_size(MAX_REPORT_OBJECTS, MAX_REPORT_VARIANTS);
    EXPECT_EQ(message_of([] { check_report_size(1, MAX_REPORT_VARIANTS + 1); }),
              "Die Datei enthält mehr als 2,000,000 Variantenbahnen; ein Bericht fasst höchstens so viele.");
}

TEST(Report, EscapesAndGroups) {
    EXPECT_EQ(html_escape("a&b<c>d\"e'f&amp;"), "a&amp;b&lt;c&gt;d&quot;e&#x27;f&amp;amp;");
    EXPECT_EQ(with_thousands(0), "0");
    EXPECT_EQ(with_thousands(999), "999");
    EXPECT_EQ(with_thousands(1000), "1,000");
    EXPECT_EQ(with_thousands(1234567), "1,234,567");
    EXPECT_EQ(with_thousands(-12345), "-12,345");
}

}  // namespace
}  // namespace larkspan::orbit_envelope
