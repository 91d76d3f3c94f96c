#pragma once
// The Help menu: the user guide window, the update check, the product page
// and the About box.
#include <QUrl>
#include <QWidget>

class QPlainTextEdit;
class QPushButton;

namespace larkspan::gui {

class Application;

// The local copy of the product page ("website/index.html" in the program
// folder) as a file URL when it exists, else the product page's address.
QUrl product_page_url();

class HelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit HelpWindow(Application& window);
    QPlainTextEdit* text = nullptr;
    QPushButton* close_button = nullptr;
};

}  // namespace larkspan::gui
