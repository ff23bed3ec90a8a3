/*
 * Draws a finished measurement as three charts, a list of its points and a scaled copy of the
 * gauges. While the view is attached to a panel, a reaction on the measurement model feeds
 * UpdateMeasurementData, which fills the list directly and the charts through a task that waits
 * before drawing. A generation counter makes a waiting task give way to a newer one. Choices in
 * the point list return to the charts through ApplySelection, which works on the last data the
 * view has kept.
 */
#include "screens/measure/engineering_view.h"

#include <cmath>
#include <numbers>

#include "alignment/measure/measurement.h"
#include "device/units/facade/devices.h"
#include "device/units/facade/mock_devices.h"
#include "platform/core/awaitables.h"
#include "platform/core/log.h"
#include "platform/qt/style_sheet.h"
#include "platform/qt/ui_events.h"
#include "screens/measure/result_preview.h"
#include "ui/visuals/device_indicator_circular.h"
#include "ui/visuals/device_measurement_data_ui.h"
#include "ui/visuals/measuring_information_view.h"
#include "ui/visuals/progress_rings.h"
#include "ui/visuals/radial_sector.h"
#include "ui/visuals/radial_tick_segmented.h"
#include "ui/visuals/radial_tick_sweep.h"

using platform::ui::Element;

namespace {
const char* const Dash = "-";

// The copy is laid out at the size it is drawn: a scale style would shrink an element's own
// painting only, not the widgets inside it. Its boxes come from the sheet
// "MeasuringInformationUI"; the drawn sizes of the rings, bars and indicators are set here.
template <class Ring>
void ScaleRing(Ring* ring, float f) {
    // Both read first: each setter keeps inner <= outer against the other's old value.
    const float inner = ring->InnerRadius() * f;
    const float outer = ring->OuterRadius() * f;
    ring->SetInnerRadius(inner);
    ring->SetOuterRadius(outer);
    // Ring types without a TickWidth() skip this step at compile time, so one template serves them
    // and the tick rings alike.
    if constexpr (requires { ring->TickWidth(); }) ring->SetTickWidth(ring->TickWidth() * f);
}

// Multiplies the sizes the gauges have now, so it may run once per copy: with a factor of 0.5, a
// second run would leave a quarter of the size.
void ScaleGauges(Element* copy, float f) {
    for (auto* bar : copy->QueryAll<SemiCircularProgressBar>()) {
        bar->SetRadius(bar->Radius() * f);
        bar->SetBarWidth(bar->BarWidth() * f);
    }
    for (auto* ring : copy->QueryAll<RadialSector>()) ScaleRing(ring, f);
    for (auto* ring : copy->QueryAll<RadialTickSegmented>()) ScaleRing(ring, f);
    for (auto* ring : copy->QueryAll<RadialTickSweep>()) ScaleRing(ring, f);
    for (auto* ring : copy->QueryAll<RadialTicks>()) ScaleRing(ring, f);
    for (auto* indicator : copy->QueryAll<DeviceIndicatorCircular>()) indicator->SetSize(indicator->Size() * f);
}
}  // namespace

