#pragma once
// One unit's readings beside the sine graph: a header (angle, value) above a scrolling list of
// rows, or a placeholder while there are none. The list keeps only the rows in view as elements
// and rebinds them as it scrolls, so a recording of thousands of readings stays light.
#include <QString>
#include <vector>

#include "platform/qt/scroll_view.h"
#include "platform/qt/text_element.h"
#include "ui/kit/custom_element.h"

class SineGraphMeasurementTable : public CustomElement {
public:
    enum class TablePlacement { Left = 0, Right = 1 };

    struct MeasurementRow {
        QString Angle;
        QString Value;
    };

    static constexpr const char* BaseStyleResource = "ListMeasurement";
    static constexpr const char* OverlayStyleResource = "SineGraphMeasurementTable";
    static constexpr const char* OverlayClass = "sine-graph-measurement-table";
    static constexpr const char* RootClass = "list-measurement";
    static constexpr const char* RootVisibleClass = "visible";
    static constexpr const char* HeaderClass = "header";
    static constexpr const char* RowClass = "cell-row";
    static constexpr const char* CellClass = "cell";
    static constexpr const char* ValueCellClass = "cell--value";
    static constexpr const char* ScrollClass = "scroll-items";
    static constexpr const char* PlaceholderClass = "sine-graph-measurement-table__placeholder";
    static constexpr const char* LeftPlacementClass = "sine-graph-measurement-table--left";
    static constexpr const char* RightPlacementClass = "sine-graph-measurement-table--right";
    static constexpr const char* LeftCellName = "sine-graph-measurement-table__left-cell";
    static constexpr const char* RightCellName = "sine-graph-measurement-table__right-cell";
    // Every row is this tall, which lets the list place rows without building them.
    static constexpr float ROW_HEIGHT = 24;

    SineGraphMeasurementTable(const QString& valueHeaderLabel, TablePlacement placement);

    void Add(const QString& angle, const QString& value);
    void ClearAll();

    const std::vector<MeasurementRow>& Measurements() const { return _measurements; }
    bool IsPlaceholderVisible() const { return _isPlaceholderVisible; }
    platform::ui::Label* Placeholder() const { return _placeholder; }
    platform::ui::ScrollView* ListView() const { return _listView; }
    // The row elements that exist now (those in view).
    int BuiltRowCount() const { return static_cast<int>(_rows.size()); }
    // Rebinds the rows in view; runs on scrolling and resizing, and after every change.
    void RefreshItems();

private:
    struct RowElements {
        platform::ui::Element* Row;
        platform::ui::Label* Left;
        platform::ui::Label* Right;
    };
    static platform::ui::Label* Cell(const QString& text, bool value);
    RowElements MakeRow();
    void BindRow(const RowElements& row, int index);
    void ShowPlaceholder();
    void HidePlaceholder();

    std::vector<MeasurementRow> _measurements;
    platform::ui::ScrollView* _listView = nullptr;
    platform::ui::Label* _placeholder = nullptr;
    QString _valueHeaderLabel;
    bool _isPlaceholderVisible = false;
    std::vector<RowElements> _rows;
};
