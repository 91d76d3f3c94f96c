#pragma once
// What the Help menu shows: the user guide window, the update check's
// reading and answer, and where the product page is.
#include <QUrl>
#include <QWidget>
#include <string>

#include "source/orbfeed.hpp"

class QPlainTextEdit;
class QPushButton;

namespace larkspan::gui {

// The local copy of the product page ("website/index.html" in the program
// folder) as a file URL when it exists, else the product page's address.
QUrl product_page_url();

class Dialogs;

// The update manifest: "website/versions.json" in the program folder when it
// exists, else "versions.json" below the product page.
struct UpdateManifest {
    std::string bytes;
    std::string failure;  // why it could not be read; empty when it was
    bool local = false;   // read from the program folder
};
// Any thread: touches no widget.
UpdateManifest read_update_manifest(const DownloadOptions& options);
// Tells the user, over `parent`, whether a newer version is out, and offers
// the product page.
void answer_update_check(QWidget& parent, Dialogs& dialogs, bool english, const UpdateManifest& manifest);

class HelpWindow : public QWidget {
    Q_OBJECT
public:
    HelpWindow(QWidget& window, bool english);
    QPlainTextEdit* text = nullptr;
    QPushButton* close_button = nullptr;
};

}  // namespace larkspan::gui
