#include "orbit_envelope/report/report_checks.hpp"

#include <charconv>
#include <cmath>
#include <system_error>

#include "orbit_envelope/envelope/samples.hpp"
#include "platform/atomic_file.hpp"
#include "platform/files.hpp"
#include "platform/system.hpp"
#include "text/error.hpp"

namespace larkspan::orbit_envelope {
namespace fs = std::filesystem;
namespace {

std::string shown(const fs::path& path) { return platform::path_to_utf8(path); }

[[noreturn]] void cannot_write(const fs::path& path, const std::string& reason) {
    throw Error("Datei " + shown(path) + " konnte nicht geschrieben werden: " + reason);
}

fs::path folder_of(const fs::path& path) { return path.parent_path().empty() ? fs::path(".") : path.parent_path(); }

// The path as the system will finally open it: absolute, links and ".."
// resolved as far as the folders exist.
fs::path final_form(const fs::path& path) {
    std::error_code ec;
    fs::path p = fs::absolute(path, ec);
    if (ec) p = path;
    p = platform::resolve_links(p);
    const fs::path canonical = fs::weakly_canonical(p, ec);
    return ec ? p.lexically_normal() : canonical;
}

// Whether `path` is `folder` or lies anywhere below it, also through
// symbolic links and ".." steps; on Windows letter case does not count.
bool inside(const fs::path& path, const fs::path& folder) {
    const fs::path top = final_form(folder);
    for (fs::path p = final_form(path);; p = p.parent_path()) {
        if (platform::same_path_name(p, top)) return true;
        if (p.empty() || p == p.parent_path()) return false;
    }
}

// A report replaces a regular file or makes a new one; anything else (a
// folder, /dev/stdout, a pipe) is no place for it.
void check_kind(const fs::path& path) {
    std::error_code ec;
    const fs::file_status st = fs::status(path, ec);
    if (st.type() == fs::file_type::not_found || st.type() == fs::file_type::regular) return;
    if (st.type() == fs::file_type::directory) cannot_write(path, "es ist ein Ordner.");
    if (st.type() == fs::file_type::none || st.type() == fs::file_type::unknown) {
        if (ec) cannot_write(path, ec.message());
        cannot_write(path, "ihre Art ist nicht feststellbar.");
    }
    cannot_write(path, "es ist keine gewöhnliche Datei (Gerät, Pipe oder Socket).");
}

// A link is followed only into a folder that exists: the run must not make
// folders wherever a dangling link points.
void check_link(const fs::path& path) {
    std::error_code ec;
    if (!fs::is_symlink(path, ec)) return;
    const fs::path target = platform::resolve_links(path);
    if (!fs::is_directory(folder_of(target), ec)) {
        cannot_write(path, "die symbolische Verknüpfung zeigt auf " + shown(target) + ", dessen Ordner es nicht gibt.");
    }
}

}  // namespace

void check_cadence(double seconds) {
    if (std::isfinite(seconds) && seconds >= MIN_CADENCE_SECONDS && seconds <= MAX_CADENCE_SECONDS) return;
    char buf[64];
    const auto end = std::to_chars(buf, buf + sizeof buf, seconds).ptr;
    throw Error("Der Differenzschritt muss zwischen 1 und 86400 Sekunden liegen: " + std::string(buf, end) + ".");
}

void check_nbody_instant(double when_jd) {
    if (when_jd >= NBODY_FIRST_JD && when_jd < NBODY_END_JD) return;
    throw Error("Der Zeitpunkt " + jd_to_text(when_jd) +
                " liegt außerhalb der Jahre 1900 bis 2100, für die die n-Körper-Propagation die Örter von Sonne, "
                "Planeten und Mond kennt. Mit Zwei-Körper-Propagation oder ohne Standort ist er möglich.");
}

void check_report_size(std::size_t objects, std::size_t variants) {
    // Thousands separators as on the page.
    const auto grouped = [](std::size_t n) {
        std::string digits = std::to_string(n), out;
        for (std::size_t i = 0; i < digits.size(); ++i) {
            if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
            out.push_back(digits[i]);
        }
        return out;
    };
    if (objects > MAX_REPORT_OBJECTS) {
        throw Error("Die Variantenbahnen nennen mehr als " + grouped(MAX_REPORT_OBJECTS) +
                    " Objekte; ein Bericht fasst höchstens so viele (eine Bestätigungsseite hat einige hundert).");
    }
    if (variants > MAX_REPORT_VARIANTS) {
        throw Error("Die Datei enthält mehr als " + grouped(MAX_REPORT_VARIANTS) +
                    " Variantenbahnen; ein Bericht fasst höchstens so viele.");
    }
}

bool same_file(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    if (fs::exists(a, ec) && fs::exists(b, ec)) {
        const bool same = fs::equivalent(a, b, ec);
        if (!ec) return same;
    }
    const fs::path fa = final_form(a), fb = final_form(b);
    return platform::same_path_name(fa, fb);
}

void check_report_paths(const fs::path& html, const fs::path& json, const std::vector<KeptFile>& keep) {
    if (same_file(html, json)) {
        throw Error("HTML-Bericht und JSON-Dokument würden in dieselbe Datei geschrieben: " + shown(html) +
                    ". Bitte für das JSON-Dokument einen anderen Pfad angeben.");
    }
    for (const fs::path& report : {html, json}) {
        for (const KeptFile& kept : keep) {
            if (kept.path.empty()) continue;
            if (kept.folder && inside(report, kept.path)) {
                throw Error("Der Bericht " + shown(report) + " würde in " + kept.what + " " + shown(kept.path) +
                            " geschrieben; bitte einen anderen Pfad angeben.");
            }
            if (!kept.folder && same_file(report, kept.path)) {
                throw Error("Der Bericht " + shown(report) + " würde " + kept.what + " " + shown(kept.path) +
                            " überschreiben; bitte einen anderen Pfad angeben.");
            }
        }
        check_link(report);
        check_kind(report);
    }
    // The page's folder is made by the run; the document's must exist unless
    // it is the same folder.
    const fs::path json_folder = folder_of(platform::resolve_links(json));
    std::error_code ec;
    if (!fs::is_directory(json_folder, ec) && final_form(json_folder) != final_form(folder_of(html))) {
        cannot_write(json, "der Ordner " + shown(json_folder) + " existiert nicht.");
    }
}

}  // namespace larkspan::orbit_envelope
