#pragma once
// The scrolling table of every sample of the last calculation: one row per sample index with the
// movable (M) and the stationary (S) unit's laser value and angle. A tap on a unit cell picks it;
// the picks survive a new calculation as long as they still point at a reading. Only the rows in
// view have elements, reused while scrolling: a continuous recording holds thousands of samples.
#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>
#include <unordered_set>
#include <vector>

#include "alignment/math/completed_measurement_data.h"
#include "platform/core/event.h"
#include "ui/kit/custom_element.h"

namespace platform::ui {
class Label;
class ScrollView;
}  // namespace platform::ui

class MeasurementPointList : public CustomElement {
public:
    enum class MeasurementPointDevice : int { M = 0, S = 1 };

    struct PointSelectionKey {
        int Index = 0;
        MeasurementPointDevice Device = MeasurementPointDevice::M;
        bool operator==(const PointSelectionKey&) const = default;
    };
    struct KeyHash {
        size_t operator()(const PointSelectionKey& k) const {
            return static_cast<size_t>((k.Index * 397) ^ static_cast<int>(k.Device));
        }
    };

    struct MeasurementPointRow {
        QString Index, AngleM, ValueM, AngleS, ValueS;
        bool HasM = false;
        bool HasS = false;
    };

    static constexpr const char* STYLE_RESOURCE = "MeasurementPointList";
    static constexpr const char* Placeholder = "-";
    static constexpr const char* IndexLabelName = "measurement-point-list__index";
    static constexpr const char* MAngleLabelName = "measurement-point-list__m-angle";
    static constexpr const char* MValueLabelName = "measurement-point-list__m-value";
    static constexpr const char* SAngleLabelName = "measurement-point-list__s-angle";
    static constexpr const char* SValueLabelName = "measurement-point-list__s-value";
    static constexpr const char* MCellName = "measurement-point-list__m-cell";
    static constexpr const char* SCellName = "measurement-point-list__s-cell";
    static constexpr const char* StyleSelected = "cell--selected";
    // Rows have one height, so that the rows in view follow from the scroll offset alone.
    static constexpr float ROW_HEIGHT = 44;
    // The detector's centre, in the sample store's millimetres.
    static constexpr double LASER_CENTRE_MM = 14.0;

    MeasurementPointList();

    void SetMeasurements(const CompletedMeasurementData& data);
    void GetSelectedPoints(std::vector<PointSelectionKey>* buffer) const;
    platform::Event<> SelectionChanged;

    // For tests and the engineering view.
    const std::vector<MeasurementPointRow>& Rows() const { return _rows; }
    platform::ui::ScrollView* List() const { return _listView; }
    // The row elements that exist now (reused while scrolling).
    int RowElementCount() const { return static_cast<int>(_rowElements.size()); }
    // The element showing the row of the index, when that row is in view.
    platform::ui::Element* RowElementFor(int index) const;
    // Lays out and binds the rows in view (run after a scroll or a resize, and by tests).
    void RebindVisibleRows();

    static QString FormatAngle(const std::optional<UnitMeasurement>& measurement, const ArvixOpticDevice& device);
    static QString FormatValue(const std::optional<UnitMeasurement>& measurement);

private:
    class UnitCell;
    struct RowElement {
        platform::ui::Element* Root = nullptr;
        UnitCell* MCell = nullptr;
        UnitCell* SCell = nullptr;
        int BoundIndex = -1;
    };

    platform::ui::Element* CreateHeader();
    void AddRowsFromSoA(const BothUnitsMeasurementsSoA* measurements, const ArvixOpticDevice& mDevice,
                        const ArvixOpticDevice& sDevice);
    void PruneSelection();
    RowElement CreateRowElement();
    UnitCell* CreateMeasurementCell(const QString& cellName, const QString& angleLabelName, const QString& valueLabelName,
                                    MeasurementPointDevice device);
    void BindRowElement(RowElement& element, int index);
    void UpdateCellSelection(UnitCell* cell, int index, bool hasValue);
    void OnCellClicked(UnitCell* cell);
    void ConfigureScrollView();

    std::vector<MeasurementPointRow> _rows;
    platform::ui::ScrollView* _listView = nullptr;
    platform::ui::Element* _content = nullptr;
    std::vector<RowElement> _rowElements;
    std::unordered_set<PointSelectionKey, KeyHash> _selectedPoints;
    std::vector<PointSelectionKey> _selectionBuffer;
    bool _scrollConfigured = false;
};
