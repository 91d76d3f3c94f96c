#pragma once
// The user guide shown from the Help menu, one text per interface language.
#include "text/language.hpp"

namespace larkspan::gui {

const char* user_guide(Language language);

}  // namespace larkspan::gui
