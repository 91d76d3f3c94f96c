#include "gui/update_link.hpp"

#include "gui/desktop.hpp"
#include "platform/system.hpp"

namespace larkspan::gui {
namespace {

namespace fs = std::filesystem;

bool inside(const fs::path& path, const fs::path& folder) {
    std::error_code ec;
    const fs::path base = fs::weakly_canonical(folder, ec);
    if (ec) return false;
    const fs::path target = fs::weakly_canonical(path, ec);
    if (ec) return false;
    const fs::path rel = target.lexically_relative(base);
    return !rel.empty() && *rel.begin() != ".." && rel != ".";
}

std::optional<QUrl> local_file(const fs::path& path, const fs::path& website) {
    if (!inside(path, website)) return std::nullopt;
    return file_url(path);
}

}  // namespace

std::optional<QUrl> update_link(const std::string& link, bool local_manifest, const fs::path& website) {
    if (local_manifest && link.find("://") == std::string::npos) {
        return local_file(website / platform::path_from_utf8(link), website);
    }
    const QUrl url(QString::fromStdString(link));
    if (!url.isValid()) return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme == "http" || scheme == "https") {
        if (url.host().isEmpty()) return std::nullopt;
        return url;
    }
    if (scheme == "file" && url.host().isEmpty()) {
        return local_file(platform::path_from_utf8(url.toLocalFile().toStdString()), website);
    }
    return std::nullopt;
}

}  // namespace larkspan::gui
