/*
 * Builds the element tree of a bar chart, keeps its values and their animation, and paints grid,
 * bars and baseline. Setters store a field and ask for a repaint or a label rebuild; the painting
 * happens later, when the plot element calls back into Draw. SetValues fills three parallel lists
 * (settled, start and target heights), and during an animation each draw blends the last two for
 * the current time while the scheduler merely requests repaints. Axis labels are child elements
 * rather than painted shapes, so Draw hands its rectangle and ranges to a rebuild step that ends
 * in UpdateLabels. New values repaint without touching the labels, which depend on ranges and
 * geometry, not on bars.
 */
#include "ui/visuals/histogram.h"

#include <algorithm>
#include <cmath>

#include "platform/core/frame_loop.h"
#include "platform/qt/markup.h"
#include "platform/qt/painter2d.h"
#include "ui/kit/element_tools.h"

using platform::ui::Element;
using platform::ui::Label;
using platform::ui::Length;
using platform::ui::Painter2D;

namespace {
float Smoothstep(float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return 3 * t * t - 2 * t * t * t;
}
// The drawn items of a thinned axis: 0, stride, 2 stride, ... and the last one.
template <class Fn>
void ForEachStrided(int count, int stride, Fn&& fn) {
    // A stride of 0 would never end this loop. The strides passed here come from
    // GetAdaptiveStride, which returns at least 1.
    for (int i = 0; i < count; i += stride) fn(i);
    // The last item is added only if the stride missed it: 10 items at stride 4 give 0, 4, 8 and
    // then 9, while 9 items give 0, 4, 8 without a repeat.
    if (count - 1 > 0 && (count - 1) % stride != 0) fn(count - 1);
}
}  // namespace

Histogram::Histogram() : CustomElement(STYLE_RESOURCE) {
    AddToClassList(StyleChart);
    AddToClassList(StyleHistogram);
    Style().SetFlexGrow(1);
    // The histogram's labels sit outside the plot, and only the y axis is labelled.
    _showXLabels = false;
    // Both flags are written directly, since Repaint dereferences _plot, which is still null at
    // this point.
    _labelsInside = false;
    _layout = ElementTools::CreateElement({StyleLayout});
    _layout->SetPickingMode(platform::ui::PickingMode::Ignore);
    _yAxis = ElementTools::CreateElement({StyleYAxis});
    _yAxis->SetPickingMode(platform::ui::PickingMode::Ignore);
    _yAxisLabelsContainer = ElementTools::CreateElement({StyleLabelsContainer});
    _yAxisLabelsContainer->SetPickingMode(platform::ui::PickingMode::Ignore);
    _scrollView = new platform::ui::ScrollView(platform::ui::ScrollViewMode::Horizontal);
    _scrollView->SetHorizontalScrollerVisibility(platform::ui::ScrollerVisibility::Auto);
    _scrollView->SetVerticalScrollerVisibility(platform::ui::ScrollerVisibility::Hidden);
    _scrollView->AddToClassList(StyleScroll);
    _scrollView->ContentContainer()->Style().SetFlexDirection(platform::ui::FlexDirection::Row);
    // The full minimum height gives the plot room to draw in; Draw returns early for a box without
    // height.
    _scrollView->ContentContainer()->Style().Set(platform::ui::StyleProp::MinHeight, Length::Percent(100));
    _plot = ElementTools::CreateElement(new Plot(), {StylePlot});
    _plot->SetPickingMode(platform::ui::PickingMode::Ignore);
    _plotLabelsContainer = ElementTools::CreateElement({StyleLabelsContainer});
    _plotLabelsContainer->SetPickingMode(platform::ui::PickingMode::Ignore);

    HierarchyAdd(_layout);
    _layout->HierarchyAdd(_yAxis);
    _yAxis->HierarchyAdd(_yAxisLabelsContainer);
    _layout->HierarchyAdd(_scrollView);
    _scrollView->Add(_plot);
    // The plot's labels are children of the plot and scroll along with the bars, while the y-axis
    // column sits outside the scroll view and stays in place.
    _plot->HierarchyAdd(_plotLabelsContainer);

    // Label positions are computed in pixels from these boxes, and each box can change size on its
    // own, so each of them triggers a rebuild.
    for (Element* e : {static_cast<Element*>(this), static_cast<Element*>(_plot), _yAxis}) {
        e->RegisterCallback<platform::ui::GeometryChangedEvent>(
            [this](platform::ui::GeometryChangedEvent& ev) { OnGeometryChanged(ev); });
    }
    _plot->SetPaintCallback([this](Painter2D& painter) { Draw(painter); });
    // Brings the styles in line with the default fields: a plot that grows to fill its space and a
    // hidden y-axis column.
    UpdateContentWidth();
    UpdateLayoutState();
}