EngineeringView::EngineeringView(ResultPreview* resultPreview) : CustomElement(STYLE_RESOURCE) {
    AddToClassList("engineering-view");
    _leftContainer = CreateNamedElement("engineering-view__left");
    _measurementPointList = new MeasurementPointList();
    _leftContainer->HierarchyAdd(_measurementPointList);
    _distanceChart = CreateChart("#FFFFFF", 60);
    _distanceChart->AddToClassList("distance-chart");
    _distanceChart->Style().Set(platform::ui::StyleProp::FlexGrow, 0.0f);
    // The headers pair by position with the values from SetChartLabelValues: device code,
    // amplitude, phase, shift.
    _distanceChart->SetLabelHeaders("Distance,Amplitude,Phase,Shift");
    _leftContainer->HierarchyAdd(_distanceChart);

    auto* right = CreateNamedElement("engineering-view__right");
    auto* charts = CreateNamedElement("charts");
    _firstChart = CreateChart("#FF5CFC", 30);
    _firstChart->AddToClassList("S");
    _firstChart->SetLabelHeaders("AO,Amplitude,Phase,Shift");
    _secondChart = CreateChart("#5ADBFF", 30);
    _secondChart->SetLabelHeaders("AO,Amplitude,Phase,Shift");
    charts->HierarchyAdd(_firstChart);
    charts->HierarchyAdd(_secondChart);
    auto* info = CreateNamedElement("measurement-info");
    auto* gauges = CreateNamedElement("measuring-information", {"measuring-information", GAUGES_CLASS});
    _gaugesBox = gauges;
    gauges->HierarchyAdd(new ProgressBarLabels());
    _measuringInformation = new MeasuringInformationUI();
    _measuringInformation->AddStyleSheet(platform::ui::StyleSheet::Load(MEASURING_INFORMATION_STYLE_RESOURCE));
    ScaleGauges(_measuringInformation, GAUGES_SCALE);
    gauges->HierarchyAdd(_measuringInformation);
    info->HierarchyAdd(gauges);
    _unitPanel = new DeviceMeasurementDataUI(true, true);
    _unitPanel->BindModel();
    info->HierarchyAdd(_unitPanel);
    _info = info;
    _resultPreview = resultPreview;
    if (resultPreview) {
        // The preview is made outside and may still hang under another parent, so it is taken out
        // before it joins this view.
        if (resultPreview->Parent()) resultPreview->RemoveFromHierarchy();
        info->HierarchyAdd(resultPreview);
    }
    right->HierarchyAdd(charts);
    right->HierarchyAdd(info);
    HierarchyAdd(_leftContainer);
    HierarchyAdd(right);

    for (auto* indicator : _measuringInformation->QueryAll<DeviceIndicatorCircular>()) {
        if (indicator->Name() != "M" && indicator->Name() != "S") continue;
        // ScaleGauges calls only SetSize on an indicator, so the triangle's size and offset get
        // the same factor here.
        indicator->SetTriangleSize(27 * GAUGES_SCALE);
        indicator->SetTriangleOffset(-45 * GAUGES_SCALE);
        // Kept for Bind, which can take rotation input from this indicator.
        if (indicator->Name() == "M") _deviceIndicatorCircularM = indicator;
    }
    // Puts dashes in the labels until the first data arrives.
    ClearCharts();
    _measurementPointList->SelectionChanged.Subscribe([this] { ApplySelection(); });
    // The model bindings last as long as the view is in a panel; attaching it again sets them up
    // anew.
    RegisterCallback<platform::ui::AttachToPanelEvent>([this](platform::ui::AttachToPanelEvent&) { Bind(); });
    RegisterCallback<platform::ui::DetachFromPanelEvent>([this](platform::ui::DetachFromPanelEvent&) { Unbind(); });
    // The view's width comes from the window alone, never from what it holds: moving the preview
    // cannot change it back.
    RegisterCallback<platform::ui::GeometryChangedEvent>(
        [this](platform::ui::GeometryChangedEvent& e) { FitWidth(static_cast<float>(e.NewRect.width())); });
}

void EngineeringView::FitWidth(float width) {
    const bool narrow = width < SIDE_BY_SIDE_WIDTH;
    // The class itself records the current arrangement. While the width stays on one side of the
    // limit nothing is moved, and a first wide layout returns here because the constructor has
    // already built that form.
    if (narrow == ClassListContains(NARROW_CLASS)) return;
    EnableInClassList(NARROW_CLASS, narrow);
    if (_unitPanel) _unitPanel->EnableInClassList(DeviceMeasurementDataUI::StyleNames::ROOT_STACKED, narrow);
    if (!_resultPreview) return;
    // The preview is added as the last child on either side; back in the info box, that is the
    // place it had at construction.
    _resultPreview->RemoveFromHierarchy();
    (narrow ? _leftContainer : _info)->HierarchyAdd(_resultPreview);
}

// The flag goes down first, so a chart update still waiting in its delay stops at its check
// instead of drawing into charts that are gone.
EngineeringView::~EngineeringView() {
    *_alive = false;
    ++_chartGeneration;
    Unbind();
    // The unit panel's binding goes with the view, not later with some other widget's update.
    if (_unitPanel) _unitPanel->UnBindModel();
}

