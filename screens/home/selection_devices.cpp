/*
 * Joins two device lists to one connect button. A list reports its choice through a callback as an
 * optional address, which is stored as a string where empty means no choice. After each change the
 * button's enabled state is worked out again from both strings, and a press hands the pair to the
 * handler given at construction.
 */
#include "screens/home/selection_devices.h"

#include "core/l10n/i18n.h"
#include "platform/qt/text_element.h"

using platform::ui::Element;
using platform::ui::Label;

namespace {
QString Tr(const std::string& text) { return QString::fromStdString(text); }
}  // namespace

SelectionDevices::SelectionDevices(ConnectHandler onConnect, std::function<void()> onHome, Element* scanningMessage)
    : CustomElement(ListItem::StyleResource) {
    const auto& texts = Internationalization::I18n::Current();
    AddToClassList(StyleSelectionDevices);
    AddToClassList(StyleContent);

    auto* top = new Element();
    top->AddToClassList("selection-devices__top");
    // The message is optional; when given, it stands above the lists in the same box.
    if (scanningMessage) top->Add(scanningMessage);
    auto* lists = new Element();
    lists->AddToClassList(StyleList);
    _subListS = new ListItem(
        "AOS", Tr(texts.home.SelectDevice), [this](std::optional<QString> a) { HandleSelectDeviceS(a); },
        &SelectionDevices::FormatDeviceName, false, false);
    _subListS->AddToClassList(StyleSubListS);
    _subListM = new ListItem(
        "AOM", Tr(texts.home.SelectDevice), [this](std::optional<QString> a) { HandleSelectDeviceM(a); },
        &SelectionDevices::FormatDeviceName, false, false);
    lists->Add(_subListS);
    lists->Add(_subListM);
    top->Add(lists);
    Add(top);

    auto* row = new Element();
    row->AddToClassList(StyleDuo);
    _homeButton = new FlatButton(new Label(Tr(texts.common.sideBarCommon.HomeBtn)), std::move(onHome), true,
                                 FlatButton::Color::Blue, StyleDuoSmall, "buttons/Home");
    _connectButton = new FlatButton(
        new Label(Tr(texts.common.ContinueBtn)),
        [this, onConnect = std::move(onConnect)] {
            // The addresses are read at the press, and S goes before M as ConnectHandler expects.
            if (onConnect) onConnect(_selectedDeviceS, _selectedDeviceM);
        },
        false, FlatButton::Color::Green, StyleDuoBig);
    row->Add(_homeButton);
    row->Add(_connectButton);
    Add(row);
}

void SelectionDevices::AddDevice(AoDeviceType deviceType, const QString& address, bool recentlyConnected) {
    (deviceType == AoDeviceType::Aos ? _subListS : _subListM)->AddItem(address, recentlyConnected, false);
}

void SelectionDevices::ClearDevices() {
    _subListS->ClearItems();
    _subListM->ClearItems();
    // The stored choices are emptied here too, so the button is disabled whether or not the lists
    // report the loss.
    _selectedDeviceS.clear();
    _selectedDeviceM.clear();
    UpdateConnectButton();
}

QString SelectionDevices::FormatDeviceName(const QString& name) {
    // Cutting two characters leaves ":BB:CC:DD:EE:FF", and the colons go next. A name of two
    // characters or fewer gives an empty string.
    QString shown = name.mid(2);
    shown.remove(':');
    return shown;
}

void SelectionDevices::HandleSelectDeviceS(const std::optional<QString>& address) {
    // No value becomes an empty string, which UpdateConnectButton reads as no choice.
    _selectedDeviceS = address.value_or(QString());
    UpdateConnectButton();
}

void SelectionDevices::HandleSelectDeviceM(const std::optional<QString>& address) {
    _selectedDeviceM = address.value_or(QString());
    UpdateConnectButton();
}

void SelectionDevices::UpdateConnectButton() {
    _connectButton->SetEnabled(!_selectedDeviceS.isEmpty() && !_selectedDeviceM.isEmpty());
}
