#pragma once
// The app's alignment scene on the fake clock over two emulated units behind the in-process
// central and the real transport, connection service and command loop: the home screen as the
// user meets it. Presses go to the widgets of the scene's own UI root.
#include <gtest/gtest.h>

#include <QTest>
#include <memory>
#include <string>

#include "alignment/models/agreement_model.h"
#include "alignment/models/settings.h"
#include "app/alignment_scene.h"
#include "core/l10n/i18n.h"
#include "core/storage/scoped_data_folder.h"
#include "device/link/i_connection_service.h"
#include "device/link/transport/bluetooth_service.h"
#include "device/link/transport/commands_execution_loop.h"
#include "device/link/transport/connection_service.h"
#include "device/units/facade/devices.h"
#include "platform/core/fake_clock.h"
#include "platform/qt/panel.h"
#include "platform/qt/scene.h"
#include "screens/home/home_screen.h"
#include "screens/home/home_ui.h"
#include "screens/home/select_language.h"
#include "screens/home/selection_devices.h"
#include "screens/home/user_agreement.h"
#include "screens/flow/screen_manager.h"
#include "tests/support/ble/emulated_ble_central.h"
#include "ui/kit/action_button.h"
#include "app/bootstrap.h"
#include "ui/intro/video_preview.h"
#include "ui/kit/side_bar.h"

namespace HomeTest {

inline constexpr const char* AOM_ADDRESS = "C4:4F:33:7A:00:01";
inline constexpr const char* AOS_ADDRESS = "C4:4F:33:7A:00:02";

struct Units {
    bool Aom = true;
    bool Aos = true;
    bool Adapter = true;
};

class HomeFixture : public ::testing::Test {
public:
    explicit HomeFixture(Units units = {}) : central(MakeCentral(units)), bluetooth(central) {
        if (units.Aom) central->AddUnit(AOM_ADDRESS, "AOM 7731", Emulator::EmulatedUnitType::Aom);
        if (units.Aos) central->AddUnit(AOS_ADDRESS, "AOS 7730", Emulator::EmulatedUnitType::Aos);
        _previousBluetooth = DeviceLink::BluetoothService::SetInstance(&bluetooth);
        _previousConnection = DeviceLink::ConnectionService::SetInstance(&connection);
        _previousSeam = DeviceLink::IConnectionService::SetCurrent(&connection);
        _previousLoop = DeviceLink::CommandsExecutionLoop::SetInstance(&loop);
        InstallAppServices(nullptr, scenes);
        Bootstrap::AppServices().Quit = [this] { ++quits; };
        RegisterAlignmentScene(scenes);
    }

    ~HomeFixture() override {
        if (loop.IsRunning()) {
            auto stop = loop.Stop();
            clock.RunUntil(stop, 5000);
        }
        clock.Advance(100);
        Bootstrap::AppServices() = {};
        HomeScreen::AppServices() = {};
        DeviceLink::CommandsExecutionLoop::SetInstance(_previousLoop);
        DeviceLink::IConnectionService::SetCurrent(_previousSeam);
        DeviceLink::ConnectionService::SetInstance(_previousConnection);
        DeviceLink::BluetoothService::SetInstance(_previousBluetooth);
    }

    static std::shared_ptr<BleEmulation::EmulatedBleCentral> MakeCentral(Units units) {
        BleEmulation::CentralOptions options;
        options.ConnectionIntervalMs = 15;
        options.AdapterPresent = units.Adapter;
        return std::make_shared<BleEmulation::EmulatedBleCentral>(options);
    }

    // Loads the scene and runs it until the home screen's entry has finished; the agreement is
    // accepted unless the test is about it.
    void Start(bool acceptAgreement = true) {
        scenes.LoadSceneNow(ALIGNMENT_SCENE);
        WaitHome();
        if (acceptAgreement) AcceptAgreementIfShown();
    }
    // The reload happens on the next frame.
    void Reload() {
        scenes.ReloadActiveScene();
        clock.Advance(50);
        WaitHome();
    }
    void WaitHome() {
        ASSERT_TRUE(clock.RunUntilTrue([this] { return Home() && Home()->IsEntryDone() && Panel(); }, 3000));
        Root()->resize(1280, 800);
        Root()->show();
        Layout();
    }

    HomeScreen* Home() { return scenes.FindObjectOfType<HomeScreen>(); }
    HomeUI* Panel() { return Home() ? Home()->Panel() : nullptr; }
    BasicAlignment::ScreenManager* Manager() { return BasicAlignment::ScreenManager::Instance(); }
    platform::ui::Panel* Root() { return static_cast<platform::ui::Panel*>(Bootstrap::Instance()->UiRoot()); }
    void Layout() { Root()->LayoutNow(); }

    // A press and release on the window at the middle of the element, as a finger gives it:
    // whatever is drawn over the element there takes it instead.
    void Press(QWidget* widget) {
        Layout();
        ASSERT_NE(widget, nullptr);
        QWidget* window = Root()->window();
        const QPoint at = widget->mapTo(window, widget->rect().center());
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, at);
        clock.Advance(16);
    }
    void Press(ActionButton* button) { Press(button->InnerButton()); }

    // The intro clip covers the screen and keeps the side bar away until it has faded.
    void WaitIntroEnd() {
        auto* intro = Home()->Object().GetComponent<VideoPreview>();
        ASSERT_TRUE(clock.RunUntilTrue([&] { return !intro->Player()->IsPlaying() && !intro->IsFading(); }, 30000));
        clock.Advance(1300);
    }
    void PressHome() {
        WaitIntroEnd();
        Press(SideBar::HomeButton());
    }

    // Runs the scan until both lists hold what the central advertises.
    bool ScanFinds(size_t aos, size_t aom) {
        return clock.RunUntilTrue(
            [&] {
                auto* s = Panel()->Selection();
                return s->ListS()->Items().size() >= aos && s->ListM()->Items().size() >= aom;
            },
            5000);
    }

    void AcceptAgreementIfShown() {
        auto* agreement = Home()->Agreement();
        if (!agreement) return;
        Layout();
        auto* bar = agreement->ScrollText()->Area()->verticalScrollBar();
        bar->setValue(bar->maximum());
        Press(agreement->AcceptButton());
        clock.Advance(600);
    }

    platform::FakeClock clock;
    Libraries::ScopedDataFolder folder;
    std::shared_ptr<BleEmulation::EmulatedBleCentral> central;
    DeviceLink::BluetoothService bluetooth;
    DeviceLink::ConnectionService connection;
    DeviceLink::CommandsExecutionLoop loop;
    platform::scene::SceneManager scenes;
    int quits = 0;

private:
    DeviceLink::BluetoothService* _previousBluetooth = nullptr;
    DeviceLink::ConnectionService* _previousConnection = nullptr;
    DeviceLink::IConnectionService* _previousSeam = nullptr;
    DeviceLink::CommandsExecutionLoop* _previousLoop = nullptr;
};

}  // namespace HomeTest
