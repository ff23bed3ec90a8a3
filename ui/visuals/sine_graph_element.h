#pragma once
// A diagnostic chart of a measurement's two fitted laser sines over one shaft turn, the readings
// as dots on them, and beside it one table of readings per unit. Placed from markup; whoever
// holds it feeds it the fits, the unit descriptors and the readings. One graph at a time.
#include <QColor>
#include <QRectF>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "alignment/math/both_units_measurements_soa.h"
#include "alignment/math/measurement_vector.h"
#include "device/vocab/arvix_optic_device.h"
#include "device/vocab/unit_measurement.h"
#include "platform/qt/element.h"
#include "platform/qt/text_element.h"
#include "ui/visuals/sine_graph_measurement_table.h"

namespace platform::ui {
class MarkupAttributes;
class Painter2D;
}  // namespace platform::ui

class SineGraphElement : public platform::ui::Element {
public:
    using ReadingPair = std::pair<UnitMeasurement, UnitMeasurement>;
    static constexpr const char* StyleClass = "sine-graph";
    static constexpr const char* SingletonError = "SineGraphElement is a singleton. Only one instance can exist at a time.";

    // Throws std::logic_error while another graph is the current one.
    SineGraphElement();
    ~SineGraphElement() override;
    static SineGraphElement* Instance() { return _instance; }

    void SetData(const MeasurementVector& primary, const MeasurementVector& secondary);
    const MeasurementVector& PrimaryVector() const { return _primaryVector; }
    const MeasurementVector& SecondaryVector() const { return _secondaryVector; }
    void SetPrimaryVector(const MeasurementVector& v);
    void SetPrimaryVector(double amplitude, double phase, double shift);
    void SetSecondaryVector(const MeasurementVector& v);
    void SetSecondaryVector(double amplitude, double phase, double shift);
    float PrimaryAmplitude() const { return static_cast<float>(_primaryVector.Amplitude); }
    void SetPrimaryAmplitude(float v);
    float PrimaryPhase() const { return static_cast<float>(_primaryVector.Phase); }
    void SetPrimaryPhase(float v);
    float PrimaryShift() const { return static_cast<float>(_primaryVector.Shift); }
    void SetPrimaryShift(float v);
    float SecondaryAmplitude() const { return static_cast<float>(_secondaryVector.Amplitude); }
    void SetSecondaryAmplitude(float v);
    float SecondaryPhase() const { return static_cast<float>(_secondaryVector.Phase); }
    void SetSecondaryPhase(float v);
    float SecondaryShift() const { return static_cast<float>(_secondaryVector.Shift); }
    void SetSecondaryShift(float v);
    float XLength() const { return _xLength; }
    void SetXLength(float v);
    int SampleCount() const { return _sampleCount; }
    void SetSampleCount(int v);
    const QColor& BackgroundColor() const { return _backgroundColor; }
    void SetBackgroundColor(const QColor& v);
    const QColor& AxisColor() const { return _axisColor; }
    void SetAxisColor(const QColor& v);
    const QColor& PrimaryColor() const { return _primaryColor; }
    void SetPrimaryColor(const QColor& v);
    const QColor& SecondaryColor() const { return _secondaryColor; }
    void SetSecondaryColor(const QColor& v);
    float AxisLineWidth = 1.5f;
    float CurveLineWidth = 2.5f;
    float PointSize = 6.0f;

    void ConfigureDevices(const ArvixOpticDevice& primary, const ArvixOpticDevice& secondary);
    void SetMeasurementPoints(const std::vector<ReadingPair>& points) { SetMeasurementPointsStandard(points); }
    void SetMeasurementPoints(const BothUnitsMeasurementsSoA* store) { SetMeasurementPointsSoA(store); }
    void SetMeasurementPointsStandard(const std::vector<ReadingPair>& points);
    // The graph keeps a reference to the store, which must outlive it or be replaced; null
    // stands for an empty store.
    void SetMeasurementPointsSoA(const BothUnitsMeasurementsSoA* store);

    // The value range of the current repaint: both fits and the pair readings.
    std::pair<double, double> ValueRange() const;
    // The drawing over the content box; the axis labels follow on the next tick.
    void Draw(platform::ui::Painter2D& painter);
    SineGraphMeasurementTable* TableM() const { return _measurementTableM; }
    SineGraphMeasurementTable* TableS() const { return _measurementTableS; }
    platform::ui::Element* LabelsContainer() const { return _labelsContainer; }
    int RepaintRequests() const { return _repaintRequests; }

    static double CurveValue(const MeasurementVector& v, double x);
    static void ApplyMarkup(SineGraphElement& graph, const platform::ui::MarkupAttributes& attributes);
    static void RegisterMarkup();

private:
    // The sheets' "--sine-graph-…" colours, each one that is present and differs.
    void ReadCustomColours();
    void Repaint();
    void RebuildTables();
    void AddRow(const UnitMeasurement& reading, const ArvixOpticDevice& device, int index);
    void DrawDot(platform::ui::Painter2D& painter, const QRectF& content, double min, double max,
                 const UnitMeasurement& reading, const ArvixOpticDevice& device, const QColor& colour) const;
    void ScheduleLabels(const QRectF& content, double min, double max);
    void UpdateLabels();
    platform::ui::Label* CreateLabel(const QString& text);
    static double MapY(double v, const QRectF& content, double min, double max);

    static SineGraphElement* _instance;

    MeasurementVector _primaryVector{1, 0, 0};
    MeasurementVector _secondaryVector{0.5, 0, 0};
    int _sampleCount = 256;
    float _xLength = 6.2831855f;
    QColor _backgroundColor = QColor::fromRgbF(0, 0, 0, 0.35f);
    QColor _axisColor = QColor::fromRgbF(0.3f, 0.3f, 0.3f, 1);
    QColor _primaryColor = QColor::fromRgbF(0.25f, 0.62f, 0.95f, 1);
    QColor _secondaryColor = QColor::fromRgbF(0.95f, 0.58f, 0.23f, 1);
    std::vector<ReadingPair> _measurementPoints;
    const BothUnitsMeasurementsSoA* _measurementPointsSOA = nullptr;
    bool _isMulti = false;
    std::optional<ArvixOpticDevice> _primaryDevice;
    std::optional<ArvixOpticDevice> _secondaryDevice;
    platform::ui::Element* _labelsContainer = nullptr;
    SineGraphMeasurementTable* _measurementTableM = nullptr;
    SineGraphMeasurementTable* _measurementTableS = nullptr;

    bool _labelsScheduled = false;
    QRectF _labelsRect;
    double _labelsMin = 0, _labelsMax = 0;
    int _repaintRequests = 0;
};
