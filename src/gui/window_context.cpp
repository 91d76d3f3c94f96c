#include "gui/window_context.hpp"

#include <exception>

#include "gui/dialogs.hpp"

namespace larkspan::gui {

WindowContext::WindowContext(QWidget& window, Dialogs& dialogs, std::filesystem::path settings_path)
    : window_(window),
      dialogs_(dialogs),
      settings_path_(std::move(settings_path)),
      settings_(load_settings(settings_path_)) {}

std::string WindowContext::orbit_path() const { return custom_orb(settings_, OnOtherType::empty); }

Language WindowContext::language() const { return interface_language(settings_); }

bool WindowContext::save_or_report(QWidget* parent) {
    try {
        save();
        return true;
    } catch (const std::exception& e) {
        dialogs_.error(parent != nullptr ? parent : &window_, text(Tx::settings_could_not_be_saved).arg(error_text(e)));
        return false;
    }
}

void WindowContext::replace(Settings changed) {
    save_settings(changed, settings_path_);
    settings_ = std::move(changed);
}

void WindowContext::save() const { save_settings(settings_, settings_path_); }

}  // namespace larkspan::gui
