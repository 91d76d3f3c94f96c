#include "app/cli.hpp"

#include <CLI/CLI.hpp>

#include <charconv>
#include <filesystem>
#include <iostream>
#include <new>
#include <regex>
#include <sstream>

#include "app/branches.hpp"
#include "orbit_envelope/envelope/plan.hpp"
#include "platform/system.hpp"
#include "text/error.hpp"
#include "text/utf8.hpp"
#include "workflow/constants.hpp"
#include "workflow/settings.hpp"

namespace larkspan {
namespace {

constexpr const char* PROGRAM = "larkspan";
constexpr const char* DESCRIPTION = "Aktuelle NEOCP/PCCP-Bahnen in Tycho CUSTOM.ORB integrieren.";
constexpr const char* SELECTION_HELP =
    "'all', UTF-8-Datei mit Kennungen oder eine einzelne Objektbezeichnung; benötigt --custom-orb";

struct Raw {
    std::string custom_orb, source_url, apply, remove_stale, schedule, envelope_out, envelope_json_out, envelope_site;
    std::string envelope_fwhm, envelope_stack_minutes, envelope_field, envelope_min_altitude, envelope_sun_limit,
        envelope_limiting_magnitude, watch_interval, watch_for;
};

// A default as the help names it: 3, 30, -12.
std::string number_text(double value) {
    char buf[32];
    return std::string(buf, std::to_chars(buf, buf + sizeof buf, value).ptr);
}

// The parser's own words in the help, in German like the rest of it.
void german_help(CLI::App& app) {
    auto formatter = std::make_shared<CLI::Formatter>();
    formatter->label("Usage", "Aufruf");
    formatter->label("OPTIONS", "OPTIONEN");
    formatter->label("REQUIRED", "ERFORDERLICH");
    app.formatter(formatter);
    app.option_defaults()->group("Optionen");
}

void define(CLI::App& app, Options& o, Raw& raw) {
    german_help(app);
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    app.set_help_flag("-h,--help", "Diese Hilfe anzeigen und beenden");
    app.add_option("--custom-orb", raw.custom_orb, "Pfad zu Tycho CUSTOM.ORB")->type_name("CUSTOM_ORB");
    app.add_option("--source-url", raw.source_url, "URL der kombinierten NEOCP/PCCP-Orbitquelle")
        ->type_name("SOURCE_URL");
    app.add_flag("--status", o.status, "Bestand prüfen und Zahlen ausgeben");
    app.add_flag("--download", o.download, "Aktuelle Bahnen laden und vergleichen");
    app.add_flag("--list", o.list, "Neue, aktualisierte und veraltete Kennungen ausgeben");
    app.add_option("--apply", raw.apply, SELECTION_HELP)->type_name("ALL_DATEI_OBJEKT");
    app.add_option("--remove-stale", raw.remove_stale, SELECTION_HELP)->type_name("ALL_DATEI_OBJEKT");
    app.add_option("--schedule", raw.schedule, "Täglichen Aufgabenplan erstellen")->type_name("HH:MM");
    app.add_option("--schedule-type", o.schedule_type, "Wiederholungsart für --schedule")
        ->type_name("{DAILY,HOURLY,MINUTE}")
        ->check(CLI::IsMember({"DAILY", "HOURLY", "MINUTE"}).description(""))
        ->capture_default_str();
    app.add_option("--schedule-modifier", o.schedule_modifier, "Intervallfaktor für --schedule")
        ->type_name("SCHEDULE_MODIFIER")
        ->capture_default_str();
    app.add_flag("--task-show", o.task_show, "Vorhandenen Aufgabenplan vollständig anzeigen");
    app.add_flag("--unschedule", o.unschedule, "Aufgabenplan entfernen");
    app.add_flag("--envelope", o.envelope, "Lokale Bewegungs-/PA-Hüllen-Webseite erzeugen");
    app.add_option("--envelope-time", o.envelope_time, "UTC-Zeitpunkt für --envelope, ISO 8601 oder now")
        ->type_name("ENVELOPE_TIME")
        ->capture_default_str();
    app.add_option("--envelope-cadence", o.envelope_cadence, "Differenzschritt in Sekunden für --envelope")
        ->type_name("ENVELOPE_CADENCE")
        ->default_str("60.0");
    app.add_option("--envelope-out", raw.envelope_out, "Ausgabedatei für --envelope")->type_name("ENVELOPE_OUT");
    app.add_option("--envelope-json-out", raw.envelope_json_out, "JSON-Ausgabedatei für --envelope")
        ->type_name("ENVELOPE_JSON_OUT");
    app.add_option("--envelope-site", raw.envelope_site,
                   "Standort für --envelope: MPC-Beobachtungsort-Code (z. B. 568) oder LON,LAT,ALT "
                   "(östliche Länge und geodätische Breite in Grad, Höhe in Metern); ohne die Option gilt der "
                   "gespeicherte Standort (Einstellung envelope_site), none oder ein leerer Wert: ohne Standort")
        ->type_name("ENVELOPE_SITE");
    app.add_option("--envelope-propagation", o.envelope_propagation,
                   "Bahnen für die Standort-Tabelle: n-body (Sonne, Planeten, Mond) oder two-body (Kepler)")
        ->type_name("{n-body,two-body}")
        ->check(CLI::IsMember({"n-body", "two-body"}).description(""))
        ->capture_default_str();
    const orbit_envelope::PlanSettings plan;  // the defaults, named in the help
    app.add_option("--envelope-fwhm", raw.envelope_fwhm,
                   "Sternbreite (FWHM) in Bogensekunden für den Beobachtungsplan (Einstellung; sonst " +
                       number_text(plan.fwhm_arcsec) + ")")
        ->type_name("ENVELOPE_FWHM");
    app.add_option("--envelope-stack-minutes", raw.envelope_stack_minutes,
                   "Stapeldauer vom ersten bis zum letzten Bild in Minuten (Einstellung; sonst " +
                       number_text(plan.stack_minutes) + ")")
        ->type_name("ENVELOPE_STACK_MINUTES");
    app.add_option("--envelope-field", raw.envelope_field,
                   "Kamerafeld BREITE,HÖHE in Bogenminuten, Breite entlang RA (Einstellung; sonst " +
                       number_text(plan.field_width_arcmin) + "," + number_text(plan.field_height_arcmin) + ")")
        ->type_name("W,H");
    app.add_option("--envelope-min-altitude", raw.envelope_min_altitude,
                   "Niedrigste nutzbare Höhe in Grad (Einstellung; sonst " + number_text(plan.min_altitude_deg) + ")")
        ->type_name("ENVELOPE_MIN_ALTITUDE");
    app.add_option("--envelope-sun-limit", raw.envelope_sun_limit,
                   "Die Sonne muss höchstens so hoch stehen, in Grad (Einstellung; sonst " +
                       number_text(plan.sun_limit_deg) + ")")
        ->type_name("ENVELOPE_SUN_LIMIT");
    app.add_option("--envelope-limiting-magnitude", raw.envelope_limiting_magnitude,
                   "Grenzgröße V, die ein Stapel erreicht (Einstellung; sonst " +
                       number_text(plan.limiting_magnitude) + ")")
        ->type_name("V");
    app.add_flag("--watch", o.watch,
                 "Nachtwache: in Runden prüfen und Ereignisse ausgeben (mit --custom-orb F --apply all wird jede "
                 "Änderung angewandt)");
    app.add_option("--watch-interval", raw.watch_interval, "Minuten zwischen den Runden, 1 bis 120 (sonst 5)")
        ->type_name("MINUTEN");
    app.add_option("--watch-for", raw.watch_for, "Dauer der Nachtwache in Stunden, über 0 bis 48 (sonst 12)")
        ->type_name("STUNDEN");
    app.add_flag("--watch-initial", o.watch_initial, "Die Objekte der ersten Runde als neu melden");
    app.add_flag("--json", o.json, "Maschinenlesbare JSON-Ausgabe");
    app.set_version_flag("--version", std::string(APP_NAME) + " " + APP_VERSION, "Versionsnummer anzeigen und beenden");
}

// CLI11 words its syntax errors in English; these are the forms this command
// line can meet, said in German. Anything else passes through unchanged.
std::string german_error(const std::string& english) {
    static const std::pair<std::regex, const char*> forms[] = {
        {std::regex("^The following argument was not expected: (.*)$"), "unerwartetes Argument: $1"},
        {std::regex("^(\\S+): 1 required (\\S+) missing$"), "Argument $1: ein Wert $2 erwartet"},
        {std::regex("^Could not convert: (\\S+) = (.*)$"), "Argument $1: ungültiger Wert: $2"},
        {std::regex("^(\\S+): (.*) not in (\\{.*\\})$"), "Argument $1: ungültige Wahl: $2 (erlaubt: $3)"},
        {std::regex("^(\\S+): Value (.*) could not be converted$"), "Argument $1: ungültiger Wert: $2"},
        {std::regex("^The value (.*) is not an allowed value for (\\S+)$"), "Argument $2: ungültiger Wert: $1"},
    };
    static const std::string PLURAL = "The following arguments were not expected: ";
    if (english.starts_with(PLURAL)) {
        // The parser was given the arguments last-first; name them in the user's order.
        std::vector<std::string> words;
        std::istringstream rest(english.substr(PLURAL.size()));
        for (std::string w; rest >> w;) words.insert(words.begin(), w);
        std::string joined;
        for (const auto& w : words) joined += (joined.empty() ? "" : " ") + w;
        return "unerwartete Argumente: " + joined;
    }
    for (const auto& [form, german] : forms)
        if (std::regex_match(english, form)) return std::regex_replace(english, form, german);
    return english;
}

std::optional<std::string> present(const std::string& value) {
    if (value.empty()) return std::nullopt;
    return value;
}

// Every option with a value has a placeholder name; flags have none.
bool takes_value(const CLI::Option& opt) { return !opt.get_type_name().empty(); }

std::string usage_line(const CLI::App& app) {
    std::string usage = std::string("usage: ") + PROGRAM + " [-h]";
    for (const CLI::Option* opt : app.get_options()) {
        const auto& names = opt->get_lnames();
        if (names.empty() || names.front() == "help") continue;
        usage += " [--" + names.front();
        if (takes_value(*opt)) usage += " " + opt->get_type_name();
        usage += "]";
    }
    return usage;
}

bool looks_like_option(const std::string& arg) {
    if (arg.size() < 2 || arg[0] != '-') return false;
    // "-5" or "-0.5" is a value, as for any parser that has no numeric options.
    const char c = arg[1];
    return !((c >= '0' && c <= '9') || c == '.');
}

// Long options may be shortened to any unambiguous prefix. Expands them so the
// parser sees full names; returns an error text for an ambiguous prefix.
std::optional<std::string> expand_prefixes(const CLI::App& app, std::vector<std::string>& args) {
    std::vector<std::pair<std::string, bool>> known;  // name, takes a value
    for (const CLI::Option* opt : app.get_options())
        for (const auto& n : opt->get_lnames()) known.emplace_back(n, takes_value(*opt));
    std::string value_expected;  // the option still waiting for its value
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string& arg = args[i];
        if (!value_expected.empty()) {
            if (looks_like_option(arg)) return "Argument --" + value_expected + ": ein Wert erwartet";
            value_expected.clear();
            continue;
        }
        if (arg == "--") break;
        if (!arg.starts_with("--") || arg.size() == 2) continue;
        const auto eq = arg.find('=');
        const std::string name = arg.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
        std::vector<const std::pair<std::string, bool>*> matches;
        const std::pair<std::string, bool>* exact = nullptr;
        for (const auto& k : known) {
            if (k.first == name) exact = &k;
            if (k.first.starts_with(name)) matches.push_back(&k);
        }
        if (!exact && matches.size() > 1) {
            std::string list;
            for (const auto* m : matches) list += (list.empty() ? "--" : ", --") + m->first;
            return "mehrdeutige Option: --" + name + " passt zu " + list;
        }
        const auto* chosen = exact ? exact : (matches.size() == 1 ? matches.front() : nullptr);
        if (!chosen) continue;
        if (chosen->second && eq == arg.size() - 1) {
            // "--apply=" is "--apply" with an empty value, which counts as absent;
            // the parser itself would take the next argument as the value.
            arg = "--" + chosen->first;
            args.insert(args.begin() + static_cast<std::ptrdiff_t>(i) + 1, std::string());
            ++i;
            continue;
        }
        arg = "--" + chosen->first + (eq == std::string::npos ? "" : arg.substr(eq));
        if (chosen->second && eq == std::string::npos) value_expected = chosen->first;
    }
    return std::nullopt;
}

}  // namespace

