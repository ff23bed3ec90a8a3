/*
 * Turns a list of 16-bit values into a chart that animates between updates. The histogram holds
 * settings, values and animation state, while the nested plot element supplies the box and the
 * paint callback. Ranges, steps and other axis settings come from the ChartAxes base, which takes
 * the histogram as its template argument. Callers set the look and hand over values; repaints and
 * label rebuilds are then requested from within. Read-only accessors expose the inner elements and
 * the animation state.
 */
#pragma once
// A vector-drawn bar chart of 16-bit values, one bar per value, in a horizontally scrollable plot
// beside an optional fixed y-axis column. It shares the chart's frame rules (ranges, grid layout,
// label texts and placement) and thins grid lines, labels and bars so that thousands of values
// stay cheap: below 1.5 px per bar the bars are single lines, below 1 px one line per pixel column.
#include <QColor>
#include <QRectF>
#include <QString>
#include <cstdint>
#include <vector>

#include "platform/qt/element_scheduler.h"
#include "platform/qt/scroll_view.h"
#include "platform/qt/text_element.h"
#include "ui/kit/custom_element.h"
#include "ui/visuals/chart_axes.h"
#include "ui/visuals/chart_frame.h"
#include "ui/visuals/chart_stroke_layer.h"

namespace platform::ui {
class MarkupAttributes;
class Painter2D;
}  // namespace platform::ui

class Histogram : public CustomElement, public ChartAxes<Histogram> {
    // A base class has no access to the private members of the class derived from it, so ChartAxes
    // needs this to reach them.
    friend class ChartAxes<Histogram>;

public:
    static constexpr const char* STYLE_RESOURCE = "Chart";
    static constexpr float K_MIN_RANGE = ChartFrame::K_MIN_RANGE;
    // Upper bound on the items GetAdaptiveStride lets through, for grid lines and labels alike.
    static constexpr int K_MAX_GRID_LINES = 512;
    static constexpr float K_MIN_X_GRID_SPACING = 24;
    static constexpr float K_MIN_Y_GRID_SPACING = 12;
    static constexpr float K_MIN_X_LABEL_SPACING = 52;
    static constexpr float K_MIN_Y_LABEL_SPACING = 18;
    // Added to the bottom padding when x labels are shown outside the grid.
    static constexpr float K_OUTSIDE_X_LABEL_GUTTER = 18;

    // These class names tie the elements to the style sheet, so a change here has to be made there
    // too.
    static constexpr const char* StyleChart = "chart";
    static constexpr const char* StyleHistogram = "histogram";
    static constexpr const char* StyleLayout = "histogram__layout";
    static constexpr const char* StyleYAxis = "histogram__y-axis";
    static constexpr const char* StyleScroll = "histogram__scroll";
    static constexpr const char* StylePlot = "histogram__plot";
    static constexpr const char* StyleLabelsContainer = "chart__labels-container";
    static constexpr const char* StyleLabelX = ChartFrame::StyleLabelX;
    static constexpr const char* StyleLabelY = ChartFrame::StyleLabelY;

    using Range = ChartFrame::Range;
    using LabelInsets = ChartFrame::LabelInsets;
    using GridLayout = ChartFrame::GridLayout;
    using LabelUpdateData = ChartFrame::LabelUpdateData;

    // The element that draws: the histogram's drawing runs in its box.
    class Plot : public platform::ui::Element {
    public:
        QRectF Content() const { return ContentRect(); }
    };

    Histogram();
    ~Histogram() override;

    const QColor& BarColor() const { return _barColor; }
    void SetBarColor(const QColor& v);
    uint16_t BarMaxValue() const { return _barMaxValue; }
    void SetBarMaxValue(uint16_t v);
    const QColor& BarOverMaxColor() const { return _barOverMaxColor; }
    void SetBarOverMaxColor(const QColor& v);
    float BarGap() const { return _barGap; }
    void SetBarGap(float v);
    float BarWidthPx() const { return _barWidthPx; }
    void SetBarWidthPx(float v);
    float FixedYAxisWidth() const { return _fixedYAxisWidth; }
    void SetFixedYAxisWidth(float v);
    bool ShowXGrid() const { return _showXGrid; }
    void SetShowXGrid(bool v);
    bool ShowYGrid() const { return _showYGrid; }
    void SetShowYGrid(bool v);
    bool ShowAxis() const { return _showAxis; }
    void SetShowAxis(bool v);
    bool ShowYLabels() const { return _showYLabels; }
    void SetShowYLabels(bool v);
    platform::ui::ScrollView* ScrollView() const { return _scrollView; }

    // An empty list clears; with animate the bars move from their current heights.
    void SetValues(const std::vector<uint16_t>& values, bool animate);
    // The values are converted into the chart's own lists, so the caller's buffer is not needed
    // after the call. A null pointer clears the chart whatever the count.
    void SetValues(const uint16_t* values, size_t count, bool animate);
    void ClearValues();
    int GetValueCount() const { return static_cast<int>(_values.size()); }
    // During an animation these are the heights it started from, not those on screen; the targets
    // arrive here when it completes.
    const std::vector<float>& Values() const { return _values; }