Histogram::~Histogram() = default;

void Histogram::Repaint() {
    // Counts requests, animation ticks included, not finished draws.
    ++_repaintRequests;
    _plot->MarkDirtyRepaint();
}

void Histogram::LabelsChanged() {
    // The mark alone shows nothing: the rebuild is started from Draw, so a repaint has to follow.
    _labelsRebuild.MarkDirty();
    Repaint();
}

// ---- properties ----

void Histogram::SetBarColor(const QColor& v) { SetColor(_barColor, v, false); }

void Histogram::SetBarMaxValue(uint16_t v) {
    if (v == _barMaxValue) return;
    _barMaxValue = v;
    Repaint();
}

void Histogram::SetBarOverMaxColor(const QColor& v) { SetColor(_barOverMaxColor, v, false); }

// Only the lower limit is applied here. The upper one depends on the space per bar and is applied
// in DrawBars.
void Histogram::SetBarGap(float v) { SetFloat(_barGap, std::max(v, 0.0f), false); }

void Histogram::SetBarWidthPx(float v) {
    // Clamping before the comparison makes every negative width equal to 0, so repeating one
    // causes no work. The field must be stored before UpdateContentWidth, which reads it.
    v = std::max(v, 0.0f);
    if (ChartFrame::Approximately(_barWidthPx, v)) return;
    _barWidthPx = v;
    UpdateContentWidth();
    LabelsChanged();
}

void Histogram::SetFixedYAxisWidth(float v) {
    v = std::max(v, 0.0f);
    if (ChartFrame::Approximately(_fixedYAxisWidth, v)) return;
    _fixedYAxisWidth = v;
    // Crossing the 0.01 px threshold shows or hides the column and moves the y labels between the
    // two label containers, so both layout and labels need refreshing.
    UpdateLayoutState();
    LabelsChanged();
}

void Histogram::SetShowXGrid(bool v) { SetFlag(_showXGrid, v, false); }
void Histogram::SetShowYGrid(bool v) { SetFlag(_showYGrid, v, false); }
void Histogram::SetShowAxis(bool v) { SetFlag(_showAxis, v, false); }

void Histogram::SetShowYLabels(bool v) {
    if (v == _showYLabels) return;
    _showYLabels = v;
    // The column is hidden along with its labels, which gives its width back to the plot.
    UpdateLayoutState();
    LabelsChanged();
}

void Histogram::OnGeometryChanged(const platform::ui::GeometryChangedEvent& e) {
    // The negated comparisons also reject NaN sizes, which a plain "<= 0" would let through.
    if (!(e.NewRect.width() > 0) || !(e.NewRect.height() > 0)) return;
    LabelsChanged();
}

void Histogram::UpdateContentWidth() {
    auto& style = _plot->Style();
    // The result depends on both the bar width and the number of values, so this has to run after
    // either changes. With 1000 values at 2 px the plot becomes 2000 px wide and scrolls if the
    // view is narrower.
    if (_barWidthPx > 0 && !_values.empty()) {
        const float width = std::max(_barWidthPx * static_cast<float>(_values.size()), 1.0f);
        style.SetFlexGrow(0);
        style.SetWidth(Length::Px(width));
        // Repeating the width as a minimum keeps flex shrinking from squeezing the plot back into
        // the view.
        style.Set(platform::ui::StyleProp::MinWidth, Length::Px(width));
    } else {
        // Hands the width back to flex growth, so the bars share the visible space. A minimum
        // width left behind would keep the old scroll length after the values are cleared.
        style.SetFlexGrow(1);
        style.Clear(platform::ui::StyleProp::Width);
        style.Clear(platform::ui::StyleProp::MinWidth);
    }
}

