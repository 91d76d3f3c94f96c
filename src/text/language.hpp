#pragma once
// The languages the program speaks to people. Every table of texts has one
// column per language, in the order of this enum, so a language is added by
// adding a column.
#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace larkspan {

enum class Language { german, english };
inline constexpr std::size_t LANGUAGE_COUNT = 2;

// The code settings.json and the operating system use ("de", "en").
constexpr std::string_view language_code(Language language) {
    constexpr std::string_view CODES[LANGUAGE_COUNT] = {"de", "en"};
    return CODES[static_cast<std::size_t>(language)];
}

// The language of a code; nothing for a code the program does not speak.
constexpr std::optional<Language> language_of_code(std::string_view code) {
    for (std::size_t i = 0; i < LANGUAGE_COUNT; ++i) {
        const auto language = static_cast<Language>(i);
        if (language_code(language) == code) return language;
    }
    return std::nullopt;
}

// One text in every language, in the order of Language.
using Texts = std::array<const char*, LANGUAGE_COUNT>;

constexpr const char* in_language(const Texts& texts, Language language) {
    return texts[static_cast<std::size_t>(language)];
}

// False when a language has no text: a table written with a column per
// language leaves the column of a newly added language empty (null). Each
// table checks itself with a static_assert, so it does not build until the
// new column is written.
constexpr bool in_every_language(const Texts& texts) {
    for (const char* text : texts) {
        if (text == nullptr) return false;
    }
    return true;
}

}  // namespace larkspan
