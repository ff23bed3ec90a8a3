// Renders the unit widgets in their main states. The pictures go to $AO_GALLERY_DIR when it is
// set (to look at them); the checks read the pixels whose colour carries meaning.
#include <gtest/gtest.h>

#include "tests/ui/kit/gallery_fixture.h"
#include <memory>

#include "device/units/devices.h"
#include "ui/visuals/battery_icon.h"
#include "ui/visuals/crosshair_icon.h"
#include "ui/visuals/degree_icon.h"
#include "ui/visuals/device_indicator_circular.h"
#include "ui/visuals/device_monitor.h"
#include "ui/visuals/device_monitors.h"
#include "ui/visuals/extended_device_monitor.h"
#include "ui/visuals/quality_connection.h"
#include "ui/visuals/triangle.h"

using namespace platform::ui;

namespace {

using ui_test::Gallery;

// A fixed box that holds an absolutely placed indicator.
Element* Holder(float size) {
    auto* h = new Element();
    h->Style().SetWidth(Length::Px(size));
    h->Style().SetHeight(Length::Px(size));
    return h;
}

TEST_F(Gallery, UnitAngleIndicators) {
    Use(".ring { border: 2px solid #5E5E5E; border-radius: 60px; }");
    auto* row = Row("DeviceIndicatorCircular: S at 0, M at 45, S at 200, M dragged to 300; crosshair; degree icons 100, 30");
    std::vector<DeviceIndicatorCircular*> indicators;
    const std::vector<std::pair<AoDeviceType, float>> specs = {
        {AoDeviceType::Aos, 0}, {AoDeviceType::Aom, 45}, {AoDeviceType::Aos, 200}, {AoDeviceType::Aom, 300}};
    for (const auto& [type, angle] : specs) {
        auto* holder = Put(row, Holder(140));
        auto* d = new DeviceIndicatorCircular();
        d->SetSize(120);
        d->SetTriangleSize(18);
        d->SetTriangleOffset(4);
        d->SetType(type);
        d->AddToClassList("ring");
        holder->Add(d);
        d->SetAngle(angle);
        indicators.push_back(d);
    }
    auto* cross = Put(row, new CrosshairIcon());
    Put(row, new DegreeIcon());
    Put(row, new DegreeIcon(30, "DegreeIcon"));
    auto* marks = Row("Triangle: default, S, M, large");
    Put(marks, new Triangle());
    auto* ts = Put(marks, new Triangle(24, 24));
    ts->SetFill(DeviceIndicatorCircular::COLOR_S);
    auto* tm = Put(marks, new Triangle(24, 24));
    tm->SetFill(DeviceIndicatorCircular::COLOR_M);
    Put(marks, new Triangle(48, 48));
    const QImage img = Shoot("unit_angle_indicators");
    // Marker colours: S at the top of its square, M at 45 degrees (upper right).
    const QRectF s = indicators[0]->Indicator()->WorldBound();
    EXPECT_TRUE(Near(img.pixelColor(s.center().toPoint() - QPoint(0, 3)), DeviceIndicatorCircular::COLOR_S));
    const QRectF m = indicators[1]->Indicator()->WorldBound();
    const QRectF mBox = indicators[1]->WorldBound();
    EXPECT_GT(m.center().x(), mBox.center().x() + 20);
    EXPECT_LT(m.center().y(), mBox.center().y() - 20);
    EXPECT_TRUE(Near(img.pixelColor(m.center().toPoint()), DeviceIndicatorCircular::COLOR_M));
    EXPECT_TRUE(Near(At(img, cross, {40, 40}), CrosshairIcon::DEFAULT_INNER));
    EXPECT_TRUE(Near(At(img, cross, {40, 4}), CrosshairIcon::DEFAULT_INNER));  // a bar
    EXPECT_TRUE(Near(At(img, cross, {20, 20}), CrosshairIcon::DEFAULT_OUTER));
    EXPECT_TRUE(Near(At(img, ts, {12, 8}), DeviceIndicatorCircular::COLOR_S));
}

TEST_F(Gallery, BatteryAndLinkQualityIcons) {
    screen->AddStyleSheet(StyleSheet::Load("BatteryIcon"));
    auto* batteries = Row("BatteryIcon: 1, 0.8, 0.5, 0.25, 0.1, unknown (-1), disabled");
    std::vector<BatteryIcon*> icons;
    for (float charge : {1.0f, 0.8f, 0.5f, 0.25f, 0.1f, -1.0f, 0.9f}) {
        icons.push_back(Put(batteries, new BatteryIcon(charge, BatteryIcon::StyleResource)));
    }
    icons.back()->SetEnabled(false);
    auto* bars = Row("QualityConnection: levels 0 to 4, and 4 at 40 px");
    std::vector<QualityConnection*> levels;
    for (unsigned level = 0; level <= 4; ++level) {
        levels.push_back(Put(bars, new QualityConnection()));
        levels.back()->SetLevel(level);
    }
    auto* big = Put(bars, new QualityConnection());
    big->Style().SetWidth(Length::Px(40));
    big->Style().SetHeight(Length::Px(40));
    big->SetLevel(4);
    const QImage img = Shoot("battery_and_link_quality");
    // Fillers: green when high, orange when medium, red when low; nothing when unknown.
    EXPECT_TRUE(Near(At(img, icons[0]->Filler(), {4, 4}), QColor("#99FF5A")));
    EXPECT_TRUE(Near(At(img, icons[2]->Filler(), {2, 4}), QColor("#FFB23F")));
    EXPECT_TRUE(Near(At(img, icons[4]->Filler(), {1, 4}), QColor("#FF4D4D")));
    EXPECT_TRUE(Near(At(img, icons[5]->Body(), {8, 7}), QColor("#121212")));
    EXPECT_TRUE(Near(At(img, icons[6]->Body(), {8, 7}), QColor("#121212")));
    // Bars: the tallest bar is lit only at level 4; the shortest from level 1.
    EXPECT_TRUE(Near(At(img, levels[0], {1, 18}), QualityConnection::COLOR_INACTIVE));
    EXPECT_TRUE(Near(At(img, levels[1], {1, 18}), QualityConnection::COLOR_ACTIVE));
    EXPECT_TRUE(Near(At(img, levels[3], {18, 4}), QualityConnection::COLOR_INACTIVE));
    EXPECT_TRUE(Near(At(img, levels[4], {18, 4}), QualityConnection::COLOR_ACTIVE));
}

TEST_F(Gallery, UnitMonitors) {
    auto devices = std::make_unique<Devices>();
    devices->Initialize();
    devices->AOS().SetBattery(0.95f);
    devices->AOS().SetConnectionQuality(DeviceLink::BluetoothConnectionQulaity::Excellent);
    devices->AOM().SetBattery(0.3f);
    devices->AOM().SetConnectionQuality(DeviceLink::BluetoothConnectionQulaity::Fair);
    screen->AddStyleSheet(StyleSheet::Load("DeviceMonitor"));
    screen->AddStyleSheet(StyleSheet::Load("ExtendedDeviceMonitor"));
    auto* top = Row("DeviceMonitors (top bar): S excellent link, 95 %; M fair link, 30 %");
    auto* pair = Put(top, new DeviceMonitors());
    auto* home = Row("DeviceMonitor built unconnected: M not connected, S connected");
    Models::Device spare(nullptr, AoDeviceType::Aos);
    spare.SetBattery(0.6f);
    spare.SetConnectionQuality(DeviceLink::BluetoothConnectionQulaity::Good);
    auto* unconnected = Put(home, new DeviceMonitor(DeviceStatus::UNCONNECTED, "M", devices->AOM(), false));
    auto* connected = Put(home, new DeviceMonitor(DeviceStatus::UNCONNECTED, "S", spare, false));
    spare.SetIsConnected(true);
    auto* ext = Row("ExtendedDeviceMonitor: ok AOS; warning AOM; error AOS with 10 %");
    auto* e1 = Put(ext, new ExtendedDeviceMonitor(DeviceStatus::OK, AoDeviceType::Aos, "6.2.1", "C47F51A0B2", 1.0f, false));
    Put(ext, new ExtendedDeviceMonitor(DeviceStatus::WARNING, AoDeviceType::Aom, "5.0.3", "D0F2A81C33", 0.5f, false));
    Put(ext, new ExtendedDeviceMonitor(DeviceStatus::ERROR, AoDeviceType::Aos, "6.0.0", "A1B2C3D4E5", 0.1f, false));
    const QImage img = Shoot("unit_monitors");
    EXPECT_TRUE(Near(At(img, pair->S()->Icon(), {6, 4}), DeviceIndicatorCircular::COLOR_S));
    EXPECT_TRUE(Near(At(img, pair->M()->Icon(), {6, 4}), DeviceIndicatorCircular::COLOR_M));
    EXPECT_TRUE(Near(At(img, e1->NameIcon(), {6, 4}), DeviceIndicatorCircular::COLOR_S));
    EXPECT_TRUE(Near(At(img, pair->S()->Quality(), {18, 3}), QualityConnection::COLOR_ACTIVE));
    EXPECT_TRUE(Near(At(img, pair->M()->Quality(), {18, 3}), QualityConnection::COLOR_INACTIVE));  // fair: 2 bars
    EXPECT_TRUE(Near(At(img, pair->M()->Quality(), {7, 18}), QualityConnection::COLOR_ACTIVE));
    EXPECT_TRUE(connected->ClassListContains("device-monitor--ok"));
    EXPECT_TRUE(unconnected->ClassListContains("device-monitor--unconnected"));
    panel.Clear();
}

}  // namespace