    // 0 when the range holds 0; else its end nearest to 0.
    static float GetHistogramBaseline(Range y);
    // Every stride-th of count items fits the span at the spacing (the last item is drawn too).
    static int GetAdaptiveStride(int count, float span, float minSpacing);

    // The plot's drawing: grid, bars, baseline, and the label rebuild request.
    void Draw(platform::ui::Painter2D& painter);
    // Also adds the band for outside x labels, so the grid may be lower than the content less its
    // padding.
    GridLayout GetGridLayout(const QRectF& content, Range x, Range y) const;
    Plot* PlotElement() const { return _plot; }
    platform::ui::Element* YAxis() const { return _yAxis; }
    platform::ui::Element* PlotLabelsContainer() const { return _plotLabelsContainer; }
    platform::ui::Element* YAxisLabelsContainer() const { return _yAxisLabelsContainer; }
    // Stays true until a draw finds the time used up, or until new values or a clear stop the
    // animation.
    bool IsAnimating() const { return _hasAnimation; }
    bool IsAnimationTickerRunning() const { return _animationItem && _animationItem->IsActive(); }
    // Grows with each request to repaint, so it can be higher than the number of draws.
    int RepaintRequests() const { return _repaintRequests; }

    static void ApplyMarkup(Histogram& histogram, const platform::ui::MarkupAttributes& attributes);
    static void RegisterMarkup();

private:
    // Item i stands at Start + i * step. Working from the index keeps rounding errors from adding
    // up along the axis.
    struct GridIteration {
        float Start = 0;
        int Count = 0;
    };
    static bool TryGetGridIteration(float low, float high, float step, GridIteration& out);

    void Repaint();
    void LabelsChanged();
    void OnGeometryChanged(const platform::ui::GeometryChangedEvent& e);
    void UpdateContentWidth();
    void UpdateLayoutState();
    float GetResolvedPaddingTop() const;
    float GetResolvedPaddingBottom() const;
    QRectF GetFixedYAxisPlotRect() const;

    void SnapshotAnimatedValuesIfNeeded();
    void CompleteAnimation();
    bool TryGetAnimationT(float& e);
    void EnsureAnimationScheduler();
    void PauseAnimationScheduler();
    static double Now();
    // Keeps existing entries and uses fill only for added ones.
    static void ResizeList(std::vector<float>& list, size_t count, float fill);

    void DrawGrid(platform::ui::Painter2D& painter, const GridLayout& layout);
    void DrawBars(platform::ui::Painter2D& painter, const QRectF& plot, Range y, bool animating, float e);
    void DrawThinBars(platform::ui::Painter2D& painter, const QRectF& plot, Range y, float w, float g, float baselineY,
                      bool animating, float e);
    void DrawBinnedThinBars(platform::ui::Painter2D& painter, const QRectF& plot, Range y, float baselineY, bool animating,
                            float e);
    void DrawAxis(platform::ui::Painter2D& painter, const QRectF& plot, Range y);
    // Needs i below the size of _values; e matters only while animating.
    float GetAnimatedValue(size_t i, bool animating, float e) const;
    bool IsOverMaxValue(float value) const;

    void UpdateLabels(const LabelUpdateData& data);
    void DrawXAxisLabels(const LabelUpdateData& data);
    void DrawYAxisLabels(const LabelUpdateData& data);

    QColor _barColor = QColor::fromRgbF(1, 1, 1, 1);
    // 0 means no maximum, so no bar takes the over-maximum colour.
    uint16_t _barMaxValue = 0;
    QColor _barOverMaxColor = QColor::fromRgbF(1, 0, 0, 1);
    float _barGap = 0;
    // 0 lets the bars share the visible width. Above 0 the plot becomes this many pixels wide per
    // value, gap included.
    float _barWidthPx = 0;
    // Above 0.01 the y labels go into the separate column, otherwise into the plot.
    float _fixedYAxisWidth = 0;
    bool _showXGrid = false, _showYGrid = true, _showAxis = true;

    // This list and the two animation lists are resized and cleared together, so an index valid in
    // one is valid in all three.
    std::vector<float> _values;
    std::vector<float> _animationFromValues;
    std::vector<float> _animationToValues;
    // Scratch space for DrawBinnedThinBars with one entry per pixel column, refilled on each use;
    // the contents mean nothing between draws.
    std::vector<float> _thinColumnTop;
    std::vector<float> _thinColumnBottom;
    std::vector<bool> _thinColumnOverMax;

    platform::ui::Element* _layout = nullptr;
    platform::ui::Element* _yAxis = nullptr;
    Plot* _plot = nullptr;
    platform::ui::Element* _plotLabelsContainer = nullptr;
    platform::ui::Element* _yAxisLabelsContainer = nullptr;
    platform::ui::ScrollView* _scrollView = nullptr;

    // Null until the first animated update, then kept and paused between animations.
    platform::ui::ScheduledItemPtr _animationItem;
    bool _hasAnimation = false;
    // Frame loop time in seconds; meaningful only while _hasAnimation is true.
    double _animationStartTime = 0;

    ChartFrame::LabelsRebuild _labelsRebuild;
    int _repaintRequests = 0;
    ChartStrokeLayer _gridLayer;
};
