#pragma once
// The window's ways out to the desktop: the browser, the program folder and
// the product's web address. Tests replace them, so no browser opens and no
// file lands beside the test program.
#include <QString>
#include <QFont>
#include <QUrl>
#include <filesystem>
#include <functional>
#include <string>

#include "workflow/constants.hpp"

class QPushButton;
class QWidget;

namespace larkspan::gui {

struct DesktopServices {
    // Opens a web or file URL in the system's default browser.
    std::function<bool(const QUrl&)> open_url;
    // The program folder: the web report and the local web site live below it.
    std::function<std::filesystem::path()> program_dir;
    std::string website_url = WEBSITE_URL;
};
DesktopServices& desktop_services();

// An absolute file URL for `path`, percent-encoded where needed.
QUrl file_url(const std::filesystem::path& path);

// A push button with hover help, unplaced.
QPushButton* make_button(QWidget* parent, const QString& text, const QString& help_text);

// The fixed-pitch font of the tables and detail views.
QFont fixed_font(int points);

}  // namespace larkspan::gui
