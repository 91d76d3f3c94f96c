#include <algorithm>
#include <set>

#include "catalogue/orbit_file.hpp"
#include "platform/files.hpp"
#include "platform/system.hpp"
#include "text/error.hpp"
#include "text/utf8.hpp"

namespace larkspan {
namespace fs = std::filesystem;

Comparison comparison(const OrbitFile& local, const OrbitFile& current) {
    Comparison out;
    auto l = local.records.begin();
    auto c = current.records.begin();
    while (l != local.records.end() || c != current.records.end()) {
        if (c == current.records.end() || (l != local.records.end() && l->key < c->key)) {
            out.stale.emplace_back(l->key);
            ++l;
        } else if (l == local.records.end() || c->key < l->key) {
            out.new_keys.emplace_back(c->key);
            ++c;
        } else {
            if (l->raw != c->raw) out.changed.emplace_back(c->key);
            ++l;
            ++c;
        }
    }
    return out;
}

namespace {
void add_storage(OrbitFile& to, const OrbitFile& from) {
    for (const auto& s : from.storage)
        if (std::find(to.storage.begin(), to.storage.end(), s) == to.storage.end()) to.storage.push_back(s);
}
}  // namespace

namespace {
// The record of `key` in `records`, searched from `from` on: for keys that
// come in ascending order the answer is usually `from` or the one after it.
std::vector<OrbitRecord>::const_iterator find_from(const std::vector<OrbitRecord>& records,
                                                   std::vector<OrbitRecord>::const_iterator from, std::string_view key) {
    if (from == records.end() || key < from->key) from = records.begin();
    if (from != records.end() && from->key != key) {
        const auto next = from + 1;
        from = (next != records.end() && next->key == key)
                   ? next
                   : std::lower_bound(from, records.end(), key,
                                      [](const OrbitRecord& r, std::string_view k) { return r.key < k; });
    }
    return from;
}
}  // namespace

EditResult merge_orbits(const OrbitFile& local, const OrbitFile& current, const std::vector<std::string>& keys) {
    EditResult result;
    OrbitFile& out = result.file;
    out.header = local.header.empty() ? current.header : local.header;
    out.storage = local.storage;
    out.records.reserve(local.records.size() + keys.size());
    platform::advise_large_buffer(out.records.data(), out.records.capacity() * sizeof(OrbitRecord));

    // Every key compared here points into a text of hundreds of megabytes,
    // so each pass over a large catalogue costs a miss per record. Sorted
    // keys ("all") are merged in the one pass that also finds them.
    if (std::adjacent_find(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return !(a < b); }) ==
        keys.end()) {
        auto l = local.records.begin();
        auto hit = current.records.begin();
        for (const auto& key : keys) {
            hit = find_from(current.records, hit, key);
            if (hit == current.records.end() || hit->key != key) continue;
            while (l != local.records.end() && l->key < key) out.records.push_back(*l++);
            if (l != local.records.end() && l->key == key) ++l;
            out.records.push_back(*hit);
            ++result.count;
        }
        out.records.insert(out.records.end(), l, local.records.end());
        if (result.count > 0) add_storage(out, current);
        return result;
    }

    std::vector<OrbitRecord> updates;
    updates.reserve(keys.size());
    auto hint = current.records.begin();
    for (const auto& key : keys) {
        hint = find_from(current.records, hint, key);
        if (hint != current.records.end() && hint->key == key) {
            updates.push_back(*hint);
            ++result.count;
        }
    }
    // Every update of one key is the same current record, so any survivor will do.
    std::sort(updates.begin(), updates.end(), [](const OrbitRecord& a, const OrbitRecord& b) { return a.key < b.key; });
    updates.erase(std::unique(updates.begin(), updates.end(),
                              [](const OrbitRecord& a, const OrbitRecord& b) { return a.key == b.key; }),
                  updates.end());
    if (!updates.empty()) add_storage(out, current);
    auto l = local.records.begin();
    auto u = updates.begin();
    while (l != local.records.end() || u != updates.end()) {
        if (u == updates.end() || (l != local.records.end() && l->key < u->key)) {
            out.records.push_back(*l++);
        } else {
            if (l != local.records.end() && l->key == u->key) ++l;
            out.records.push_back(*u++);
        }
    }
    return result;
}

EditResult remove_records(const OrbitFile& file, const std::vector<std::string>& keys) {
    EditResult result;
    std::vector<std::string_view> doomed(keys.begin(), keys.end());
    std::sort(doomed.begin(), doomed.end());
    doomed.erase(std::unique(doomed.begin(), doomed.end()), doomed.end());
    OrbitFile& out = result.file;
    out.header = file.header;
    out.storage = file.storage;
    out.records.reserve(file.records.size());
    for (const auto& r : file.records) {
        if (std::binary_search(doomed.begin(), doomed.end(), r.key)) {
            ++result.count;
        } else {
            out.records.push_back(r);
        }
    }
    return result;
}

namespace {
std::string render_counts(const std::set<std::size_t>& counts) {
    std::string out = "[";
    bool first = true;
    for (auto c : counts) {
        if (!first) out += ", ";
        first = false;
        out += std::to_string(c);
    }
    return out + "]";
}

std::set<std::size_t> field_counts(const OrbitFile& file) {
    std::set<std::size_t> out;
    for (const auto& r : file.records) out.insert(text::field_count(r.raw));
    return out;
}
}  // namespace

FormatCheck compare_orbit_format(const OrbitFile& reference, const OrbitFile& target) {
    const auto ref = field_counts(reference);
    const auto tgt = field_counts(target);
    if (ref.empty() || tgt.empty()) return {false, "Orbitdatei enthält keine vergleichbaren Datensätze."};
    if (!std::includes(ref.begin(), ref.end(), tgt.begin(), tgt.end())) {
        return {false, "Feldzahl weicht ab: orbfeed " + render_counts(ref) + ", Tycho " + render_counts(tgt) + "."};
    }
    std::size_t short_lines = 0;
    for (const auto& r : target.records)
        if (text::shorter_than(r.raw, 100)) ++short_lines;
    if (short_lines > 0) return {false, std::to_string(short_lines) + " Tycho-Datensätze sind für MPCORB zu kurz."};
    return {true, "Format stimmt überein (" + std::to_string(target.size()) + " Datensätze, " + render_counts(tgt) +
                      " Felder)."};
}

}  // namespace larkspan
