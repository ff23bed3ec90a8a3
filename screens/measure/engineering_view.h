#pragma once
// The expert view of a measurement: the raw samples of both units against the angle with the
// sines fitted to them, the fitted amplitude, phase and shift of each, the fitted distance sine,
// the list of measured points (picks marked in the charts), and a copy of the measuring-information
// gauges with the unit data panel and the result preview. It follows the last calculation while it
// is in a panel.
#include <QPointer>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

#include "alignment/math/completed_measurement_data.h"
#include "platform/core/reactive.h"
#include "platform/core/task.h"
#include "screens/measure/measurement_point_list.h"
#include "ui/kit/custom_element.h"
#include "ui/visuals/chart.h"

class DeviceIndicatorCircular;
class DeviceMeasurementDataUI;
class MeasuringInformationUI;
class ResultPreview;

class EngineeringView : public CustomElement {
public:
    static constexpr const char* STYLE_RESOURCE = "EngineeringView";
    static constexpr const char* MEASURING_INFORMATION_STYLE_RESOURCE = "MeasuringInformationUI";
    static constexpr int CHART_UPDATE_DELAY_MS = 70;
    static constexpr int OPTIMIZE_ABOVE_SAMPLES = 300;
    // The hosted gauges are the overlay's layout at this size.
    static constexpr float GAUGES_SCALE = 0.5f;
    // The box of the hosted gauges (besides "measuring-information", which the copy's own root
    // carries too).
    static constexpr const char* GAUGES_CLASS = "engineering-view__gauges";
    // The unit panel stands beside the gauges only from this width of the view on (the left
    // column, the gauges and the panel side by side); below it the panel stacks its parts and the
    // preview goes under the distance chart.
    static constexpr float SIDE_BY_SIDE_WIDTH = 304 + 16 + 248 + 556;
    static constexpr const char* NARROW_CLASS = "engineering-view--narrow";

    explicit EngineeringView(ResultPreview* resultPreview = nullptr);
    ~EngineeringView() override;

    MeasuringInformationUI* MeasuringInformationRoot() const { return _measuringInformation; }
    platform::ui::Element* GaugesBox() const { return _gaugesBox; }
    Chart* AosChart() const { return _firstChart; }
    Chart* AomChart() const { return _secondChart; }
    Chart* DistanceChart() const { return _distanceChart; }
    MeasurementPointList* PointList() const { return _measurementPointList; }
    DeviceMeasurementDataUI* UnitPanel() const { return _unitPanel; }
    bool IsBound() const { return !_unbinds.empty(); }
    // Shows a calculation (the binding calls it with every new one; tests call it directly).
    void UpdateMeasurementData(const CompletedMeasurementData& data);
    // The chart update last started, for tests.
    const platform::Task<void>& CurrentChartUpdate() const { return _chartUpdate; }

private:
    Chart* CreateChart(const QString& lineColors, float xStep);
    void Bind();
    void Unbind();
    platform::Task<void> UpdateCharts(CompletedMeasurementData data, uint64_t generation);
    void UpdateDistanceChartVisibility(bool isVisible);
    void AddMeasurementPointsFromSoa(const BothUnitsMeasurementsSoA* soa, Chart* chart, const ArvixOpticDevice& device,
                                     double shift, int chartSeriesIndex);
    static QPointF GetPoint(const UnitMeasurement& measurement, const ArvixOpticDevice& device, double shift);
    void ClearCharts();
    static void SetChartLabelValues(Chart* chart, const QString& deviceCode, std::optional<double> amplitude,
                                    std::optional<double> phaseDegrees, std::optional<double> shift);
    static QString FormatChartLabelValue(std::optional<double> value);
    void ApplySelection();
    void ClearChartSelection();
    void FitWidth(float width);

    Chart* _firstChart = nullptr;
    Chart* _secondChart = nullptr;
    Chart* _distanceChart = nullptr;
    MeasuringInformationUI* _measuringInformation = nullptr;
    MeasurementPointList* _measurementPointList = nullptr;
    DeviceIndicatorCircular* _deviceIndicatorCircularM = nullptr;
    DeviceMeasurementDataUI* _unitPanel = nullptr;
    platform::ui::Element* _leftContainer = nullptr;
    platform::ui::Element* _gaugesBox = nullptr;
    platform::ui::Element* _info = nullptr;
    QPointer<ResultPreview> _resultPreview;
    CompletedMeasurementData _lastMeasurementData;
    std::vector<MeasurementPointList::PointSelectionKey> _selectedPoints;
    std::vector<Chart::SelectedPoint> _selectedMPoints;
    std::vector<Chart::SelectedPoint> _selectedSPoints;
    std::vector<platform::Unsubscribe> _unbinds;
    // Moves on with every data change: a chart update still waiting for an older one stops.
    uint64_t _chartGeneration = 0;
    platform::Task<void> _chartUpdate;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};
