/*
 * Builds the home panel's element tree once in the constructor and afterwards drives it through
 * SetStatus, which picks the sub-screen, the message and which buttons respond. SetScreen and
 * SlideTo move between the sub-screens, while button handlers store the chosen job in _onStart,
 * which the settings page's continue button or the express entry later runs. Delayed work runs as
 * coroutines that hold a QPointer to the panel and recheck it after each wait, because the panel
 * can be deleted meanwhile. Serial numbers and a cancellation token discard work that a newer
 * event has overtaken. Spinners, monitor bindings and autoruns leave their undo actions in
 * _unBind, run by Hide or by the destructor.
 */
#include "screens/home/home_ui.h"

#include <QDateTime>
#include <QTimeZone>

#include "alignment/models/measurement_setup.h"
#include "alignment/models/results_measurement.h"
#include "alignment/models/settings.h"
#include "core/l10n/i18n.h"
#include "device/units/devices.h"
#include "platform/core/awaitables.h"
#include "platform/core/reactive.h"
#include "platform/qt/resources.h"
#include "platform/qt/scene.h"
#include "screens/home/select_language.h"
#include "screens/home/selection_devices.h"
#include "ui/kit/start_up.h"
#include "ui/kit/element_tools.h"
#include "ui/kit/responsive_breakpoints.h"
#include "screens/shell/settings_rows.h"
#include "ui/visuals/device_monitor.h"

using Libraries::ModelMode;
using platform::ui::Element;
using platform::ui::Label;
using platform::ui::Length;
using platform::ui::Translate;

namespace {
QString Tr(const std::string& text) { return QString::fromStdString(text); }
const Internationalization::Localization& Texts() { return Internationalization::I18n::Current(); }
}  // namespace

// One table shared by all panels, created on first use with every callback empty, so each caller
// tests a member before calling it.
HomeUI::Services& HomeUI::AppServices() {
    static Services services;
    return services;
}

