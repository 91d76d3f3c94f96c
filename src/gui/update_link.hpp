#pragma once
// Which page the update manifest's link may open. The manifest comes from
// outside, so its link is opened only when it leads to a web page or to a
// file of the program's own local web site.
#include <QUrl>
#include <filesystem>
#include <optional>
#include <string>

namespace larkspan::gui {

// The URL to open for the manifest's `link`, or nothing when it is refused:
// http and https links anywhere; file links, and relative links of a local
// manifest, only inside `website` (no ".." or symbolic link escapes it).
// Anything else, a relative link of a downloaded manifest included, is refused.
std::optional<QUrl> update_link(const std::string& link, bool local_manifest, const std::filesystem::path& website);

}  // namespace larkspan::gui
