#pragma once
// The unit lists of the home panel: one list of stationary and one of movable units, filled while
// the scan runs. Continue connects the chosen pair and is enabled only while both are chosen; the
// home button leaves the lists without units.
#include <QString>
#include <functional>
#include <optional>

#include "device/vocab/ao_device_type.h"
#include "ui/kit/custom_element.h"
#include "ui/kit/flat_button.h"
#include "ui/kit/list_item.h"

class SelectionDevices : public CustomElement {
public:
    static constexpr const char* StyleSelectionDevices = "selection-devices";
    static constexpr const char* StyleContent = "home__content";
    static constexpr const char* StyleList = "selection-devices__list";
    static constexpr const char* StyleSubListS = "selection-devices-sub-list--s";
    static constexpr const char* StyleDuo = "home-button-container-duo";
    static constexpr const char* StyleDuoSmall = "home-button-container-duo__small";
    static constexpr const char* StyleDuoBig = "home-button-container-duo__big";

    using ConnectHandler = std::function<void(const QString& aosAddress, const QString& aomAddress)>;

    SelectionDevices(ConnectHandler onConnect, std::function<void()> onHome, platform::ui::Element* scanningMessage);

    // Aos goes to the stationary list, every other type to the movable one.
    void AddDevice(AoDeviceType deviceType, const QString& address, bool recentlyConnected);
    void ClearDevices();

    // "AA:BB:CC:DD:EE:FF" is shown as "BBCCDDEEFF".
    static QString FormatDeviceName(const QString& name);

    ListItem* ListS() const { return _subListS; }
    ListItem* ListM() const { return _subListM; }
    FlatButton* ConnectButton() const { return _connectButton; }
    FlatButton* HomeButton() const { return _homeButton; }
    const QString& SelectedS() const { return _selectedDeviceS; }
    const QString& SelectedM() const { return _selectedDeviceM; }

private:
    void HandleSelectDeviceS(const std::optional<QString>& address);
    void HandleSelectDeviceM(const std::optional<QString>& address);
    void UpdateConnectButton();

    ListItem* _subListS = nullptr;
    ListItem* _subListM = nullptr;
    FlatButton* _connectButton = nullptr;
    FlatButton* _homeButton = nullptr;
    QString _selectedDeviceS;
    QString _selectedDeviceM;
};
