#pragma once
// Gives the UI root the chosen language's style sheet and style class, and fills the scene's 3D text
// labels from the tree. The element layer and the 3D view provide the root and the labels behind
// the two small interfaces below; a language change reaches this through the scene reload.
#include <string>
#include <vector>

#include "core/l10n/i18n.h"
#include "core/l10n/text_resources.h"

namespace Internationalization {

// The root element of the UI document on the component's scene object.
class ILocalizationRoot {
public:
    virtual ~ILocalizationRoot() = default;
    virtual void AddStyleSheet(const std::string& name, const std::string& sheet) = 0;
    virtual void AddClass(const std::string& styleClass) = 0;
};

// A 3D text label of the scene.
class ILocalizedLabel {
public:
    virtual ~ILocalizedLabel() = default;
    // Whether the label's own font has a glyph for the character (its fallback fonts are not asked).
    virtual bool HasGlyph(char32_t character) const = 0;
    virtual void SetText(const std::string& text) = 0;
};

class LocalizationUI {
public:
    struct LocalizedSceneText {
        ILocalizedLabel* text = nullptr;
        std::string key;
        // Shown when the label's font cannot show the translation (or there is none).
        std::string fallbackMissingFont;
    };

    // The style sheets are looked up as "styles/<language member name>" in the given resources.
    LocalizationUI(ILocalizationRoot* root, TextResourceLoader resources) : _root(root), _resources(std::move(resources)) {}

    std::vector<LocalizedSceneText> localizedSceneText;

    // When the component is created.
    void Awake();
    // When the component starts, after every component of the scene is created.
    void Start();

    // The first code point of a UTF-8 text (U+FFFD for a broken sequence).
    static char32_t FirstCharacter(const std::string& text);

private:
    void ChangeLanguage(I18n::Languages language);

    ILocalizationRoot* _root;
    TextResourceLoader _resources;
};

}  // namespace Internationalization
