#pragma once
// The home screen's panel: a wizard of three sliding sub-screens (the unit lists, the job buttons,
// the job settings) around the logo, both unit monitors, a status message, and the buttons to
// turn the units off, search again, choose the language and open the user manual. It never talks
// to the units: it reports the user's choices through the home screen's callbacks, and the home
// screen reports the connection state back through SetStatus.
#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/model/model_mode.h"
#include "device/link/transport/i_home_ui.h"
#include "platform/core/cancellation.h"
#include "platform/core/event.h"
#include "platform/core/task.h"
#include "platform/qt/text_element.h"
#include "ui/kit/action_button.h"
#include "ui/kit/custom_element.h"
#include "ui/kit/flat_button.h"

class DeviceMonitor;
class RadioButtonGroup;
class SelectionDevices;
class SelectLanguage;

class HomeUI : public CustomElement, public DeviceLink::IHomeUI {
public:
    enum class Screen : int { SCANNING = 0, START = 1, SETTING = 2 };
    enum class Status : int { SUCCESS = 0, SCANNING = 1, CONNECTING = 2, ERROR = 3 };
    enum class ConnectionType : int { Auto = 0, Manual = 1 };

    static constexpr const char* StyleResource = "HomeUI";
    static constexpr const char* StyleHome = "home";
    static constexpr const char* StyleHidden = "home--hidden";
    static constexpr const char* StyleLogo = "home__logo";
    static constexpr const char* StyleDevices = "home__devices";
    static constexpr const char* StyleContentContainer = "home__content-container";
    static constexpr const char* StyleContent = "home__content";
    static constexpr const char* StyleMessage = "home-message";
    static constexpr const char* StyleMessageIcon = "home-message__icon";
    static constexpr const char* StyleMessageSettings = "home-message-settings";
    static constexpr const char* StyleButtonsStart = "home-buttons-start";
    static constexpr const char* StyleButtonExpress = "home-button-express";
    static constexpr const char* StyleDuo = "home-button-container-duo";
    static constexpr const char* StyleDuoSmall = "home-button-container-duo__small";
    static constexpr const char* StyleDuoBig = "home-button-container-duo__big";
    static constexpr const char* StyleContinueDate = "home-continue-date";
    static constexpr const char* StyleContinueDateText = "home-continue-date__text";
    static constexpr const char* StyleSetting = "home-setting";
    static constexpr const char* StyleSettingCaption = "home-setting__caption";
    static constexpr const char* StyleSettingTypeAlignment = "home-setting-type-alignment";
    static constexpr const char* StyleRestartConnection = "home__restart-connection";
    static constexpr const char* StyleRestartConnectionHidden = "home__restart-connection--hidden";
    static constexpr const char* StyleShutDown = "home__shut-down";
    static constexpr const char* StyleManualButton = "home__manual-btn";

    static constexpr int HIDE_MS = 450;
    // A press held this long on the logo opens the geometry mode.
    static constexpr int ENTER_GEOMETRY_HOLD_MS = 3000;
    static constexpr const char* GEOMETRY_SCENE = "Geometry";
    static constexpr int INPUT_GUARD_MS = 500;
    static constexpr int SLIDE_IN_DELAY_MS = 70;
    static constexpr int SLIDE_OUT_MS = 330;
    static constexpr int EXPRESS_ENABLE_DELAY_MS = 50;
    static constexpr int COUPLING_APPLY_DELAY_MS = 100;

    using ConnectHandler = std::function<void(const std::string& aosAddress, const std::string& aomAddress)>;
    using ModeHandler = std::function<void(Libraries::ModelMode)>;

    // What the panel reaches of the screens and services built elsewhere (express mode, the report,
    // the user manual, the 3D stand). The app installs them; a missing one
    // leaves its button without that action.
    struct Services {
        std::function<void()> EnableExpress;
        std::function<void()> ShowReport;
        std::function<void()> CreateResultImage;
        std::function<platform::ui::Element*(const QString& className, bool loadFlatButtonStyle, bool textAlignRight)>
            UserManualButton;
        // Whether the 3D machine train has feet (a spacer shaft is offered only then); the stand's
        // machines stand on feet unless this says otherwise.
        std::function<bool()> StandHasFeet;
        std::function<void(int couplingType)> StandCouplingType;
    };
    static Services& AppServices();

    HomeUI(ConnectionType connectionType, ConnectHandler onConnect, ModeHandler onSelectMode, std::function<void()> onNew,
           std::function<void()> onContinue, std::function<void()> onDemo, std::function<void()> onMainMenu,
           std::function<void()> onRestartConnection, int64_t lastDateAlignment, const QString& styleRes = StyleResource);
    ~HomeUI() override;

    void SetStatus(Status status, const QString& message);
    // A unit found by the scan; marked when it is one of the remembered units.
    void AddDevice(AoDeviceType deviceType, std::string address) override;
    platform::Task<void> Hide();
    // The side-bar Report button: blue with the report icon; opens the stored job's report.
    static ActionButton* CreateReportButton(bool enabled);

