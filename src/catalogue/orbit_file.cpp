#include "catalogue/orbit_file.hpp"

#include <algorithm>

#include "platform/atomic_file.hpp"
#include "platform/files.hpp"
#include "platform/system.hpp"
#include "text/error.hpp"
#include "text/utf8.hpp"

namespace larkspan {
namespace fs = std::filesystem;

namespace {

bool key_less(const OrbitRecord& a, const OrbitRecord& b) { return a.key < b.key; }

// Sorts by key; of equal keys the later one (in input order) survives.
void sort_unique_keep_last(std::vector<OrbitRecord>& records) {
    const bool strictly_sorted =
        std::adjacent_find(records.begin(), records.end(),
                           [](const OrbitRecord& a, const OrbitRecord& b) { return !(a.key < b.key); }) ==
        records.end();
    if (strictly_sorted) return;
    std::stable_sort(records.begin(), records.end(), key_less);
    std::size_t out = 0;
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (i + 1 < records.size() && records[i + 1].key == records[i].key) continue;
        records[out++] = records[i];
    }
    records.resize(out);
}

bool is_header_line(std::string_view line) {
    if (line.empty()) return true;
    if (line[0] == '#' || line[0] == '!') return true;
    if (line.starts_with("Object ")) return true;
    if (text::shorter_than(line, 20)) return true;
    return text::is_blank(line);
}

}  // namespace

const OrbitRecord* OrbitFile::find(std::string_view key) const {
    auto it = std::lower_bound(records.begin(), records.end(), key,
                               [](const OrbitRecord& r, std::string_view k) { return r.key < k; });
    return (it != records.end() && it->key == key) ? &*it : nullptr;
}

std::vector<std::string> OrbitFile::keys() const {
    std::vector<std::string> out;
    out.reserve(records.size());
    for (const auto& r : records) out.emplace_back(r.key);
    return out;
}

std::string_view stable_key(std::string_view line) { return text::first_field(line); }

namespace {
OrbitFile parse_catalogue(std::string text, bool require_records) {
    OrbitFile file;
    auto storage = std::make_shared<const std::string>(std::move(text));
    // MPCORB lines are about 200 bytes; growing a million-entry list step by
    // step would copy it over and over.
    file.records.reserve(storage->size() / 192 + 1);
    platform::advise_large_buffer(file.records.data(), file.records.capacity() * sizeof(OrbitRecord));
    text::for_each_line(*storage, [&](std::string_view line) {
        if (is_header_line(line)) {
            file.header.emplace_back(line);
        } else {
            file.records.push_back(OrbitRecord{stable_key(line), line});
        }
    });
    if (require_records && file.records.empty()) throw Error(std::string(NO_RECORDS_MESSAGE));
    sort_unique_keep_last(file.records);
    file.storage.push_back(std::move(storage));
    return file;
}
}  // namespace

OrbitFile parse_orbit_text(std::string text) { return parse_catalogue(std::move(text), true); }

OrbitFile read_orbit_file(const fs::path& path) {
    std::string bytes = platform::read_file_bytes(path);
    bytes.erase(0, bytes.size() - text::skip_bom(bytes).size());
    // Removing every stale record leaves a file of header lines only; that
    // is an empty catalogue, not a broken one, or no later run could succeed.
    return parse_catalogue(text::decode_lossy(std::move(bytes)), false);
}

namespace {
template <class Sink>
void write_catalogue(const OrbitFile& file, Sink&& sink) {
    if (file.header.empty()) {
        sink(DEFAULT_HEADER);
        sink("\n");
    }
    for (const auto& line : file.header) {
        sink(line);
        sink("\n");
    }
    for (const auto& r : file.records) {
        sink(r.raw);
        sink("\n");
    }
}
}  // namespace

std::string serialize_orbit_file(const OrbitFile& file) {
    std::size_t total = DEFAULT_HEADER.size() + 1;
    for (const auto& line : file.header) total += line.size() + 1;
    for (const auto& r : file.records) total += r.raw.size() + 1;
    std::string out;
    out.reserve(total);
    write_catalogue(file, [&](std::string_view s) { out.append(s); });
    return out;
}

void atomic_write_orbit_file(const fs::path& path, const OrbitFile& catalogue) {
    platform::AtomicFile file(platform::resolve_links(path));
    write_catalogue(catalogue, [&](std::string_view s) { file.write(s); });
    file.commit();
}

OrbitFile existing_or_empty(const std::optional<fs::path>& path, const std::vector<std::string>& header) {
    std::error_code ec;
    if (path && !path->empty() && fs::is_regular_file(*path, ec)) {
        OrbitFile local = read_orbit_file(*path);
        // An empty file has no header of its own to keep.
        if (local.records.empty() && local.header.empty()) local.header = header;
        return local;
    }
    OrbitFile empty;
    empty.header = header;
    return empty;
}

}  // namespace larkspan