// Common setup for the three charts: the x axis covers one full turn in degrees, so an xStep of 60
// divides it into 6 parts and one of 30 into 12.
Chart* EngineeringView::CreateChart(const QString& lineColors, float xStep) {
    auto* chart = new Chart();
    chart->AddToClassList("engineering-view__chart");
    chart->SetXMin(0);
    chart->SetXMax(360);
    // The two unit charts keep this y range and so share one scale; UpdateCharts replaces it for
    // the distance chart.
    chart->SetYMin(-7);
    chart->SetYMax(7);
    chart->SetXStep(xStep);
    chart->SetYStep(1.8f);
    chart->SetXSuffix(QString(QChar(0x00B0)));
    chart->SetSineXInDegrees(true);
    chart->SetLineColors(lineColors);
    chart->SetGridColor(QColor::fromRgbF(1, 1, 1, 0.05f));
    chart->SetShowLines(true);
    chart->SetShowYLabels(false);
    chart->SetDisableLastXLabel(true);
    chart->SetExpandX(false);
    chart->SetPointMergeDistance(5);
    chart->SetFixedHorizontalGridLines(5);
    return chart;
}

void EngineeringView::Bind() {
    // Drops earlier bindings first, so that binding twice does not leave two reactions updating
    // the same view.
    Unbind();
    auto* model = Models::Measurement::Instance();
    if (model) {
        _unbinds.push_back(platform::Reaction<CompletedMeasurementData>(
            model->Lifetime(), [model] { return model->CompletedMeasurementData(); },
            [this](const CompletedMeasurementData& data) { UpdateMeasurementData(data); }));
    }
    auto* devices = DeviceUnits::Devices::Instance();
    // In manual mode the M indicator also serves as an input: the angle it reports is passed on to
    // the mock devices.
    if (devices && devices->IsManual() && devices->MockDevices() && _deviceIndicatorCircularM) {
        auto* mocks = devices->MockDevices();
        _unbinds.push_back(_deviceIndicatorCircularM->BindRotationInput([mocks](float angle) { mocks->SetRotations(angle); }));
    }
}

void EngineeringView::Unbind() {
    // The list is moved to a local, so an undo that changes _unbinds cannot disturb this loop.
    auto list = std::move(_unbinds);
    _unbinds.clear();
    for (auto& undo : list) {
        // One failing undo is logged and the rest still run. The destructor also calls this
        // method, and an exception leaving a destructor would end the program.
        try {
            undo();
        } catch (const std::exception& e) {
            platform::Log::Error("ui.engineering-view", std::string("unbinding failed: ") + e.what());
        }
    }
}

void EngineeringView::UpdateMeasurementData(const CompletedMeasurementData& data) {
    // Stored first, because ApplySelection at the end reads the data from this member and not from
    // the argument.
    _lastMeasurementData = data;
    // Raising the generation makes an update that is still in its delay out of date, so it will
    // not draw over this one.
    _chartUpdate = UpdateCharts(data, ++_chartGeneration);
    platform::Forget(_chartUpdate, "EngineeringView.UpdateCharts");
    // The list must hold the new points before ApplySelection asks it which are selected.
    _measurementPointList->SetMeasurements(data);
    ApplySelection();
}

