// The five method views over the rings of the measuring-information template: the clock's
// hidden and highlighted positions with their labels, the tick-ring views' sectors per point,
// the continuous view's fill by stage, the sector view's measured, hovered and suggested sectors;
// capture and restore; the view data's factory and cast.
#include <gtest/gtest.h>

#include <memory>

#include "alignment/measure/measurement.h"
#include "alignment/measure/measurement_method_view_data.h"
#include "tests/ui/visuals/rings_test_support.h"
#include "ui/visuals/measuring_information_view.h"
#include "ui/visuals/method_views.h"
#include "ui/visuals/rings_markup.h"

using namespace platform::ui;
using S = MirelSectorMethod::SectorsPositions;

namespace {

// Shared ground for the view tests: a panel holding one measuring-information template, whose
// "MeasuringSector" element is what a view is initialized on. The views find their rings and
// labels below that element, so a test needs no document or scene around them.
struct MethodViews : ui_test::UiFixture {
    void SetUp() override {
        UiFixture::SetUp();
        RegisterRingsMarkup();
        panel.resize(700, 800);
        root = Make<MeasuringInformationUI>();
        sector = root->Q<Element>("MeasuringSector");
        // A fatal failure in SetUp makes gtest skip the test body, so the tests may use sector
        // without checking it again.
        ASSERT_NE(sector, nullptr);
    }
    // Runs the fake clock for 3000 ms so that running fades end. Sectors that are fading out still
    // count in SectorsCount(), so a test settles before it reads the final number.
    void Settle() { clock.Advance(3000); }

    // The flags come in ring order, so element i of the result belongs to sector i and can be
    // compared with a literal list.
    std::vector<bool> Hidden(RadialSector* ring) {
        std::vector<bool> out;
        for (const auto& s : ring->Sectors()) out.push_back(s.Hidden);
        return out;
    }
    std::vector<bool> Highlighted(RadialSector* ring) {
        std::vector<bool> out;
        for (const auto& s : ring->Sectors()) out.push_back(s.Highlighted);
        return out;
    }
    // Gives the centres of the highlighted sectors in whole degrees, in ring order and not in the
    // order of suggestion: the neighbours of 45 come out as {0, 90}.
    std::vector<int> HighlightedAngles(RadialSector* ring) {
        std::vector<int> out;
        for (const auto& s : ring->Sectors()) {
            if (s.Highlighted) out.push_back(static_cast<int>(s.CenterDeg));
        }
        return out;
    }
    // The order of the result is fixed by the list in the loop, not by when the classes were
    // added. Expected lists must therefore name hidden before highlighted before active.
    static QStringList StateClasses(Label* label) {
        QStringList out;
        for (const char* c : {"hidden", "highlighted", "active"}) {
            if (label->ClassListContains(c)) out << c;
        }
        return out;
    }