// The order of construction matters: _isMobile is set before any message is created because
// CreateMessage reads it, and _screens is filled before anything can call SetStatus, whose
// SetScreen looks the target up with at(), which throws on a missing key.
HomeUI::HomeUI(ConnectionType connectionType, ConnectHandler onConnect, ModeHandler onSelectMode,
               std::function<void()> onNew, std::function<void()> onContinue, std::function<void()> onDemo,
               std::function<void()> onMainMenu, std::function<void()> onRestartConnection, int64_t lastDateAlignment,
               const QString& styleRes)
    : CustomElement(styleRes),
      _connectionType(connectionType),
      _onNew(std::move(onNew)),
      _onDemo(std::move(onDemo)),
      _onContinue(std::move(onContinue)),
      _onSelectMode(std::move(onSelectMode)),
      _lastDateAlignment(lastDateAlignment) {
    const auto& texts = Texts();
    _isMobile = ResponsiveBreakpoints::Instance() && ResponsiveBreakpoints::Instance()->IsMobile();
    AddStyleSheet(QString(FlatButton::StyleResource));
    AddStyleSheet(QString("ActionButton"));
    AddToClassList(StyleHome);

    _logo = new Element();
    _logo->AddToClassList(StyleLogo);
    Add(_logo);
    // The geometry mode has no button: it opens after a long press on the logo.
    RegisterEnterGeometry(_logo);

    auto* devicesRow = new Element();
    devicesRow->AddToClassList(StyleDevices);
    devicesRow->SetPickingMode(platform::ui::PickingMode::Ignore);
    // Without a Devices instance both monitors stay null and the row stays empty; the binding
    // block near the end of the constructor is skipped for the same reason.
    if (auto* devices = ::Devices::Instance()) {
        _deviceS = new DeviceMonitor(DeviceStatus::UNCONNECTED, "S", devices->AOS(), true);
        _deviceM = new DeviceMonitor(DeviceStatus::UNCONNECTED, "M", devices->AOM(), true);
        devicesRow->Add(_deviceS);
        devicesRow->Add(_deviceM);
    }
    Add(devicesRow);

    // Only a manual connection has a scanning sub-screen to begin on. In automatic mode
    // _selectionDevices stays null, and SetScreen ignores requests for an entry that is null.
    _currentScreen = connectionType == ConnectionType::Manual ? Screen::SCANNING : Screen::START;
    auto* container = new Element();
    container->AddToClassList(StyleContentContainer);
    auto* start = CreateStartContent();
    auto* setting = CreateSettingContent();
    if (connectionType == ConnectionType::Manual) {
        _selectionDevices = new SelectionDevices(
            [this, onConnect](const QString& aos, const QString& aom) {
                // The status changes before the handler runs, so a result that the handler reports
                // at once is not overwritten by CONNECTING.
                SetStatus(Status::CONNECTING, {});
                if (onConnect) onConnect(aos.toStdString(), aom.toStdString());
            },
            [this, onMainMenu] {
                if (onMainMenu) onMainMenu();
                SetScreen(Screen::START);
            },
            CreateMessage("buttons/restart-icon-btn", Tr(texts.home.messages.Scanning), true));
        container->Add(_selectionDevices);
        // START lies to the right of SCANNING, so it is parked at +105 percent, transparent and
        // out of the layout, until SlideTo brings it in.
        start->Style().SetTranslate(Translate{Length::Percent(105), Length::Px(0)});
        start->Style().SetOpacity(0);
        start->Style().SetDisplay(platform::ui::Display::None);
    }
    container->Add(start);
    container->Add(setting);
    _screens = {{Screen::SCANNING, _selectionDevices}, {Screen::START, start}, {Screen::SETTING, setting}};
    Add(container);

    _shutDown = new ActionButton(
        [this] {
            // _isHidding starts out true and becomes true again in Hide, so this handler and the
            // restart handler ignore presses just after the panel appears and while it fades out.
            if (_isHidding) return;
            if (auto* startUp = IStartUp::Current()) platform::Forget(startUp->ShutDownApplication(), "shut-down");
        },
        Tr(texts.home.ShutDownBtn), ActionButton::Color::Red, true, StyleShutDown, "power-icon");
    Add(_shutDown);
    _restartConnection = new ActionButton(
        [this, onRestartConnection] {
            if (_isHidding || !_restartConnection->Enabled()) return;
            if (onRestartConnection) onRestartConnection();
        },
        Tr(texts.home.NewSearchBtn), ActionButton::Color::Green, true, StyleRestartConnection, "restart-icon-btn");
    _restartConnection->SetEnabled(false);
    if (_currentScreen != Screen::START) _restartConnection->AddToClassList(StyleRestartConnectionHidden);
    Add(_restartConnection);

    _language = new SelectLanguage();
    Add(_language);
    if (auto& manual = AppServices().UserManualButton) {
        // The service may return null, in which case the panel simply has no manual button.
        if (auto* button = manual(StyleManualButton, false, false)) {
            // Placed by the panel: the button's own sheet, which wins over the panel's, puts it in a flow.
            button->Style().SetPosition(platform::ui::Position::Absolute);
            button->Style().SetTop(Length::Px(0));
            Add(button);
        }
    }

    if (auto* devices = ::Devices::Instance()) {
        // The undo actions hold the monitors weakly, so a monitor that was deleted before the list
        // runs is skipped.
        if (_deviceS) _unBind.push_back([s = QPointer<DeviceMonitor>(_deviceS)] { if (s) s->UnBindModel(); });
        if (_deviceM) _unBind.push_back([m = QPointer<DeviceMonitor>(_deviceM)] { if (m) m->UnBindModel(); });
        // Turns the loss of either unit into the ERROR status. The restart button serves as the
        // gate: SetStatus enables it only for SUCCESS and ERROR, so units that are still
        // unconnected at construction, while scanning or while connecting raise no error.
        _unBind.push_back(platform::Autorun(devices->Lifetime(), [this, devices] {
            const bool both = devices->AOM().IsConnected() && devices->AOS().IsConnected();
            // Reads made from here on, including those inside SetStatus, do not become
            // dependencies; only the connection flags rerun this action.
            platform::reactive::UntrackedScope untracked;
            if (!both && _restartConnection->Enabled()) SetStatus(Status::ERROR, {});
        }));
    }
    platform::Forget(GuardInputFor(INPUT_GUARD_MS), "home input guard");
}

