#include "gui/desktop.hpp"

#include <QDesktopServices>
#include <QDir>
#include <QFont>
#include <QPushButton>

#include "gui/hover.hpp"
#include "platform/system.hpp"
#include "workflow/constants.hpp"

namespace larkspan::gui {

DesktopServices& desktop_services() {
    static DesktopServices services{[](const QUrl& url) { return QDesktopServices::openUrl(url); },
                                    [] { return app_dir(); }, WEBSITE_URL};
    return services;
}

QUrl file_url(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    if (ec) absolute = path;
    // Forward slashes, so a Windows path gives file:///C:/... too.
    return QUrl::fromLocalFile(
        QDir::fromNativeSeparators(QString::fromStdString(platform::path_to_utf8(absolute.lexically_normal()))));
}

QPushButton* make_button(QWidget* parent, const QString& text, const QString& help_text) {
    auto* button = new QPushButton(text, parent);
    new HoverHelp(button, help_text);
    return button;
}

QFont fixed_font(int points) {
    QFont font;
    font.setFamilies({"Consolas", "DejaVu Sans Mono", "Liberation Mono", "Courier New"});
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    font.setPointSize(points);
    return font;
}

}  // namespace larkspan::gui
