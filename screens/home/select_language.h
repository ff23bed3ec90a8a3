#pragma once
// The home panel's language button with its drop-down of the seven languages. A choice saves the
// language and reloads the scene in it; the language already in force only closes the list.
#include <vector>

#include "core/l10n/i18n.h"
#include "platform/qt/element.h"
#include "platform/qt/text_element.h"
#include "ui/kit/flat_button.h"

class SelectLanguage : public platform::ui::Element {
public:
    static constexpr const char* StyleSelectLanguage = "select-language";
    static constexpr const char* StyleList = "list-language";
    static constexpr const char* StyleListVisible = "list-language--visible";
    static constexpr const char* StyleItem = "list-language__item";
    static constexpr const char* StyleItemSelected = "list-language__item--selected";

    using Languages = Internationalization::I18n::Languages;

    SelectLanguage();

    bool IsOpen() const { return _listLanguage->ClassListContains(StyleListVisible); }
    FlatButton* LanguageButton() const { return _button; }
    platform::ui::Element* List() const { return _listLanguage; }
    // The entries, in the order of the languages list.
    const std::vector<platform::ui::Button*>& Items() const { return _items; }

private:
    void MarkSelected(Languages language);

    FlatButton* _button = nullptr;
    platform::ui::Label* _buttonText = nullptr;
    platform::ui::Element* _listLanguage = nullptr;
    std::vector<platform::ui::Button*> _items;
};