// Stops a running logo hold and runs the undo actions that Hide has not already run. The autoruns
// capture this, so they have to be detached before the members go away.
HomeUI::~HomeUI() {
    CancelEnterGeometry();
    for (auto& undo : _unBind) {
        if (undo) undo();
    }
}

void HomeUI::RegisterEnterGeometry(Element* element) {
    if (!element) return;
    element->RegisterCallback<platform::ui::PointerDownEvent>([this](platform::ui::PointerDownEvent&) {
        StartEnterGeometry();
    });
    element->RegisterCallback<platform::ui::PointerUpEvent>([this](platform::ui::PointerUpEvent&) {
        CancelEnterGeometry();
    });
    element->RegisterCallback<platform::ui::PointerCancelEvent>([this](platform::ui::PointerCancelEvent&) {
        CancelEnterGeometry();
    });
}

// Each press gets its own token source. Cancelling the earlier one first means two presses never
// count down side by side, and the full hold time starts again.
void HomeUI::StartEnterGeometry() {
    CancelEnterGeometry();
    _enterGeometryCts = std::make_unique<platform::CancellationTokenSource>();
    auto token = _enterGeometryCts->Token();
    platform::Forget(EnterGeometryAfterHold(token), "geometry hold");
}

// Does nothing when no press is being timed. The source is cancelled before it is dropped so that
// the waiting coroutine, which holds a token from it, wakes up and ends.
void HomeUI::CancelEnterGeometry() {
    if (!_enterGeometryCts) return;
    _enterGeometryCts->Cancel();
    _enterGeometryCts.reset();
}

// Waits out the hold and then loads the geometry scene, if that scene is registered. The cancelled
// path returns without touching the panel, which may already be gone when the destructor caused
// the cancellation.
platform::Task<void> HomeUI::EnterGeometryAfterHold(platform::CancellationToken token) {
    QPointer<HomeUI> self(this);
    try {
        co_await platform::Delay(ENTER_GEOMETRY_HOLD_MS, token);
    } catch (const platform::OperationCanceledException&) {
        co_return;
    }
    // The token is checked again because a release can arrive after the delay has finished but
    // before this resumes. Without the check, an overtaken press would also reset the source that
    // belongs to a newer one.
    if (!self || token.IsCancellationRequested()) co_return;
    // The hold is over, so IsEnteringGeometry turns false before the scene changes and a later
    // release finds nothing to cancel.
    self->_enterGeometryCts.reset();
    auto* scenes = platform::scene::SceneManager::Current();
    if (scenes && scenes->IsRegistered(GEOMETRY_SCENE)) scenes->LoadScene(GEOMETRY_SCENE);
}

platform::Task<void> HomeUI::GuardInputFor(int ms) {
    QPointer<HomeUI> self(this);
    co_await platform::Delay(ms);
    // If Hide was called during the wait, the hidden class is present and the flag stays set;
    // clearing it here would make the buttons respond again during the fade-out.
    if (self && !self->ClassListContains(StyleHidden)) self->_isHidding = false;
}

// Builds an icon and text row that the caller has to place. A spinning icon adds its stop action
// to _unBind, so the animation lasts until Hide or the destructor, even while the message waits in
// the store.
Element* HomeUI::CreateMessage(const QString& icon, const QString& text, bool spins, const QString& extraClass) {
    auto* message = new Element();
    message->AddToClassList(StyleMessage);
    if (!extraClass.isEmpty()) message->AddToClassList(extraClass);
    if (_isMobile) message->Style().SetMarginBottom(Length::Px(20));
    auto* iconElement = new Element();
    iconElement->AddToClassList(StyleMessageIcon);
    iconElement->Style().SetBackgroundImage(platform::ui::Resources::LoadTexture(icon));
    message->Add(iconElement);
    auto* label = new Label(text);
    label->AddToClassList("home-message__text");
    message->Add(label);
    if (spins) _unBind.push_back(ElementTools::SetLoopAnimationRotation(iconElement, true));
    return message;
}

