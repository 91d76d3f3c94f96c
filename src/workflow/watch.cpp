#include "workflow/watch.hpp"

#include <algorithm>
#include <cstdio>
#include <exception>

#include "orbit_envelope/report/report_checks.hpp"
#include "platform/files.hpp"
#include "platform/system.hpp"
#include "platform/utc_time.hpp"
#include "text/error.hpp"
#include "text/utf8.hpp"
#include "workflow/update_run.hpp"

namespace larkspan {
namespace env = orbit_envelope;

const char* event_word(WatchEvent::Kind kind) {
    switch (kind) {
        case WatchEvent::Kind::new_object: return "neu";
        case WatchEvent::Kind::changed: return "geändert";
        case WatchEvent::Kind::gone: return "weg";
        case WatchEvent::Kind::observable: return "sichtbar";
        case WatchEvent::Kind::failed: return "fehlgeschlagen";
    }
    return "";
}

const char* event_code(WatchEvent::Kind kind) {
    switch (kind) {
        case WatchEvent::Kind::new_object: return "new";
        case WatchEvent::Kind::changed: return "changed";
        case WatchEvent::Kind::gone: return "gone";
        case WatchEvent::Kind::observable: return "observable";
        case WatchEvent::Kind::failed: return "failed";
    }
    return "";
}

namespace {

// "2026-12-17 21:05 UTC"
std::string minute_text(platform::Instant t) {
    const auto c = platform::utc_from_unix(
        std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count());
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d UTC", c.year, c.month, c.day, c.hour, c.minute);
    return buf;
}

text::Json text_or_null(const std::string& s) { return s.empty() ? text::Json(nullptr) : text::Json(s); }

}  // namespace

std::string event_line(const WatchEvent& e) {
    std::string out = minute_text(e.utc) + " | " + event_word(e.kind);
    if (e.kind == WatchEvent::Kind::failed) return out + " | " + e.reason;
    out += " | " + e.designation;
    if (e.priority) out += " | Priorität " + std::to_string(*e.priority);
    // "sichtbar bis 23:40" while up, else the stretch to come.
    if (!e.visible_until_utc.empty()) {
        const bool up_now = e.visible_from_utc <= iso_utc(e.utc);
        out += up_now ? " | sichtbar bis " + e.visible_until_utc.substr(11, 5)
                      : " | sichtbar " + e.visible_from_utc.substr(11, 5) + "–" + e.visible_until_utc.substr(11, 5);
    }
    return out;
}

text::Json event_json(const WatchEvent& e) {
    text::Json out = text::Json::object();
    out["utc"] = iso_utc(e.utc);
    out["event"] = event_code(e.kind);
    out["designation"] = text_or_null(e.designation);
    out["priority"] = e.priority ? text::Json(*e.priority) : text::Json(nullptr);
    out["visible_from_utc"] = text_or_null(e.visible_from_utc);
    out["visible_until_utc"] = text_or_null(e.visible_until_utc);
    out["reason"] = text_or_null(e.reason);
    return out;
}

Watch::Watch(WatchOptions options) : options_(std::move(options)) {}

std::chrono::seconds Watch::next_wait(std::chrono::seconds interval) const {
    const int factor = failures_ == 0 ? 1 : failures_ == 1 ? 2 : 4;
    return interval * factor;
}

WatchRound Watch::round(platform::Instant now, Settings& settings) {
    WatchRound out;
    try {
        // Everything that can fail comes first: downloads, the gate, the
        // plan; only then is anything written.
        const CurrentIfChanged fetched = download_current_if_changed(
            options_.source_url, known_.orbits_validators, options_.download, now, options_.cancelled);
        out.orbits_changed = fetched.current.has_value();
        std::shared_ptr<const OrbitFile> current =
            fetched.current ? std::make_shared<const OrbitFile>(fetched.current->orbits) : known_.current;

        std::optional<UpdateRun> run;
        if (fetched.current) {
            const auto path = options_.orbit_path.empty()
                                  ? std::nullopt
                                  : std::optional<std::filesystem::path>(platform::path_from_utf8(options_.orbit_path));
            OrbitFile local = existing_or_empty(path, current->header);
            run.emplace(*current, std::move(local), fetched.current->detail, options_.orbit_path);
            out.current = current;
            out.source_detail = fetched.current->detail;
        }

        std::shared_ptr<const std::string> variants = known_.variants;
        platform::Validators variants_validators = known_.variants_validators;
        if (options_.envelope) {
            platform::HttpRequest request;
            request.url = options_.variants_url;
            request.user_agent = options_.envelope->fetch.user_agent;
            request.timeout_seconds = options_.envelope->fetch.timeout_seconds;
            request.ca_bundle = options_.envelope->fetch.ca_bundle;
            request.limits = options_.envelope->fetch.limits;
            request.cancelled = options_.cancelled;
            platform::add_conditions(request, known_.variants_validators);
            platform::HttpResponse response;
            try {
                response = platform::http_get(request);
            } catch (const platform::HttpError& e) {
                throw Error(std::string("Download der Variantenbahnen fehlgeschlagen: ") + text::shown(e.what(), 200));
            }
            if (response.status != 304) {
                out.variants_changed = true;
                variants_validators = platform::validators_of(response);
                variants = std::make_shared<const std::string>(std::move(response.body));
            }
            env::ReportOptions report_options = *options_.envelope;
            report_options.clock = [now] { return now; };
            out.report = std::make_shared<const env::EnvelopeReport>(env::compute_report_from(
                "now", options_.cadence_seconds, options_.variants_url, variants ? *variants : std::string(), report_options));
        }

        // The writes, each atomic: the report pair, then the user's file
        // last, so that a round that fails has written nothing of theirs.
        if (out.report) env::write_report(*out.report, options_.report_html, options_.report_json, now);
        if (run && options_.apply && !options_.orbit_path.empty()) {
            out.applied = run->apply(run->current().keys(), settings).applied;
        }

        // The events against the last good round.
        std::map<std::string, const env::PlanRow*> plan;
        if (out.report)
            for (const auto& o : out.report->objects)
                if (o.plan) plan[o.plan->designation] = &*o.plan;
        const auto event = [&](WatchEvent::Kind kind, const std::string& designation) {
            WatchEvent e;
            e.kind = kind;
            e.utc = now;
            e.designation = designation;
            if (const auto it = plan.find(designation); it != plan.end()) {
                e.priority = it->second->priority;
                e.visible_from_utc = it->second->visible_from_utc;
                e.visible_until_utc = it->second->visible_until_utc;
            }
            return e;
        };
        std::map<std::string, std::string> lines;
        if (current)
            for (const OrbitRecord& r : current->records) lines.emplace(std::string(r.key), std::string(r.raw));
        const bool quiet_start = known_.first && !options_.initial;
        if (!known_.first) {
            for (const auto& [name, line] : known_.lines)
                if (!lines.count(name)) out.events.push_back(event(WatchEvent::Kind::gone, name));
            for (const auto& [name, line] : lines) {
                const auto before = known_.lines.find(name);
                if (before != known_.lines.end() && before->second != line)
                    out.events.push_back(event(WatchEvent::Kind::changed, name));
            }
        }
        std::set<std::string> seen = known_.seen;
        for (const auto& [name, line] : lines) {
            if (seen.insert(name).second && !quiet_start) out.events.push_back(event(WatchEvent::Kind::new_object, name));
        }
        std::set<std::string> observable;
        for (const auto& [name, row] : plan)
            if (row->observable.value_or(false)) observable.insert(name);
        if (!quiet_start) {
            for (const std::string& name : observable)
                if (!known_.observable.count(name) && lines.count(name))
                    out.events.push_back(event(WatchEvent::Kind::observable, name));
        }

        // The round went through: it is what the next one compares with.
        known_.orbits_validators = fetched.validators;
        known_.variants_validators = variants_validators;
        known_.variants = std::move(variants);
        known_.current = std::move(current);
        known_.lines = std::move(lines);
        known_.seen = std::move(seen);
        known_.observable = std::move(observable);
        known_.first = false;
        failures_ = 0;
    } catch (const std::exception& e) {
        WatchEvent failed;
        failed.kind = WatchEvent::Kind::failed;
        failed.utc = now;
        failed.reason = e.what();
        out = WatchRound{};
        out.failed = true;
        out.events.push_back(std::move(failed));
        ++failures_;
    }
    return out;
}

}  // namespace larkspan