void Histogram::UpdateLayoutState() {
    // DrawYAxisLabels uses the same 0.01 threshold to choose the label container. The two must
    // agree, or labels would go into a hidden column.
    if (_fixedYAxisWidth > 0.01f && _showYLabels) {
        _yAxis->Style().SetDisplay(platform::ui::Display::Flex);
        _yAxis->Style().SetWidth(Length::Px(_fixedYAxisWidth));
    } else {
        _yAxis->Style().SetDisplay(platform::ui::Display::None);
        _yAxis->Style().SetWidth(Length::Px(0));
    }
}

float Histogram::GetResolvedPaddingTop() const { return _usePadding ? _paddingTop : 0.0f; }

float Histogram::GetResolvedPaddingBottom() const {
    // The label band is added even with padding off: a bottom padding of 10 becomes 28 with
    // outside x labels, and with padding off the result is 18.
    float bottom = _usePadding ? _paddingBottom : 0.0f;
    // Labels under the grid need their own band.
    if (_showXLabels && !_labelsInside) bottom += K_OUTSIDE_X_LABEL_GUTTER;
    return bottom;
}

Histogram::GridLayout Histogram::GetGridLayout(const QRectF& content, Range x, Range y) const {
    ChartFrame::Paddings paddings;
    if (_usePadding) paddings = {_paddingLeft, _paddingRight, _paddingTop, _paddingBottom};
    // Top and bottom come from the same getters that GetFixedYAxisPlotRect uses, which keeps the
    // labels of the fixed column level with this grid.
    paddings.Top = GetResolvedPaddingTop();
    paddings.Bottom = GetResolvedPaddingBottom();
    const ChartFrame::GridOptions options{_xStep, _yStep, _labelsInside, _showXLabels, _showYLabels, _expandX};
    return ChartFrame::GetGridLayout(content, x, y, paddings, options);
}

// ---- values and animation ----

double Histogram::Now() {
    auto* loop = platform::FrameLoop::TryCurrent();
    // The time is in seconds, the unit _animationDuration is divided into. Without a current frame
    // loop it is 0.
    return loop ? loop->TimeSeconds() : 0.0;
}

float Histogram::GetHistogramBaseline(Range y) {
    // Bars grow from this value: a range of -5 to 10 gives 0, 20 to 100 gives 20, and -50 to -10
    // gives -10, so the baseline lies inside the visible range.
    if (y.Min <= 0 && y.Max >= 0) return 0;
    return y.Min > 0 ? y.Min : y.Max;
}

// Only entries added by growth take the fill. Existing ones keep their values, which lets old bars
// move on from where they are.
void Histogram::ResizeList(std::vector<float>& list, size_t count, float fill) { list.resize(count, fill); }

void Histogram::SetValues(const std::vector<uint16_t>& values, bool animate) { SetValues(values.data(), values.size(), animate); }

void Histogram::SetValues(const uint16_t* values, size_t count, bool animate) {
    if (!values || count == 0) {
        ClearValues();
        return;
    }
    // Must run before the lists are resized and overwritten: it freezes a running animation into
    // _values, so the next one starts from the heights on screen instead of jumping back.
    SnapshotAnimatedValuesIfNeeded();
    // Added bars start at the baseline with no height: going from 3 to 5 values with animation
    // raises the last two from there.
    const float b = GetHistogramBaseline(ChartFrame::GetSafeRange(_yMin, _yMax));
    ResizeList(_values, count, b);
    ResizeList(_animationFromValues, count, b);
    ResizeList(_animationToValues, count, b);
    UpdateContentWidth();
    if (!animate || _animationDuration <= 0) {
        for (size_t i = 0; i < count; ++i) {
            const auto v = static_cast<float>(values[i]);
            // Writing all three lists leaves no old start or target behind for a later animation
            // to pick up.
            _values[i] = _animationFromValues[i] = _animationToValues[i] = v;
        }
        _hasAnimation = false;
        PauseAnimationScheduler();
    } else {
        for (size_t i = 0; i < count; ++i) {
            // _values itself stays at the start heights until the animation completes or is
            // frozen; the targets are held apart.
            _animationFromValues[i] = _values[i];
            _animationToValues[i] = static_cast<float>(values[i]);
        }
        _hasAnimation = true;
        _animationStartTime = Now();
        EnsureAnimationScheduler();
    }
    Repaint();
}

void Histogram::ClearValues() {
    // Clearing an empty chart asks for no repaint.
    if (_values.empty() && _animationFromValues.empty() && _animationToValues.empty()) return;
    _values.clear();
    _animationFromValues.clear();
    _animationToValues.clear();
    // Runs after the lists are emptied, since without values the plot returns to a flexible width
    // even when a bar width is set.
    UpdateContentWidth();
    _hasAnimation = false;
    PauseAnimationScheduler();
    Repaint();
}