// Leaves the given message as the only child of the container. The prepared messages go back to
// the store for reuse, whereas a custom error is deleted because its text served one occasion
// only.
void HomeUI::ShowMessage(Element* message) {
    for (auto* child : _messageContainer->Children()) {
        if (child == message) continue;
        if (child == _customError) {
            child->RemoveFromHierarchy();
            // Deletion waits for the event loop, so it cannot destroy an element whose event is
            // still being handled.
            child->deleteLater();
        } else {
            _messageStore->Add(child);
        }
    }
    if (message->Parent() != _messageContainer) _messageContainer->Add(message);
}

// The first child is enough, since ShowMessage keeps a single message in the container.
Element* HomeUI::ShownMessage() const {
    auto children = _messageContainer->Children();
    return children.empty() ? nullptr : children.front();
}

QString HomeUI::ShownMessageText() const {
    auto* message = ShownMessage();
    auto* label = message ? message->Q<Label>() : nullptr;
    return label ? label->Text() : QString();
}

// Reads the stored value as seconds since the epoch and formats the day in UTC, whatever the
// device's time zone: 86399 gives 01.01.1970 and 86400 gives 02.01.1970.
QString HomeUI::ContinueDateText() const {
    const QDateTime when = QDateTime::fromSecsSinceEpoch(_lastDateAlignment, QTimeZone::utc());
    return Tr(Texts().home.FromDate) + " " + when.toString("dd.MM.yyyy");
}

// Builds the message area and the job buttons. Express, new and continue start disabled and wait
// for SetStatus, matching the initial CONNECTING status and the connecting message shown first.
Element* HomeUI::CreateStartContent() {
    const auto& texts = Texts();
    _messageContainer = new Element();
    _messageContainer->AddToClassList("home__message-container");
    _connectingMessage = CreateMessage("buttons/restart-icon-btn", Tr(texts.home.messages.Connecting), true);
    _scanningMessage = CreateMessage("buttons/restart-icon-btn", Tr(texts.home.messages.Scanning), true);
    _successMessage = CreateMessage("buttons/confirm", Tr(texts.home.messages.Success), false);
    _errorMessage = CreateMessage("common/Warning", Tr(texts.home.messages.Failed), false);
    // The prepared messages wait in a store that is never shown.
    _messageStore = new Element();
    _messageStore->Style().SetDisplay(platform::ui::Display::None);
    Add(_messageStore);
    for (auto* message : {_scanningMessage, _successMessage, _errorMessage}) _messageStore->Add(message);
    ShowMessage(_connectingMessage);

    auto* column = new Element();
    column->AddToClassList(StyleButtonsStart);
    _expressButton = new FlatButton(new Label(Tr(texts.home.ExpressBtn)), [this] { ExpressEntry(); }, false,
                                    FlatButton::Color::Blue, StyleButtonExpress, "buttons/express");
    _newButton = new FlatButton(
        new Label(Tr(texts.home.NewAlignmentBtn)),
        [this] {
            if (_onSelectMode) _onSelectMode(ModelMode::Normal);
            // Only remembers which job to start. The settings page comes next, and its continue
            // button runs _onStart.
            _onStart = _onNew;
            NextScreen();
        },
        false, FlatButton::Color::Green);
    auto* duo = new Element();
    duo->AddToClassList(StyleDuo);
    bool hasResults = false;
    // Decided once, while the panel is built: the report needs both a stored date and a list of
    // primary results that is not empty. SetStatus does not change this button later.
    if (auto* results = ResultsMeasurement::Instance()) hasResults = results->PrimaryResults() && !results->PrimaryResults()->empty();
    _reportButton = new FlatButton(
        new Label(Tr(texts.common.sideBarCommon.ReportBtn)),
        [] {
            if (auto& show = AppServices().ShowReport) show();
        },
        _lastDateAlignment != 0 && hasResults, FlatButton::Color::Blue, StyleDuoSmall, "buttons/Report");
    auto* continueLabel = new Label();
    auto* continueCaption = new Label(Tr(texts.home.ContinueAlignmentBtn));
    continueCaption->AddToClassList("home-continue__caption");
    continueLabel->Add(continueCaption);
    // A date of 0 means there is no job to continue, so the button shows its caption alone, and
    // SetStatus keeps it disabled even after a successful connection.
    if (_lastDateAlignment != 0) {
        continueLabel->AddToClassList(StyleContinueDate);
        auto* date = new Label(ContinueDateText());
        date->AddToClassList(StyleContinueDateText);
        continueLabel->Add(date);
    }
    _continueButton = new FlatButton(
        continueLabel,
        [this] {
            // Continuing a job skips the settings page and leaves _onStart and the model mode as
            // they are.
            if (_onContinue) _onContinue();
        },
        false, FlatButton::Color::Blue, StyleDuoBig);
    duo->Add(_reportButton);
    duo->Add(_continueButton);
    _demoButton = new FlatButton(
        new Label(Tr(texts.home.DemoBtn)),
        [this] {
            // Demo mode is switched on before the settings page opens; the back button there
            // returns the models to normal mode.
            if (_onSelectMode) _onSelectMode(ModelMode::Demo);
            _onStart = _onDemo;
            SetScreen(Screen::SETTING);
        },
        true, FlatButton::Color::Gray);
    column->Add(_expressButton);
    column->Add(_newButton);
    column->Add(duo);
    column->Add(_demoButton);

    auto* content = new Element();
    content->AddToClassList(StyleContent);
    content->Add(_messageContainer);
    content->Add(column);
    return content;
}

