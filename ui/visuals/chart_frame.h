#pragma once
// The frame rules that the chart and the histogram share: value and colour comparison, safe
// ranges, the grid layout (grid and plot rectangles, insets), the value-to-pixel mapping, grid
// iteration, label texts, label placement and colour tokens.
#include <QColor>
#include <QRectF>
#include <QString>
#include <functional>
#include <optional>

#include "platform/qt/style_types.h"

namespace platform::ui {
class Element;
class ElementScheduler;
class Label;
class Painter2D;
}  // namespace platform::ui

namespace ChartFrame {

constexpr float K_MIN_RANGE = 1e-4f;
constexpr const char* StyleLabelX = "chart__label--x";
constexpr const char* StyleLabelY = "chart__label--y";

struct Range {
    float Min = 0;
    float Max = 0;
    bool operator==(const Range&) const = default;
};

// How far the plot rectangle lies inside the grid rectangle.
struct LabelInsets {
    float Left = 0;
    float Right = 0;
    float Bottom = 0;
    bool operator==(const LabelInsets&) const = default;
};

struct GridLayout {
    QRectF PlotRect;
    QRectF GridRect;
    Range GridXRange;
    Range GridYRange;
    LabelInsets Insets;
};

struct LabelUpdateData {
    QRectF PlotRect;
    Range XRange;
    Range YRange;
    LabelInsets Insets;
};

struct Paddings {
    float Left = 0;
    float Right = 0;
    float Top = 0;
    float Bottom = 0;
};

// What decides how far the grid reaches beyond the data.
struct GridOptions {
    float XStep = 0;
    float YStep = 0;
    bool LabelsInside = true;
    bool ShowXLabels = true;
    bool ShowYLabels = true;
    bool ExpandX = true;
};

// |a - b| < max(1e-6 * max(|a|, |b|), 8 * the smallest positive float).
bool Approximately(float a, float b);
// Squared distance of the four components below 1e-10.
bool ColorsEqual(const QColor& a, const QColor& b);
// Stores the text (a null text as ""); whether it changed.
bool AssignText(QString& field, const QString& value);

// Sorted bounds; a span below K_MIN_RANGE becomes 1 around the centre.
Range GetSafeRange(float a, float b);
Range GetExpandedRange(Range range, float step, bool lowerLow, bool raiseHigh);
// Share of v within the range, clamped to 0..1 (0 for an empty range).
float RangeT(float v, Range range);
float ValueToX(float v, const QRectF& rect, Range range);
float ValueToY(float v, const QRectF& rect, Range range);
QRectF GetPlotRect(const QRectF& gridRect, Range gridX, Range gridY, Range x, Range y);
GridLayout GetGridLayout(const QRectF& content, Range x, Range y, const Paddings& paddings, const GridOptions& options);

// The step values of a range: the first multiple of the step at or above low, and how many fit.
// None for a step of 0 or less or a first value beyond high.
struct GridIteration {
    float First = 0;
    double Count = 0;  // may be huge or not finite; callers apply their own limits
};
std::optional<GridIteration> GetGridIteration(Range range, float step);
// A grid value within max(0.001 * step, 1e-4) of either end of the range.
bool IsGridBorderValue(float v, Range range, float step);

int GetDecimals(float step);
QString FormatValue(float value, float step, const QString& suffix);

// A colour from "#RRGGBB", a name, bare hex digits or "r g b [a]" (0..1, or 0..255 when any
// component is above 1).
std::optional<QColor> TryParseColorToken(const QString& token);
bool IsHexColor(const QString& token);
bool TryParseFloat(const QString& text, float& out);

// Where an axis label goes: left/top in px, translate in percent of its own size.
struct LabelPlacement {
    float Left = 0;
    float Top = 0;
    float TranslateX = 0;
    float TranslateY = 0;
    platform::ui::TextAlign Align = platform::ui::TextAlign::UpperLeft;
    bool operator==(const LabelPlacement&) const = default;
};
LabelPlacement XLabelPlacement(float x, bool edge, const QRectF& plot, const LabelInsets& insets, bool labelsInside);
LabelPlacement YLabelPlacement(float y, bool edge, bool top, const QRectF& plot, const LabelInsets& insets,
                               bool labelsInside);
void ApplyPlacement(platform::ui::Element& label, const LabelPlacement& placement);
// A plain-text, unpickable axis label in the label colour, classed for its axis.
platform::ui::Label* CreateAxisLabel(const QString& text, bool xAxis, const QColor& color);
// Deletes the labels a container holds, before a rebuild puts new ones in.
void DeleteLabels(platform::ui::Element* container);
// The path of n horizontal grid lines that divide the grid into n + 1 equal bands.
void AddFixedHorizontalGridLines(platform::ui::Painter2D& painter, const QRectF& grid, int n);

// When the axis labels are rebuilt: after a change that moves them or reads differently
// (MarkDirty), or when a drawing finds the plot box moved. The tree must not change while
// drawing, so a rebuild runs at the scheduler's next tick, once however many drawings asked.
class LabelsRebuild {
public:
    using Rebuild = std::function<void(const LabelUpdateData&)>;

    void MarkDirty() { _dirty = true; }
    bool IsDirty() const { return _dirty; }
    bool IsScheduled() const { return _scheduled; }
    // Called at the end of a drawing with the laid-out plot.
    void AfterDraw(platform::ui::ElementScheduler& scheduler, const LabelUpdateData& data, Rebuild rebuild);

private:
    bool _dirty = true;
    bool _scheduled = false;
    QRectF _lastPlotRect;
    LabelUpdateData _data;
};

}  // namespace ChartFrame
