/*
 * Dresses the UI root for the current language in Awake, then writes the scene labels in Start,
 * which decodes each translation's first character to choose between it and the fallback.
 */
#include "core/l10n/localization_ui.h"

namespace Internationalization {

void LocalizationUI::Awake() { ChangeLanguage(I18n::Language().Get()); }

void LocalizationUI::ChangeLanguage(I18n::Languages language) {
    if (_root == nullptr) return;
    auto name = I18n::LanguageName(language);
    if (_resources) {
        if (auto sheet = _resources("styles/" + name)) _root->AddStyleSheet(name, *sheet);
    }
    _root->AddClass(name);
}

void LocalizationUI::Start() {
    for (auto& entry : localizedSceneText) {
        if (entry.text == nullptr) continue;
        std::string s = I18n::Current().Get(entry.key);
        // The first character's glyph stands for the whole text; later characters are not tested.
        bool shown = !s.empty() && entry.text->HasGlyph(FirstCharacter(s));
        entry.text->SetText(shown ? s : entry.fallbackMissingFont);
    }
}

char32_t LocalizationUI::FirstCharacter(const std::string& text) {
    constexpr char32_t REPLACEMENT = 0xFFFD;
    if (text.empty()) return REPLACEMENT;
    auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(0);
    if (lead < 0x80) return lead;
    // Continuation bytes (0x80 to 0xBF), 0xC0, 0xC1 and leads above 0xF4 cannot start a valid
    // sequence and get length 0.
    int length = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 && lead <= 0xEF ? 3 : lead >= 0xC2 && lead <= 0xDF ? 2 : 0;
    if (length == 0 || text.size() < static_cast<size_t>(length)) return REPLACEMENT;
    // The mask keeps the lead's payload bits: E4 B8 AD has length 3, so 0xE4 & 0x0F = 4, then
    // 0x138, then U+4E2D.
    char32_t code = lead & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return REPLACEMENT;
        code = (code << 6) | (byte(i) & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not characters.
    if ((length == 3 && code < 0x800) || (length == 4 && (code < 0x10000 || code > 0x10FFFF)) ||
        (code >= 0xD800 && code <= 0xDFFF)) {
        return REPLACEMENT;
    }
    return code;
}

}  // namespace Internationalization