Element* HomeUI::CreateSetting(const QString& caption, Element* control, const QString& extraClass) {
    auto* block = new Element();
    block->AddToClassList(StyleSetting);
    if (!extraClass.isEmpty()) block->AddToClassList(extraClass);
    auto* label = new Label(caption);
    label->AddToClassList(StyleSettingCaption);
    block->Add(label);
    if (control) block->Add(control);
    return block;
}

Element* HomeUI::CreateSettingContent() {
    const auto& texts = Texts();
    auto* content = new Element();
    content->AddToClassList(StyleContent);
    content->AddToClassList("home__content--setting");
    content->Add(CreateMessage("buttons/Settings", Tr(texts.home.SettingsLbl), false, StyleMessageSettings));

    auto* settings = Models::Settings::Instance();
    // The button index is cast straight to the enum, so the order of the captions has to follow
    // the order of the Units values.
    _unitsGroup = new RadioButtonGroup(std::vector<QString>{Tr(texts.settings.units.Mm), Tr(texts.settings.units.Inch)}, [](int index) {
        if (auto* s = Models::Settings::Instance()) s->SetUnitType(static_cast<Models::Settings::Units>(index));
    });
    content->Add(CreateSetting(Tr(texts.settings.units.Label), _unitsGroup));
    _precisionGroup = new RadioButtonGroup(std::vector<QString>{"0.1", "0.01", "0.001"}, [this](int index) {
        auto* s = Models::Settings::Instance();
        if (!s) return;
        // The index counts from 0 and the stored precision from 1, so "0.1" is stored as 1 and
        // "0.001" as 3. The group is then set from the stored value minus 1, so it shows what the
        // settings really hold.
        s->SetValuesPrecision(static_cast<ValuePrecision>(index + 1));
        _precisionGroup->SetValue(static_cast<int>(s->ValuesPrecision()) - 1);
    });
    content->Add(CreateSetting(Tr(texts.settings.Precision), _precisionGroup));
    _couplingTypeSelection = new Element();
    _couplingTypeSelection->AddToClassList("home-setting__holder");
    _couplingTypeSetting =
        CreateSetting(Tr(texts.settings.couplingType.Label), _couplingTypeSelection, StyleSettingTypeAlignment);
    content->Add(_couplingTypeSetting);
    // Has to come before the coupling autorun below, which uses the group created here without a
    // null check.
    BuildCouplingTypeSelection();

    if (settings) {
        _precisionGroup->SetValue(static_cast<int>(settings->ValuesPrecision()) - 1);
        // Follows unit changes made elsewhere. Only UnitType is tracked; updating the group
        // happens in the untracked scope.
        _unBind.push_back(platform::Autorun(settings->Lifetime(), [this, settings] {
            const int unit = static_cast<int>(settings->UnitType());
            platform::reactive::UntrackedScope untracked;
            _unitsGroup->SetValue(unit);
        }));
        _unBind.push_back(platform::Autorun(settings->Lifetime(), [this, settings] {
            const int type = static_cast<int>(settings->CouplingType());
            platform::reactive::UntrackedScope untracked;
            _radioButtonCouplingTypeSelection->SetValue(type);
            // Every run takes a new serial, which makes any application still waiting out of date.
            platform::Forget(ApplyCouplingTypeLater(type, ++_couplingSerial), "coupling type");
        }));
    }

    auto* duo = new Element();
    duo->AddToClassList(StyleDuo);
    _settingsBack = new FlatButton(
        new Label(Tr(texts.common.BackBtn)),
        [this] {
            // Undoes a demo choice when the user goes back, so the models do not stay in demo mode
            // on the start page.
            if (_onSelectMode) _onSelectMode(ModelMode::Normal);
            SetScreen(Screen::START);
        },
        true, FlatButton::Color::Blue, StyleDuoSmall, "buttons/Back");
    _settingsContinue = new FlatButton(
        new Label(Tr(texts.common.ContinueBtn)),
        [this] {
            if (_onStart) _onStart();
        },
        true, FlatButton::Color::Green, StyleDuoBig);
    duo->Add(_settingsBack);
    duo->Add(_settingsContinue);
    content->Add(duo);

    // Parks the page to the right, transparent and out of the layout, which is where a forward
    // slide expects it.
    content->Style().SetTranslate(Translate{Length::Percent(105), Length::Px(0)});
    content->Style().SetOpacity(0);
    content->Style().SetDisplay(platform::ui::Display::None);
    return content;
}

