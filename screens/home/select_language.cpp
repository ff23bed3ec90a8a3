/*
 * Shows the current language on a button and offers the others in a list under it. The button
 * toggles the list's visibility class; an entry passes its language to I18n and then takes that
 * class off. The constructor builds the entries and finishes by marking the one in force.
 */
#include "screens/home/select_language.h"

using Internationalization::I18n;
using platform::ui::Button;
using platform::ui::Element;
using platform::ui::Label;

SelectLanguage::SelectLanguage() {
    AddToClassList(StyleSelectLanguage);
    _buttonText = new Label(QString::fromStdString(I18n::PrintCurrentLanguage()));
    // The lambda reads _listLanguage at the click, so the member may still be null here.
    _button = new FlatButton(_buttonText, [this] { _listLanguage->ToggleInClassList(StyleListVisible); }, true,
                             FlatButton::Color::Green);
    Add(_button);

    _listLanguage = new Element();
    _listLanguage->AddToClassList(StyleList);
    for (auto language : I18n::LanguagesList()) {
        // The entry's picture comes from the sheet, by the language's enumeration name.
        auto* item = new Button(
            [this, language] {
                I18n::ChangeLanguage(language);
                _listLanguage->RemoveFromClassList(StyleListVisible);
            },
            QString());
        item->AddToClassList(StyleItem);
        item->AddToClassList(QString::fromStdString(I18n::LanguageName(language)));
        _items.push_back(item);
        _listLanguage->Add(item);
    }
    Add(_listLanguage);
    MarkSelected(I18n::Language().Get());
}

void SelectLanguage::MarkSelected(Languages language) {
    _buttonText->SetText(QString::fromStdString(I18n::PrintLanguage(language)));
    const auto& list = I18n::LanguagesList();
    // Entry i stands for list[i] because the constructor filled _items in that order.
    for (size_t i = 0; i < _items.size(); ++i) _items[i]->EnableInClassList(StyleItemSelected, list[i] == language);
}
