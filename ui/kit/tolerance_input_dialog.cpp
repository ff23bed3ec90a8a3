/*
 * Builds the whole dialog in its constructor: the button row, the header, two text fields and four
 * limit cards with a message line below. It holds no tolerance values of its own and does no
 * checking. The owner reads the fields, writes the cards through the labels that CardValue and
 * CardUnits look up by card name, and reports a refusal with ShowMessage. Presses are passed on
 * through the actions given at construction.
 */
#include "ui/kit/tolerance_input_dialog.h"

#include "core/l10n/i18n.h"
#include "platform/qt/style_sheet.h"
#include "ui/kit/element_tools.h"
#include "ui/kit/flat_button.h"

using platform::ui::Element;
using platform::ui::Label;
using platform::ui::TextField;

namespace {
// The translated texts are std::string and are read as UTF-8.
QString Text(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

ToleranceInputDialog::ToleranceInputDialog(Actions actions, const QString& styleRes)
    : CustomElement(styleRes), _actions(std::move(actions)) {
    // The two buttons below are FlatButtons, so their style sheet is loaded in addition to the
    // dialog's own.
    if (auto sheet = platform::ui::StyleSheet::Load(FlatButton::StyleResource)) Element::AddStyleSheet(sheet);
    AddToClassList("dialog-container");
    // The texts are read once while building; no method of this class reads them again, so
    // captions that must change later are set through their labels.
    const auto& texts = Internationalization::I18n::Current();
    const auto& dialogTexts = texts.tolerances.addToleranceDialog;

    auto* buttons = CreateNamedElement("Buttons", {"input-dialog-buttons-container"});
    // Cancel and Add are tested at each press, so a dialog created without actions can be shown
    // and its buttons do nothing.
    buttons->HierarchyAdd(new FlatButton(
        nullptr, [this] { if (_actions.Cancel) _actions.Cancel(); }, true, FlatButton::Color::Gray, "cancel-button",
        "common/close-icon"));
    buttons->HierarchyAdd(new FlatButton(
        nullptr, [this] { if (_actions.Add) _actions.Add(); }, true, FlatButton::Color::Green,
        {}, "buttons/plus-icon"));

    auto* header = CreateNamedElement("HeaderRow", {"tolerance-header"});
    header->HierarchyAdd(CreateNamedElement("HeaderIcon", {"tolerance-header-icon"}));
    auto* headerText = new Label(Text(dialogTexts.Label));
    headerText->SetName("Header");
    headerText->AddToClassList("tolerance-header-text");
    header->HierarchyAdd(headerText);
    HierarchyAdd(header);
    // After the header, so that the buttons placed over its row are drawn above it and take the press.
    HierarchyAdd(buttons);

    auto* container = CreateNamedElement("AddToleranceContainer", {"tolerance-container"});
    _name = new TextField();
    _name->SetName("ToleranceLabel");
    _name->AddToClassList("input-text-field");
    ElementTools::SetPlaceholderTextField(_name, Text(dialogTexts.Placeholder));
    container->HierarchyAdd(InputRow("ToleranceNameRow", "tolerance-icon-edit", _name));

    _rpm = new TextField();
    _rpm->SetName("RpmField");
    _rpm->AddToClassList("input-text-field");
    // The text is borrowed from a button caption that may be broken over lines; here it has to fit
    // on one.
    auto* rpmUnits = new Label(Text(texts.setup.sideBarSetup.RpmBtn).replace('\n', ' '));
    rpmUnits->AddToClassList("tolerance-input-units");
    // A caption over the field: a press on it types into the field.
    rpmUnits->SetPickingMode(platform::ui::PickingMode::Ignore);
    _rpm->HierarchyAdd(rpmUnits);
    container->HierarchyAdd(InputRow("RpmRow", "tolerance-icon-speed", _rpm));

    // The metric captions until the owner sets the units of the current settings.
    const QString offsetUnits = Text(texts.settings.units.Mm);
    const QString fissureUnits = Text(texts.coupling.MetricFissureStandart);
    const QString offsetTitle = Text(dialogTexts.OffsetLbl);
    const QString fissureTitle = Text(dialogTexts.FissureLbl);
    // Makes one row with an offset and a fissure card. The two prefixes differ on purpose of
    // lookup: "Great" names the cards, as in "GreatOffsetCard", while "Excellent" names the value
    // labels inside, as in "ExcellentOffset". The captures by reference are valid because it is
    // called only within this constructor.
    auto row = [&](const QString& name, const QString& accent, const QString& prefix, const QString& valuePrefix) {
        auto* r = CreateNamedElement(name, {"input-tolerance-row"});
        r->HierarchyAdd(Card(prefix + "OffsetCard", accent, "tolerance-icon-offset", offsetTitle, offsetUnits, "OffsetTextField",
                             valuePrefix + "Offset"));
        r->HierarchyAdd(Card(prefix + "FissureCard", accent, "tolerance-icon-fissure", fissureTitle, fissureUnits,
                             "AngleTextField", valuePrefix + "Fissure"));
        return r;
    };
    container->HierarchyAdd(row("AlignedShaftOffsetField", "tolerance-card--green", "Great", "Excellent"));
    container->HierarchyAdd(row("ShaftOffsetField", "tolerance-card--orange", "Acceptable", "Acceptable"));
    _message = new Label();
    _message->SetName("ToleranceMessage");
    _message->AddToClassList(StyleMessage);
    // Shows the message literally, so characters such as "<" are not taken as markup.
    _message->SetEnableRichText(false);
    _message->Style().SetDisplay(platform::ui::Display::None);
    container->HierarchyAdd(_message);
    HierarchyAdd(container);
}

void ToleranceInputDialog::ShowMessage(const QString& text) {
    _message->SetText(text);
    // Empty text takes the message out of the layout, so it leaves no gap under the cards.
    _message->Style().SetDisplay(text.isEmpty() ? platform::ui::Display::None : platform::ui::Display::Flex);
}

Element* ToleranceInputDialog::InputRow(const QString& name, const QString& iconClass, Element* field) {
    auto* row = CreateNamedElement(name, {"tolerance-input-row"});
    row->HierarchyAdd(CreateNamedElement(name + "Icon", {"tolerance-input-icon", iconClass}));
    row->HierarchyAdd(field);
    return row;
}

// The card's name is also the stem of its parts: "GreatOffsetCard" holds "GreatOffsetCardTitle"
// and "GreatOffsetCardUnits". CardUnits depends on that suffix. valueName is shared by both cards
// of a kind, so it does not identify a card.
Element* ToleranceInputDialog::Card(const QString& name, const QString& accent, const QString& iconClass, const QString& title,
                                    const QString& units, const QString& valueName, const QString& valueLabelName) {
    auto* card = CreateNamedElement(name, {"tolerance-card", accent});
    auto* header = CreateNamedElement(name + "Header", {"tolerance-card-header"});
    header->HierarchyAdd(CreateNamedElement(name + "Icon", {"tolerance-card-icon", iconClass}));
    auto* content = CreateNamedElement(name + "HeaderContent", {"tolerance-card-header-content"});
    auto* titleLabel = new Label(title);
    titleLabel->SetName(name + "Title");
    titleLabel->AddToClassList("tolerance-card-title");
    auto* unitsLabel = new Label(units);
    unitsLabel->SetName(name + "Units");
    unitsLabel->AddToClassList("tolerance-card-units");
    content->HierarchyAdd(titleLabel);
    content->HierarchyAdd(unitsLabel);
    header->HierarchyAdd(content);
    card->HierarchyAdd(header);

    auto* value = CreateNamedElement(valueName, {"dialog-text-field"});
    auto* valueLabel = new Label("0");
    valueLabel->SetName(valueLabelName);
    valueLabel->AddToClassList("input-dialog-text");
    value->HierarchyAdd(valueLabel);
    // Tested once, while building: without the action the value gets no click handler at all. The
    // target passed on may be the value element or the label in it, so the owner has to accept
    // both.
    if (_actions.FieldPressed) {
        value->RegisterCallback<platform::ui::ClickEvent>([this](platform::ui::ClickEvent& ev) { _actions.FieldPressed(ev.Target); });
    }
    card->HierarchyAdd(value);
    return card;
}

Label* ToleranceInputDialog::CardValue(const QString& card) const {
    // The const_cast is there because the lookup Q is called on a non-const element; nothing is
    // changed by it.
    auto* c = const_cast<ToleranceInputDialog*>(this)->Q(card);
    // Found by class, since the label's name does not follow from the card's. Renaming
    // "input-dialog-text" in Card breaks this; an unknown card gives null.
    return c ? c->Q<Label>({}, "input-dialog-text") : nullptr;
}

Label* ToleranceInputDialog::CardUnits(const QString& card) const {
    auto* c = const_cast<ToleranceInputDialog*>(this)->Q(card);
    return c ? c->Q<Label>(card + "Units") : nullptr;
}
