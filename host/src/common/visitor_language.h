#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace turnora {

// The languages a visitor can choose on the welcome screen. Brazilian
// Portuguese is the kiosk's own: the default, and always offered.
enum class VisitorLanguage { portuguese, spanish, english };

struct VisitorLanguageCode {
    VisitorLanguage language;
    // As the page and the settings file write it.
    std::string_view code;
};

// Every language, in the order the welcome screen offers them.
inline constexpr std::array<VisitorLanguageCode, 3> kVisitorLanguages{{
    {VisitorLanguage::portuguese, "pt-BR"},
    {VisitorLanguage::spanish, "es"},
    {VisitorLanguage::english, "en"},
}};

// The language of `code` ("pt-BR", "es" or "en", in any mix of upper and
// lower case, as language tags are); none for any other text.
constexpr std::optional<VisitorLanguage> visitor_language(std::string_view code) {
    const auto lower = [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    };
    for (const VisitorLanguageCode& known : kVisitorLanguages) {
        if (known.code.size() != code.size()) {
            continue;
        }
        bool same = true;
        for (std::size_t i = 0; i < code.size(); ++i) {
            same = same && lower(known.code[i]) == lower(code[i]);
        }
        if (same) {
            return known.language;
        }
    }
    return std::nullopt;
}

// The code of `language` as the page writes it.
constexpr std::string_view code_of(VisitorLanguage language) {
    for (const VisitorLanguageCode& known : kVisitorLanguages) {
        if (known.language == language) {
            return known.code;
        }
    }
    return kVisitorLanguages.front().code;
}

// Every code, for a message that lists them: "pt-BR, es, en".
inline std::string visitor_language_codes() {
    std::string codes;
    for (const VisitorLanguageCode& known : kVisitorLanguages) {
        codes += (codes.empty() ? "" : ", ") + std::string(known.code);
    }
    return codes;
}

}  // namespace turnora
