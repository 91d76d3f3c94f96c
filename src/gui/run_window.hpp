#pragma once
// The window branch of the entry: the toolkit, the main window and its event
// loop. Returns when the window is closed.
namespace larkspan::gui {

int run_window();

}  // namespace larkspan::gui
