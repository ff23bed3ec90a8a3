#pragma once
// The settings panel over the alignment screens: the units list and the user-manual button on
// the left; the vibration filter level, the developer-log switch and the version on the right.
// Every change goes straight into the settings model. A press on the backdrop or on the panel's
// own background closes it while it is active. It also shows the developer overlay over the UI
// root while the developer-log flag is on.
#include <QPointer>
#include <QString>
#include <functional>

#include "platform/core/reactive.h"
#include "platform/core/task.h"
#include "platform/qt/element.h"
#include "ui/kit/custom_element.h"

class BluetoothSetting;
class Counter;
class DevLog;
class ToggleSetting;
class VersionSetting;

class SettingsModal : public CustomElement {
public:
    static constexpr const char* StyleResource = "SettingsModal";
    static constexpr const char* StyleModalContainer = "settings-modal-container";
    static constexpr const char* StyleModal = "settings-modal";
    static constexpr const char* StyleModalActive = "settings-modal-container--active";
    static constexpr const char* StyleLeftBlock = "settings-modal__left-block";
    static constexpr const char* StyleRightBlock = "settings-modal__right-block";
    static constexpr const char* StyleSetting = "settings-modal-setting";
    static constexpr const char* StyleSettingCaption = "settings-modal-setting__caption";
    static constexpr const char* StyleVibrationLevel = "settings-modal__vibration-level";
    static constexpr const char* StyleSeparator = "settings-modal__separator";

    static constexpr int ACTIVATE_DELAY_MS = 50;
    static constexpr int FADE_OUT_MS = 570;

    // The user-manual button (its class, whether it loads the flat-button sheet, and whether its
    // caption is right-aligned with the manual's version under it). The manual lives above the
    // kit; the app installs the factory. Without one the modal has no manual button.
    using UserManualButtonFactory =
        std::function<platform::ui::Element*(const QString& className, bool loadFlatButtonStyle, bool textAlignRight)>;
    static UserManualButtonFactory SetUserManualButtonFactory(UserManualButtonFactory factory);

    explicit SettingsModal(std::function<void()> onClose);
    ~SettingsModal() override;

    bool IsActive() const { return ClassListContains(StyleModalActive); }
    void FadeIn();
    platform::Task<void> FadeOut();

    platform::ui::Element* Panel() const { return _panel; }
    platform::ui::Element* LeftBlock() const { return _left; }
    platform::ui::Element* RightBlock() const { return _right; }
    BluetoothSetting* Units() const { return _units; }
    platform::ui::Element* UserManualButton() const { return _userManual; }
    Counter* VibrationCounter() const { return _vibration; }
    ToggleSetting* DevLogSetting() const { return _devLogSetting; }
    VersionSetting* Version() const { return _version; }
    DevLog* DevLogOverlay() const;

private:
    void ShowDevLog(bool show);

    std::function<void()> _onClose;
    platform::ui::Element* _panel = nullptr;
    platform::ui::Element* _left = nullptr;
    platform::ui::Element* _right = nullptr;
    BluetoothSetting* _units = nullptr;
    platform::ui::Element* _userManual = nullptr;
    Counter* _vibration = nullptr;
    ToggleSetting* _devLogSetting = nullptr;
    VersionSetting* _version = nullptr;
    QPointer<DevLog> _devLog;
    // The root the modal was last shown in: the overlay's place when the flag changes while the
    // modal is closed.
    QPointer<platform::ui::Element> _lastRoot;
    platform::Unsubscribe _devLogReaction;
};
