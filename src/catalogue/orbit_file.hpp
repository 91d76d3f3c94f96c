#pragma once
// The in-memory model of an MPCORB-format orbit file: header lines and
// records filed under their designations. Record lines are never
// re-formatted; they are written back exactly as read.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace larkspan {

// One record. Both views point into text owned by the OrbitFile that holds
// the record (see OrbitFile::storage), so copying catalogues stays cheap.
struct OrbitRecord {
    std::string_view key;  // first white-space-delimited field of the line
    std::string_view raw;  // the whole line without its line end
};

struct OrbitFile {
    std::vector<std::string> header;
    // One record per key, in ascending key order (code point order, which is
    // the byte order of UTF-8).
    std::vector<OrbitRecord> records;
    // Keeps alive every text the records point into.
    std::vector<std::shared_ptr<const std::string>> storage;

    const OrbitRecord* find(std::string_view key) const;
    bool contains(std::string_view key) const { return find(key) != nullptr; }
    std::size_t size() const { return records.size(); }
    std::vector<std::string> keys() const;
};

inline constexpr std::string_view DEFAULT_HEADER =
    "Object Hmag Slope Short M Perihelion Node Inclination Eccentricity DailyMotion HalfAxis Source Obs. Opp "
    "Interval Res.";
inline constexpr std::string_view NO_RECORDS_MESSAGE = "Keine lesbaren MPCORB-Datensätze gefunden.";

std::string_view stable_key(std::string_view line);

// Parses decoded UTF-8 text. Throws Error(NO_RECORDS_MESSAGE) without records.
OrbitFile parse_orbit_text(std::string text);

// Reads bytes, skips a byte-order mark, replaces invalid UTF-8 and parses.
// A local catalogue: a file of header lines only, or an empty one, is an empty
// catalogue (its header kept).
OrbitFile read_orbit_file(const std::filesystem::path& path);

std::string serialize_orbit_file(const OrbitFile& file);

// Replaces the file's content atomically, as platform::atomic_write does,
// without building the whole text first.
void atomic_write_orbit_file(const std::filesystem::path& path, const OrbitFile& file);

// The user's file when `path` names an existing regular file, else an empty
// catalogue carrying `header`.
OrbitFile existing_or_empty(const std::optional<std::filesystem::path>& path, const std::vector<std::string>& header);

struct Comparison {
    std::vector<std::string> new_keys;
    std::vector<std::string> changed;
    std::vector<std::string> stale;
};
Comparison comparison(const OrbitFile& local, const OrbitFile& current);

struct EditResult {
    OrbitFile file;
    std::size_t count = 0;
};
EditResult merge_orbits(const OrbitFile& local, const OrbitFile& current, const std::vector<std::string>& keys);
EditResult remove_records(const OrbitFile& file, const std::vector<std::string>& keys);

struct FormatCheck {
    bool agrees = false;
    std::string message;
};
FormatCheck compare_orbit_format(const OrbitFile& reference, const OrbitFile& target);

}  // namespace larkspan