ParseOutcome parse_command_line(const std::vector<std::string>& in, std::ostream& out, std::ostream& err) {
    ParseOutcome outcome;
    Raw raw;
    CLI::App app(DESCRIPTION, PROGRAM);
    define(app, outcome.options, raw);
    std::vector<std::string> args = in;
    if (auto problem = expand_prefixes(app, args)) {
        err << usage_line(app) << "\n" << PROGRAM << ": error: " << text::shown(*problem, std::string::npos) << "\n";
        outcome.exit_status = 2;
        return outcome;
    }
    // CLI11 takes its arguments last-first.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    try {
        app.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        out << app.help();
        outcome.exit_status = 0;
        return outcome;
    } catch (const CLI::CallForVersion&) {
        out << APP_NAME << " " << APP_VERSION << "\n";
        outcome.exit_status = 0;
        return outcome;
    } catch (const CLI::ParseError& e) {
        err << usage_line(app) << "\n" << PROGRAM << ": error: " << text::shown(german_error(e.what()), std::string::npos) << "\n";
        outcome.exit_status = 2;
        return outcome;
    }
    Options& o = outcome.options;
    o.custom_orb = present(raw.custom_orb);
    o.source_url = present(raw.source_url);
    o.apply = present(raw.apply);
    o.remove_stale = present(raw.remove_stale);
    o.schedule = present(raw.schedule);
    o.envelope_out = present(raw.envelope_out);
    o.envelope_json_out = present(raw.envelope_json_out);
    // Given empty, the site is turned off for this run rather than left to the settings.
    if (app.count("--envelope-site") > 0) o.envelope_site = raw.envelope_site;
    o.envelope_fwhm = present(raw.envelope_fwhm);
    o.envelope_stack_minutes = present(raw.envelope_stack_minutes);
    o.envelope_field = present(raw.envelope_field);
    o.envelope_min_altitude = present(raw.envelope_min_altitude);
    o.envelope_sun_limit = present(raw.envelope_sun_limit);
    o.envelope_limiting_magnitude = present(raw.envelope_limiting_magnitude);
    o.watch_interval = present(raw.watch_interval);
    o.watch_for = present(raw.watch_for);
    return outcome;
}

