/*
 * Applies a chart's settings and draws its grid, series, selection rings and axis labels. A setter
 * stores a value only if it differs and then asks for a repaint. Painting computes the safe ranges
 * and one layout, and hands them to grid, series and selections in turn. Label elements stay
 * untouched while painting: a change marks them dirty, and the end of Draw passes the same plot
 * rectangle, ranges and insets to the rebuild that runs UpdateLabels, so labels and grid lines
 * agree.
 */
#include "ui/visuals/chart.h"

#include <algorithm>
#include <cmath>

#include "platform/qt/markup.h"
#include "platform/qt/painter2d.h"
#include "ui/kit/element_tools.h"
#include "ui/visuals/chart_header_labels.h"

using platform::ui::Element;
using platform::ui::Label;
using platform::ui::Painter2D;

Chart::Chart() : CustomElement(STYLE_RESOURCE) {
    SetPickingMode(platform::ui::PickingMode::Ignore);
    Style().SetFlexGrow(1);
    AddToClassList(StyleChart);
    _labelsContainer = ElementTools::CreateElement({StyleLabelsContainer});
    _labelsContainer->SetPickingMode(platform::ui::PickingMode::Ignore);
    HierarchyAdd(_labelsContainer);
    RegisterCallback<platform::ui::GeometryChangedEvent>(
        [this](platform::ui::GeometryChangedEvent& e) { OnGeometryChanged(e); });
    SetPaintCallback([this](Painter2D& painter) { Draw(painter); });
}

Chart::~Chart() = default;

// The counter counts requests, not paints, so it can run ahead of the number of times Draw is
// called.
void Chart::Repaint() {
    ++_repaintRequests;
    MarkDirtyRepaint();
}

// The repaint is needed as well as the flag, because the rebuild is requested from the end of
// Draw; with the flag alone, the labels would stay stale until something else caused a paint.
void Chart::LabelsChanged() {
    _labelsRebuild.MarkDirty();
    Repaint();
}

// ---- properties ----

void Chart::SetSineXInDegrees(bool v) { SetFlag(_sineXInDegrees, v, false); }

// The clamp comes before the comparison, so setting 0.2 and then 0.3 stores 0.5 once and the
// second call asks for no repaint.
void Chart::SetLineWidth(float v) { SetFloat(_lineWidth, std::max(v, 0.5f), false); }
void Chart::SetPointSize(float v) { SetFloat(_pointSize, std::max(v, 0.0f), false); }
void Chart::SetPointMergeDistance(float v) { SetFloat(_pointMergeDistance, std::max(v, 0.0f), false); }

void Chart::SetSineSampleCount(int v) {
    v = std::max(v, 2);
    if (v == _sineSampleCount) return;
    _sineSampleCount = v;
    Repaint();
}

void Chart::SetSmoothLines(bool v) { SetFlag(_smoothLines, v, false); }
void Chart::SetShowLines(bool v) { SetFlag(_showLines, v, false); }
void Chart::SetShowPoints(bool v) { SetFlag(_showPoints, v, false); }
void Chart::SetOptimizePoints(bool v) { SetFlag(_optimizePoints, v, false); }

// ---- header table ----

QStringList Chart::ParseLabelHeaders(const QString& text) {
    // Empty parts are dropped but the others are not trimmed: "A,,B" gives two headers, and "A, B"
    // gives "A" and " B". A text of commas alone gives an empty list.
    if (text.trimmed().isEmpty()) return {};
    return text.split(',', Qt::SkipEmptyParts);
}

// The unparsed text is what gets compared and returned by the getter. A null text is stored as an
// empty one.
void Chart::SetLabelHeaders(const QString& text) {
    const QString raw = text.isNull() ? QString("") : text;
    if (raw == _LabelHeadersRaw) return;
    _LabelHeadersRaw = raw;
    const QStringList headers = ParseLabelHeaders(raw);
    // With no headers left the list is cleared too, which makes SetLabelValues ignore its input
    // until new headers arrive.
    if (headers.isEmpty()) {
        _LabelHeaders.clear();
        RemoveLabel();
        return;
    }
    _LabelHeaders = headers;
    EnsureLabel();
}

// Creates the table on first use and reuses it later. The headers are passed on each call, also
// when SetLabelValues is the caller.
void Chart::EnsureLabel() {
    if (!_label) {
        _label = new ChartHeaderLabels();
        HierarchyAdd(_label);
    }
    _label->SetHeaders(_LabelHeaders);
}