void Histogram::SnapshotAnimatedValuesIfNeeded() {
    if (!_hasAnimation) return;
    if (_animationDuration <= 0) {
        CompleteAnimation();
        return;
    }
    // Uses the same easing as the draws, so the frozen heights continue the visible motion: a bar
    // on its way from 0 to 100 is left at 50 at half time.
    const float e = Smoothstep(static_cast<float>((Now() - _animationStartTime) / _animationDuration));
    for (size_t i = 0; i < _values.size() && i < _animationFromValues.size() && i < _animationToValues.size(); ++i) {
        _values[i] = _animationFromValues[i] + e * (_animationToValues[i] - _animationFromValues[i]);
    }
    _hasAnimation = false;
    PauseAnimationScheduler();
}

void Histogram::CompleteAnimation() {
    // Once the targets are in _values, later draws read that list alone.
    for (size_t i = 0; i < _values.size() && i < _animationToValues.size(); ++i) _values[i] = _animationToValues[i];
    _hasAnimation = false;
    PauseAnimationScheduler();
}

bool Histogram::TryGetAnimationT(float& e) {
    // While bars are moving, e receives the eased progress and the result is true. On false the
    // caller reads _values, which the call has just settled if the time had run out; so it is a
    // draw that ends the animation and pauses the ticker.
    e = 1;
    if (!_hasAnimation) return false;
    if (_animationDuration > 0) {
        const double t = (Now() - _animationStartTime) / _animationDuration;
        if (t < 1) {
            e = Smoothstep(static_cast<float>(t));
            return true;
        }
    }
    CompleteAnimation();
    return false;
}

void Histogram::EnsureAnimationScheduler() {
    // One scheduled item is created on first use and resumed afterwards, so repeated animated
    // calls do not pile up tickers.
    if (_animationItem) {
        _animationItem->Resume();
        return;
    }
    // The tick carries no progress of its own. Draw takes that from the clock, so late ticks make
    // the motion coarser but not longer.
    _animationItem = _plot->Schedule().Execute([this] { Repaint(); });
    _animationItem->Every(16);
}

void Histogram::PauseAnimationScheduler() {
    if (_animationItem) _animationItem->Pause();
}

// ---- drawing ----

bool Histogram::TryGetGridIteration(float low, float high, float step, GridIteration& out) {
    if (!(step > 0)) return false;
    // Starts at the first multiple of step at or above low: for 3 to 21 in steps of 5 that is 5,
    // and floor(16 / 5) + 1 gives 4 items: 5, 10, 15, 20.
    const float start = std::ceil(low / step) * step;
    if (start > high) return false;
    const double count = std::floor((high - start) / step) + 1.0;
    // The limit keeps the count within an int; converting a larger double would be undefined. On
    // failure, out is left unchanged.
    if (!(count >= 1) || !std::isfinite(count) || count > 1e9) return false;
    out = {start, static_cast<int>(count)};
    return true;
}

int Histogram::GetAdaptiveStride(int count, float span, float minSpacing) {
    if (count < 2) return 1;
    // One more item fits than there are gaps: 240 px at a spacing of 24 has room for 11, so 101
    // items get ceil(101 / 11) = 10 as stride and 0, 10, ... 100 are drawn.
    double m = std::floor(span / std::max(minSpacing, 1.0f)) + 1.0;
    // At least two items are assumed to fit, also for a span that is not finite, and the upper
    // bound limits the work on very wide plots.
    m = std::isfinite(m) ? std::clamp(m, 2.0, static_cast<double>(K_MAX_GRID_LINES)) : 2.0;
    const int stride = static_cast<int>(std::ceil(count / m));
    return stride < 2 ? 1 : stride;
}

