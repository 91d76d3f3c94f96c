#pragma once
// Small facts about the running process and its user.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace larkspan::platform {

// Libraries loaded on demand (Qt's plugins, WinHTTP, ...) come only from the
// program's folder and the Windows system folder, never from the current
// folder or PATH. Called first thing in main; no effect elsewhere.
void restrict_library_search();

// An environment variable as UTF-8; absent when unset.
std::optional<std::string> get_env(const std::string& name);

// The full path of the running executable, symbolic links resolved.
std::filesystem::path executable_path();

// Windows' GetUserDefaultUILanguage (a LANGID); absent elsewhere.
std::optional<unsigned> user_default_ui_language();

// The name of the process's locale as the C runtime reports it for the user's
// settings ("de_DE.UTF-8", "German_Germany.1252"); empty when there is none.
std::string locale_name();

// Hint that a fresh buffer of `size` bytes at `data` will be filled whole:
// large pages spare the system one fault per 4 KiB. No effect where unknown.
void advise_large_buffer(void* data, std::size_t size);

// Whether standard error reaches anything (a console, pipe or file); a
// window program started from Explorer or a shortcut has none.
bool has_standard_error();

// Whether a window needs a display server named by the environment
// (DISPLAY, WAYLAND_DISPLAY), as on Linux and other X11 or Wayland systems;
// Windows and macOS always have their own.
bool windows_need_display_server();

// Shows an error that no console would show, in a message box; nothing on
// systems without one.
void show_error_box(const std::string& title, const std::string& text);

// The program's arguments after its name as UTF-8, whatever the ANSI code
// page; on Windows the console's output is switched to UTF-8 as well.
std::vector<std::string> program_arguments(int argc, char** argv);

// Text for a text-mode output stream. Windows writes every LF of such a
// stream as CR LF, so a CR LF in the text is handed over as LF there (or it
// would come out as CR CR LF); elsewhere the text is unchanged.
std::string for_text_stream(std::string text);

// Paths in the file system's own encoding from/to UTF-8 text.
std::filesystem::path path_from_utf8(const std::string& text);
std::string path_to_utf8(const std::filesystem::path& path);

}  // namespace larkspan::platform