// The table is detached before it is deleted, so the hierarchy keeps no pointer to a dead element.
// Resetting the pointer lets EnsureLabel build a new table later.
void Chart::RemoveLabel() {
    if (!_label) return;
    _label->RemoveFromHierarchy();
    delete _label;
    _label = nullptr;
}

// Values given while there are no headers are dropped, not kept, so the headers have to be set
// first.
void Chart::SetLabelValues(const QStringList& values) {
    if (_LabelHeaders.isEmpty()) return;
    EnsureLabel();
    _label->SetValues(values);
}

// ---- line colours ----

void Chart::SetLineColors(const QString& text) {
    const QString raw = text.isNull() ? QString("") : text;
    if (raw == _lineColorsRaw) return;
    _lineColorsRaw = raw;
    ApplyLineColors(raw);
}

void Chart::ApplyLineColors(const QString& text) {
    // An empty text does not reset anything: the series keep the colours they have.
    if (text.trimmed().isEmpty()) return;
    // The position in the list is the series index, so empty parts must be kept. With three
    // entries and an empty middle one, series 0 and 2 are coloured and series 1 is left as it was.
    const QStringList parts = text.split(',', Qt::KeepEmptyParts);
    bool changed = false;
    for (int i = 0; i < parts.size(); ++i) {
        const QString part = parts[i].trimmed();
        if (part.isEmpty()) continue;
        const auto colour = ChartFrame::TryParseColorToken(part);
        if (!colour) continue;
        // Fetched only after the token has parsed, so an unreadable entry creates no series. A
        // readable one may name a series that has no points yet.
        PointSeries& series = GetOrCreateSeries(i);
        if (ChartFrame::ColorsEqual(series.Color, *colour)) continue;
        series.Color = *colour;
        changed = true;
    }
    if (!changed) return;
    // The rings take their series' colours.
    _selectionDirty = true;
    Repaint();
}

// ---- geometry and drawing ----

void Chart::OnGeometryChanged(const platform::ui::GeometryChangedEvent& e) {
    // Written as a negated comparison so that NaN is turned away along with zero and negative
    // sizes.
    if (!(e.NewRect.width() > 0) || !(e.NewRect.height() > 0)) return;
    LabelsChanged();
}

Chart::GridLayout Chart::GetGridLayout(const QRectF& content, Range x, Range y) const {
    ChartFrame::Paddings paddings;
    // Without the padding flag the layout gets default-constructed paddings, and the four stored
    // values have no effect.
    if (_usePadding) paddings = {_paddingLeft, _paddingRight, _paddingTop, _paddingBottom};
    const ChartFrame::GridOptions options{_xStep, _yStep, _labelsInside, _showXLabels, _showYLabels, _expandX};
    return ChartFrame::GetGridLayout(content, x, y, paddings, options);
}

// The order sets what covers what: grid at the bottom, then the series, then the selection rings.
// An early return also skips the label request, so labels marked dirty wait for a paint that has a
// usable area.
void Chart::Draw(Painter2D& painter) {
    const QRectF content = ContentRect();
    if (!(content.width() > 0) || !(content.height() > 0)) return;
    const Range x = GetSafeRange(_xMin, _xMax);
    const Range y = GetSafeRange(_yMin, _yMax);
    const GridLayout layout = GetGridLayout(content, x, y);
    if (!(layout.GridRect.width() > 0) || !(layout.GridRect.height() > 0) || !(layout.PlotRect.width() > 0) ||
        !(layout.PlotRect.height() > 0)) {
        return;
    }
    DrawGrid(painter, layout);
    DrawSeries(painter, layout.PlotRect, x, y);
    DrawSelections(painter, layout.PlotRect, x, y);
    _labelsRebuild.AfterDraw(Schedule(), {layout.PlotRect, x, y, layout.Insets},
                             [this](const LabelUpdateData& data) { UpdateLabels(data); });
}

void Chart::DrawGrid(Painter2D& painter, const GridLayout& layout) {
    painter.StrokeColor = _gridColor;
    painter.LineWidth = std::max(_gridLineWidth, 0.1f);
    painter.Cap = platform::ui::LineCap::Butt;
    painter.BeginPath();
    DrawVerticalGrid(painter, layout.GridRect, layout.GridXRange);
    DrawHorizontalGrid(painter, layout.GridRect, layout.GridYRange);
    // All grid lines form one path and share one stroke. If the layer reports that it did not draw
    // the path, it is stroked directly.
    if (!_gridLayer.Stroke(painter)) painter.Stroke();
}