// Offers both coupling types when the stand has feet or no service answers the question, and
// otherwise the standard type alone.
void HomeUI::BuildCouplingTypeSelection() {
    const auto& texts = Texts();
    auto* settings = Models::Settings::Instance();
    auto& hasFeet = AppServices().StandHasFeet;
    if (!hasFeet || hasFeet()) {
        _radioButtonCouplingTypeSelection = new RadioButtonGroup(
            std::vector<QString>{Tr(texts.settings.couplingType.Standard), Tr(texts.settings.couplingType.SpacerShaft)},
            [](int index) {
                if (auto* s = Models::Settings::Instance()) s->SetCouplingType(static_cast<Models::CouplingType>(index));
            });
        _radioButtonCouplingTypeSelection->SetValue(settings ? static_cast<int>(settings->CouplingType()) : 0);
    } else {
        _radioButtonCouplingTypeSelection = new RadioButtonGroup(std::vector<QString>{Tr(texts.settings.couplingType.Standard)}, [](int) {});
        // A spacer shaft stored earlier has index 1, which the single-button group cannot show, so
        // the setting itself is put back to Standard.
        if (settings) settings->SetCouplingType(Models::CouplingType::Standard);
        _radioButtonCouplingTypeSelection->SetValue(0);
    }
    _couplingTypeSelection->Add(_radioButtonCouplingTypeSelection);
}

// Passes the coupling type on once it has stopped changing. With changes at 0 and 40 ms, the first
// wakes at 100 ms with serial 1 against a current 2 and returns; the second applies at 140 ms. The
// image callback comes last, after the dimensions and the stand have received the new type.
platform::Task<void> HomeUI::ApplyCouplingTypeLater(int type, uint64_t serial) {
    QPointer<HomeUI> self(this);
    co_await platform::Delay(COUPLING_APPLY_DELAY_MS);
    if (!self || self->_couplingSerial != serial) co_return;
    if (auto* setup = MeasurementSetup::Instance()) setup->Dimensions().SetCouplingType(static_cast<Models::CouplingType>(type));
    if (auto& stand = AppServices().StandCouplingType) stand(type);
    if (auto& images = AppServices().CreateResultImage) images();
}

