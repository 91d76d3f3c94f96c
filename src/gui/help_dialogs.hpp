#pragma once
// What the Help menu shows: the user guide window, the update check's
// reading and answer, and where the product page is.
#include <QUrl>
#include <QWidget>
#include <filesystem>

#include "text/language.hpp"
#include "workflow/update_manifest.hpp"

namespace larkspan::gui {

// The folder of the local copy of the product page: "website" in the program folder.
std::filesystem::path website_folder();
// The local copy of the product page ("website/index.html" in the program
// folder) as a file URL when it exists, else the product page's address.
QUrl product_page_url();

class Dialogs;

// Tells the user, over `parent`, whether a newer version is out, and offers
// the product page.
void answer_update_check(QWidget& parent, Dialogs& dialogs, Language language, const UpdateManifest& manifest);

class HelpWindow : public QWidget {
    Q_OBJECT
public:
    HelpWindow(QWidget& window, Language language);
};

}  // namespace larkspan::gui
