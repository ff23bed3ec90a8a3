// Renders the unit widgets in their main states. The pictures go to $AO_GALLERY_DIR when it is
// set (to look at them); the checks read the pixels whose colour carries meaning.
#include <gtest/gtest.h>

#include <memory>

#include "alignment/measure/devices_rotation_validator.h"
#include "device/units/devices.h"
#include "tests/ui/kit/gallery_fixture.h"
#include "ui/visuals/battery_icon.h"
#include "ui/visuals/crosshair_icon.h"
#include "ui/visuals/degree_icon.h"
#include "ui/visuals/device_indicator_circular.h"
#include "ui/visuals/device_measurement_data_ui.h"
#include "ui/visuals/device_monitor.h"
#include "ui/visuals/device_monitors.h"
#include "ui/visuals/extended_device_monitor.h"
#include "ui/visuals/laser_position.h"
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
    auto* row = Row("DeviceIndicatorCircular: S at 0, M at 45, S at 200, M at 300, S at 180 outside its square");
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
    // A marker outside the square, on a ring around it, as the overlay places them.
    auto* outsideHolder = Put(row, Holder(160));
    auto* outside = new DeviceIndicatorCircular();
    outside->SetSize(120);
    outside->SetTriangleSize(18);
    outside->SetTriangleOffset(-18);
    outside->SetType(AoDeviceType::Aos);
    outside->AddToClassList("ring");
    outside->Style().SetLeft(Length::Px(20));
    outside->Style().SetTop(Length::Px(20));
    outsideHolder->Add(outside);
    outside->SetAngle(180);
    auto* marks = Row("CrosshairIcon; DegreeIcon at 100 and 30; Triangle: default, S, M, large");
    auto* cross = Put(marks, new CrosshairIcon());
    Put(marks, new DegreeIcon());
    Put(marks, new DegreeIcon(30, "DegreeIcon"));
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
    // Outside the square: at 180 degrees the marker's centre lies below the box (18 - 9 px, less
    // the 2 px ring border inside which the marker is placed).
    const QRectF o = outside->Indicator()->WorldBound();
    const QRectF oBox = outside->WorldBound();
    EXPECT_NEAR(o.center().x(), oBox.center().x(), 1.0);
    EXPECT_NEAR(o.center().y(), oBox.bottom() + 7, 1.0);
    EXPECT_TRUE(Near(img.pixelColor(o.center().toPoint()), DeviceIndicatorCircular::COLOR_S));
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
    auto* e1 =
        Put(ext, new ExtendedDeviceMonitor(DeviceStatus::OK, AoDeviceType::Aos, "6.2.1", "C47F51A0B2", 1.0f, false));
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

TEST_F(Gallery, LaserPositions) {
    screen->AddStyleSheet(StyleSheet::Load("LaserPosition"));
    auto* row = Row("LaserPosition: S 2 mm normal; M 2 mm normal; M -9 mm caution; S 20 mm alert; M unreliable");
    auto* s = Put(row, new LaserPosition(2.0f, AoDeviceType::Aos, {}, false));
    auto* m = Put(row, new LaserPosition(2.0f, AoDeviceType::Aom, {}, false));
    auto* caution = Put(row, new LaserPosition(0.0f, AoDeviceType::Aom, {}, false));
    caution->SetQuality(MeasurementQuality::Caution);
    caution->SetValue(-9.0f);
    auto* alert = Put(row, new LaserPosition(0.0f, AoDeviceType::Aos, {}, false));
    alert->SetQuality(MeasurementQuality::Alert);
    alert->SetValue(20.0f);
    auto* unreliable = Put(row, new LaserPosition(1.0f, AoDeviceType::Aom, {}, false));
    unreliable->SetQuality(MeasurementQuality::Unreliable);
    unreliable->SetValue(5.0f);
    auto* pairRow = Row("Lasers: shown");
    Put(pairRow, new Lasers());
    const QImage img = Shoot("laser_positions");
    // In the central zone the moving line is green, outside it orange, overloaded red.
    auto lineColour = [&](LaserPosition* l) { return At(img, l->LineHorizontal(), {30, 1}); };
    EXPECT_TRUE(Near(lineColour(s), QColor("#99FF5A")));
    EXPECT_TRUE(Near(lineColour(caution), QColor("#FFB23F")));
    EXPECT_TRUE(Near(lineColour(alert), QColor("#FF4D4D")));
    // 2 mm moves the stationary unit's line 3 px down and the movable unit's 3 px up.
    EXPECT_NEAR(s->LineHorizontal()->WorldBound().top() - m->LineHorizontal()->WorldBound().top(), 6.0, 1.0);
    EXPECT_EQ(unreliable->ValueLabel()->Text(), "?");
}

TEST_F(Gallery, UnitDataPanel) {
    auto devices = std::make_unique<Devices>();
    devices->Initialize();
    DevicesRotationValidator validator;
    validator.Initialize();
    validator.SetTargetRotation(90);
    devices->AOS().SetAngle(91.0f);
    devices->AOM().SetAngle(88.5f);
    devices->AOS().SetLaserValue(1.25);
    devices->AOM().SetLaserValue(-6.5);
    devices->AOM().SetLaserQuality(MeasurementQuality::Caution);
    auto* row = Row("DeviceMeasurementDataUI: target 90, S at 91, M at 88.5; lasers 1.25 mm and -6.5 mm (caution)");
    auto* ui = Put(row, new DeviceMeasurementDataUI(true, false));
    ui->Show();
    auto* row2 = Row("Without circular indicators, never bound: its initial texts");
    auto* plain = Put(row2, new DeviceMeasurementDataUI(true, true));
    auto* trackRow = Row("BubbleTrack at 208 and 416 px");
    auto* t1 = Put(trackRow, new BubbleTrack());
    t1->Style().SetWidth(Length::Px(208));
    t1->Style().SetHeight(Length::Px(10));
    auto* t2 = Put(trackRow, new BubbleTrack());
    t2->Style().SetWidth(Length::Px(416));
    t2->Style().SetHeight(Length::Px(16));
    panel.resize(1100, 720);
    const QImage img = Shoot("unit_data_panel");
    // Bubbles in the unit colours: S a third to the right (+1 of 3 degrees), M half to the left.
    const QRectF track = ui->Track()->WorldBound();
    const QRectF bs = ui->BubbleS()->WorldBound();
    const QRectF bm = ui->BubbleM()->WorldBound();
    EXPECT_NEAR(bs.center().x() - track.center().x(), 100.0 / 3.0, 3.0);
    EXPECT_NEAR(bm.center().x() - track.center().x(), -50.0, 3.0);
    EXPECT_TRUE(Near(img.pixelColor(bs.center().toPoint() + QPoint(0, 7)), DeviceIndicatorCircular::COLOR_S));
    EXPECT_TRUE(Near(img.pixelColor(bm.center().toPoint() + QPoint(0, 7)), DeviceIndicatorCircular::COLOR_M));
    EXPECT_TRUE(Near(At(img, t2, {208, 8}), BubbleTrack::COLOR_GREEN));
    EXPECT_TRUE(Near(At(img, t2, {10, 8}), BubbleTrack::COLOR_RED));
    EXPECT_TRUE(Near(At(img, t2, {100, 8}), BubbleTrack::COLOR_ORANGE));
    EXPECT_TRUE(Near(At(img, t2, {1, 1}), QColor("#121212")));  // the rounded end leaves the corner
    EXPECT_EQ(plain->IndicatorS(), nullptr);
    panel.Clear();
}

}  // namespace