// Ignores a request for the current sub-screen, so repeated SetStatus calls do not restart the
// slide, and also a request for one that this connection type lacks.
void HomeUI::SetScreen(Screen screen) {
    if (screen == _currentScreen) return;
    if (!_screens.at(screen)) return;
    platform::Forget(SlideTo(screen), "home slide");
}

// Moves the old page out and the new one in, in three steps: positions at 0 ms, the new page's
// move to the centre at 70 ms, and the old page's removal from the layout at 400 ms. Going from
// START (1) to SETTING (2) is forward, so START leaves to -105 percent and SETTING enters from
// +105; going back mirrors both.
platform::Task<void> HomeUI::SlideTo(Screen screen) {
    QPointer<HomeUI> self(this);
    _restartConnection->EnableInClassList(StyleRestartConnectionHidden, screen != Screen::START);
    QPointer<Element> prev = _screens.at(_currentScreen);
    QPointer<Element> next = _screens.at(screen);
    const bool forward = static_cast<int>(_currentScreen) < static_cast<int>(screen);
    // Set before the first wait, so that a request arriving during the slide starts from the new
    // page. The old page and the direction are worked out above because they need the previous
    // value.
    _currentScreen = screen;
    if (prev) {
        prev->Style().SetTranslate(Translate{Length::Percent(forward ? -105.0f : 105.0f), Length::Px(0)});
        prev->Style().SetOpacity(0);
    }
    if (next) {
        // It comes in from the side it goes towards.
        next->Style().SetTranslate(Translate{Length::Percent(forward ? 105.0f : -105.0f), Length::Px(0)});
        next->Style().SetDisplay(platform::ui::Display::Flex);
    }
    // The pause lets the starting position take effect before the target is set; set together, the
    // two would leave no distance to slide over.
    co_await platform::Delay(SLIDE_IN_DELAY_MS);
    if (!self) co_return;
    // If another slide took over during the pause, this page is no longer wanted and is not
    // brought to the centre.
    if (next && self->_currentScreen == screen) {
        next->Style().SetTranslate(Translate{Length::Px(0), Length::Px(0)});
        next->Style().SetOpacity(1);
    }
    co_await platform::Delay(SLIDE_OUT_MS);
    if (!self) co_return;
    // A later slide that brought prev back keeps it shown.
    if (prev && self->_screens.at(self->_currentScreen) != prev.data()) prev->Style().SetDisplay(platform::ui::Display::None);
}

// SETTING has index 2 and is the last page, so a call from there does nothing.
void HomeUI::NextScreen() {
    const int index = static_cast<int>(_currentScreen);
    if (index < 2) SetScreen(static_cast<Screen>(index + 1));
}

