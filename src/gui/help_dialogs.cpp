// The user guide window, and reading and answering the update check.
#include "gui/help_dialogs.hpp"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <filesystem>

#include "gui/desktop.hpp"
#include "gui/dialogs.hpp"
#include "gui/texts.hpp"
#include "gui/update_link.hpp"
#include "gui/user_guide.hpp"
#include "platform/files.hpp"
#include "platform/system.hpp"
#include "source/orbfeed.hpp"
#include "text/error.hpp"
#include "text/utf8.hpp"
#include "workflow/constants.hpp"

namespace larkspan::gui {
namespace {

namespace fs = std::filesystem;

bool is_file(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

class GuideView : public QPlainTextEdit {
public:
    explicit GuideView(QWidget* parent) : QPlainTextEdit(parent) { setViewportMargins(14, 12, 14, 12); }
};

}  // namespace

std::filesystem::path website_folder() { return desktop_services().program_dir() / "website"; }

QUrl product_page_url() {
    const fs::path index = website_folder() / "index.html";
    if (is_file(index)) return file_url(index);
    return QUrl(QString::fromStdString(desktop_services().website_url));
}

HelpWindow::HelpWindow(QWidget& window, Language language) : QWidget(&window) {
    setWindowFlag(Qt::Window);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(ui_text(Tx::manual, language));
    resize(760, 600);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 8);
    column->setSpacing(0);
    auto* guide = new GuideView(this);
    guide->setObjectName("guide");
    guide->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    guide->setWordWrapMode(QTextOption::WordWrap);
    guide->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    guide->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    guide->setPlainText(QString::fromUtf8(user_guide(language)));
    guide->setReadOnly(true);  // selectable, not editable
    column->addWidget(guide, 1);
    column->addSpacing(8);
    auto* close_button = make_button(this, ui_text(Tx::close, language), ui_text(Tx::closes_user_guide, language));
    close_button->setObjectName("close_button");
    connect(close_button, &QPushButton::clicked, this, &QWidget::close);
    column->addWidget(close_button, 0, Qt::AlignHCenter);
}

void answer_update_check(QWidget& parent, Dialogs& dialogs, Language language, const UpdateManifest& manifest) {
    const auto text = [language](Tx id) { return ui_text(id, language); };
    const DesktopServices& services = desktop_services();
    const fs::path website = website_folder();
    try {
        const auto [latest, link] = announced_update(manifest, services.website_url);
        const std::optional<QUrl> target = update_link(link, manifest.local, website);

        const QString message =
            text(Tx::installed_1_available_2)
                .arg(QString::fromUtf8(APP_VERSION),
                     latest.empty() ? text(Tx::unknown) : QString::fromStdString(text::shown(latest)));
        if (latest.empty()) {
            // Nothing to compare: say so rather than stay silent.
            dialogs.information(&parent, message + text(Tx::update_information_names_no_version));
        } else if (latest != APP_VERSION) {
            if (dialogs.question(&parent, message + text(Tx::open_product_page))) {
                if (target) {
                    services.open_url(*target);
                } else {
                    dialogs.warning(&parent, text(Tx::link_of_update_information_is)
                                              .arg(QString::fromStdString(text::shown(link))));
                }
            }
        } else {
            dialogs.information(&parent, message + text(Tx::app_is_up_to_date));
        }
    } catch (const std::exception& e) {
        if (dialogs.question(&parent, text(Tx::update_information_could_not_be)
                                         .arg(error_text(e)))) {
            services.open_url(product_page_url());
        }
    }
}

}  // namespace larkspan::gui