void Chart::DrawVerticalGrid(Painter2D& painter, const QRectF& grid, Range range) {
    const float s = std::fabs(_xStep);
    const auto it = ChartFrame::GetGridIteration(range, _xStep > 0 ? s : 0);
    // The count is checked before the cast, since converting a non-finite or too large number to
    // int is undefined. Above 512 lines none are drawn, rather than a cut-off part of the grid.
    if (!it || !std::isfinite(it->Count) || it->Count < 1 || it->Count > K_MAX_GRIN_LINES) return;
    const int count = static_cast<int>(it->Count);
    for (int i = 0; i < count; ++i) {
        // Multiplying by the index, instead of adding the step each time, keeps rounding errors
        // from piling up. From a first value of 0 with step 30, index 4 gives 120.
        const float v = it->First + static_cast<float>(i) * s;
        if (!_gridBorder && ChartFrame::IsGridBorderValue(v, range, s)) continue;
        const double px = ChartFrame::ValueToX(v, grid, range);
        painter.MoveTo({px, grid.top()});
        painter.LineTo({px, grid.bottom()});
    }
}

void Chart::DrawHorizontalGrid(Painter2D& painter, const QRectF& grid, Range range) {
    // A fixed number of lines takes the place of the step-based ones. The y labels still follow
    // the y step, so the two need not line up.
    if (_fixedHorizontalGridLines > 0) {
        ChartFrame::AddFixedHorizontalGridLines(painter, grid, _fixedHorizontalGridLines);
        return;
    }
    const float s = std::fabs(_yStep);
    const auto it = ChartFrame::GetGridIteration(range, _yStep > 0 ? s : 0);
    if (!it || !std::isfinite(it->Count) || it->Count < 1 || it->Count > K_MAX_GRIN_LINES) return;
    const int count = static_cast<int>(it->Count);
    for (int i = 0; i < count; ++i) {
        const float v = it->First + static_cast<float>(i) * s;
        if (!_gridBorder && ChartFrame::IsGridBorderValue(v, range, s)) continue;
        const double py = ChartFrame::ValueToY(v, grid, range);
        painter.MoveTo({grid.left(), py});
        painter.LineTo({grid.right(), py});
    }
}

// ---- axis labels ----

void Chart::UpdateLabels(const LabelUpdateData& data) {
    ++_labelRebuilds;
    // Old labels go first and regardless of the flags, so switching an axis off also removes the
    // labels it had.
    ChartFrame::DeleteLabels(_labelsContainer);
    if (_showXLabels) DrawXAxisLabels(data);
    if (_showYLabels) DrawYAxisLabels(data);
}

