// The widgets of the measurement screen over the real models: the method row, the result preview,
// the method settings overlay and the history table.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "platform/qt/text_element.h"
#include "screens/measure/measurement_table.h"
#include "screens/measure/method_settings.h"
#include "screens/measure/result_preview.h"
#include "screens/measure/select_methods.h"
#include "tests/screens/measure/measurement_fixture.h"
#include "ui/kit/settings_slider.h"
#include "ui/kit/switch.h"
#include "ui/visuals/device_measurement_data_ui.h"
#include "screens/measure/engineering_view.h"
#include <numbers>
#include <optional>

using measure_test::MeasureFixture;
using platform::ui::Display;
using Preset = MethodSettingsPresetType;

namespace {

// Puts the measurement widgets into a test panel over the fixture's models, clicks them, and
// checks both sides: the classes, texts and layout the widget shows and the state the model ends
// up with. Tests move the clock by hand, so each can stop in the middle of a fade, a slide or a
// delayed chart update and look at the state there. Stored results feed the preview and the
// history table, while Calculated, further down, builds the sample sets for the charts. Widgets
// with a delayed delete are watched through QPointer, and the delete events are sent by hand
// before the check.
class Widgets : public MeasureFixture {
public:
    // Widgets that connect to their models on entering the panel do so inside Add, so a model must
    // be in its starting state before this call. The layout runs at once, and the same pointer
    // comes back so that a test can create and place a widget in one expression.
    template <class T>
    T* Host(T* element) {
        panel()->Add(element);
        panel()->LayoutNow();
        return element;
    }
    // Only the first value, the time and the method vary. The fixed numbers are the ones the
    // preview cases expect as text: 0.2 as "0.20", 0.03 as "0.03", and 0.5 and 0.6 as "0.50" and
    // "0.60" for the spacer shaft.
    ResultMeasurement Stored(float vOffset, int32_t time, MeasurementMethodType method = MeasurementMethodType::Oclock) {
        MeasurementInfo info;
        info.Type = method;
        info.PointsCount = 3;
        info.ArcAngle = 180;
        ResultMeasurement r(vOffset, 0.2f, 0.03f, -0.04f, 0.5f, 0.6f, info, nullptr, std::nullopt, false);
        // Each result needs an id of its own, because the history table finds its rows by id and
        // the tests pick rows the same way.
        r.Id = ResultMeasurement::GenerateId();
        r.TimeStamp = time;
        return r;
    }
};

// Compares the method metadata before and after each step to tell a reset of the model from a mere
// refresh of the row, since the current method is the same in both cases.
TEST_F(Widgets, TheMethodRowWritesItsFirstPickIntoTheModelOnce) {
    measurement.SetMethod(MeasurementMethodType::MirelSector);
    clock.Advance(50);
    const auto before = measurement.CurrentMethodMetadata();
    auto* row = Host(new SelectMethods());
    // The first selection of a row resets the model once, even for the current method.
    EXPECT_NE(measurement.CurrentMethodMetadata(), before);
    EXPECT_TRUE(row->MethodButton(MeasurementMethodType::MirelSector)->ClassListContains(SelectMethods::StyleMethodActive));
    const auto afterFirst = measurement.CurrentMethodMetadata();
    // A refresh goes through the selection again but must leave the metadata alone. A second reset
    // here would throw away the state of the measurement in progress.
    row->UpdateMethods();
    EXPECT_EQ(measurement.CurrentMethodMetadata(), afterFirst);
    std::vector<MeasurementMethodType> selected;
    row->MethodSelected.Subscribe([&](MeasurementMethodType t) { selected.push_back(t); });
    Click(row->MethodButton(MeasurementMethodType::MirelSector));  // the active one again
    EXPECT_EQ(measurement.CurrentMethodMetadata(), afterFirst);
    Click(row->MethodButton(MeasurementMethodType::MirelAngle));
    EXPECT_EQ(measurement.CurrentMethod(), MeasurementMethodType::MirelAngle);
    EXPECT_FALSE(row->MethodButton(MeasurementMethodType::MirelSector)->ClassListContains(SelectMethods::StyleMethodActive));
    // The event reports clicks, not changes: the click on the active MirelSector is listed too,
    // although it left the metadata as it was.
    EXPECT_EQ(selected, (std::vector{MeasurementMethodType::MirelSector, MeasurementMethodType::MirelAngle}));
    row->SetLayout(SelectMethods::Type::Horizontal);
    EXPECT_TRUE(row->ClassListContains(SelectMethods::StyleHorizontal));
    row->SetLayout(SelectMethods::Type::Vertical);
    EXPECT_FALSE(row->ClassListContains(SelectMethods::StyleHorizontal));
}

// Follows one button through a fade in, a fade out that is interrupted, and a fade out that runs
// to its end. The display, the opacity and the picking mode change at different moments, so they
// are checked separately.
TEST_F(Widgets, TheSettingsButtonFadesWithTheContinuousMethod) {
    auto* row = Host(new SelectMethods());
    auto* settings = row->SettingsButton();
    int opened = 0;
    row->ShowMethodSettingsClicked.Subscribe([&] { ++opened; });
    EXPECT_EQ(settings->Style().GetDisplay(), Display::None);
    Click(row->MethodButton(MeasurementMethodType::MirelSpin));
    EXPECT_EQ(settings->Style().GetDisplay(), Display::Flex);
    // The button joins the layout at once but still fully transparent; the opacity reaches 1
    // within the next 60 ms.
    EXPECT_FLOAT_EQ(*settings->Style().Opacity(), 0);
    clock.Advance(60);
    EXPECT_FLOAT_EQ(*settings->Style().Opacity(), 1);
    Click(settings);
    EXPECT_EQ(opened, 1);
    // Away from the continuous method: no pointer at once, out of the layout after the fade.
    Click(row->MethodButton(MeasurementMethodType::Oclock));
    EXPECT_EQ(settings->GetPickingMode(), platform::ui::PickingMode::Ignore);
    clock.Advance(100);
    EXPECT_EQ(settings->Style().GetDisplay(), Display::Flex);
    // Back within the fade: it stays in the layout.
    Click(row->MethodButton(MeasurementMethodType::MirelSpin));
    // Long enough for the hide begun by the earlier click to have come due. If returning to
    // MirelSpin did not call that hide off, the display would be None here.
    clock.Advance(300);
    EXPECT_EQ(settings->Style().GetDisplay(), Display::Flex);
    EXPECT_FLOAT_EQ(*settings->Style().Opacity(), 1);
    Click(row->MethodButton(MeasurementMethodType::Oclock));
    // The same 300 ms with no return in between does take the button out, which shows that the
    // wait above was long enough to catch a leftover hide.
    clock.Advance(300);
    EXPECT_EQ(settings->Style().GetDisplay(), Display::None);
}

// One coupling and precision with the texts expected for a result stored with a vertical offset of
// 0.1. LeftIcon is the style class the left vertical icon must carry.
struct PreviewCase {
    Models::CouplingType Coupling;
    ValuePrecision Precision;
    const char* VLeft;
    const char* HLeft;
    const char* VRight;
    const char* LeftIcon;
};

// The parameter comes in through WithParamInterface and not TestWithParam, because Widgets already
// brings the test base class and a second one would make it ambiguous.
class PreviewTexts : public Widgets, public ::testing::WithParamInterface<PreviewCase> {};

TEST_P(PreviewTexts, ShowTheCouplingsValuesWithThePrecision) {
    const auto& c = GetParam();
    // Coupling and precision are set before the preview exists, so this covers what it picks up
    // when created; a later change of coupling has its own test below.
    settings.SetCouplingType(c.Coupling);
    settings.SetValuesPrecision(c.Precision);
    auto* preview = Host(new ResultPreview());
    preview->SetValues(Stored(0.1f, 0));
    EXPECT_EQ(preview->VerticalLeft()->Text(), c.VLeft);
    EXPECT_EQ(preview->HorizontalLeft()->Text(), c.HLeft);
    EXPECT_EQ(preview->VerticalRight()->Text(), c.VRight);
    EXPECT_TRUE(preview->VerticalLeftIcon()->ClassListContains(c.LeftIcon));
    // A cleared preview: dashes and no grades.
    preview->SetValues(ResultMeasurement{});
    // The same preview has just shown real values, so a text or a grade class left over from them
    // would be found here.
    for (auto* label : {preview->VerticalLeft(), preview->VerticalRight(), preview->HorizontalLeft(), preview->HorizontalRight()}) {
        EXPECT_EQ(label->Text(), "-");
        for (const char* grade : {"Excellent", "Acceptable", "Bad"}) EXPECT_FALSE(label->ClassListContains(grade));
    }
}

// The first two cases differ only in precision, so 0.1 turns from "0.10" into "0.100". The third
// changes the coupling: the left values now come from 0.5 and 0.6 instead of 0.1 and 0.2, while
// the right vertical value stays 0.03.
INSTANTIATE_TEST_SUITE_P(
    Couplings, PreviewTexts,
    ::testing::Values(PreviewCase{Models::CouplingType::Standard, ValuePrecision::Two, "0.10", "0.20", "0.03", "offset-icon"},
                      PreviewCase{Models::CouplingType::Standard, ValuePrecision::Three, "0.100", "0.200", "0.030", "offset-icon"},
                      PreviewCase{Models::CouplingType::SpacerShaft, ValuePrecision::Two, "0.50", "0.60", "0.03",
                                  "spacer-shaft-icon"}));

// Goes to the spacer shaft and back on one widget, since each change must remove the old icon
// class as well as add the new one. With both classes present, the style sheet would decide which
// icon wins.
TEST_F(Widgets, ThePreviewSwitchesItsIconsBackWithTheCoupling) {
    auto* preview = Host(new ResultPreview());
    preview->ChangeCouplingType(Models::CouplingType::SpacerShaft);
    EXPECT_TRUE(preview->VerticalRightIcon()->ClassListContains("reverse-spacer-shaft-icon"));
    EXPECT_FALSE(preview->VerticalLeftIcon()->ClassListContains("offset-icon"));
    preview->ChangeCouplingType(Models::CouplingType::Standard);
    EXPECT_TRUE(preview->VerticalLeftIcon()->ClassListContains("offset-icon"));
    EXPECT_TRUE(preview->VerticalRightIcon()->ClassListContains("fissure-icon"));
    EXPECT_FALSE(preview->VerticalRightIcon()->ClassListContains("reverse-spacer-shaft-icon"));
}

// Walks through the overlay's two sets of settings: the pending one, which every control edits,
// and the stored one in the settings model, which only Apply writes. The steps build on each
// other, so the Expert preset applied halfway is what Cancel has to return to at the end.
TEST_F(Widgets, MethodSettingsEditPendingUntilApplied) {
    auto* overlay = Host(new Measurements::MethodSettings());
    // The model's defaults.
    EXPECT_EQ(overlay->PendingPreset(), Preset::Standard);
    EXPECT_TRUE(overlay->PresetElement(Preset::Standard)->ClassListContains(Measurements::MethodSettings::StylePresetActive));
    EXPECT_FLOAT_EQ(overlay->PollingSlider()->Value(), 1);
    EXPECT_EQ(overlay->PollingDescriptionLabel()->Text().toStdString(),
              Internationalization::I18n::Current().measurement.methodSettings.PollingDescriptionOne);
    EXPECT_FALSE(overlay->DataFilterSwitch()->Value());
    EXPECT_TRUE(overlay->DistanceSwitch()->Value());
    EXPECT_NE(overlay->PresetElement(Preset::Standard)->Q<platform::ui::Label>({}, "method-settings__preset-badge"), nullptr);

    // The slider by hand: Custom, 0.5 s, switches unchanged.
    overlay->PollingSlider()->SetValue(2);
    EXPECT_EQ(overlay->PendingPreset(), Preset::Custom);
    EXPECT_FLOAT_EQ(overlay->PendingSettings().PollingIntervalSeconds, 0.5f);
    EXPECT_TRUE(overlay->PendingSettings().IsDistanceRangeEnabled);
    // A preset moves the controls without turning Custom on.
    Click(overlay->PresetElement(Preset::Expert));
    // Moving the slider from code must not count as an edit by hand. If it did, choosing Expert
    // would set the slider to 0 and that change would turn the preset into Custom at once.
    EXPECT_EQ(overlay->PendingPreset(), Preset::Expert);
    EXPECT_FLOAT_EQ(overlay->PollingSlider()->Value(), 0);
    EXPECT_TRUE(overlay->DataFilterSwitch()->Value());
    EXPECT_EQ(settings.CurrentMethodSettings().Type, Preset::Standard);  // nothing stored yet
    int applied = 0;
    overlay->Applied.Subscribe([&] { ++applied; });
    Click(overlay->ApplyButton()->InnerButton());
    EXPECT_EQ(applied, 1);
    EXPECT_EQ(settings.CurrentMethodSettings().Type, Preset::Expert);
    EXPECT_FLOAT_EQ(settings.CurrentMethodSettings().PollingIntervalSeconds, 0);
    EXPECT_TRUE(settings.CurrentMethodSettings().IsDataFilterEnabled);

    // A switch toggled twice stays Custom; Cancel brings the stored settings back.
    Click(overlay->DistanceSwitch());
    Click(overlay->DistanceSwitch());
    EXPECT_EQ(overlay->PendingPreset(), Preset::Custom);
    int closed = 0;
    overlay->Closed.Subscribe([&] { ++closed; });
    Click(overlay->Panel());  // inside the panel: nothing
    EXPECT_EQ(closed, 0);
    Click(overlay->CancelButton()->InnerButton());
    EXPECT_EQ(closed, 1);
    // The pending preset was Custom before Cancel, so Expert can only have come from the stored
    // settings; the model itself stays untouched.
    EXPECT_EQ(overlay->PendingPreset(), Preset::Expert);
    EXPECT_EQ(settings.CurrentMethodSettings().Type, Preset::Expert);
}

TEST_F(Widgets, PollingPositionsOfStoredIntervals) {
    struct Case {
        float Seconds;
        int Position;
    };
    for (auto c : {Case{0, 0}, Case{1, 1}, Case{0.5f, 2}, Case{0.7f, 2}, Case{0.75f, 1}, Case{5, 1}})
        EXPECT_EQ(Measurements::MethodSettings::GetSliderPositionByPollingValue(c.Seconds), c.Position) << c.Seconds;
    EXPECT_FLOAT_EQ(Measurements::MethodSettings::GetPollingValueBySliderPosition(1.5f), 0.5f);  // half to even: 2
    // This is the value that settles the rounding rule: rounding halves up would give position 1
    // and so one second. The 1.5 above gives 2 under either rule.
    EXPECT_FLOAT_EQ(Measurements::MethodSettings::GetPollingValueBySliderPosition(0.5f), 0.0f);  // half to even: 0
}

// Covers the whole life of the overlay inside the screen: refused for another method, opened,
// closed by a click on the dimmed area, deleted, and opened again.
TEST_F(Widgets, TheSettingsOverlayOpensOnlyForTheContinuousMethodAndFreshEachTime) {
    Enter();
    auto* ui = Controls();
    ui->ShowMethodSettingsFromButton();
    EXPECT_EQ(ui->MethodSettingsOverlay(), nullptr);
    Click(ui->MethodRow()->MethodButton(MeasurementMethodType::MirelSpin));
    clock.Advance(100);
    Click(ui->MethodRow()->SettingsButton());
    // A QPointer becomes null when the widget is deleted, so the test can ask whether it is gone
    // without touching freed memory.
    QPointer<Measurements::MethodSettings> first = ui->MethodSettingsOverlay();
    ASSERT_NE(first, nullptr);
    clock.Advance(60);
    EXPECT_EQ(first->Style().BackgroundColor(), Measurements::MethodSettings::OverlayVisibleColor());
    clock.Advance(400);  // the slide-in
    Picture("measure_method_settings");
    Click(first);  // the dimmed area
    // The screen lets go of the overlay at once, while the widget itself lives on until its
    // closing animation has run and its delete event is handled.
    EXPECT_EQ(ui->MethodSettingsOverlay(), nullptr);
    clock.Advance(400);
    // Qt handles deferred deletes when control returns to an event loop, and the test runs none
    // here. Naming the event type sends them explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    Click(ui->MethodRow()->SettingsButton());
    EXPECT_NE(ui->MethodSettingsOverlay(), nullptr);
}

TEST_F(Widgets, TheHistoryListsSortsAndDeletesAfterAConfirmation) {
    // Added out of order on purpose: if the table kept the order of insertion, 1600 would come
    // before 1300.
    for (int32_t t : {1000, 1600, 1300}) { std::shared_ptr<Libraries::Failure> failure; ASSERT_FALSE(results.AddResult(Stored(t / 1000.0f, t)).TryPick(failure)); }
    auto* table = Host(new MeasurementTable());
    table->Show();
    clock.Advance(20);
    EXPECT_TRUE(table->ClassListContains("active"));
    ASSERT_EQ(table->Primary().Items.size(), 3u);
    // Oldest first, numbered from 1; the selected (newest) row highlighted.
    auto sorted = results.GetSortedResult(ResultsMeasurement::PhaseType::Primary);
    ASSERT_EQ(sorted.front().TimeStamp, 1000);
    auto firstRow = table->Primary().Items.at(sorted.front().Id);
    EXPECT_EQ(firstRow->QueryAll<platform::ui::Label>().front()->Text(), "1");
    EXPECT_EQ(table->Primary().ActiveItem, table->Primary().Items.at(results.SelectedPrimaryResultId()));
    EXPECT_EQ(table->Control().Root->Style().GetDisplay(), Display::None);  // no control results
    // A tap on a row selects it.
    Click(firstRow);
    EXPECT_EQ(results.SelectedPrimaryResultId(), sorted.front().Id);
    EXPECT_EQ(table->Primary().ActiveItem, table->Primary().Items.at(sorted.front().Id));
    // Delete: cancelled, then confirmed.
    auto removeCell = [&](const std::string& id) { return table->Primary().Items.at(id)->Q<platform::ui::Element>({}, "remove"); };
    // sorted[1] is the result from 1300, which is not the selected one. A tap on the delete cell
    // that also selected its row would therefore show in the selection check below.
    Click(removeCell(sorted[1].Id));
    Answer(false);
    EXPECT_EQ(results.PrimaryResults()->size(), 3u);
    EXPECT_EQ(results.SelectedPrimaryResultId(), sorted.front().Id);  // the delete cell never selects
    Click(removeCell(sorted[1].Id));
    Answer(true);
    EXPECT_EQ(results.PrimaryResults()->size(), 2u);
    EXPECT_EQ(table->Primary().Items.size(), 2u);
    EXPECT_EQ(table->Primary().Items.count(sorted[1].Id), 0u);
}

// The control results depend on a primary one, so the last primary row refuses to be deleted while
// there are any. The refusal shows in two ways: the cell has the disabled class, and a tap on it
// opens no confirmation.
TEST_F(Widgets, TheOnlyPrimaryResultCannotGoWhileControlResultsExist) {
    auto primary = Stored(0.1f, 1000);
    { std::shared_ptr<Libraries::Failure> failure; ASSERT_FALSE(results.AddResult(primary, ResultsMeasurement::PhaseType::Primary).TryPick(failure)); }
    auto control = Stored(0.01f, 2000, MeasurementMethodType::LiveAlignment);
    { std::shared_ptr<Libraries::Failure> failure; ASSERT_FALSE(results.AddResult(control, ResultsMeasurement::PhaseType::Control).TryPick(failure)); }
    auto* table = Host(new MeasurementTable());
    table->Show();
    clock.Advance(20);
    auto* refused = table->Primary().Items.at(primary.Id)->Q<platform::ui::Element>({}, "remove");
    EXPECT_TRUE(refused->ClassListContains("disabled"));
    Click(refused);
    // Gives a dialog time to appear, so that finding none afterwards means that none was asked
    // for.
    clock.Advance(100);
    EXPECT_EQ(panel()->Q<ModalConfirm>(), nullptr);
    EXPECT_EQ(results.PrimaryResults()->size(), 1u);
    // A live-alignment control result shows its method but no points or arc.
    auto* controlRow = table->Control().Items.at(control.Id);
    EXPECT_NE(controlRow->Q<platform::ui::Element>({}, "list__item-method-LiveAlignment"), nullptr);
    auto labels = controlRow->QueryAll<platform::ui::Label>();
    // Labels are read by position, so the count is asserted first; with fewer than seven, the
    // reads of labels[5] and labels[6] would run past the end.
    ASSERT_GE(labels.size(), 7u);
    EXPECT_EQ(labels[5]->Text(), "-");
    EXPECT_EQ(labels[6]->Text(), "-");
    // Removing the control result hides the control table.
    Click(table->Control().Items.at(control.Id)->Q<platform::ui::Element>({}, "remove"));
    Answer(true);
    EXPECT_EQ(table->Control().Root->Style().GetDisplay(), Display::None);
}

}  // namespace

