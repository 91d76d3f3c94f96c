#include "workflow/update_manifest.hpp"

#include "platform/files.hpp"
#include "text/error.hpp"
#include "text/utf8.hpp"

namespace larkspan {
namespace fs = std::filesystem;

namespace {

// A manifest field as text; `fallback` when it is missing or null.
std::string field_text(const text::Json& doc, const char* key, const std::string& fallback) {
    const auto it = doc.find(key);
    if (it == doc.end() || it->is_null()) return fallback;
    if (it->is_string()) return it->get<std::string>();
    return it->dump();
}

}  // namespace

UpdateManifest read_update_manifest(const fs::path& website_folder, const std::string& website_url,
                                    const DownloadOptions& options) {
    UpdateManifest manifest;
    const fs::path local_manifest = website_folder / "versions.json";
    std::error_code ec;
    manifest.local = fs::is_regular_file(local_manifest, ec);
    try {
        manifest.bytes = manifest.local
                             ? platform::read_file_bytes(local_manifest)
                             : download_response(website_url + "versions.json", options, options.document_limits).body;
    } catch (const std::exception& e) {
        manifest.failure = e.what();
    }
    return manifest;
}

UpdateAnnouncement announced_update(const UpdateManifest& manifest, const std::string& website_url) {
    if (!manifest.failure.empty()) throw Error(manifest.failure);
    const text::Json doc = text::read_outside_json(manifest.bytes, "Die Updateinformation");
    if (!doc.is_object()) throw Error("Die Updateinformation ist kein JSON-Objekt.");
    return {field_text(doc, "version", ""), field_text(doc, "url", website_url)};
}

}  // namespace larkspan