// The data is taken by value, so the coroutine owns a copy that outlives the caller's reference
// during the delay. Clearing and labels come before the wait, curves and points after it.
platform::Task<void> EngineeringView::UpdateCharts(CompletedMeasurementData data, uint64_t generation) {
    ClearCharts();
    // Without data the charts stay cleared with dashes, and the distance chart stays in or out of
    // the tree as it was.
    if (!data.HasData) co_return;
    UpdateDistanceChartVisibility(data.DistanceVector.has_value());
    const bool optimize = data.NumberMeasurements() > OPTIMIZE_ABOVE_SAMPLES;
    for (auto* chart : {_firstChart, _secondChart, _distanceChart}) chart->SetOptimizePoints(optimize);
    // The pair holds M first and S second; ApplySelection relies on the same order.
    const auto& [aom, aos] = data.Vectors;
    // Phases are held in radians and converted for the labels alone: pi / 2 is shown as 90.00.
    auto degrees = [](double phase) { return phase / std::numbers::pi * 180.0; };
    SetChartLabelValues(_firstChart, "S", aos.Amplitude, degrees(aos.Phase), aos.Shift);
    SetChartLabelValues(_secondChart, "M", aom.Amplitude, degrees(aom.Phase), aom.Shift);
    if (data.DistanceVector)
        SetChartLabelValues(_distanceChart, "S / M", data.DistanceVector->Amplitude, degrees(data.DistanceVector->Phase),
                            data.DistanceVector->Shift);
    else
        SetChartLabelValues(_distanceChart, "S / M", std::nullopt, std::nullopt, std::nullopt);
    // The task keeps its own copy of the pointer, so after the delay it can read the flag without
    // going through a view that may be gone.
    auto alive = _alive;
    co_await platform::Delay(CHART_UPDATE_DELAY_MS);
    // A newer change has cleared the charts and drawn its own data in the meantime.
    if (!*alive || generation != _chartGeneration) co_return;
    // DrawSine gets the phase unconverted and no shift; the points drawn below have the shift
    // taken off, so they lie around the same zero line.
    _secondChart->DrawSine(0, static_cast<float>(aom.Amplitude), static_cast<float>(aom.Phase));
    _firstChart->DrawSine(0, static_cast<float>(aos.Amplitude), static_cast<float>(aos.Phase));
    AddMeasurementPointsFromSoa(data.Measurements.get(), _secondChart, data.Aom, aom.Shift, 0);
    AddMeasurementPointsFromSoa(data.Measurements.get(), _firstChart, data.Aos, aos.Shift, 0);
    if (data.DistanceVector) {
        const float a = static_cast<float>(data.DistanceVector->Amplitude);
        _distanceChart->DrawSine(0, a, static_cast<float>(data.DistanceVector->Phase));
        // Leaves half a unit above and below the curve and divides the range into four steps: an
        // amplitude of 2 gives -2.5 to 2.5 with a step of 1.25.
        _distanceChart->SetYMin(-(a + 0.5f));
        _distanceChart->SetYMax(a + 0.5f);
        _distanceChart->SetYStep((2 * (a + 0.5f)) / 4);
    }
}

// Takes the chart out of the tree instead of hiding it. The object must stay alive meanwhile,
// since clearing and labelling still reach it through _distanceChart.
void EngineeringView::UpdateDistanceChartVisibility(bool isVisible) {
    if (isVisible) {
        // A chart that is already the last child stays where it is; otherwise it is put back at
        // the end.
        if (_distanceChart->Parent() == _leftContainer && _leftContainer->IndexOf(_distanceChart) == _leftContainer->ChildCount() - 1)
            return;
        if (_distanceChart->Parent()) _distanceChart->RemoveFromHierarchy();
        _leftContainer->HierarchyAdd(_distanceChart);
    } else if (_distanceChart->Parent()) {
        _distanceChart->RemoveFromHierarchy();
    }
}

// Turns a reading into chart coordinates: the angle within one turn and the laser value without
// the unit's shift. A value of 5.2 with a shift of 5.0 is drawn at 0.2.
QPointF EngineeringView::GetPoint(const UnitMeasurement& measurement, const ArvixOpticDevice& device, double shift) {
    // fmod keeps the sign of the angle, so negative results need the extra turn: 370 becomes 10,
    // and -30 stays -30 and then becomes 330.
    double x = std::fmod(measurement.Angle(device), 360.0);
    if (x < 0) x += 360.0;
    x = std::clamp(x, 0.0, 360.0);
    return QPointF(static_cast<float>(x), static_cast<float>(measurement.LaserValue - shift));
}

void EngineeringView::AddMeasurementPointsFromSoa(const BothUnitsMeasurementsSoA* soa, Chart* chart,
                                                  const ArvixOpticDevice& device, double shift, int chartSeriesIndex) {
    if (!soa) return;
    const auto unit = soa->GetUnitMeasurementsRef(device);
    if (!unit) return;
    for (int i = 0; i < unit->Count(); ++i) {
        // An index without a reading is passed over, and the rest are still drawn.
        if (auto m = unit->GetUnitMeasurement(i)) chart->AddPoint(chartSeriesIndex, GetPoint(*m, device, shift), false);
    }
}

