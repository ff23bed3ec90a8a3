// Renders the unit widgets in their main states. The pictures go to $AO_GALLERY_DIR when it is
// set (to look at them); the checks read the pixels whose colour carries meaning.
#include <gtest/gtest.h>

#include "tests/ui/kit/gallery_fixture.h"
#include "ui/visuals/crosshair_icon.h"
#include "ui/visuals/degree_icon.h"
#include "ui/visuals/device_indicator_circular.h"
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

}  // namespace
