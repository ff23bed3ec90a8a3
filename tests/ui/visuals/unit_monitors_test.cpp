// Unit cards following their unit model: status looks, link quality and battery.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "device/units/devices.h"
#include "platform/qt/markup.h"
#include "tests/platform/qt/ui_fixture.h"
#include "ui/visuals/device_indicator_circular.h"
#include "ui/visuals/device_monitor.h"
#include "ui/visuals/device_monitors.h"
#include "ui/visuals/extended_device_monitor.h"
#include "ui/visuals/unit_widgets_markup.h"

using namespace platform::ui;
using DeviceLink::BluetoothConnectionQulaity;

namespace {

// Gives each test initialized unit models that cards can bind to. DeviceMonitors takes no
// arguments and still follows these units, so they are in place before a test body runs.
struct UnitMonitors : ui_test::UiFixture {
    void SetUp() override {
        UiFixture::SetUp();
        devices = std::make_unique<Devices>();
        devices->Initialize();
    }
    void TearDown() override {
        // Cards go before the models they watch, as in the app.
        panel.Clear();
        devices.reset();
    }
    // The class list as one sorted text (order does not matter to the sheets).
    static std::string Classes(const Element* e) {
        QStringList c = e->GetClasses();
        c.sort();
        return c.join(' ').toStdString();
    }
    // A filler without an inline width reads as -99, so a check for 0 passes only if the card
    // really set an empty width. The unit is not looked at here.
    float Filler(BatteryIcon* b) { return b->Filler()->Style().Width().value_or(Length::Px(-99)).Value; }
    std::unique_ptr<Devices> devices;
};

// This card switches between two looks as the unit connects and disconnects. The battery is set to
// 0.9 before the card exists, yet the card shows 0 until the unit is connected.
TEST_F(UnitMonitors, UnconnectedCardSwitchesLookAndBatteryWithTheConnection) {
    auto& aom = devices->AOM();
    aom.SetBattery(0.9f);
    auto* card = new DeviceMonitor(DeviceStatus::UNCONNECTED, "M", aom, true);
    panel.Add(card);
    EXPECT_EQ(Classes(card), "M device-monitor device-monitor--angle-disabled device-monitor--unconnected");
    EXPECT_EQ(card->Icon()->Fill(), DeviceIndicatorCircular::COLOR_M);
    EXPECT_EQ(card->NameLabel()->Text(), "M");
    EXPECT_EQ(card->Quality()->Level(), 0u);
    EXPECT_FLOAT_EQ(card->Battery()->ChargeRate(), 0.0f);  // an empty battery while unconnected
    EXPECT_FLOAT_EQ(Filler(card->Battery()), 0.0f);

    aom.SetConnectionQuality(BluetoothConnectionQulaity::Good);
    aom.SetIsConnected(true);
    EXPECT_TRUE(card->ClassListContains("device-monitor--ok"));
    EXPECT_FALSE(card->ClassListContains("device-monitor--unconnected"));
    EXPECT_FLOAT_EQ(card->Battery()->ChargeRate(), 0.9f);
    // The filler shows the charge times 83 percent, here 74.7.
    EXPECT_NEAR(Filler(card->Battery()), 0.9f * 83.0f, 1e-3);
    EXPECT_TRUE(card->Battery()->Enabled());
    // Good lights three of the four bars.
    EXPECT_EQ(card->Quality()->Level(), 3u);

    aom.SetIsConnected(false);
    EXPECT_TRUE(card->ClassListContains("device-monitor--unconnected"));
    EXPECT_FALSE(card->ClassListContains("device-monitor--ok"));
    // The model still holds 0.9, but a disconnected card shows an empty battery instead of the
    // last known charge.
    EXPECT_FLOAT_EQ(Filler(card->Battery()), 0.0f);
}

// These cards follow quality and battery but not the connection: their look stays ok whatever the
// unit reports.
TEST_F(UnitMonitors, TopBarCardsKeepTheOkLookAndFollowBarsAndBattery) {
    DeviceMonitors pair;
    // Both cards are dereferenced below, so a missing one must end the test here.
    ASSERT_TRUE(pair.S() && pair.M());
    EXPECT_TRUE(pair.ClassListContains("device-monitors"));
    EXPECT_EQ(pair.ChildAt(0), pair.S());
    EXPECT_EQ(pair.S()->Icon()->Fill(), DeviceIndicatorCircular::COLOR_S);
    EXPECT_EQ(pair.M()->Icon()->Fill(), DeviceIndicatorCircular::COLOR_M);
    EXPECT_TRUE(pair.S()->ClassListContains("S"));
    // The initial 4 bars are replaced at once by the unit's quality (none yet).
    EXPECT_EQ(pair.S()->Quality()->Level(), 0u);
    // A battery not read yet (-1) is low and empty.
    EXPECT_TRUE(pair.S()->Battery()->ClassListContains("battery-icon--low"));
    EXPECT_FLOAT_EQ(Filler(pair.S()->Battery()), 0.0f);

    struct Case {
        BluetoothConnectionQulaity quality;
        unsigned bars;
    };
    // None comes last, after Weak, so the bars have to fall back to 0 and not merely start there.
    for (auto c : {Case{BluetoothConnectionQulaity::Excellent, 4}, Case{BluetoothConnectionQulaity::Weak, 1},
                   Case{BluetoothConnectionQulaity::None, 0}}) {
        devices->AOS().SetConnectionQuality(c.quality);
        EXPECT_EQ(pair.S()->Quality()->Level(), c.bars);
        EXPECT_EQ(pair.M()->Quality()->Level(), 0u);  // the other unit's card does not move
    }
    devices->AOS().SetIsConnected(true);
    devices->AOS().SetBattery(0.5f);
    // Connecting and disconnecting again would turn the card of the previous test to unconnected
    // and empty its battery. Here the look stays, and the filler keeps 0.5 * 83 = 41.5 percent.
    devices->AOS().SetIsConnected(false);
    EXPECT_TRUE(pair.S()->ClassListContains("device-monitor--ok"));
    EXPECT_FALSE(pair.S()->ClassListContains("device-monitor--unconnected"));
    EXPECT_NEAR(Filler(pair.S()->Battery()), 0.5f * 83.0f, 1e-3);
}

// Covers the three ways a binding can end: by an explicit call, with the card, or with the unit
// models.
TEST_F(UnitMonitors, UnbindingStopsTheCardAndTheCardMayOutliveOrPrecedeItsUnit) {
    auto card = std::make_unique<DeviceMonitor>(DeviceStatus::OK, "S", devices->AOS(), false);
    card->UnBindModel();
    devices->AOS().SetConnectionQuality(BluetoothConnectionQulaity::Good);
    EXPECT_EQ(card->Quality()->Level(), 0u);
    card->UnBindModel();  // twice is harmless

    auto gone = std::make_unique<DeviceMonitor>(DeviceStatus::OK, "M", devices->AOM(), false);
    gone.reset();  // a destroyed card leaves no reaction behind
    // The change is made after the card is destroyed; a reaction still registered would run on
    // freed memory.
    devices->AOM().SetConnectionQuality(BluetoothConnectionQulaity::Fair);

    auto last = std::make_unique<DeviceMonitor>(DeviceStatus::OK, "M", devices->AOM(), false);
    // TearDown resets the same pointer again, which does nothing on an empty unique_ptr.
    devices.reset();  // the unit models end first: the reaction ends with them
    // The unbind comes after the models are gone, so it must not reach for them; the card's
    // destructor then runs in the same state.
    last->UnBindModel();
    last.reset();
}

// The value 9 names no status. DeviceMonitor refuses it in the constructor with the argument's
// name as the error text, while the extended card falls back to the ok look.
TEST_F(UnitMonitors, StatusOutsideTheEnumerationFailsTheCardButNotTheExtendedCard) {
    try {
        DeviceMonitor bad(static_cast<DeviceStatus>(9), "S", devices->AOS(), false);
        FAIL() << "no error";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "status");
    }
    ExtendedDeviceMonitor card;
    card.SetStatus(static_cast<DeviceStatus>(9));
    EXPECT_TRUE(card.ClassListContains("device-monitor--ok"));
    card.SetStatus(DeviceStatus::ERROR);
    EXPECT_TRUE(card.ClassListContains("device-monitor--error"));
    // A new status replaces the old class instead of adding to it.
    EXPECT_FALSE(card.ClassListContains("device-monitor--ok"));
}