namespace {

// Samples of both units around the turn and the fitted sines, as a calculation leaves them.
CompletedMeasurementData Calculated(int n, bool withDistance = false) {
    auto soa = std::make_shared<BothUnitsMeasurementsSoA>();
    // The length has to be set before Allocate, which takes no size itself. It is a 16-bit number,
    // so n must stay below 32768.
    soa->EstimatedLength = static_cast<int16_t>(n);
    soa->Allocate();
    ArvixOpticDevice aom{AoDeviceType::Aom};
    ArvixOpticDevice aos{AoDeviceType::Aos};
    for (int k = 0; k < n; ++k) {
        const double angle = k * 300.0 / n;
        const auto m = UnitMeasurement::FromDegrees(aom, angle, 0);
        const auto s = UnitMeasurement::FromDegrees(aos, angle, 0);
        const double rad = angle * std::numbers::pi / 180.0;
        // The arguments are grouped by kind and not by unit: both cosines, both sines, then both
        // laser values. A swapped pair would still compile.
        soa->AddMeasurementStep(m.Cos, s.Cos, m.Sin, s.Sin, 14.2 + 2 * std::cos(rad - 0.4), 13.9 - 1.5 * std::cos(rad + 0.2),
                                MeasureStatus{}, MeasureStatus{}, 0, 0);
    }
    std::optional<MeasurementVector> distance;
    if (withDistance) distance = MeasurementVector(0.8, 0.1, 0);
    return CompletedMeasurementData({MeasurementVector(2, 0.4, 14.2), MeasurementVector(1.5, 3.34, 13.9)}, soa, aom, aos,
                                    distance);
}

// Takes the screen from the 3D view to the engineering view and back. The preview is moved into
// the new view and later returned, not built twice, so its parent is checked on both sides.
TEST_F(Widgets, TheEngineeringViewDrawsTheLastCalculationAndMarksPicks) {
    Enter();
    auto* ui = Controls();
    Click(ui->MethodRow()->MethodButton(MeasurementMethodType::MirelAngle));
    clock.Advance(1200);
    ui->ViewSwitch()->SetValue(2);
    ui->ChangeView(BasicAlignment::MeasurementUI::ViewType::EV);
    auto* ev = ui->Engineering();
    ASSERT_NE(ev, nullptr);
    EXPECT_EQ(ui->ChildAt(0), ev);
    EXPECT_EQ(ui->TopContainer()->Style().GetDisplay(), Display::None);
    EXPECT_TRUE(ev->isAncestorOf(ui->Preview()));
    EXPECT_EQ(overlay->ActiveRoot(), ev->MeasuringInformationRoot());
    EXPECT_TRUE(ui->MethodRow()->ClassListContains(SelectMethods::StyleHorizontal));
    // Nothing calculated yet: empty charts, placeholder headers.
    EXPECT_EQ(ev->AomChart()->GetPointCount(0), 0);
    EXPECT_EQ(ev->AosChart()->HeaderTable() != nullptr, true);
    for (double a : {0.0, 60.0, 120.0, 180.0}) {
        TurnTo(a);
        MeasureHere();
    }
    ASSERT_TRUE(measurement.CompletedMeasurementData().HasData);
    // The charts wait before they draw, so their point counts are read only after that wait has
    // passed.
    clock.Advance(200);
    const auto& data = measurement.CompletedMeasurementData();
    EXPECT_EQ(ev->AomChart()->GetPointCount(0), data.Measurements->CountM());
    EXPECT_EQ(ev->PointList()->Rows().size(), static_cast<size_t>(data.Measurements->Count()));
    // Comparing two conditions covers both outcomes: the distance chart is in the hierarchy
    // exactly when the calculation produced a distance vector.
    EXPECT_EQ(ev->DistanceChart()->Parent() != nullptr, data.DistanceVector.has_value());
    // A pick in the list puts a marker on the movable unit's chart only, on the sample.
    Click(ev->PointList()->RowElementFor(1)->Q<platform::ui::Element>(MeasurementPointList::MCellName));
    ASSERT_EQ(ev->AomChart()->SelectedPoints().size(), 1u);
    EXPECT_TRUE(ev->AosChart()->SelectedPoints().empty());
    const auto reading = *data.Measurements->GetUnitMeasurementsRef(data.Aom)->GetUnitMeasurement(1);
    // The chart draws readings relative to the shift of the fitted sine. With a shift of 14.2, a
    // reading of 16.2 would be drawn at 2.0.
    EXPECT_NEAR(ev->AomChart()->SelectedPoints()[0].Y, reading.LaserValue - data.Vectors.first.Shift, 1e-4);
    // The pick is kept across the next calculation (the sample is still there) and marked again.
    TurnTo(240);
    MeasureHere();
    clock.Advance(200);
    EXPECT_EQ(ev->AomChart()->SelectedPoints().size(), 1u);
    Picture("measure_engineering_view");

    // Back to 3D: the preview, the captions and the vertical row come back.
    ui->ChangeView(BasicAlignment::MeasurementUI::ViewType::ThreeD);
    // The view is removed by a deferred delete, sent here by hand. The preview must have left it
    // by then, since Qt deletes a widget's children along with it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(ui->Engineering(), nullptr);
    EXPECT_EQ(ui->Preview()->Parent(), ui);
    EXPECT_EQ(ui->TopContainer()->Style().GetDisplay(), Display::Flex);
    EXPECT_FALSE(ui->MethodRow()->ClassListContains(SelectMethods::StyleHorizontal));
    EXPECT_NE(overlay->ActiveRoot(), nullptr);
}

// Uses a different sample count for each calculation, 40 and then 25, so that the number of points
// on a chart tells which of the two was drawn.
TEST_F(Widgets, AChartUpdateThatWaitsIsDroppedForANewerOne) {
    auto* view = Host(new EngineeringView());
    ASSERT_TRUE(view->IsBound());
    // Two calculations within the chart's 70 ms wait: only the newer one is drawn.
    view->UpdateMeasurementData(Calculated(40));
    clock.Advance(30);
    view->UpdateMeasurementData(Calculated(25, true));
    clock.Advance(200);
    EXPECT_EQ(view->AomChart()->GetPointCount(0), 25);
    EXPECT_EQ(view->AosChart()->GetPointCount(0), 25);
    // The newer one has a distance sine: its chart is shown with a range round its amplitude.
    EXPECT_NE(view->DistanceChart()->Parent(), nullptr);
    // The distance vector has an amplitude of 0.8, so the axis leaves room of 0.5 above and below
    // it.
    EXPECT_FLOAT_EQ(view->DistanceChart()->YMax(), 1.3f);
    EXPECT_FLOAT_EQ(view->DistanceChart()->YMin(), -1.3f);
    // Cleared: empty charts and list, no distance chart.
    view->UpdateMeasurementData(CompletedMeasurementData{});
    clock.Advance(200);
    EXPECT_EQ(view->AomChart()->GetPointCount(0), 0);
    EXPECT_TRUE(view->PointList()->Rows().empty());
    // Above 300 samples the charts merge near points.
    view->UpdateMeasurementData(Calculated(301));
    // Read without advancing the clock: the choice to merge points is made during the update call
    // itself, not when the delayed drawing happens. 300 samples are still drawn in full and 301
    // are the first to be merged.
    EXPECT_TRUE(view->AomChart()->OptimizePoints());
    view->UpdateMeasurementData(Calculated(300));
    EXPECT_FALSE(view->AomChart()->OptimizePoints());
}

// The view and its unit panel are bound separately. Leaving the hierarchy ends the view's own
// binding, while the panel's lasts until the view is destroyed, and it has to end before the panel
// is deleted as a child.
TEST_F(Widgets, TheUnitPanelOfADiscardedViewNoLongerFollowsTheUnits) {
    auto* view = Host(new EngineeringView());
    QPointer<DeviceMeasurementDataUI> unitPanel = view->UnitPanel();
    ASSERT_TRUE(unitPanel->IsBound());
    view->RemoveFromHierarchy();
    EXPECT_FALSE(view->IsBound());  // out of the panel: no longer follows the calculation
    EXPECT_TRUE(unitPanel->IsBound()) << "the panel follows the units as long as the view is there";
    // What the panel holds at the moment the view is gone and its children are not yet: by then
    // the view has released the panel's binding.
    std::optional<bool> boundWhenTheViewWent;
    // QObject emits destroyed before it deletes its children, so the panel still exists here. The
    // optional stays empty if the panel was already gone, which tells that case apart from a panel
    // that was found unbound.
    QObject::connect(view, &QObject::destroyed, [&] {
        if (unitPanel) boundWhenTheViewWent = unitPanel->IsBound();
    });
    delete view;
    ASSERT_TRUE(boundWhenTheViewWent.has_value());
    EXPECT_FALSE(*boundWhenTheViewWent);
    EXPECT_TRUE(unitPanel.isNull());
    // The units go on turning; nothing updates the deleted widgets.
    AOM().SetAngle(45);
    AOS().SetAngle(45);
    clock.Advance(300);
}

}  // namespace