void Histogram::Draw(Painter2D& painter) {
    const QRectF content = _plot->Content();
    // A plot without a size leaves animation and labels as they are; the geometry change that
    // gives it a size requests another draw.
    if (!(content.width() > 0) || !(content.height() > 0)) return;
    const Range x = ChartFrame::GetSafeRange(_xMin, _xMax);
    const Range y = ChartFrame::GetSafeRange(_yMin, _yMax);
    const GridLayout layout = GetGridLayout(content, x, y);
    if (!(layout.GridRect.width() > 0) || !(layout.GridRect.height() > 0) || !(layout.PlotRect.width() > 0) ||
        !(layout.PlotRect.height() > 0)) {
        return;
    }
    float e = 1;
    // Taken once per draw, so all bars show the same moment.
    const bool animating = TryGetAnimationT(e);
    DrawGrid(painter, layout);
    DrawBars(painter, layout.PlotRect, y, animating, e);
    // Drawn after the bars, so the line is not covered where they meet it.
    DrawAxis(painter, layout.PlotRect, y);
    // Passes on the rectangle, ranges and insets of this very draw, so that the labels line up
    // with the grid just computed.
    _labelsRebuild.AfterDraw(_plot->Schedule(), {layout.PlotRect, x, y, layout.Insets},
                             [this](const LabelUpdateData& data) { UpdateLabels(data); });
}

void Histogram::DrawGrid(Painter2D& painter, const GridLayout& layout) {
    const QRectF& grid = layout.GridRect;
    painter.StrokeColor = _gridColor;
    painter.LineWidth = std::max(_gridLineWidth, 0.1f);
    painter.Cap = platform::ui::LineCap::Butt;
    painter.BeginPath();
    GridIteration it;
    if (_showXGrid && _xStep > 0 && TryGetGridIteration(layout.GridXRange.Min, layout.GridXRange.Max, _xStep, it)) {
        const int stride = GetAdaptiveStride(it.Count, static_cast<float>(grid.width()), K_MIN_X_GRID_SPACING);
        ForEachStrided(it.Count, stride, [&](int i) {
            const float v = it.Start + static_cast<float>(i) * _xStep;
            // With the border off, lines on the ends of the range are left out. The return skips
            // this one line, not the rest.
            if (!_gridBorder && ChartFrame::IsGridBorderValue(v, layout.GridXRange, _xStep)) return;
            const double px = ChartFrame::ValueToX(v, grid, layout.GridXRange);
            painter.MoveTo({px, grid.top()});
            painter.LineTo({px, grid.bottom()});
        });
    }
    if (_showYGrid) {
        // A fixed number of lines takes precedence over the y step.
        if (_fixedHorizontalGridLines > 0) {
            ChartFrame::AddFixedHorizontalGridLines(painter, grid, _fixedHorizontalGridLines);
        } else if (_yStep > 0 && TryGetGridIteration(layout.GridYRange.Min, layout.GridYRange.Max, _yStep, it)) {
            const int stride = GetAdaptiveStride(it.Count, static_cast<float>(grid.height()), K_MIN_Y_GRID_SPACING);
            ForEachStrided(it.Count, stride, [&](int i) {
                const float v = it.Start + static_cast<float>(i) * _yStep;
                if (!_gridBorder && ChartFrame::IsGridBorderValue(v, layout.GridYRange, _yStep)) return;
                const double py = ChartFrame::ValueToY(v, grid, layout.GridYRange);
                painter.MoveTo({grid.left(), py});
                painter.LineTo({grid.right(), py});
            });
        }
    }
    // All lines form one path. The layer is offered it first, and the painter strokes it only when
    // the layer returns false.
    if (!_gridLayer.Stroke(painter)) painter.Stroke();
}

float Histogram::GetAnimatedValue(size_t i, bool animating, float e) const {
    // An index without both a start and a target falls back to the settled value; i must still be
    // below the size of _values.
    if (animating && i < _animationFromValues.size() && i < _animationToValues.size()) {
        return _animationFromValues[i] + e * (_animationToValues[i] - _animationFromValues[i]);
    }
    return _values[i];
}

// Reaching the maximum already counts: with a limit of 1000, 999.5 is under and 1000 is over. The
// callers pass the animated value, so a rising bar changes colour as it passes the limit.
bool Histogram::IsOverMaxValue(float value) const { return _barMaxValue != 0 && value >= static_cast<float>(_barMaxValue); }