int cli(const Options& o, std::ostream& out, std::ostream& err) {
    if (o.envelope) return envelope_branch(o, out, err);

    Settings settings = load_settings();
    if (o.custom_orb) {
        // Stored paths must mean the same file from any working folder.
        const auto absolute = std::filesystem::absolute(platform::path_from_utf8(*o.custom_orb));
        set_custom_orb(settings, platform::path_to_utf8(absolute.lexically_normal()));
    }
    if (o.source_url) set_source_url(settings, *o.source_url);
    // Read only by the branches that use it, so a stray type cannot stop the window.
    const auto orbit_path = [&]() -> std::optional<std::string> {
        std::string path = custom_orb(settings);
        if (path.empty()) return std::nullopt;
        return path;
    };

    if (o.watch) return watch_branch(o, settings, orbit_path(), out);
    if (o.schedule) return schedule_branch(o, orbit_path().value_or(""), out);
    if (o.task_show) return task_show_branch(out);
    if (o.unschedule) return unschedule_branch(out);
    if (!o.download && !o.status && !o.list) return window_branch();
    return batch_run(o, settings, orbit_path(), out);
}

int run_main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    const ParseOutcome parsed = parse_command_line(args, out, err);
    if (parsed.exit_status) return *parsed.exit_status;
    try {
        return cli(parsed.options, out, err);
    } catch (const std::bad_alloc&) {
        out.flush();
        // Every file is replaced whole or not at all: the last run's stay.
        err << "Fehler: Nicht genug Arbeitsspeicher für diesen Lauf; die Dateien des letzten Laufs bleiben "
               "unverändert.\n";
        return 2;
    } catch (const std::exception& e) {
        out.flush();
        // One line whatever outside text the message carries.
        err << "Fehler: " << text::shown(e.what(), std::string::npos) << "\n";
        return 2;
    }
}

}  // namespace larkspan
