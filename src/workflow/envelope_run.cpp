#include "workflow/envelope_run.hpp"

#include <cctype>
#include <tuple>

#include "orbit_envelope/envelope/observatories.hpp"
#include "orbit_envelope/report/report_checks.hpp"
#include "platform/system.hpp"
#include "source/orbfeed.hpp"
#include "source/service_url.hpp"
#include "text/decimal.hpp"
#include "text/error.hpp"
#include "workflow/constants.hpp"

namespace larkspan {
namespace env = orbit_envelope;
namespace {

// Blanks around a number or a site are no part of it.
constexpr text::DecimalSyntax OPTION_NUMBER{.spaces = text::Spaces::ascii, .words = true};

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

// "none" in any case, or nothing at all, turns the site off.
bool names_no_site(std::string_view text) {
    const std::string_view t = trimmed(text);
    if (t.empty()) return true;
    constexpr std::string_view NONE = "none";
    if (t.size() != NONE.size()) return false;
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(t[i])) != NONE[i]) return false;
    }
    return true;
}

std::optional<double> read_number(std::string_view text) { return text::read_decimal(text, OPTION_NUMBER); }

}  // namespace

double number_option(std::string_view name, std::string_view text) {
    const auto value = read_number(text);
    if (!value) throw Error(std::string(name) + " erwartet eine Zahl: '" + std::string(text) + "'.");
    return *value;
}

std::pair<double, double> parse_field_text(std::string_view text) {
    const auto comma = text.find(',');
    const auto width = read_number(text.substr(0, comma));
    const auto height = comma == std::string_view::npos ? std::nullopt : read_number(text.substr(comma + 1));
    if (!width || !height) {
        throw Error("Das Kamerafeld muss als BREITE,HÖHE in Bogenminuten angegeben werden (z. B. 30,20): '" +
                    std::string(text) + "'.");
    }
    return {*width, *height};
}

EnvelopeSettings envelope_settings(const std::filesystem::path& settings_file,
                                   const std::optional<std::string>& custom_orb_option) {
    SettingsRead read = read_settings_leniently(settings_file);
    EnvelopeSettings out;
    out.settings = std::move(read.settings);
    out.kept.push_back({settings_file, "die Einstellungsdatei"});
    if (custom_orb_option) out.kept.push_back({platform::path_from_utf8(*custom_orb_option), "die Orbitdatei"});
    if (!read.custom_orb.empty()) out.kept.push_back({platform::path_from_utf8(read.custom_orb), "die Orbitdatei"});
    out.kept.push_back({platform::executable_path(), "das Programm"});
    // The packaged files beside the program, and where an installed program reads them.
    out.kept.push_back({app_dir() / "resources", "den Ressourcenordner des Programms", true});
    if (resource_dir() != app_dir() / "resources") {
        out.kept.push_back({resource_dir(), "den Ressourcenordner des Programms", true});
    }
    if (read.unreadable) {
        out.note = "Hinweis: Die Einstellungen in " + platform::path_to_utf8(settings_file) +
                   " konnten nicht gelesen werden; dieser Lauf verwendet die Voreinstellungen.";
    }
    return out;
}

EnvelopeChoices envelope_choices(const Settings& settings, const EnvelopeOverrides& o) {
    EnvelopeChoices c;
    const std::string site = o.site ? *o.site : envelope_site(settings);
    if (!names_no_site(site)) c.site_text = std::string(trimmed(site));
    if (o.cadence_seconds) c.cadence_seconds = *o.cadence_seconds;
    // Only a run with a site makes a plan; without one (or with the dialog's
    // whole set) the stored optics stay unread, so a slip there cannot stop it.
    if (o.plan) {
        c.plan = *o.plan;
    } else if (!c.site_text.empty()) {
        c.plan = envelope_optics(settings);
    }
    env::PlanSettings& p = c.plan;
    if (o.fwhm) p.fwhm_arcsec = number_option("--envelope-fwhm", *o.fwhm);
    if (o.stack_minutes) p.stack_minutes = number_option("--envelope-stack-minutes", *o.stack_minutes);
    if (o.field) std::tie(p.field_width_arcmin, p.field_height_arcmin) = parse_field_text(*o.field);
    if (o.min_altitude) p.min_altitude_deg = number_option("--envelope-min-altitude", *o.min_altitude);
    if (o.sun_limit) p.sun_limit_deg = number_option("--envelope-sun-limit", *o.sun_limit);
    if (o.limiting_magnitude)
        p.limiting_magnitude = number_option("--envelope-limiting-magnitude", *o.limiting_magnitude);

    env::check_cadence(c.cadence_seconds);
    if (!c.site_text.empty()) env::check_site_text(c.site_text);
    env::check_plan_settings(c.plan);
    return c;
}

EnvelopeRequest envelope_request(const EnvelopeChoices& choices) {
    EnvelopeRequest r;
    r.variants_url = default_variants_url();
    r.options.fetch.user_agent = ENVELOPE_USER_AGENT;
    if (!choices.site_text.empty()) {
        r.options.site = env::parse_site(choices.site_text, resource_dir() / env::OBSERVATORY_LIST_NAME);
    }
    r.options.plan = choices.plan;
    return r;
}

}  // namespace larkspan
