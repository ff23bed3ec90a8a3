// The measuring-information overlay: showing and hiding with its scale animations, the cached
// values coming back, method changes, the move into the engineering view and back, and whole
// measurements in demo mode (simulated units) whose progress the rings follow.
#include <gtest/gtest.h>

#include <QDir>
#include <cstdlib>
#include <memory>

#include "alignment/measure/devices_rotation_validator.h"
#include "alignment/measure/measurement.h"
#include "alignment/models/results_measurement.h"
#include "platform/qt/scene.h"
#include "platform/qt/ui_document.h"
#include "tests/device/units/facade/units_fixture.h"
#include "ui/visuals/device_indicator_circular.h"
#include "ui/visuals/measuring_information_view.h"
#include "ui/visuals/rings_markup.h"

using namespace platform::ui;
using platform::scene::Scene;
using platform::scene::SceneManager;

namespace {

class Overlay : public UnitsTest::UnitsFixture {
public:
    void SetUp() override {
        RegisterRingsMarkup();
        validator.Initialize();
        results.Initialize();
        measurement.Initialize();
        manager = std::make_unique<SceneManager>();
        manager->Register("measure", [this](Scene& scene) {
            auto& object = scene.CreateObject("MeasuringInformation", false);
            document = &object.AddComponent<UIDocument>(0, QString(MeasuringInformationUI::TEMPLATE_PATH));
            view = &object.AddComponent<MeasuringInformationView>(document);
        });
        manager->LoadSceneNow("measure");
        StartLoop();
        clock.Advance(50);
    }
    void TearDown() override {
        if (view) view->Unbind();
        measurement.SetMethod(MeasurementMethodType::Oclock);
        clock.Advance(100);
        manager.reset();
    }

    void ShowSettled() {
        view->Show();
        clock.Advance(600);
    }
    Element* RingOf(MeasurementMethodType type) { return view->View(type)->RootElement(); }
    static bool Displayed(Element* e) { return e && e->Style().GetDisplay() != Display::None; }

    // The overlay as the screen shows it; saved to $AO_GALLERY_DIR when set.
    QImage Picture(const char* name) {
        Panel* panel = document->RootVisualElement();
        panel->Style().SetBackgroundColor(QColor("#121212"));  // the 3D view's place
        panel->LayoutNow();
        QImage img = panel->grab().toImage();
        if (const char* dir = std::getenv("AO_GALLERY_DIR")) {
            QDir().mkpath(dir);
            img.save(QString("%1/%2.png").arg(dir, name));
        }
        return img;
    }

    // Both simulated units at the angle, as the demo heads turn them.
    void TurnTo(double degrees) {
        mocks.SetRotations(static_cast<float>(degrees));
        AOM().SetAngle(static_cast<float>(degrees));
        AOS().SetAngle(static_cast<float>(degrees));
    }
    void Settle(const platform::Task<void>& task, int64_t maxMs = 300000) {
        for (int64_t ms = 0; !task.IsCompleted() && ms < maxMs; ms += platform::FakeClock::FRAME_MS) {
            if (measurement.IsCalculating()) clock.Loop().WaitForPosted(std::chrono::milliseconds(10000));
            clock.RunFrames(1);
        }
        ASSERT_TRUE(task.IsCompleted());
        task.Result();
    }
    void Act() {
        measurement.Measure();
        Settle(measurement.CurrentAction());
        clock.Advance(700);  // animations settle
    }

