#pragma once
// The window's two languages: English exactly when the setting "language" is
// "en", German otherwise. German texts live at their uses; TEXT_EN holds the
// English ones by key.
#include <string>
#include <string_view>

#include <QString>

#include "source/progress.hpp"
#include "text/json_text.hpp"

namespace larkspan::gui {

bool english_interface(const text::Json& settings);

// The English text of `key`, or nullptr when the table has none.
const char* text_en(std::string_view key);

// The words for a step the engine reports.
QString activity_text(Activity activity, bool english);

// Qt's own texts (dialog buttons, context menus, the file dialog) in the
// interface language: German from the shipped qtbase_de.qm, English built in.
void use_qt_translation(bool english);

}  // namespace larkspan::gui
