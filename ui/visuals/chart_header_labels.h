#pragma once
// The small two-row table over a chart: column headers above a row of values. Each column is as
// wide as its widest text (with minimum widths); each cell is a faint filled rectangle with its
// text centred. Missing or blank texts show as "-".
#include <QRectF>
#include <QString>
#include <QStringList>
#include <vector>

#include "platform/qt/element.h"
#include "platform/qt/text_element.h"

class ChartHeaderLabels : public platform::ui::Element {
public:
    static constexpr float MIN_FIRST_COLUMN_WIDTH = 22.0f;
    static constexpr float MIN_COLUMN_WIDTH = 52.0f;
    static constexpr float CELL_GAP = 1.0f;
    static constexpr float CELL_PADDING_X = 1.0f;
    static constexpr float TEXT_MEASURE_EXTRA = 1.0f;
    static constexpr float FALLBACK_CHAR_WIDTH = 6.0f;
    static constexpr float ROW_HEIGHT = 14.0f;
    static const QColor CELL_COLOR;

    static constexpr const char* StyleRoot = "chart-header-labels";
    static constexpr const char* StyleText = "chart-header-labels__text";
    static constexpr const char* StyleTextHeader = "chart-header-labels__text--header";
    static constexpr const char* StyleTextValue = "chart-header-labels__text--value";

    ChartHeaderLabels();

    // An empty list clears the table; a new count rebuilds the columns (values back to "-").
    void SetHeaders(const QStringList& headers);
    // Entry i goes to column i; missing entries show "-", extra ones are ignored.
    void SetValues(const QStringList& values);

    int ColumnCount() const { return static_cast<int>(_headerLabels.size()); }
    const std::vector<float>& ColumnWidths() const { return _columnWidths; }
    const std::vector<QRectF>& CellRects() const { return _cellRects; }
    platform::ui::Label* HeaderLabel(int i) const { return _headerLabels[static_cast<size_t>(i)]; }
    platform::ui::Label* ValueLabel(int i) const { return _valueLabels[static_cast<size_t>(i)]; }
    // How many times the cells were laid out (a relayout re-measures every text).
    int LayoutCount() const { return _layoutCount; }

    static QString NormalizeText(const QString& text);
    // The measured text width plus the cell's padding; never below 0.
    static float MeasureTextWidth(platform::ui::Label& label, const QString& text);

private:
    void ClearColumns();
    void RebuildColumns(int count);
    void BuildLayout();
    void Draw(platform::ui::Painter2D& painter);
    static bool SetTextIfChanged(platform::ui::Label* label, const QString& text);
    platform::ui::Label* CreateCellLabel(bool headerStyle);

    std::vector<platform::ui::Label*> _headerLabels;
    std::vector<platform::ui::Label*> _valueLabels;
    std::vector<float> _columnWidths;
    std::vector<QRectF> _cellRects;
    int _layoutCount = 0;
};
