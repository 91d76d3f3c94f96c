#pragma once
// The update check's document: "versions.json" in the local copy of the
// product page when there is one, else below the product page's address,
// and what it announces.
#include <filesystem>
#include <string>

#include "source/orbfeed.hpp"

namespace larkspan {

struct UpdateManifest {
    std::string bytes;
    std::string failure;  // why it could not be read; empty when it was
    bool local = false;   // read from `website_folder`
};

// Any thread. `website_folder` is the local copy of the product page
// (absent or not), `website_url` the product page's address.
UpdateManifest read_update_manifest(const std::filesystem::path& website_folder, const std::string& website_url,
                                    const DownloadOptions& options);

struct UpdateAnnouncement {
    std::string latest;  // the newest version; "" when the manifest names none
    std::string link;    // where to get it; `website_url` when the manifest names none
};
// Throws Error, in German, when the manifest could not be read or holds no
// JSON object.
UpdateAnnouncement announced_update(const UpdateManifest& manifest, const std::string& website_url);

}  // namespace larkspan
