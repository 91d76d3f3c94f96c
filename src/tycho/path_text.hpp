#pragma once
// Path texts as Tycho and Windows write them: composition, the Windows form,
// and the expansion of environment references in a path Tycho shows.
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace larkspan::tycho {

// Looks up an environment variable; absent when it is not set.
using Environment = std::function<std::optional<std::string>(const std::string& name)>;

// The separator composed paths are joined with: "\" on Windows, the native
// one elsewhere, so the same compositions name real files in tests.
inline constexpr char PATH_SEPARATOR = static_cast<char>(std::filesystem::path::preferred_separator);

// `base` and each part joined with PATH_SEPARATOR, as plain text.
std::string join_path(std::string_view base, std::initializer_list<std::string_view> parts);

// Windows form of a path text: every "/" becomes "\" and runs of separators
// collapse to one. A leading pair stays a pair, so a network path
// (\\server\share\...) keeps naming the share.
std::string windows_path_form(std::string_view path);

// The form candidates are held in: windows_path_form on Windows; elsewhere
// the same collapsing of the native separator, with "\" left alone (it is an
// ordinary character there).
std::string native_path_form(std::string_view path);

// Expands %NAME%, $NAME (ASCII letters, digits, "_" and "-") and ${NAME}.
// "%%" and "$$" give one sign; text between single quotes is kept as
// written; a reference to an unset variable, or one left unclosed, stays as
// written.
std::string expand_env_references(std::string_view text, const Environment& env);

// Whether the text names an existing regular file (links followed; false for
// a folder and on any error).
bool is_existing_file(const std::string& path);

}  // namespace larkspan::tycho