    DevicesRotationValidator validator;
    ResultsMeasurement results;
    Models::Measurement measurement;
    std::unique_ptr<SceneManager> manager;
    UIDocument* document = nullptr;
    MeasuringInformationView* view = nullptr;
};

TEST_F(Overlay, ShowScalesInAndFindsTheNamedElements) {
    EXPECT_EQ(MeasuringInformationView::Instance(), view);
    EXPECT_EQ(measurement.MeasuringInformationView(), view);
    view->Show();
    EXPECT_TRUE(view->Object().ActiveSelf());
    EXPECT_FLOAT_EQ(view->Scale(), 0);
    EXPECT_FALSE(view->IsInitialized());
    clock.Tick();
    EXPECT_TRUE(view->IsInitialized());  // 10 ms later
    ASSERT_NE(view->QualityBar(), nullptr);
    ASSERT_NE(view->PointsBar(), nullptr);
    ASSERT_NE(view->IndicatorS(), nullptr);
    ASSERT_NE(view->IndicatorM(), nullptr);
    clock.Advance(600);
    EXPECT_FLOAT_EQ(view->Scale(), 1);
    // Only the current method's ring is displayed.
    EXPECT_TRUE(Displayed(RingOf(MeasurementMethodType::Oclock)));
    for (auto type : {MeasurementMethodType::MirelAngle, MeasurementMethodType::MirelPoints, MeasurementMethodType::MirelSpin,
                      MeasurementMethodType::MirelSector}) {
        EXPECT_FALSE(Displayed(RingOf(type)));
    }
}

TEST_F(Overlay, HideDeactivatesAfterItsAnimationAndShowDuringItIsIgnored) {
    ShowSettled();
    view->SetProgress(MeasurementInfo{MeasurementMethodType::Oclock, 0.5f, 0.8f, 0});
    clock.Advance(600);
    view->Hide();
    EXPECT_FALSE(view->IsInitialized());
    clock.Advance(200);
    view->Show();  // still active: ignored (kept as designed); the deactivation still comes
    clock.Advance(400);
    EXPECT_FALSE(view->Object().ActiveSelf());
    view->ClearProgress();
    ShowSettled();
    EXPECT_TRUE(view->IsInitialized());
    // A hide in the middle of a method change still ends hidden.
    view->ChangeMethod(MeasurementMethodType::MirelAngle);
    clock.Advance(200);
    view->Hide();
    clock.Advance(1200);
    EXPECT_FALSE(view->Object().ActiveSelf());
    EXPECT_EQ(view->CurrentMethod(), MeasurementMethodType::MirelAngle);
    ShowSettled();
    EXPECT_FLOAT_EQ(view->QualityBar()->Progress(), 0);  // the cleared values come back
    EXPECT_FLOAT_EQ(view->PointsBar()->DisplayedProgress(), 0);
}

TEST_F(Overlay, MethodChangesAnimateOnlyOnTheOwnRoot) {
    ShowSettled();
    view->ChangeMethod(MeasurementMethodType::Oclock);  // the current one: nothing, not even a scale
    clock.Tick();
    EXPECT_FLOAT_EQ(view->Scale(), 1);
    view->ChangeMethod(MeasurementMethodType::MirelSector);
    clock.Advance(250);
    EXPECT_GT(view->Scale(), 1);  // the in-back ease first overshoots
    clock.Advance(150);
    EXPECT_LT(view->Scale(), 1);
    EXPECT_TRUE(Displayed(RingOf(MeasurementMethodType::Oclock)));
    clock.Advance(150);
    EXPECT_EQ(view->CurrentMethod(), MeasurementMethodType::MirelSector);
    EXPECT_FALSE(Displayed(RingOf(MeasurementMethodType::Oclock)));
    EXPECT_TRUE(Displayed(RingOf(MeasurementMethodType::MirelSector)));
    clock.Advance(600);
    EXPECT_FLOAT_EQ(view->Scale(), 1);

    Panel engineeringView;
    auto* engineering = new MeasuringInformationUI();
    engineeringView.Add(engineering);
    view->SwitchRepresentation(engineering);
    view->ChangeMethod(MeasurementMethodType::MirelSpin);  // immediate on an external root
    EXPECT_EQ(view->CurrentMethod(), MeasurementMethodType::MirelSpin);
    EXPECT_TRUE(Displayed(engineering->Q<Element>("MirelSpin")));
    // A type without a view data fails the change and leaves the ring.
    view->ChangeMethod(MeasurementMethodType::LiveAlignment);
    EXPECT_TRUE(view->CurrentChange().IsCompleted());
    EXPECT_THROW(view->CurrentChange().Result(), NotSupportedException);
    EXPECT_EQ(view->CurrentMethod(), MeasurementMethodType::MirelSpin);
}

TEST_F(Overlay, AnEngineeringViewThatGoesFirstIsLetGo) {
    ShowSettled();
    auto engineeringView = std::make_unique<Panel>();
    auto* engineering = new MeasuringInformationUI();
    engineeringView->Add(engineering);
    view->SwitchRepresentation(engineering);
    engineeringView.reset();
    auto data = MeasurementMethodViewData::Create(MeasurementMethodType::Oclock);
    data->PointsCount = 1;
    view->UpdateMeasureProgress(data, MeasurementStage::Measuring, 1);  // reaches no ring
    view->OnHeadsRotation(data, 10, 20);
    view->Refresh(data);
    view->SetProgress(MeasurementInfo{MeasurementMethodType::Oclock, 0.3f, 0.5f, 0});
    // Back on the own document the cached values rebuild the ring and the bars.
    view->SwitchRepresentation(nullptr);
    auto* ring = RingOf(MeasurementMethodType::Oclock)->Q<RadialSector>();
    EXPECT_TRUE(ring->Sectors()[0].Hidden);
    EXPECT_FLOAT_EQ(view->IndicatorS()->Angle(), 20);
    EXPECT_FLOAT_EQ(view->PointsBar()->Progress(), 0.3f);
}

TEST_F(Overlay, TheEngineeringViewCarriesTheRingOverAndBack) {
    devices.StartManualMode();
    measurement.Reset();  // as the measurement screen does on entry
    ShowSettled();
    view->BindModels();
    auto* ownClock = view->View(MeasurementMethodType::Oclock)->RootElement()->Q<RadialSector>();
    TurnTo(270);
    clock.Advance(100);
    ASSERT_TRUE(measurement.IsRotationValid());
    Act();
    ASSERT_EQ(measurement.CurrentStep(), 1);
    EXPECT_TRUE(ownClock->Sectors()[0].Hidden);

    Panel engineeringView;  // the engineering view's own document
    auto* engineering = new MeasuringInformationUI();
    engineeringView.Add(engineering);
    view->SwitchRepresentation(engineering);
    EXPECT_FALSE(Displayed(document->RootVisualElement()));
    EXPECT_EQ(view->ActiveRoot(), engineering);
    auto* otherClock = engineering->Q<Element>("Clock")->Q<RadialSector>();
    EXPECT_EQ(otherClock->HiddenSectorsCount(), 1);
    EXPECT_TRUE(otherClock->Sectors()[0].Hidden);
    EXPECT_TRUE(otherClock->Sectors()[1].Highlighted);
    EXPECT_TRUE(engineering->Q<Label>("9")->ClassListContains("hidden"));
    EXPECT_EQ(view->IndicatorM(), engineering->Q<DeviceIndicatorCircular>("M"));
    EXPECT_FLOAT_EQ(view->IndicatorM()->Angle(), 270);

    // A step in the engineering view, then back: the own ring takes the state over.
    TurnTo(0);
    clock.Advance(100);
    Act();
    EXPECT_TRUE(otherClock->Sectors()[1].Hidden);
    view->SwitchRepresentation(nullptr);
    EXPECT_TRUE(Displayed(document->RootVisualElement()));
    EXPECT_EQ(ownClock->HiddenSectorsCount(), 2);
    EXPECT_TRUE(ownClock->Sectors()[2].Highlighted);
}

TEST_F(Overlay, DemoOclockMeasurementMovesTheClockRingAndTheBars) {
    devices.StartManualMode();
    measurement.SetMethod(MeasurementMethodType::Oclock);
    clock.Advance(100);
    ShowSettled();
    view->BindModels();
    auto* ring = RingOf(MeasurementMethodType::Oclock)->Q<RadialSector>();
    auto* labels = RingOf(MeasurementMethodType::Oclock);
    const char* names[] = {"9", "12", "3"};
    const double positions[] = {270, 0, 90};
    EXPECT_TRUE(ring->Sectors()[0].Highlighted);
    for (int i = 0; i < 3; ++i) {
        TurnTo(positions[i] + 40);  // off the position: not measurable, nothing active
        clock.Advance(100);
        EXPECT_EQ(ring->ActiveSectorIndex(), -1) << i;
        TurnTo(positions[i]);
        clock.Advance(100);
        ASSERT_TRUE(measurement.IsRotationValid()) << i;
        EXPECT_EQ(ring->ActiveSectorIndex(), i);  // the position to measure lights up
        EXPECT_TRUE(labels->Q<Label>(names[i])->ClassListContains("active"));
        Act();
        EXPECT_EQ(ring->HiddenSectorsCount(), i + 1);
        EXPECT_FLOAT_EQ(ring->Sectors()[static_cast<size_t>(i)].TargetLength, 0) << i;
        EXPECT_LT(ring->Sectors()[static_cast<size_t>(i)].CurrentLength, 80) << i;
        EXPECT_TRUE(labels->Q<Label>(names[i])->ClassListContains("hidden"));
        if (i < 2) {
            EXPECT_TRUE(ring->Sectors()[static_cast<size_t>(i + 1)].Highlighted);
        }
        EXPECT_NEAR(view->PointsBar()->DisplayedProgress(), static_cast<float>(i + 1) / 3, 0.02) << i;
        if (i == 1) {
            const QImage img = Picture("overlay_oclock_two_points");
            // Both unit markers in their colours, at the units' angle (0: the top of the squares).
            auto marker = [&](DeviceIndicatorCircular* d) {
                return img.pixelColor(d->Indicator()->WorldBound().center().toPoint());
            };
            EXPECT_EQ(marker(view->IndicatorM()).name(), DeviceIndicatorCircular::COLOR_M.name());
            EXPECT_LT(view->IndicatorM()->Indicator()->WorldBound().center().y(), view->IndicatorM()->WorldBound().center().y());
        }
    }
    EXPECT_EQ(measurement.Stage(), MeasurementStage::Finished);
    EXPECT_FLOAT_EQ(view->QualityBar()->DisplayedProgress(), 1);
    EXPECT_FLOAT_EQ(view->IndicatorS()->Angle(), 90);

    // Started over: the bars go back at once; the ring follows with the first new point.
    measurement.Reset();
    clock.Advance(700);
    EXPECT_FLOAT_EQ(view->PointsBar()->DisplayedProgress(), 0);
    TurnTo(270);
    clock.Advance(100);
    Act();
    EXPECT_EQ(ring->HiddenSectorsCount(), 1);
    EXPECT_TRUE(ring->Sectors()[0].Hidden);
    EXPECT_FALSE(ring->Sectors()[1].Hidden);
    EXPECT_TRUE(ring->Sectors()[1].Highlighted);
}

TEST_F(Overlay, DemoSectorMeasurementHidesTheMeasuredSectorsAndSuggestsTheNext) {
    devices.StartManualMode();
    ShowSettled();
    view->BindModels();
    measurement.SetMethod(MeasurementMethodType::MirelSector);
    clock.Advance(1100);  // the change's scale-out and -in
    ASSERT_EQ(view->CurrentMethod(), MeasurementMethodType::MirelSector);
    auto* ring = static_cast<RadialSector*>(RingOf(MeasurementMethodType::MirelSector));
    ASSERT_TRUE(Displayed(ring));

    TurnTo(100);
    clock.Advance(100);
    EXPECT_EQ(ring->ActiveSectorIndex(), 2);  // the movable unit is over E
    Act();
    EXPECT_TRUE(ring->Sectors()[2].Hidden);
    EXPECT_TRUE(ring->Sectors()[1].Highlighted);  // the two neighbours are suggested
    EXPECT_TRUE(ring->Sectors()[3].Highlighted);

    const double more[] = {140, 190, 280};
    for (double angle : more) {
        TurnTo(angle);
        clock.Advance(100);
        Act();
    }
    auto& data = static_cast<MirelSectorMethodViewData&>(*measurement.CurrentMethodMetadata());
    using S = MirelSectorMethod::SectorsPositions;
    EXPECT_EQ(data.MeasuredSectors, (std::vector<S>{S::E, S::SE, S::S, S::W}));
    for (int index : {2, 3, 4, 6}) EXPECT_TRUE(ring->Sectors()[static_cast<size_t>(index)].Hidden) << index;
    EXPECT_EQ(ring->HiddenSectorsCount(), 4);
    // From the third point on the method's recommendation is shown when it is not measured.
    if (data.RecommendedSector && std::find(data.MeasuredSectors.begin(), data.MeasuredSectors.end(),
                                            *data.RecommendedSector) == data.MeasuredSectors.end()) {
        EXPECT_TRUE(ring->Sectors()[static_cast<size_t>(static_cast<int>(*data.RecommendedSector) / 45)].Highlighted);
    }
    EXPECT_NEAR(view->PointsBar()->DisplayedProgress(), view->LastProgressInfo().PointsCount, 1e-4);
    EXPECT_GT(view->LastProgressInfo().PointsCount, 0);

    // A step back brings the last sector back.
    measurement.StepBack();
    clock.Advance(700);
    EXPECT_FALSE(ring->Sectors()[6].Hidden);
    EXPECT_EQ(data.MeasuredSectors.size(), 3u);
}

}  // namespace