void Histogram::DrawBars(Painter2D& painter, const QRectF& plot, Range y, bool animating, float e) {
    const size_t n = _values.size();
    if (n == 0) return;
    const float w = static_cast<float>(plot.width()) / static_cast<float>(n);
    if (!(w > 0)) return;
    // The gap is cut back to leave at least 0.1 px of bar: 4 px per value and a gap of 6 give a
    // gap of 3.9.
    const float g = std::clamp(_barGap, 0.0f, std::max(w - 0.1f, 0.0f));
    const float baselineY = ChartFrame::ValueToY(GetHistogramBaseline(y), plot, y);
    // On a 1000 px plot, 3000 values have 0.33 px each and are binned, 800 have 1.25 px and become
    // lines, and 200 have 5 px and become filled rectangles.
    if (w < 1) {
        DrawBinnedThinBars(painter, plot, y, baselineY, animating, e);
        return;
    }
    if (w <= 1.5f) {
        DrawThinBars(painter, plot, y, w, g, baselineY, animating, e);
        return;
    }
    for (size_t i = 0; i < n; ++i) {
        const float value = GetAnimatedValue(i, animating, e);
        // The clamp keeps the bar inside the plot, while the colour test below uses the unclamped
        // value.
        const float barY = ChartFrame::ValueToY(std::clamp(value, y.Min, y.Max), plot, y);
        // Half the gap goes to each side: at 5 px per value and a gap of 1, bar 2 covers 10.5 to
        // 14.5. Multiplying by the index avoids the rounding error of a running sum.
        const double left = plot.x() + static_cast<double>(w) * i + g / 2.0;
        const double right = plot.x() + static_cast<double>(w) * (i + 1) - g / 2.0;
        if (!(right > left)) continue;
        const double top = std::min(baselineY, barY);
        const double bottom = std::max(baselineY, barY);
        // Bars without visible height, such as those resting on the baseline, are skipped.
        if (bottom - top <= 0.01) continue;
        painter.FillColor = IsOverMaxValue(value) ? _barOverMaxColor : _barColor;
        painter.BeginPath();
        painter.MoveTo({left, top});
        painter.LineTo({right, top});
        painter.LineTo({right, bottom});
        painter.LineTo({left, bottom});
        painter.ClosePath();
        painter.Fill(platform::ui::FillRule::NonZero);
    }
}

void Histogram::DrawThinBars(Painter2D& painter, const QRectF& plot, Range y, float w, float g, float baselineY,
                             bool animating, float e) {
    painter.LineWidth = std::max(w - g, 0.1f);
    // Butt caps end the line exactly at the value; other caps would make each bar look taller.
    painter.Cap = platform::ui::LineCap::Butt;
    // The lines never overlap, so one path per colour draws what one stroke per bar would.
    for (const bool over : {false, true}) {
        bool any = false;
        painter.BeginPath();
        for (size_t i = 0; i < _values.size(); ++i) {
            const float value = GetAnimatedValue(i, animating, e);
            if (IsOverMaxValue(value) != over) continue;
            // The line runs through the middle of the value's space: at 1.25 px per value, bar 4
            // lies at 4.5 * 1.25 = 5.625.
            const double x = plot.x() + (static_cast<double>(i) + 0.5) * w;
            painter.MoveTo({x, baselineY});
            painter.LineTo({x, ChartFrame::ValueToY(std::clamp(value, y.Min, y.Max), plot, y)});
            any = true;
        }
        if (!any) continue;
        painter.StrokeColor = over ? _barOverMaxColor : _barColor;
        painter.Stroke();
    }
}

