#pragma once
// The user guide shown from the Help menu, one text per interface language.
namespace larkspan::gui {

const char* user_guide(bool english);

}  // namespace larkspan::gui