    MeasuringInformationUI* root = nullptr;
    Element* sector = nullptr;
};

TEST_F(MethodViews, TheTemplateHoldsTheNamedElements) {
    for (const char* name : {"MeasuringSector", "Quality", "Points", "S", "M", "Clock", "MirelAngle", "MirelPoints",
                             "MirelSpin", "MirelSector", "9", "12", "3"}) {
        EXPECT_NE(root->Q<Element>(name), nullptr) << name;
    }
    // This local hides the fixture's clock, so inside this test the plain name means the view and
    // cannot advance the time.
    ClockMethodView clock;
    clock.Initialize(sector);
    ASSERT_NE(clock.Ring(), nullptr);
    // Sector i of the clock ring stands at label i: 9, 12 and 3 o'clock.
    ASSERT_EQ(clock.Ring()->Sectors().size(), 3u);
    // Angles run clockwise from 12 o'clock at 30 degrees an hour, so 9 o'clock is 9 * 30 = 270 and
    // 3 o'clock is 90.
    EXPECT_FLOAT_EQ(clock.Ring()->Sectors()[0].CenterDeg, 270);
    EXPECT_FLOAT_EQ(clock.Ring()->Sectors()[1].CenterDeg, 0);
    EXPECT_FLOAT_EQ(clock.Ring()->Sectors()[2].CenterDeg, 90);
    MirelSectorMethodView sectors;
    sectors.Initialize(sector);
    ASSERT_EQ(sectors.Ring()->Sectors().size(), 8u);
    // Eight sectors of 45 degrees make the index the angle divided by 45. The sector tests below
    // count on it when they expect index 4 for south, at 180.
    for (size_t i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(sectors.Ring()->Sectors()[i].CenterDeg, 45.0f * static_cast<float>(i));
    MirelAngleMethodView angle;
    angle.Initialize(sector);
    // Unlike the other two rings, this one starts empty; its sectors come with the measured
    // points.
    EXPECT_EQ(angle.Ring()->SectorsCount(), 0);
}

TEST_F(MethodViews, ClockHidesTheMeasuredPositionsAndHighlightsTheNext) {
    ClockMethodView view;
    view.Initialize(sector);
    ClockMethodViewData data;
    view.Show(data);
    struct Step {
        int points;
        std::vector<bool> hidden;
        std::vector<bool> highlighted;
    };
    // The rows share one view and one data object, so each starts from the state the row before it
    // left, and reordering them changes the expected values. The highlighted index equals the
    // number of points while that is below 3; with 3 points no position is left to highlight.
    const std::vector<Step> steps = {
        {0, {false, false, false}, {true, false, false}},
        {1, {true, false, false}, {false, true, false}},
        {2, {true, true, false}, {false, false, true}},
        {3, {true, true, true}, {false, false, false}},
        {1, {true, false, false}, {false, true, false}},  // two back at once
        {3, {true, false, true}, {false, false, false}},  // a jump hides one per update: position n - 1
    };
    for (const auto& s : steps) {
        data.PointsCount = s.points;
        view.UpdateProgress(data, MeasurementStage::Measuring, 1);
        EXPECT_EQ(Hidden(view.Ring()), s.hidden) << s.points;
        EXPECT_EQ(Highlighted(view.Ring()), s.highlighted) << s.points;
        for (int i = 0; i < 3; ++i) {
            // A label must carry the same state as its sector, so both are compared with the same
            // row.
            EXPECT_EQ(view.ClockLabel(i)->ClassListContains("hidden"), s.hidden[static_cast<size_t>(i)]) << s.points << " " << i;
            EXPECT_EQ(view.ClockLabel(i)->ClassListContains("highlighted"), s.highlighted[static_cast<size_t>(i)]);
        }
    }
    // PreStart starts over.
    data.PointsCount = 0;
    // The last row left positions 0 and 2 hidden. PreStart with no points has to bring both back
    // and highlight the first position again.
    view.UpdateProgress(data, MeasurementStage::PreStart, 1);
    EXPECT_EQ(Hidden(view.Ring()), (std::vector<bool>{false, false, false}));
    EXPECT_EQ(StateClasses(view.ClockLabel(0)), QStringList{"highlighted"});
}

TEST_F(MethodViews, ClockActivatesTheNextPositionOnlyOnAChange) {
    ClockMethodView view;
    view.Initialize(sector);
    ClockMethodViewData data;
    data.PointsCount = 1;
    data.IsPositionMeasureble = true;
    // One point is taken, so the next position is index 1. The view picks it by the number of
    // points, not by the angle passed in.
    view.OnHeadsRotation(data, 10);
    EXPECT_EQ(view.Ring()->ActiveSectorIndex(), 1);
    EXPECT_EQ(StateClasses(view.ClockLabel(1)), QStringList{"active"});
    // Taking the active mark away by hand makes a skipped call visible: had the next call done its
    // work again, the index would be back at 1 instead of -1.
    view.Ring()->RemoveActive();
    view.OnHeadsRotation(data, 20);  // same count and measurability: cached, nothing done
    EXPECT_EQ(view.Ring()->ActiveSectorIndex(), -1);
    // A change of measurability alone gets past the cached values, though the count and the angle
    // stay the same. Turning it off clears the label, and turning it on again lights sector 1 once
    // more.
    data.IsPositionMeasureble = false;
    view.OnHeadsRotation(data, 20);
    EXPECT_FALSE(view.ClockLabel(1)->ClassListContains("active"));
    data.IsPositionMeasureble = true;
    view.OnHeadsRotation(data, 20);
    EXPECT_EQ(view.Ring()->ActiveSectorIndex(), 1);
}

TEST_F(MethodViews, ClockStateSurvivesAMoveToAnotherRoot) {
    ClockMethodView view;
    view.Initialize(sector);
    ClockMethodViewData data;
    // The points are given one at a time because an update hides only position n - 1; going
    // straight to 2 would leave position 0 visible.
    for (int n : {1, 2}) {
        data.PointsCount = n;
        view.UpdateProgress(data, MeasurementStage::Measuring, 1);
    }
    data.IsPositionMeasureble = true;
    view.OnHeadsRotation(data, 0);
    Settle();
    auto state = view.CaptureState();
    ASSERT_NE(state, nullptr);

    auto* other = Make<MeasuringInformationUI>();
    // Initializing the same view again moves it to the second template, whose ring and labels have
    // seen no progress. The checks below then show what ApplyState carried over.
    view.Initialize(other->Q<Element>("MeasuringSector"));
    view.ApplyState(state.get());
    EXPECT_EQ(Hidden(view.Ring()), (std::vector<bool>{true, true, false}));
    EXPECT_EQ(view.Ring()->ActiveSectorIndex(), 2);
    // With two points taken, index 2 is both the next position, hence highlighted, and the
    // measurable one, hence active.
    EXPECT_EQ(StateClasses(view.ClockLabel(2)), (QStringList{"highlighted", "active"}));
    EXPECT_TRUE(view.ClockLabel(0)->ClassListContains("hidden"));
    // The label history came back in order: one step back un-hides position 2 first.
    data.PointsCount = 1;
    view.UpdateProgress(data, MeasurementStage::Measuring, 1);
    EXPECT_FALSE(view.ClockLabel(1)->ClassListContains("hidden"));
    EXPECT_TRUE(view.ClockLabel(0)->ClassListContains("hidden"));
    // A state of another view is ignored.
    MirelSectorMethodView::ViewState foreign;
    view.ApplyState(&foreign);
    EXPECT_EQ(view.Ring()->Sectors().size(), 3u);
}

TEST_F(MethodViews, TickRingViewsAddASectorPerPointAndUndoSeveralAtOnce) {
    // Both views run the same steps through their common base class, with the same type of data.
    for (bool points : {false, true}) {
        std::unique_ptr<TickRingMethodView> view;
        if (points) {
            view = std::make_unique<MirelPointsMethodView>();
        } else {
            view = std::make_unique<MirelAngleMethodView>();
        }
        view->Initialize(sector);
        ASSERT_NE(view->Ring(), nullptr);
        MirelAngleMethodViewData data;
        struct Step {
            int points;
            float angle;
            int sectors;
        };
        // An update with a higher count adds one sector, however far the count jumps: going from 2
        // to 5 points gives three sectors, not five. The last step drops to 1 point and starts the
        // fades, so the count is still 3 until the clock has run.
        for (const Step s : {Step{1, 10, 1}, Step{2, 50, 2}, Step{5, 90, 3}, Step{1, 0, 3}}) {
            data.PointsCount = s.points;
            data.PointAngle = s.angle;
            view->UpdateProgress(data, MeasurementStage::Measuring, 1);
            EXPECT_EQ(view->Ring()->SectorsCount(), s.sectors) << s.points;  // fading sectors still count
        }
        Settle();
        EXPECT_EQ(view->Ring()->SectorsCount(), 1);
        // The ring places a point 270 degrees on from its angle: 10 + 270 = 280. That the survivor
        // is at 280 also shows that the later points were removed and the first was kept.
        EXPECT_FLOAT_EQ(view->Ring()->Sectors()[0].CenterDeg, 280);  // the first point, at ring angle 10
        view->OnHeadsRotation(data, 90);
        // One tick covers 3 degrees, so 90 / 3 = 30.
        EXPECT_EQ(view->Ring()->CursorIndex(), 30);
        view->Hide();
        Settle();
        EXPECT_EQ(view->Ring()->SectorsCount(), 0);
    }
}

TEST_F(MethodViews, ContinuousViewFillsOnlyWhileMeasuring) {
    // OnHeadsRotation is given no stage, so the fill depends on a live measurement, which has to
    // be initialized before the view is turned.
    Models::Measurement measurement;
    measurement.Initialize();
    MirelSpinMethodView view;
    view.Initialize(sector);
    MirelSpinMethodViewData data;
    view.OnHeadsRotation(data, 0);
    view.OnHeadsRotation(data, 30);
    EXPECT_EQ(view.Ring()->FilledCount(), 0);  // PreStart: only the cursor moves
    EXPECT_EQ(view.Ring()->CursorIndex(), 10);
    measurement.Restart();
    // Restart does not take effect at once; the clock has to run before the stage is Measuring,
    // and the assertion below makes sure of it.
    clock.Advance(100);
    ASSERT_EQ(measurement.Stage(), MeasurementStage::Measuring);
    // The first call repeats the angle already reached, so the sweep starts at 30. Going on to 60
    // fills (60 - 30) / 3 = 10 ticks, and the sweep from 0 to 30 made before the start stays
    // unfilled.
    view.OnHeadsRotation(data, 30);
    view.OnHeadsRotation(data, 60);
    EXPECT_EQ(view.Ring()->FilledCount(), 10);
    auto state = view.CaptureState();
    // Refresh empties the ring over time, hence the wait before the zero is read. ApplyState then
    // brings the ten ticks back without any clock time.
    view.Refresh();
    clock.Advance(1000);
    EXPECT_EQ(view.Ring()->FilledCount(), 0);
    view.ApplyState(state.get());
    EXPECT_EQ(view.Ring()->FilledCount(), 10);
    // The clock runs once more while the local measurement and view still exist, so that what
    // follows from the reset does not wait until they are gone.
    measurement.Reset();
    clock.Advance(100);
}

TEST_F(MethodViews, SectorViewSuggestsTheNextSectors) {
    MirelSectorMethodView view;
    view.Initialize(sector);
    RadialSector* ring = view.Ring();
    // The view also writes to this object: the measured sectors, the variants for the second point
    // and the hovered sector. The same object must therefore be passed to each call.
    auto data = std::make_shared<MirelSectorMethodViewData>();
    auto point = [&](S s) {
        data->PointsCount += 1;
        data->CurrentSector = s;
        view.UpdateProgress(*data, MeasurementStage::Measuring, 1);
    };
    point(S::NE);
    EXPECT_EQ(HighlightedAngles(ring), (std::vector<int>{0, 90}));
    // The variants are ring indexes, not angles: NE is index 1, so its neighbours are 0 and 2.
    EXPECT_EQ(data->SecondPointVariants.first, 0);
    EXPECT_EQ(data->SecondPointVariants.second, 2);
    EXPECT_TRUE(ring->Sectors()[1].Hidden);
    point(S::E);
    EXPECT_EQ(HighlightedAngles(ring), (std::vector<int>{135}));  // continues the way the user went
    EXPECT_FALSE(data->SecondPointVariants.first.has_value());

    struct Case {
        int first, second, next;
    };
    // Arguments and result are angles. 270 then 315 is a step of +45 and wraps from 360 to 0; 0
    // then 315 counts as a step of -45 and leads to 270.
    for (const Case c : {Case{0, 45, 90}, Case{0, 315, 270}, Case{45, 90, 135}, Case{270, 315, 0}, Case{45, 0, 45},
                         Case{90, 45, 0}, Case{315, 270, 225}}) {
        EXPECT_EQ(MirelSectorMethodView::ResolveNextAfterTwo(c.first, c.second), c.next) << c.first << "," << c.second;
    }

    // The movable unit lights the sector under it while measurable and not measured.
    data->IsPositionMeasureble = true;
    // 185 lies in the sector centred on 180, which is index 4. An angle need not hit the centre.
    view.OnHeadsRotation(*data, 185);
    EXPECT_EQ(ring->ActiveSectorIndex(), 4);
    EXPECT_EQ(data->HoveredSector, S::S);
    view.OnHeadsRotation(*data, 95);  // over a measured sector: nothing active
    EXPECT_EQ(ring->ActiveSectorIndex(), -1);
    EXPECT_FALSE(data->HoveredSector.has_value());
    view.OnHeadsRotation(*data, 270);
    // The angle stays at 270, so the active mark can only go because the position is no longer
    // measurable.
    data->IsPositionMeasureble = false;
    view.OnHeadsRotation(*data, 270);
    EXPECT_EQ(ring->ActiveSectorIndex(), -1);

    // From three points on a recommendation is highlighted unless measured; a kept one shows
    // again after a point was taken back.
    data->RecommendedSector = S::W;
    point(S::SE);
    EXPECT_EQ(HighlightedAngles(ring), (std::vector<int>{270}));
    data->RecommendedSector = S::E;  // measured
    point(S::SW);
    EXPECT_TRUE(HighlightedAngles(ring).empty());
    data->RecommendedSector = S::W;
    // Taking a point back is told by three values together: the flag, the count already lowered,
    // and the sector that is removed. The view then drops SW from the measured list.
    data->RemoveMeasure = true;
    data->PointsCount -= 1;
    data->CurrentSector = S::SW;
    view.UpdateProgress(*data, MeasurementStage::Measuring, 1);
    data->RemoveMeasure = false;
    EXPECT_EQ(data->MeasuredSectors, (std::vector<S>{S::NE, S::E, S::SE}));
    EXPECT_EQ(HighlightedAngles(ring), (std::vector<int>{270}));
    EXPECT_EQ(Hidden(ring), (std::vector<bool>{false, true, true, true, false, false, false, false}));
}

TEST_F(MethodViews, SectorViewTakingTheOnlyPointBackRedrawsThePlainRing) {
    MirelSectorMethodView view;
    view.Initialize(sector);
    MirelSectorMethodViewData data;
    data.PointsCount = 1;
    data.CurrentSector = S::NE;
    view.UpdateProgress(data, MeasurementStage::Measuring, 1);
    data.PointsCount = 0;
    data.RemoveMeasure = true;
    // The count is 0 and the flag is set, so NE leaves the list and, with no point left to
    // continue from, no neighbour is suggested.
    view.UpdateProgress(data, MeasurementStage::Measuring, 1);
    EXPECT_TRUE(data.MeasuredSectors.empty());
    EXPECT_EQ(Hidden(view.Ring()), std::vector<bool>(8, false));
    EXPECT_TRUE(HighlightedAngles(view.Ring()).empty());
    // Points NE then N suggest NE again, which is measured: nothing is highlighted.
    data = MirelSectorMethodViewData();
    // The fresh data object also drops the RemoveMeasure flag left from above; with it still set,
    // this update would take a point back instead of adding one.
    data.PointsCount = 1;
    data.CurrentSector = S::NE;
    view.UpdateProgress(data, MeasurementStage::Measuring, 1);
    data.PointsCount = 2;
    data.CurrentSector = S::N;
    view.UpdateProgress(data, MeasurementStage::Measuring, 1);
    EXPECT_TRUE(HighlightedAngles(view.Ring()).empty());
}

// Needs no fixture, since the view data works without a panel or a clock.
TEST(MethodViewData, FactoryAndCast) {
    struct Case {
        MeasurementMethodType type;
        const char* className;
    };
    for (const Case c : {Case{MeasurementMethodType::Oclock, "ClockMethodViewData"},
                         Case{MeasurementMethodType::MirelAngle, "MirelAngleMethodViewData"},
                         Case{MeasurementMethodType::MirelPoints, "MirelPointsMethodViewData"},
                         Case{MeasurementMethodType::MirelSpin, "MirelSpinMethodViewData"},
                         Case{MeasurementMethodType::MirelSector, "MirelSectorMethodViewData"}}) {
        auto data = MeasurementMethodViewData::Create(c.type);
        EXPECT_EQ(data->Type(), c.type);
        EXPECT_STREQ(data->ClassName(), c.className);
        EXPECT_EQ(data->PointsCount, 0);
    }
    try {
        MeasurementMethodViewData::Create(MeasurementMethodType::LiveAlignment);
        // FAIL() records the failure and returns from the test, so it is reached only when nothing
        // was thrown. The message is compared word for word, so rewording it breaks this check.
        FAIL();
    } catch (const NotSupportedException& e) {
        EXPECT_STREQ(e.what(), "Measurement method 'LiveAlignment' is not supported.");
    }
    ClockMethodViewData clockData(2);
    try {
        MeasurementMethodViewData::Cast<MirelSectorMethodViewData>(&clockData);
        FAIL();
    } catch (const InvalidCastException& e) {
        EXPECT_STREQ(e.what(), "Expected MirelSectorMethodViewData but received ClockMethodViewData.");
    }
    try {
        // A null pointer ends in the same exception type as a wrong class, with "null" in place of
        // the class name.
        MeasurementMethodViewData::Cast<ClockMethodViewData>(nullptr);
        FAIL();
    } catch (const InvalidCastException& e) {
        EXPECT_STREQ(e.what(), "Expected ClockMethodViewData but received null.");
    }
    int configured = 0;
    // The optional callback gets the object already cast to its own type and has run by the time
    // Cast returns. The result refers to the object passed in, not to a copy.
    auto& same = MeasurementMethodViewData::Cast<ClockMethodViewData>(&clockData, [&](ClockMethodViewData& d) { configured = d.PointsCount; });
    EXPECT_EQ(&same, &clockData);
    EXPECT_EQ(configured, 2);

    MirelSectorMethodViewData sectorData(3);
    // These four fields are given values first, so the checks after Clear cannot pass merely
    // because a field was never set.
    sectorData.MeasuredSectors = {S::N};
    sectorData.SecondPointVariants = {1, 7};
    sectorData.RecommendedSector = S::E;
    sectorData.IsPositionMeasureble = true;
    sectorData.Clear();
    EXPECT_EQ(sectorData.PointsCount, 0);
    EXPECT_TRUE(sectorData.MeasuredSectors.empty());
    EXPECT_FALSE(sectorData.SecondPointVariants.first.has_value());
    EXPECT_FALSE(sectorData.RecommendedSector.has_value());
    EXPECT_FALSE(sectorData.IsPositionMeasureble);
}

}  // namespace