void Histogram::DrawBinnedThinBars(Painter2D& painter, const QRectF& plot, Range y, float baselineY, bool animating,
                                   float e) {
    const size_t n = _values.size();
    // A plot narrower than one pixel still gets one column, which keeps c - 1 below from wrapping
    // around.
    const size_t c = static_cast<size_t>(std::max(std::floor(plot.width()), 1.0));
    // Each column starts out empty, with both ends on the baseline. The lists are members so that
    // their storage is reused from draw to draw.
    _thinColumnTop.assign(c, baselineY);
    _thinColumnBottom.assign(c, baselineY);
    _thinColumnOverMax.assign(c, false);
    for (size_t i = 0; i < n; ++i) {
        // Maps the middle of the value's share to a column: with 3000 values on 1000 columns,
        // value 4 gives 4.5 / 3000 * 1000 = 1.5 and falls into column 1.
        const double share = (static_cast<double>(i) + 0.5) / static_cast<double>(n) * static_cast<double>(c);
        const size_t column = static_cast<size_t>(std::clamp(std::floor(share), 0.0, static_cast<double>(c - 1)));
        const float value = GetAnimatedValue(i, animating, e);
        const float barY = ChartFrame::ValueToY(std::clamp(value, y.Min, y.Max), plot, y);
        // The column keeps the full extent of its values rather than an average, so a single peak
        // among thousands of low values stays visible.
        _thinColumnTop[column] = std::min(_thinColumnTop[column], barY);
        _thinColumnBottom[column] = std::max(_thinColumnBottom[column], barY);
        // One value over the maximum colours the whole column.
        if (IsOverMaxValue(value)) _thinColumnOverMax[column] = true;
    }
    // The column count was rounded down, so columns are stretched slightly to fill the plot:
    // 1000.5 px give 1000 columns of 1.0005 px.
    const double columnWidth = plot.width() / static_cast<double>(c);
    painter.LineWidth = static_cast<float>(std::max(columnWidth, 0.5));
    painter.Cap = platform::ui::LineCap::Butt;
    // Columns lie side by side without overlap: one path per colour.
    for (const bool over : {false, true}) {
        bool any = false;
        painter.BeginPath();
        for (size_t col = 0; col < c; ++col) {
            if (_thinColumnOverMax[col] != over || _thinColumnBottom[col] - _thinColumnTop[col] < 0.01f) continue;
            const double x = plot.x() + columnWidth * (static_cast<double>(col) + 0.5);
            painter.MoveTo({x, _thinColumnTop[col]});
            painter.LineTo({x, _thinColumnBottom[col]});
            any = true;
        }
        if (!any) continue;
        painter.StrokeColor = over ? _barOverMaxColor : _barColor;
        painter.Stroke();
    }
}

void Histogram::DrawAxis(Painter2D& painter, const QRectF& plot, Range y) {
    if (!_showAxis) return;
    QColor colour = _gridColor;
    // The axis stands out from the grid by an extra 0.3 of opacity, capped at 1: an alpha of 0.2
    // becomes 0.5. Only the local copy changes.
    colour.setAlphaF(std::min(colour.alphaF() + 0.3f, 1.0f));
    painter.StrokeColor = colour;
    painter.LineWidth = std::max(_axisLineWidth, 0.1f);
    painter.Cap = platform::ui::LineCap::Butt;
    // The same baseline the bars grow from, so the line runs along their feet.
    const double py = ChartFrame::ValueToY(GetHistogramBaseline(y), plot, y);
    painter.BeginPath();
    painter.MoveTo({plot.left(), py});
    painter.LineTo({plot.right(), py});
    painter.Stroke();
}

// ---- labels ----

void Histogram::UpdateLabels(const LabelUpdateData& data) {
    // Both containers are emptied, because y labels may have been in the other one before the
    // fixed width changed.
    for (Element* container : {_plotLabelsContainer, _yAxisLabelsContainer}) ChartFrame::DeleteLabels(container);
    if (_showXLabels) DrawXAxisLabels(data);
    if (_showYLabels) DrawYAxisLabels(data);
}

void Histogram::DrawXAxisLabels(const LabelUpdateData& data) {
    GridIteration it;
    if (!(_xStep > 0) || !TryGetGridIteration(data.XRange.Min, data.XRange.Max, _xStep, it)) return;
    const float s = _xStep;
    // Labels need more room than grid lines (52 px against 24), so some lines can stay without a
    // label.
    const int stride = GetAdaptiveStride(it.Count, static_cast<float>(data.PlotRect.width()), K_MIN_X_LABEL_SPACING);
    ForEachStrided(it.Count, stride, [&](int i) {
        const bool last = i == it.Count - 1;
        if (last && _disableLastXLabel) return;
        const float v = it.Start + static_cast<float>(i) * s;
        // Value and step carry the same multiplier: 1500 in steps of 500 with a multiplier of
        // 0.001 is formatted as 1.5 in steps of 0.5.
        const QString text = ChartFrame::FormatValue(v * _xLabelMultiplier, s * _xLabelMultiplier, _xSuffix);
        Label* label = ChartFrame::CreateAxisLabel(text, true, _labelColor);
        const float x = ChartFrame::ValueToX(v, data.PlotRect, data.XRange);
        ChartFrame::ApplyPlacement(*label, ChartFrame::XLabelPlacement(x, last && !_gridBorder, data.PlotRect, data.Insets,
                                                                       _labelsInside));
        _plotLabelsContainer->HierarchyAdd(label);
    });
}

