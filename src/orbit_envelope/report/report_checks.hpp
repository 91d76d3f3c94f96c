#pragma once
// What a report run checks before anything is downloaded, so that a run
// that cannot end well fails at once and no file of the user's is touched:
// the cadence, the instant for n-body motion, and the two report paths
// together.
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace larkspan::orbit_envelope {

// The difference step a rate is measured over, in seconds. Below one second
// the chord is rounding noise; above a day it is no rate of the instant.
inline constexpr double MIN_CADENCE_SECONDS = 1.0;
inline constexpr double MAX_CADENCE_SECONDS = 86400.0;

// Throws Error unless `seconds` is a finite number in the range above.
void check_cadence(double seconds);

// The instants n-body motion takes, JD (UTC): the years 1900 to 2100. The
// Earth and the Sun (eraEpv00) are fitted to the JPL ephemeris over
// 1900-2100 and lose accuracy outside it, the planets (eraPlan94) hold for
// 1000-3000; variants reach ten years beyond (MAX_EPOCH_SPAN_DAYS), where
// eraEpv00 is still usable.
inline constexpr double NBODY_FIRST_JD = 2415020.5;  // 1900-01-01 00:00 UTC
inline constexpr double NBODY_END_JD = 2488434.5;    // 2101-01-01 00:00 UTC

// Throws Error unless `when_jd` (JD, UTC) lies in [NBODY_FIRST_JD,
// NBODY_END_JD).
void check_nbody_instant(double when_jd);

// A file the report must never replace, and how the message names it
// ("die Orbitdatei"); or a folder nothing of the report may go into ("den
// Ressourcenordner des Programms").
struct KeptFile {
    std::filesystem::path path;
    std::string what;
    bool folder = false;
};

// What one report holds at most. A confirmation page lists a few hundred
// objects with up to a thousand variants each; a file far beyond that is
// refused while it is read, so a server cannot make the report (or the
// memory it takes) huge. The page draws pictures for the first objects only.
inline constexpr std::size_t MAX_REPORT_OBJECTS = 5000;
inline constexpr std::size_t MAX_REPORT_VARIANTS = 2000000;
inline constexpr std::size_t MAX_PAGE_PICTURES = 500;

// Throws Error when `objects` or `variants` read so far exceed the limits.
void check_report_size(std::size_t objects, std::size_t variants);

// Given the page's and the document's path, throws Error with a German
// message when writing both would not give two new report files and nothing
// else: the two name one file, or a file of `keep` (or lie in one of its
// folders, however deep); either is a folder, a
// device or a pipe; either is a symbolic link whose target's folder does not
// exist; or the document's folder does not exist (the page's folder is
// created by the run, so the document may share it).
void check_report_paths(const std::filesystem::path& html, const std::filesystem::path& json,
                        const std::vector<KeptFile>& keep = {});

// True when `a` and `b` name the same file, also through symbolic links,
// ".." steps or hard links; on Windows letter case does not count.
bool same_file(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace larkspan::orbit_envelope