// Central switch for the connection state. The message text is used only by ERROR; the other
// states show their prepared message. The demo button is not touched, so demo work does not depend
// on a connection.
void HomeUI::SetStatus(Status status, const QString& message) {
    _currentStatus = status;
    switch (status) {
        case Status::SUCCESS:
            SetScreen(Screen::START);
            _newButton->SetEnabled(true);
            _continueButton->SetEnabled(_lastDateAlignment != 0);
            _restartConnection->SetEnabled(true);
            platform::Forget(EnableExpressLater(), "express button");
            ShowMessage(_successMessage);
            break;
        case Status::SCANNING:
            if (_connectionType == ConnectionType::Manual) {
                SetScreen(Screen::SCANNING);
                // A new search starts with an empty list, so units found by the previous one are
                // not offered again unless they answer.
                if (_selectionDevices) _selectionDevices->ClearDevices();
            } else {
                _newButton->SetEnabled(false);
                _continueButton->SetEnabled(false);
                ShowMessage(_scanningMessage);
            }
            _restartConnection->SetEnabled(false);
            // Invalidates an EnableExpressLater that is still waiting; otherwise a SUCCESS less
            // than 50 ms earlier would enable the express button in the middle of the scan.
            ++_expressSerial;
            _expressButton->SetEnabled(false);
            break;
        case Status::CONNECTING:
            SetScreen(Screen::START);
            _newButton->SetEnabled(false);
            _continueButton->SetEnabled(false);
            _restartConnection->SetEnabled(false);
            ++_expressSerial;
            _expressButton->SetEnabled(false);
            ShowMessage(_connectingMessage);
            break;
        case Status::ERROR:
            SetScreen(Screen::START);
            _newButton->SetEnabled(false);
            _continueButton->SetEnabled(false);
            _restartConnection->SetEnabled(true);
            ++_expressSerial;
            // Express stays available without units, because ExpressEntry then starts the demo
            // job.
            _expressButton->SetEnabled(true);
            if (message.isEmpty()) {
                ShowMessage(_errorMessage);
            } else {
                auto* custom = CreateMessage("common/Warning", message, false);
                ShowMessage(custom);
                // Assigned only after ShowMessage, which still needs the old pointer to recognise
                // and delete the previous custom error. Assigned earlier, that old message would
                // pile up in the store.
                _customError = custom;
            }
            break;
    }
}

platform::Task<void> HomeUI::EnableExpressLater() {
    QPointer<HomeUI> self(this);
    // Taking a new serial also overtakes an earlier wait, so only the latest request can enable
    // the button.
    const uint64_t serial = ++_expressSerial;
    co_await platform::Delay(EXPRESS_ENABLE_DELAY_MS);
    if (self && self->_expressSerial == serial) self->_expressButton->SetEnabled(true);
}

// Starts a job straight away, without the settings page: a new job in normal mode if the units are
// connected, a demo job otherwise. The mode is chosen first, express is enabled next, and the job
// starts last, so it begins with both in place.
void HomeUI::ExpressEntry() {
    _onStart = _onDemo;
    if (_currentStatus == Status::SUCCESS) {
        _onStart = _onNew;
        if (_onSelectMode) _onSelectMode(ModelMode::Normal);
    } else if (_onSelectMode) {
        _onSelectMode(ModelMode::Demo);
    }
    if (auto& express = AppServices().EnableExpress) express();
    if (_onStart) _onStart();
}

// Ignored in automatic mode, where there is no list to fill.
void HomeUI::AddDevice(AoDeviceType deviceType, std::string address) {
    if (!_selectionDevices) return;
    bool recently = false;
    if (auto* settings = Models::Settings::Instance()) {
        const auto& saved = settings->SavedAddresses();
        // An empty address never counts as remembered; without that test it would match a saved
        // slot that is still empty.
        recently = !address.empty() && (address == saved.first || address == saved.second);
    }
    _selectionDevices->AddDevice(deviceType, QString::fromStdString(address), recently);
}

// Blocks input and starts the fade at once, then detaches the bindings after HIDE_MS, so spinners
// and monitors stay live while the panel can still be seen. It does not remove the panel from the
// tree; that is left to the caller.
platform::Task<void> HomeUI::Hide() {
    QPointer<HomeUI> self(this);
    _isHidding = true;
    AddToClassList(StyleHidden);
    co_await platform::Delay(HIDE_MS);
    if (!self) co_return;
    // The list is moved out before it runs, so the destructor finds it empty and no action runs
    // twice. If the panel is deleted during the wait, the destructor runs the actions instead.
    auto undo = std::move(self->_unBind);
    self->_unBind.clear();
    for (auto& action : undo) {
        if (action) action();
    }
}

// Needs no panel. The report callback is looked up on each press, so it can be installed after the
// button is made.
ActionButton* HomeUI::CreateReportButton(bool enabled) {
    return new ActionButton(
        [] {
            if (auto& show = AppServices().ShowReport) show();
        },
        Tr(Texts().common.sideBarCommon.ReportBtn), ActionButton::Color::Blue, enabled, {}, "Report");
}
