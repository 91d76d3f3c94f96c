// The user guide window, and reading and answering the update check.
#include "gui/help_dialogs.hpp"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <filesystem>

#include "app/constants.hpp"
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

namespace larkspan::gui {
namespace {

namespace fs = std::filesystem;

fs::path website_folder() { return desktop_services().program_dir() / "website"; }

bool is_file(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

// A manifest field as text; `fallback` when it is missing or null.
std::string field_text(const text::Json& doc, const char* key, const std::string& fallback) {
    const auto it = doc.find(key);
    if (it == doc.end() || it->is_null()) return fallback;
    if (it->is_string()) return it->get<std::string>();
    return it->dump();
}

class GuideView : public QPlainTextEdit {
public:
    explicit GuideView(QWidget* parent) : QPlainTextEdit(parent) { setViewportMargins(14, 12, 14, 12); }
};

}  // namespace

QUrl product_page_url() {
    const fs::path index = website_folder() / "index.html";
    if (is_file(index)) return file_url(index);
    return QUrl(QString::fromStdString(desktop_services().website_url));
}

HelpWindow::HelpWindow(QWidget& window, bool english) : QWidget(&window) {
    setWindowFlag(Qt::Window);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(ui_text(Tx::manual, english));
    resize(760, 600);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 8);
    column->setSpacing(0);
    text = new GuideView(this);
    text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    text->setWordWrapMode(QTextOption::WordWrap);
    text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    text->setPlainText(QString::fromUtf8(user_guide(english)));
    text->setReadOnly(true);  // selectable, not editable
    column->addWidget(text, 1);
    column->addSpacing(8);
    close_button = make_button(this, ui_text(Tx::close, english), ui_text(Tx::closes_user_guide, english));
    connect(close_button, &QPushButton::clicked, this, &QWidget::close);
    column->addWidget(close_button, 0, Qt::AlignHCenter);
}

UpdateManifest read_update_manifest(const DownloadOptions& options) {
    UpdateManifest manifest;
    const fs::path local_manifest = website_folder() / "versions.json";
    manifest.local = is_file(local_manifest);
    try {
        manifest.bytes = manifest.local
                             ? platform::read_file_bytes(local_manifest)
                             : download_response(desktop_services().website_url + "versions.json", options,
                                                 options.document_limits)
                                   .body;
    } catch (const std::exception& e) {
        manifest.failure = e.what();
    }
    return manifest;
}

void answer_update_check(QWidget& parent, Dialogs& dialogs, bool english, const UpdateManifest& manifest) {
    const auto text = [english](Tx id) { return ui_text(id, english); };
    const std::string& bytes = manifest.bytes;
    const DesktopServices& services = desktop_services();
    const fs::path website = website_folder();
    try {
        if (!manifest.failure.empty()) throw Error(manifest.failure);
        const std::string_view body = text::skip_bom(bytes);
        text::require_utf8(body, "Die Updateinformation");
        text::Json doc;
        try {
            doc = text::parse_outside_json(body);
        } catch (const text::JsonSyntaxError& e) {
            throw Error(std::string("Die Updateinformation ist kein gültiges JSON: ") + e.what());
        }
        if (!doc.is_object()) throw Error("Die Updateinformation ist kein JSON-Objekt.");
        const std::string latest = field_text(doc, "version", "");
        const std::string link = field_text(doc, "url", services.website_url);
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