QRectF Histogram::GetFixedYAxisPlotRect() const {
    const float top = GetResolvedPaddingTop();
    float width = _fixedYAxisWidth;
    if (!(width > 0)) width = static_cast<float>(_yAxis->LayoutRect().width());
    // The height comes from the plot if it has one, not from the column, so the labels match the
    // grid lines even where the two differ in height.
    float height = static_cast<float>(_plot->Content().height());
    if (!(height > 0)) height = static_cast<float>(_yAxis->LayoutRect().height());
    height = std::max(height - top - GetResolvedPaddingBottom(), 0.0f);
    // The rectangle is in the column's own coordinates, so it starts at x = 0.
    return {0, top, width, height};
}

void Histogram::DrawYAxisLabels(const LabelUpdateData& data) {
    GridIteration it;
    if (!(_yStep > 0) || !TryGetGridIteration(data.YRange.Min, data.YRange.Max, _yStep, it)) return;
    const float s = _yStep;
    const bool fixed = _fixedYAxisWidth > 0.01f;
    const QRectF rect = fixed ? GetFixedYAxisPlotRect() : data.PlotRect;
    // A fixed column that has no usable area yet gets no labels; its next geometry change asks for
    // them again.
    if (fixed && (!(rect.width() > 0) || !(rect.height() > 0))) return;
    const int stride = GetAdaptiveStride(it.Count, static_cast<float>(rect.height()), K_MIN_Y_LABEL_SPACING);
    ForEachStrided(it.Count, stride, [&](int i) {
        const float v = it.Start + static_cast<float>(i) * s;
        const QString text = ChartFrame::FormatValue(v * _yLabelMultiplier, s * _yLabelMultiplier, _ySuffix);
        Label* label = ChartFrame::CreateAxisLabel(text, false, _labelColor);
        const float y = ChartFrame::ValueToY(v, rect, data.YRange);
        if (fixed) {
            auto& style = label->Style();
            style.SetPosition(platform::ui::Position::Absolute);
            style.SetTop(Length::Px(y));
            style.SetLeft(Length::Px(static_cast<float>(rect.right()) - 8.0f));
            style.SetMarginTop(Length::Px(0));
            style.SetMarginLeft(Length::Px(0));
            // The shift by its own size puts the label's right edge at the left position and its
            // middle on the value: in a 40 px column the edge is at 32, so a 20 px label covers 12
            // to 32.
            style.SetTranslate({Length::Percent(-100), Length::Percent(-50)});
            style.SetTextAlign(platform::ui::TextAlign::MiddleRight);
            _yAxisLabelsContainer->HierarchyAdd(label);
            return;
        }
        ChartFrame::ApplyPlacement(*label, ChartFrame::YLabelPlacement(y, i == 0 && !_gridBorder, i == it.Count - 1,
                                                                       data.PlotRect, data.Insets, _labelsInside));
        _plotLabelsContainer->HierarchyAdd(label);
    });
}

// ---- markup ----

void Histogram::ApplyMarkup(Histogram& h, const platform::ui::MarkupAttributes& a) {
    // An absent attribute leaves its setting alone, and present ones go through the setters, so
    // markup gets the same clamping as code.
    ApplyAxesMarkup(h, a);
    if (auto v = MarkupColor(a, "bar-color")) h.SetBarColor(*v);
    // Limited before the cast, which would otherwise wrap: 70000 becomes 65535 instead of 4464.
    if (auto v = a.UInt("bar-max-value")) h.SetBarMaxValue(static_cast<uint16_t>(std::min(*v, 65535u)));
    if (auto v = MarkupColor(a, "bar-over-max-color")) h.SetBarOverMaxColor(*v);
    if (auto v = a.Float("bar-gap")) h.SetBarGap(*v);
    if (auto v = a.Float("bar-width-px")) h.SetBarWidthPx(*v);
    if (auto v = a.Float("fixed-y-axis-width")) h.SetFixedYAxisWidth(*v);
    if (auto v = a.Bool("show-x-grid")) h.SetShowXGrid(*v);
    if (auto v = a.Bool("show-y-grid")) h.SetShowYGrid(*v);
    if (auto v = a.Bool("show-axis")) h.SetShowAxis(*v);
}

// Markup must use this name, which differs from the class name.
void Histogram::RegisterMarkup() { platform::ui::Markup::Register<Histogram>("AdcHistogram", &Histogram::ApplyMarkup); }