    Screen CurrentScreen() const { return _currentScreen; }
    Status CurrentStatus() const { return _currentStatus; }
    bool IsHidding() const { return _isHidding; }
    int64_t LastDateAlignment() const { return _lastDateAlignment; }
    // The element of each sub-screen.
    platform::ui::Element* ScreenElement(Screen screen) const { return _screens.at(screen); }
    // The message shown now.
    platform::ui::Element* ShownMessage() const;
    QString ShownMessageText() const;

    FlatButton* NewButton() const { return _newButton; }
    FlatButton* ExpressButton() const { return _expressButton; }
    FlatButton* ContinueButton() const { return _continueButton; }
    FlatButton* ReportButton() const { return _reportButton; }
    FlatButton* DemoButton() const { return _demoButton; }
    FlatButton* SettingsBackButton() const { return _settingsBack; }
    FlatButton* SettingsContinueButton() const { return _settingsContinue; }
    ActionButton* RestartConnectionButton() const { return _restartConnection; }
    ActionButton* ShutDownButton() const { return _shutDown; }
    SelectionDevices* Selection() const { return _selectionDevices; }
    SelectLanguage* Language() const { return _language; }
    RadioButtonGroup* UnitsGroup() const { return _unitsGroup; }
    RadioButtonGroup* PrecisionGroup() const { return _precisionGroup; }
    RadioButtonGroup* CouplingTypeGroup() const { return _radioButtonCouplingTypeSelection; }
    DeviceMonitor* MonitorS() const { return _deviceS; }
    DeviceMonitor* MonitorM() const { return _deviceM; }
    platform::ui::Element* Logo() const { return _logo; }
    // Makes a held press on the element open the geometry scene: a press starts the countdown
    // (a running one starts over), a release or a cancelled press stops it.
    void RegisterEnterGeometry(platform::ui::Element* element);
    bool IsEnteringGeometry() const { return _enterGeometryCts != nullptr; }

private:
    platform::ui::Element* CreateMessage(const QString& icon, const QString& text, bool spins,
                                         const QString& extraClass = {});
    void ShowMessage(platform::ui::Element* message);
    platform::ui::Element* CreateStartContent();
    platform::ui::Element* CreateSettingContent();
    platform::ui::Element* CreateSetting(const QString& caption, platform::ui::Element* control,
                                         const QString& extraClass = {});
    void BuildCouplingTypeSelection();
    void SetScreen(Screen screen);
    platform::Task<void> SlideTo(Screen screen);
    void NextScreen();
    void ExpressEntry();
    platform::Task<void> EnableExpressLater();
    platform::Task<void> ApplyCouplingTypeLater(int type, uint64_t serial);
    platform::Task<void> GuardInputFor(int ms);
    QString ContinueDateText() const;
    void StartEnterGeometry();
    void CancelEnterGeometry();
    platform::Task<void> EnterGeometryAfterHold(platform::CancellationToken token);

    ConnectionType _connectionType;
    Screen _currentScreen = Screen::START;
    Status _currentStatus = Status::CONNECTING;
    std::map<Screen, platform::ui::Element*> _screens;
    bool _isHidding = true;
    std::function<void()> _onStart;
    std::function<void()> _onNew;
    std::function<void()> _onDemo;
    std::function<void()> _onContinue;
    ModeHandler _onSelectMode;
    int64_t _lastDateAlignment = 0;
    bool _isMobile = false;
    std::vector<platform::Unsubscribe> _unBind;
    platform::ui::Element* _logo = nullptr;
    std::unique_ptr<platform::CancellationTokenSource> _enterGeometryCts;
    platform::ui::Element* _messageContainer = nullptr;
    platform::ui::Element* _messageStore = nullptr;
    platform::ui::Element* _connectingMessage = nullptr;
    platform::ui::Element* _scanningMessage = nullptr;
    platform::ui::Element* _successMessage = nullptr;
    platform::ui::Element* _errorMessage = nullptr;
    // Messages made for one error text; dropped when another message replaces them.
    QPointer<platform::ui::Element> _customError;
    FlatButton* _newButton = nullptr;
    FlatButton* _expressButton = nullptr;
    FlatButton* _continueButton = nullptr;
    FlatButton* _reportButton = nullptr;
    FlatButton* _demoButton = nullptr;
    FlatButton* _settingsBack = nullptr;
    FlatButton* _settingsContinue = nullptr;
    ActionButton* _restartConnection = nullptr;
    ActionButton* _shutDown = nullptr;
    DeviceMonitor* _deviceS = nullptr;
    DeviceMonitor* _deviceM = nullptr;
    SelectionDevices* _selectionDevices = nullptr;
    SelectLanguage* _language = nullptr;
    RadioButtonGroup* _unitsGroup = nullptr;
    RadioButtonGroup* _precisionGroup = nullptr;
    platform::ui::Element* _couplingTypeSetting = nullptr;
    platform::ui::Element* _couplingTypeSelection = nullptr;
    RadioButtonGroup* _radioButtonCouplingTypeSelection = nullptr;
    uint64_t _couplingSerial = 0;
    uint64_t _expressSerial = 0;
};
