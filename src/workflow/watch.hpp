#pragma once
// The night watch: rounds that keep checking the orbit service while the
// observer works, the same on the command line and in the window. A round
// asks for both files only if they changed, puts a changed CUSTOM.ORB
// through the freshness gate, compares it with the user's file (and, when
// asked, applies everything as the scheduled task does), plans the night
// from the site and tells what happened since the round before as events.
// A round that fails is an event too: nothing of the user's is written and
// the next round starts from what the last good one knew.
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "orbit_envelope/report/report.hpp"
#include "platform/clock.hpp"
#include "platform/http.hpp"
#include "source/orbfeed.hpp"
#include "text/json_text.hpp"
#include "workflow/settings.hpp"

namespace larkspan {

struct WatchEvent {
    enum class Kind {
        new_object,  // on the page for the first time this watch
        changed,     // a new orbit
        gone,        // left the page
        observable,  // its visible stretch has begun
        failed,      // the round could not be completed
    };
    Kind kind = Kind::new_object;
    platform::Instant utc;
    std::string designation;  // empty for a failed round
    // With a site: the object's priority and first visible stretch (ISO
    // 8601 UTC; empty: none).
    std::optional<int> priority;
    std::string visible_from_utc, visible_until_utc;
    std::string reason;  // German; a failed round's

    bool operator==(const WatchEvent&) const = default;
};

// "neu", "geändert", "weg", "sichtbar", "fehlgeschlagen"; the JSON's
// "new", "changed", "gone", "observable", "failed".
const char* event_word(WatchEvent::Kind kind);
const char* event_code(WatchEvent::Kind kind);
// One line as the command line prints it:
// "2026-12-17 21:05 UTC | neu | ZTF0Abc | Priorität 72 | sichtbar bis 23:40".
std::string event_line(const WatchEvent& event);
// The same as one JSON object (keys utc, event, designation, priority,
// visible_from_utc, visible_until_utc, reason; null where there is none).
text::Json event_json(const WatchEvent& event);

struct WatchOptions {
    std::string source_url;  // the service's CUSTOM.ORB
    std::string orbit_path;  // the user's file as UTF-8; "" when none
    bool apply = false;      // apply every current orbit to it after a change
    // With a site: tonight's plan each round, written to these files.
    std::optional<orbit_envelope::ReportOptions> envelope;
    std::string variants_url;
    double cadence_seconds = 60;
    std::filesystem::path report_html, report_json;
    // Report the objects of the first round as new.
    bool initial = false;
    DownloadOptions download;
    // Asked while a download runs: true ends the round at once.
    std::function<bool()> cancelled;
};

// What a round did, besides its events.
struct WatchRound {
    std::vector<WatchEvent> events;
    bool failed = false;
    bool orbits_changed = false;    // CUSTOM.ORB came anew (not 304)
    bool variants_changed = false;  // orbits.all came anew
    std::size_t applied = 0;        // records written to the user's file
    // A CUSTOM.ORB that came anew and passed the gate, with the service's
    // account of it, and the plan of this round: for a window to show (and
    // to apply from without downloading it again).
    std::shared_ptr<const OrbitFile> current;
    std::string source_detail;
    std::shared_ptr<const orbit_envelope::EnvelopeReport> report;
};

class Watch {
public:
    explicit Watch(WatchOptions options);

    // One round at `now`.
    //   Given:    now       the moment of the round (the plan's instant)
    //             settings  the program's settings (an apply stamps them;
    //                       saving them is the caller's)
    //   Returned: the events in order: gone, changed, new, observable; or
    //             one failed event
    WatchRound round(platform::Instant now, Settings& settings);

    // Failed rounds in a row, for the wait before the next one.
    int failures() const { return failures_; }
    // The wait before the next round: the interval, doubled after one
    // failure and four times it after more.
    std::chrono::seconds next_wait(std::chrono::seconds interval) const;

private:
    struct Known {
        platform::Validators orbits_validators, variants_validators;
        std::map<std::string, std::string> lines;  // designation -> record line of CUSTOM.ORB
        std::set<std::string> seen;                // every designation this watch has met
        std::set<std::string> observable;          // observable at the last good round
        std::shared_ptr<const std::string> variants;  // orbits.all as last fetched
        bool first = true;
        std::shared_ptr<const OrbitFile> current;  // the last accepted CUSTOM.ORB
    };

    WatchOptions options_;
    Known known_;
    int failures_ = 0;
};

}  // namespace larkspan