// Points and labels are cleared together, so no old numbers remain beside an empty chart.
void EngineeringView::ClearCharts() {
    for (auto* chart : {_firstChart, _secondChart, _distanceChart}) chart->ClearAllPoints();
    SetChartLabelValues(_firstChart, "S", std::nullopt, std::nullopt, std::nullopt);
    SetChartLabelValues(_secondChart, "M", std::nullopt, std::nullopt, std::nullopt);
    SetChartLabelValues(_distanceChart, "S / M", std::nullopt, std::nullopt, std::nullopt);
}

QString EngineeringView::FormatChartLabelValue(std::optional<double> value) {
    // Tests for presence and not for zero: a value of 0 is shown as "0.00", a missing one as a
    // dash.
    return value ? QString::number(*value, 'f', 2) : QString(Dash);
}

void EngineeringView::SetChartLabelValues(Chart* chart, const QString& deviceCode, std::optional<double> amplitude,
                                          std::optional<double> phaseDegrees, std::optional<double> shift) {
    chart->SetLabelValues({deviceCode.isEmpty() ? QString(Dash) : deviceCode, FormatChartLabelValue(amplitude),
                           FormatChartLabelValue(phaseDegrees), FormatChartLabelValue(shift)});
}

void EngineeringView::ClearChartSelection() {
    for (auto* chart : {_firstChart, _secondChart, _distanceChart}) chart->ClearSelection();
}

// Marks the list's selected points on the unit charts. It runs after a change of selection and
// after new data; whenever there is nothing to mark, the old marks are cleared.
void EngineeringView::ApplySelection() {
    if (!_lastMeasurementData.HasData) {
        ClearChartSelection();
        return;
    }
    _measurementPointList->GetSelectedPoints(&_selectedPoints);
    if (_selectedPoints.empty()) {
        ClearChartSelection();
        return;
    }
    // The vectors are members that are emptied and filled again, so their storage is reused from
    // one selection to the next.
    _selectedMPoints.clear();
    _selectedSPoints.clear();
    _selectedMPoints.reserve(_selectedPoints.size());
    _selectedSPoints.reserve(_selectedPoints.size());
    const auto* soa = _lastMeasurementData.Measurements.get();
    const auto m = soa ? soa->GetUnitMeasurementsRef(_lastMeasurementData.Aom) : std::nullopt;
    const auto s = soa ? soa->GetUnitMeasurementsRef(_lastMeasurementData.Aos) : std::nullopt;
    // One unit with readings is enough to go on; keys of the other are skipped in the loop.
    if (!soa || (!m && !s)) {
        ClearChartSelection();
        return;
    }
    for (const auto& key : _selectedPoints) {
        const bool isM = key.Device == MeasurementPointList::MeasurementPointDevice::M;
        const auto& unit = isM ? m : s;
        // An index at or past the unit's count has no reading in this data and is skipped.
        if (!unit || key.Index >= unit->Count()) continue;
        const auto reading = unit->GetUnitMeasurement(key.Index);
        if (!reading) continue;
        const auto& device = isM ? _lastMeasurementData.Aom : _lastMeasurementData.Aos;
        const double shift = isM ? _lastMeasurementData.Vectors.first.Shift : _lastMeasurementData.Vectors.second.Shift;
        // Uses the same conversion and shift as the drawn points, so a mark falls exactly on its
        // point.
        const QPointF p = GetPoint(*reading, device, shift);
        (isM ? _selectedMPoints : _selectedSPoints).emplace_back(0, static_cast<float>(p.x()), static_cast<float>(p.y()));
    }
    // Both charts are set even if one list is empty, so a unit with nothing selected does not keep
    // its former marks.
    _secondChart->SetSelectedPoints(_selectedMPoints);
    _firstChart->SetSelectedPoints(_selectedSPoints);
    _distanceChart->ClearSelection();
}
