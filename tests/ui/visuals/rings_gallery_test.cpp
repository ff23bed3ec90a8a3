// Renders the rings, the progress gauges and the method views in their main states. The pictures
// go to $AO_GALLERY_DIR when it is set (to look at them); the checks read the pixels whose colour
// carries meaning (measured, highlighted, active, filled, progress).
#include <gtest/gtest.h>

#include <cmath>

#include "platform/qt/markup.h"
#include "tests/ui/kit/gallery_fixture.h"
#include "ui/visuals/measuring_information_view.h"
#include "ui/visuals/progress_rings.h"
#include "ui/visuals/radial_sector.h"
#include "ui/visuals/radial_tick_segmented.h"
#include "ui/visuals/radial_tick_sweep.h"
#include "ui/visuals/rings_markup.h"

using namespace platform::ui;

namespace {

using ui_test::Gallery;

const QColor CYAN("#5ADBFF");
const QColor WHITE("#FFFFFF");
// 0.6 of 255, the colour a highlighted sector settles on.
const QColor GREY(153, 153, 153);
const QColor PLAIN(31, 31, 31);

// Returns the element itself, so that a new ring can be sized inside the call that puts it in a
// row.
template <class T>
T* Sized(T* e, float w, float h) {
    e->Style().SetWidth(Length::Px(w));
    e->Style().SetHeight(Length::Px(h));
    return e;
}

// The pixel at a ring angle (0 at the top) and radius from the element's centre.
QColor AtRing(Gallery& g, const QImage& img, Element* e, float ringAngle, float radius) {
    // Screen y grows downwards, so taking off 90 degrees puts 0 at the top and lets angles run
    // clockwise. With the centre at (200, 200) and radius 166, ring angle 90 gives a = 0 and the
    // pixel (366, 200).
    const QRectF box = e->WorldBound();
    const double a = (ringAngle - 90.0) * M_PI / 180.0;
    return img.pixelColor(static_cast<int>(std::lround(box.center().x() + radius * std::cos(a))),
                          static_cast<int>(std::lround(box.center().y() + radius * std::sin(a))));
}

struct RingGallery : Gallery {
    void SetUp() override {
        Gallery::SetUp();
        RegisterRingsMarkup();
        panel.resize(1400, 1000);
    }
};

// Drives the rings through their setters, lets the animations finish, then samples at radius 166,
// the middle of the segmented ring's ticks (140.5 to 191.5).
TEST_F(RingGallery, TickAndSectorRings) {
    auto* row = Row("RadialTickSegmented: three measured points, one highlighted, one active; a markup pattern; "
                    "RadialSector: plain, highlighted (45), active (90), hidden (180)");
    auto* points = Put(row, Sized(new RadialTickSegmented(), 400, 400));
    points->SetSectorColor("#5ADBFF");
    points->SetSectorLength("12");
    points->AddSector(0);
    points->AddSector(100);
    points->AddSector(220);
    // 300 is clear of the three 12-degree sectors, so the cursor can be sampled on its own.
    points->SetCursor(300);
    auto* pattern = Put(row, Sized(new RadialTickSegmented(), 400, 400));
    pattern->SetSectorLength("6,9,12");
    pattern->SetSectorColor("#FF5CFC,#00000000,#5ADBFF");
    // The lengths mirror to 6, 9, 12, 9, 6, which makes 42 degrees. A single angle tiles the ring:
    // 360 / 42 = 8.57 rounds to 9 sectors, their centres 42 degrees apart, starting at drawing
    // angle 0, which is ring angle 90.
    pattern->SetSectorAngles("0");
    // The cursor starts on tick 0, the tick sampled below for the pattern's first colour.
    pattern->SetShowCursor(false);
    auto* sectors = Put(row, Sized(new RadialSector(), 400, 400));
    sectors->SetSectorLength(45);
    // The added sectors start with no length and no alpha; they grow to full size before their
    // states change.
    clock.Advance(1500);
    // Indices follow the order of adding: 1 is the sector at 100, 2 the one at 220. In the
    // RadialSector, index times 45 gives the angle, so 4 is the one at 180.
    points->SetHighlight(1, true);
    points->SetActive(2, true);
    sectors->SetHighlight(1, true);
    sectors->SetActive(2, true);
    sectors->HideSector(4);
    // The colours approach their targets frame by frame, so a picture taken too early would show
    // blends that match none of the expected colours.
    clock.Advance(2000);
    const QImage img = Shoot("rings_tick_and_sector");
    // Sampled on ticks (every 3 degrees).
    EXPECT_TRUE(Near(AtRing(*this, img, points, 0, 166), CYAN));
    // 100 and 220 fall between ticks; 99 and 219 are the nearest ticks and lie well inside the
    // sectors.
    EXPECT_TRUE(Near(AtRing(*this, img, points, 99, 166), GREY));
    EXPECT_TRUE(Near(AtRing(*this, img, points, 219, 166), WHITE));
    EXPECT_TRUE(Near(AtRing(*this, img, points, 300, 166), WHITE));  // the cursor
    // One tile is centred at ring angle 342 and spans 321 to 363, so 0 lies in its last 6-degree
    // segment. The next spans 3 to 45, with its first transparent segment from 9 to 18, which
    // holds 12.
    EXPECT_TRUE(Near(AtRing(*this, img, pattern, 0, 166), QColor("#FF5CFC")));
    EXPECT_TRUE(Near(AtRing(*this, img, pattern, 12, 166), QColor("#121212")));  // the transparent segment
    EXPECT_TRUE(Near(AtRing(*this, img, sectors, 0, 166), PLAIN));
    EXPECT_TRUE(Near(AtRing(*this, img, sectors, 45, 166), GREY));
    EXPECT_TRUE(Near(AtRing(*this, img, sectors, 90, 166), WHITE));
    EXPECT_TRUE(Near(AtRing(*this, img, sectors, 180, 166), QColor("#121212")));  // hidden: background
}

TEST_F(RingGallery, SweepStaticAndProgressRings) {
    auto* row = Row("RadialTickSweep: swept 0..200 with the cursor at 200; RadialTicks 0..180 every 6; "
                    "SemiCircularProgressBar 0 (stub), 0.5; RadialProgress 0.75");
    auto* sweep = Put(row, Sized(new RadialTickSweep(), 400, 400));
    sweep->SetFilledTickColor({0.35f, 0.86f, 1.0f, 1.0f});
    // The first fill only anchors the sweep and fills no tick.
    sweep->Fill(0);
    // Each fill takes the shorter arc from the last position, so a single jump from 0 to 200 would
    // go backwards over 160 degrees. Steps of 10 keep the sweep clockwise.
    for (int a = 10; a <= 200; a += 10) sweep->Fill(static_cast<float>(a));
    sweep->SetCursor(200);
    auto* ticks = Put(row, Sized(new RadialTicks(), 400, 400));
    // Both ends count: 0 to 180 in steps of 6 gives 31 ticks.
    ticks->SetEndAngleDeg(180);
    ticks->SetStepDeg(6);
    auto* bars = Put(row, new Element());
    auto* zero = new SemiCircularProgressBar();
    zero->SetTitle("Q");
    bars->Add(zero);
    auto* half = new SemiCircularProgressBar();
    half->SetTitle("P");
    half->SetPrimaryColor({0.6f, 1.0f, 0.35f, 1});
    half->SetProgress(0.5f, true);
    bars->Add(half);
    auto* full = Put(row, new RadialProgress());
    full->SetProgress(0.75f);
    const QImage img = Shoot("rings_sweep_and_progress");
    const QColor filled = QColor::fromRgbF(0.35f, 0.86f, 1.0f);
    EXPECT_TRUE(Near(AtRing(*this, img, sweep, 90, 166), filled));
    EXPECT_FALSE(Near(AtRing(*this, img, sweep, 270, 166), filled));
    // 200 / 3 = 66.7 rounds to tick 67, which stands at 201 degrees.
    EXPECT_TRUE(Near(AtRing(*this, img, sweep, 201, 166), WHITE));
    // The half ring: drawn to the top at 0.5, the right end still the track.
    const QRectF h = half->WorldBound();
    // The primary colour set above, times 255: 0.6 gives 153 and 0.35 gives 89.
    EXPECT_TRUE(Near(img.pixelColor(static_cast<int>(h.center().x()), static_cast<int>(h.top() + 16)), QColor(153, 255, 89)));
    EXPECT_TRUE(Near(img.pixelColor(static_cast<int>(h.right() - 16), static_cast<int>(h.bottom() - 20)),
                     QColor::fromRgbF(0.06f, 0.14f, 0.33f)));
    const QRectF f = full->WorldBound();
    EXPECT_TRUE(Near(img.pixelColor(static_cast<int>(f.left() + 2), static_cast<int>(f.center().y())), QColor("#3D8BFF")));
}

// The overlay's template with one method's ring displayed, driven as the overlay drives it.
struct ViewGallery : RingGallery {
    // Hides the listed rings before showing the chosen one, so no two of them overlap in the
    // picture. The lookups are dereferenced directly, so the template must hold an element under
    // each of these names. A type not named in the chain shows MirelSector.
    MeasuringInformationUI* Template(Element* row, MeasurementMethodType type) {
        auto* ui = Put(row, new MeasuringInformationUI());
        for (auto name : {"Clock", "MirelAngle", "MirelPoints", "MirelSpin", "MirelSector"}) {
            ui->Q<Element>(name)->Style().SetDisplay(platform::ui::Display::None);
        }
        const char* shown = type == MeasurementMethodType::Oclock       ? "Clock"
                            : type == MeasurementMethodType::MirelAngle  ? "MirelAngle"
                            : type == MeasurementMethodType::MirelPoints ? "MirelPoints"
                            : type == MeasurementMethodType::MirelSpin   ? "MirelSpin"
                                                                         : "MirelSector";
        ui->Q<Element>(shown)->Style().SetDisplay(platform::ui::Display::Flex);
        return ui;
    }
};

TEST_F(ViewGallery, MethodViews) {
    // Replaces the size set by the fixture to make room for two rows of templates.
    panel.resize(1500, 1300);
    auto* row = Row("Clock after the 9 o'clock point, 12 measurable; MirelSector after NE and E, hovering S; "
                    "MirelAngle with two points");
    auto* clockUi = Template(row, MeasurementMethodType::Oclock);
    ClockMethodView clockView;
    clockView.Initialize(clockUi->Q<Element>("MeasuringSector"));
    ClockMethodViewData clockData;
    clockView.Show(clockData);
    // The views get their state from the data object passed with each call, so its fields are set
    // before the call that should show them.
    clockData.PointsCount = 1;
    clockView.UpdateProgress(clockData, MeasurementStage::Measuring, 1);
    clockData.IsPositionMeasureble = true;
    clockView.OnHeadsRotation(clockData, 0);

    auto* sectorUi = Template(row, MeasurementMethodType::MirelSector);
    MirelSectorMethodView sectorView;
    sectorView.Initialize(sectorUi->Q<Element>("MeasuringSector"));
    MirelSectorMethodViewData sectorData;
    // The count and the sector advance together, with one update per point, as in a real run of
    // measurements.
    for (auto s : {MirelSectorMethod::SectorsPositions::NE, MirelSectorMethod::SectorsPositions::E}) {
        sectorData.PointsCount += 1;
        sectorData.CurrentSector = s;
        sectorView.UpdateProgress(sectorData, MeasurementStage::Measuring, 1);
    }
    sectorData.IsPositionMeasureble = true;
    // 185 is off the centre of S at 180, so the check below also covers mapping a heads angle to
    // the sector around it.
    sectorView.OnHeadsRotation(sectorData, 185);

    auto* angleUi = Template(row, MeasurementMethodType::MirelAngle);
    MirelAngleMethodView angleView;
    angleView.Initialize(angleUi->Q<Element>("MeasuringSector"));
    MirelAngleMethodViewData angleData;
    for (float a : {20.0f, 140.0f}) {
        angleData.PointsCount += 1;
        angleData.PointAngle = a;
        angleView.UpdateProgress(angleData, MeasurementStage::Measuring, 1);
    }
    // The heads angle places the cursor: 250 / 3 = 83.3 rounds to tick 83, at 249 degrees.
    angleView.OnHeadsRotation(angleData, 250);

    auto* row2 = Row("MirelSpin swept from 0 to 140 while measuring; MirelPoints with five points; the bars at 0.4 and 0.7");
    auto* spinUi = Template(row2, MeasurementMethodType::MirelSpin);
    auto* sweep = spinUi->Q<RadialTickSweep>("MirelSpin");
    // This ring is driven directly, without a method view, so the test has to anchor the sweep
    // itself before filling.
    sweep->Fill(0);
    for (int a = 10; a <= 140; a += 10) sweep->Fill(static_cast<float>(a));
    sweep->SetCursor(140);
    auto* pointsUi = Template(row2, MeasurementMethodType::MirelPoints);
    MirelPointsMethodView pointsView;
    pointsView.Initialize(pointsUi->Q<Element>("MeasuringSector"));
    MirelPointsMethodViewData pointsData;
    for (float a : {10.0f, 80.0f, 150.0f, 220.0f, 290.0f}) {
        pointsData.PointsCount += 1;
        pointsData.PointAngle = a;
        pointsView.UpdateProgress(pointsData, MeasurementStage::Measuring, 1);
    }
    for (auto* ui : {spinUi, pointsUi}) {
        ui->Q<SemiCircularProgressBar>("Quality")->SetProgress(0.4f, false);
        ui->Q<SemiCircularProgressBar>("Points")->SetProgress(0.7f, false);
    }
    // One advance finishes the animations of all the views; the measured sectors must have faded
    // out before the background is sampled in their place.
    clock.Advance(3000);
    const QImage img = Shoot("method_views");
    // The samples need the box of the ring itself, since AtRing measures from the centre of the
    // element it is given.
    auto* clockRing = clockUi->Q<Element>("Clock");
    EXPECT_TRUE(Near(AtRing(*this, img, clockRing, 270, 166), QColor("#121212")));  // measured: gone
    EXPECT_TRUE(Near(AtRing(*this, img, clockRing, 0, 166), WHITE));              // next and measurable
    auto* sectorRing = sectorUi->Q<Element>("MirelSector");
    EXPECT_TRUE(Near(AtRing(*this, img, sectorRing, 135, 166), QColor(110, 110, 110)));  // suggested SE
    EXPECT_TRUE(Near(AtRing(*this, img, sectorRing, 180, 166), WHITE));                  // hovered S
    EXPECT_TRUE(Near(AtRing(*this, img, sectorRing, 45, 166), QColor("#121212")));       // measured NE
    auto* angleRing = angleUi->Q<Element>("MirelAngle");
    // The point at 140 is sampled on its nearest tick, 47 times 3 = 141.
    EXPECT_TRUE(Near(AtRing(*this, img, angleRing, 141, 166), CYAN));
    EXPECT_TRUE(Near(AtRing(*this, img, angleRing, 249, 166), WHITE));  // the cursor
}

}  // namespace