// Built without arguments, the card has a unit of its own and not one of the fixture's. That
// unit's battery has not been read, hence the charge of -1, and the card still looks ok.
TEST_F(UnitMonitors, StandAloneCardWatchesItsOwnPlaceholderUnit) {
    DeviceMonitor card;
    EXPECT_TRUE(card.ClassListContains("S"));
    EXPECT_TRUE(card.ClassListContains("device-monitor--ok"));
    EXPECT_EQ(card.Icon()->Fill(), DeviceIndicatorCircular::COLOR_S);
    EXPECT_FLOAT_EQ(card.Battery()->ChargeRate(), -1.0f);
}

// The extended card gets its values from markup attributes or setters instead of a unit model.
TEST_F(UnitMonitors, ExtendedCardShowsItsFixedValues) {
    RegisterUnitWidgetsMarkup();
    auto root = Markup::Parse(
        R"(<ui><ExtendedDeviceMonitor name="x" status="warning" device-type="Aom" firmware-version="6.1.2"
              address="C4:7F" battery="1.7"/></ui>)");
    ASSERT_TRUE(root.IsOk());
    // Ownership goes to a unique_ptr at once, so the tree is freed even if an assertion below
    // leaves the test early.
    std::unique_ptr<Element> doc(root.Unwrap());
    auto* card = doc->Q<ExtendedDeviceMonitor>("x");
    ASSERT_TRUE(card);
    // The full list shows that this card carries no S or M class, although its device type is set.
    EXPECT_EQ(Classes(card), "device-monitor device-monitor--angle-disabled device-monitor--warning");
    EXPECT_EQ(card->NameLabel()->Text(), "AOM");
    EXPECT_EQ(card->NameIcon()->Fill(), DeviceIndicatorCircular::COLOR_M);
    EXPECT_EQ(card->FirmwareLabel()->Text(), "6.1.2");
    EXPECT_EQ(card->AddressLabel()->Text(), "C4:7F");
    // The rate is limited to 1.0 before it reaches the battery icon, which by itself would accept
    // 1.7 and draw a filler wider than its full 83 percent.
    EXPECT_FLOAT_EQ(card->BatteryChargeRate(), 1.0f);  // clamped
    EXPECT_FLOAT_EQ(card->Battery()->ChargeRate(), 1.0f);
    card->SetBatteryChargeRate(0.5f);
    EXPECT_FLOAT_EQ(card->Battery()->ChargeRate(), 0.5f);
    card->SetBatteryChargeRate(0.5000001f);  // noise: ignored
    EXPECT_FLOAT_EQ(card->BatteryChargeRate(), 0.5f);
    card->SetDeviceType(AoDeviceType::Aos);
    EXPECT_EQ(card->NameLabel()->Text(), "AOS");
    EXPECT_EQ(card->NameIcon()->Fill(), DeviceIndicatorCircular::COLOR_S);
    EXPECT_EQ(ExtendedDeviceMonitor::FormatDeviceTypeName(AoDeviceType::Both), "BOTH");
    // A type outside the enumeration is shown as its number rather than failing.
    EXPECT_EQ(ExtendedDeviceMonitor::FormatDeviceTypeName(static_cast<AoDeviceType>(7)), "7");
}

}  // namespace