// Works in two passes, because thinning depends on the widest label: the first creates and
// measures all labels, the second deletes the surplus ones and places the rest.
void Chart::DrawXAxisLabels(const LabelUpdateData& data) {
    if (!(_xStep > 0)) return;
    const float s = std::fabs(_xStep);
    const auto it = ChartFrame::GetGridIteration(data.XRange, s);
    if (!it) return;
    const double last = it->Count - 1;
    // The same limit as for the grid lines, put in terms of the last index: 512 labels pass, with
    // last index 511.
    if (!std::isfinite(last) || last > K_MAX_GRIN_LINES - 1) return;
    const int lastIndex = static_cast<int>(last);
    std::vector<Label*> labels;
    float widest = 0;
    for (int i = 0; i <= lastIndex; ++i) {
        const float v = it->First + static_cast<float>(i) * s;
        // Value and step are scaled alike, so with a multiplier of 0.5 the value 120 is formatted
        // as 60 at a step of 15.
        const QString text = ChartFrame::FormatValue(v * _xLabelMultiplier, s * _xLabelMultiplier, _xSuffix);
        Label* label = ChartFrame::CreateAxisLabel(text, true, _labelColor);
        _labelsContainer->HierarchyAdd(label);
        widest = std::max(widest, static_cast<float>(label->TextSize(1e6f).width()));
        labels.push_back(label);
    }
    // On a narrow chart the grid lines stand closer than the labels are wide: every n-th line
    // keeps its label, so that none runs over the next.
    constexpr float GAP_PX = 6.0f;
    const float spacing = std::fabs(ChartFrame::ValueToX(it->First + s, data.PlotRect, data.XRange) -
                                    ChartFrame::ValueToX(it->First, data.PlotRect, data.XRange));
    const int every = spacing > 0 ? std::max(1, static_cast<int>(std::ceil((widest + GAP_PX) / spacing))) : 1;
    // The last label, at the plot's edge, stands left of its line and needs half a label more.
    const int lastKept = lastIndex - lastIndex % every;
    // Matters only if the last label survives the thinning and an earlier one stands before it. In
    // the example above kept labels are 60 px apart, less than 1.5 * 40 + 6 = 66, so the last one
    // is dropped.
    const bool edgeCrowded = lastKept == lastIndex && !_gridBorder && lastIndex >= every &&
                             static_cast<float>(every) * spacing < 1.5f * widest + GAP_PX;
    for (int i = 0; i <= lastIndex; ++i) {
        Label* label = labels[static_cast<size_t>(i)];
        if ((i == lastIndex && (_disableLastXLabel || edgeCrowded)) || i % every != 0) {
            label->RemoveFromHierarchy();
            delete label;
            continue;
        }
        const float v = it->First + static_cast<float>(i) * s;
        const float x = ChartFrame::ValueToX(v, data.PlotRect, data.XRange);
        const bool edge = i == lastIndex && !_gridBorder;
        ChartFrame::ApplyPlacement(*label, ChartFrame::XLabelPlacement(x, edge, data.PlotRect, data.Insets, _labelsInside));
    }
}

// Unlike the x labels, these are not thinned by size; each grid step gets one, up to the shared
// limit.
void Chart::DrawYAxisLabels(const LabelUpdateData& data) {
    if (!(_yStep > 0)) return;
    const float s = std::fabs(_yStep);
    const auto it = ChartFrame::GetGridIteration(data.YRange, s);
    if (!it) return;
    const double last = it->Count - 1;
    if (!std::isfinite(last) || last > K_MAX_GRIN_LINES - 1) return;
    const int lastIndex = static_cast<int>(last);
    for (int i = 0; i <= lastIndex; ++i) {
        const float v = it->First + static_cast<float>(i) * s;
        const QString text = ChartFrame::FormatValue(v * _yLabelMultiplier, s * _yLabelMultiplier, _ySuffix);
        Label* label = ChartFrame::CreateAxisLabel(text, false, _labelColor);
        const float y = ChartFrame::ValueToY(v, data.PlotRect, data.YRange);
        // Without a grid border the lowest label gets the edge placement; on the x axis it is the
        // last one.
        const bool edge = i == 0 && !_gridBorder;
        const bool top = i == lastIndex;
        ChartFrame::ApplyPlacement(*label,
                                   ChartFrame::YLabelPlacement(y, edge, top, data.PlotRect, data.Insets, _labelsInside));
        _labelsContainer->HierarchyAdd(label);
    }
}

// ---- markup ----

void Chart::ApplyMarkup(Chart& c, const platform::ui::MarkupAttributes& a) {
    // An attribute that is absent leaves its setting alone. Present ones go through the public
    // setters, so clamping applies to markup too: a point size of -3 becomes 0.
    ApplyAxesMarkup(c, a);
    if (auto v = a.Bool("sine-x-in-degrees")) c.SetSineXInDegrees(*v);
    if (auto v = a.Float("line-width")) c.SetLineWidth(*v);
    if (auto v = a.Float("point-size")) c.SetPointSize(*v);
    if (auto v = a.Float("point-merge-distance")) c.SetPointMergeDistance(*v);
    if (auto v = a.Int("sine-sample-count")) c.SetSineSampleCount(*v);
    if (auto v = a.Bool("smooth-lines")) c.SetSmoothLines(*v);
    if (auto v = a.Bool("show-lines")) c.SetShowLines(*v);
    if (auto v = a.Bool("show-points")) c.SetShowPoints(*v);
    if (auto v = a.Bool("optimize-points")) c.SetOptimizePoints(*v);
    if (auto v = a.String("label-headers")) c.SetLabelHeaders(*v);
    if (auto v = a.String("line-colors")) c.SetLineColors(*v);
}

void Chart::RegisterMarkup() { platform::ui::Markup::Register<Chart>("Chart", &Chart::ApplyMarkup); }
