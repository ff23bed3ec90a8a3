#pragma once
// A vector-drawn line chart: grid, axis labels, an optional header table, and point series with
// smooth lines, sine curves, growth animations, thinned dots and selection rings.
//
// The axis labels are elements of their own; they are rebuilt on the element's scheduler, never
// while drawing, and at most once per queued run. Drawing reuses its lists, so a repaint of a
// dense series allocates nothing in the steady state.
#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/qt/element_scheduler.h"
#include "platform/qt/text_element.h"
#include "ui/kit/custom_element.h"
#include "ui/visuals/chart_axes.h"
#include "ui/visuals/chart_dot_stamp.h"
#include "ui/visuals/chart_frame.h"
#include "ui/visuals/chart_stroke_layer.h"

class ChartHeaderLabels;

namespace platform::ui {
class MarkupAttributes;
class Painter2D;
}  // namespace platform::ui

class Chart : public CustomElement, public ChartAxes<Chart> {
    friend class ChartAxes<Chart>;

public:
    static constexpr const char* STYLE_RESOURCE = "Chart";
    static constexpr float K_MIN_RANGE = ChartFrame::K_MIN_RANGE;
    static constexpr int K_MAX_GRIN_LINES = 512;
    static constexpr float K_SELECTION_RADIUS_SCALE = 2.5f;
    static constexpr float K_SELECTION_MIN_RADIUS = 5.0f;

    static constexpr const char* StyleChart = "chart";
    static constexpr const char* StyleLabelsContainer = "chart__labels-container";
    static constexpr const char* StyleLabelX = ChartFrame::StyleLabelX;
    static constexpr const char* StyleLabelY = ChartFrame::StyleLabelY;

    using Range = ChartFrame::Range;
    using LabelInsets = ChartFrame::LabelInsets;
    using GridLayout = ChartFrame::GridLayout;
    using LabelUpdateData = ChartFrame::LabelUpdateData;

    // Times are the frame clock's seconds.
    struct SegmentAnimation {
        int StartIndex = 0;
        double StartTime = 0;
        double Duration = 0;
    };
    struct SineAnimation {
        double StartTime = 0;
        double Duration = 0;
    };

    struct SelectedPoint {
        int SeriesIndex = 0;
        float X = 0;
        float Y = 0;
        SelectedPoint() = default;
        SelectedPoint(int seriesIndex, float x, float y) : SeriesIndex(seriesIndex), X(x), Y(y) {}
        bool operator==(const SelectedPoint& other) const;
        size_t Hash() const;
    };

    class PointSeries {
    public:
        std::vector<QPointF> Points;
        std::vector<QPointF> ScreenPoints;
        std::vector<QPointF> SineScreenPoints;
        QColor Color = QColor::fromRgbF(1, 1, 1, 1);
        bool HasSine = false;
        float SineAmplitude = 0;
        float SinePhase = 0;

    private:
        friend class Chart;
        int _index = 0;
        bool _hasAnimation = false;
        SegmentAnimation _animation;
        bool _hasSineAnimation = false;
        SineAnimation _sineAnimation;
        ChartDotStamp _stamp;
        ChartStrokeLayer _sineLayer;
    };

    Chart();
    ~Chart() override;

    // ---- axes ----
    bool SineXInDegrees() const { return _sineXInDegrees; }
    void SetSineXInDegrees(bool v);

    // ---- looks ----
    float LineWidth() const { return _lineWidth; }
    void SetLineWidth(float v);
    float PointSize() const { return _pointSize; }
    void SetPointSize(float v);
    float PointMergeDistance() const { return _pointMergeDistance; }
    void SetPointMergeDistance(float v);
    int SineSampleCount() const { return _sineSampleCount; }
    void SetSineSampleCount(int v);
    bool SmoothLines() const { return _smoothLines; }
    void SetSmoothLines(bool v);
    bool ShowLines() const { return _showLines; }
    void SetShowLines(bool v);
    bool ShowPoints() const { return _showPoints; }
    void SetShowPoints(bool v);
    bool OptimizePoints() const { return _optimizePoints; }
    void SetOptimizePoints(bool v);

    // ---- header table and line colours ----
    const QString& LabelHeaders() const { return _LabelHeadersRaw; }
    void SetLabelHeaders(const QString& text);
    const QStringList& ParsedLabelHeaders() const { return _LabelHeaders; }
    void SetLabelValues(const QStringList& values);
    ChartHeaderLabels* HeaderTable() const { return _label; }
    const QString& LineColors() const { return _lineColorsRaw; }
    void SetLineColors(const QString& text);

    // ---- series ----
    void AddPoint(int seriesIndex, float x, float y, bool animate);
    void AddPoint(int seriesIndex, QPointF point, bool animate);
    void DrawSine(int seriesIndex, float amplitude, float phase);
    void ClearAllPoints();
    void ClearSeries(int seriesIndex);
    int GetSeriesCount() const { return static_cast<int>(_series.size()); }
    int GetPointCount(int seriesIndex) const;
    void RemovePoints(int seriesIndex, int startIndex, int length);
    void SetSelectedPoints(const std::vector<SelectedPoint>& points);
    void ClearSelection();
    const std::vector<SelectedPoint>& SelectedPoints() const { return _selectedPoints; }
    // The series with this index, or null.
    const PointSeries* FindSeries(int seriesIndex) const;
    QColor GetSeriesColor(int seriesIndex) const;

    // The chart's drawing: grid, series, selections, and the label rebuild request. Also the
    // element's paint callback.
    void Draw(platform::ui::Painter2D& painter);
    GridLayout GetGridLayout(const QRectF& content, Range x, Range y) const;
    static Range GetSafeRange(float a, float b) { return ChartFrame::GetSafeRange(a, b); }
    // a * sin(x - phase + pi/2) in double precision: a * cos(x - phase); phase in radians.
    static double EvaluateSine(float amplitude, float phase, float x);

    // Observation: repaint requests so far, the label state, and the label elements.
    int RepaintRequests() const { return _repaintRequests; }
    bool LabelsDirty() const { return _labelsRebuild.IsDirty(); }
    bool LabelsScheduled() const { return _labelsRebuild.IsScheduled(); }
    platform::ui::Element* LabelsContainer() const { return _labelsContainer; }
    bool IsAnimationTickerRunning() const { return _animationItem && _animationItem->IsActive(); }
    int LabelRebuilds() const { return _labelRebuilds; }
    const ChartStrokeLayer& GridLayer() const { return _gridLayer; }

    static void ApplyMarkup(Chart& chart, const platform::ui::MarkupAttributes& attributes);
    static void RegisterMarkup();

private:
    // Open-addressing map from a packed cell to the newest point entered there; cleared by
    // generation so that a repaint neither frees nor allocates once it has grown.
    class CullCells {
    public:
        void Reset(size_t expected);
        int Head(uint64_t key) const;
        void SetHead(uint64_t key, int index);

    private:
        struct Slot {
            uint64_t Key = 0;
            int Value = -1;
            uint32_t Generation = 0;
        };
        size_t Find(uint64_t key) const;
        std::vector<Slot> _slots;
        uint32_t _generation = 0;
        size_t _mask = 0;
    };

    void Repaint();
    void LabelsChanged();
    void OnGeometryChanged(const platform::ui::GeometryChangedEvent& e);
    void UpdateLabels(const LabelUpdateData& data);
    void DrawXAxisLabels(const LabelUpdateData& data);
    void DrawYAxisLabels(const LabelUpdateData& data);
    void EnsureLabel();
    void RemoveLabel();
    static QStringList ParseLabelHeaders(const QString& text);
    void ApplyLineColors(const QString& text);

    void DrawGrid(platform::ui::Painter2D& painter, const GridLayout& layout);
    void DrawVerticalGrid(platform::ui::Painter2D& painter, const QRectF& grid, Range range);
    void DrawHorizontalGrid(platform::ui::Painter2D& painter, const QRectF& grid, Range range);

    PointSeries& GetOrCreateSeries(int seriesIndex);
    PointSeries* Series(int seriesIndex);
    static void ClearSeriesData(PointSeries& series);
    void DrawSeries(platform::ui::Painter2D& painter, const QRectF& plot, Range x, Range y);
    void BuildScreenPoints(PointSeries& series, const QRectF& plot, Range x, Range y);
    void BuildSineScreenPoints(PointSeries& series, const QRectF& plot, Range x, Range y);
    // With a layer, a repaint of the same line composites the layer instead of stroking again.
    void DrawLine(platform::ui::Painter2D& painter, const std::vector<QPointF>& points, size_t count,
                  ChartStrokeLayer* layer = nullptr) const;
    void DrawAnimatedLine(platform::ui::Painter2D& painter, const std::vector<QPointF>& points, float t) const;
    static void DrawPartialSegment(platform::ui::Painter2D& painter, QPointF a, QPointF b, float t);
    void DrawPoints(platform::ui::Painter2D& painter, PointSeries& series, bool animating, int s, float t);
    void DrawOptimizedPoints(platform::ui::Painter2D& painter, const std::vector<QPointF>& points, int k, float r, float d);
    static void DrawPoint(platform::ui::Painter2D& painter, QPointF centre, float radius);
    // A dot of the bulk: stamped while a stamp is active, else painted.
    void DrawDot(platform::ui::Painter2D& painter, QPointF centre, float radius);
    void DrawSelections(platform::ui::Painter2D& painter, const QRectF& plot, Range x, Range y);
    bool SelectionLayoutMatches(const QRectF& plot, Range x, Range y) const;
    void BuildSelectionCache(const QRectF& plot, Range x, Range y);

    static void StartAnimation(PointSeries& series, int startIndex, double duration);
    static bool TryGetAnimation(PointSeries& series, int& s, float& t);
    static void StartSineAnimation(PointSeries& series, double duration);
    static bool TryGetSineAnimation(PointSeries& series, float& t);
    void EnsureAnimationScheduler();
    void PauseAnimationScheduler();
    static double Now();


    bool _sineXInDegrees = false;
    float _lineWidth = 2.5f;
    float _pointSize = 6.0f;
    float _pointMergeDistance = 0.0f;
    int _sineSampleCount = 256;
    bool _smoothLines = true, _showLines = true, _showPoints = true;
    bool _optimizePoints = false;

    // Series in the order their indices were first used.
    std::vector<std::unique_ptr<PointSeries>> _series;
    platform::ui::Element* _labelsContainer = nullptr;
    ChartHeaderLabels* _label = nullptr;
    ChartFrame::LabelsRebuild _labelsRebuild;
    QString _LabelHeadersRaw;
    QStringList _LabelHeaders;
    QString _lineColorsRaw;

    std::vector<SelectedPoint> _selectedPoints;
    std::vector<QPointF> _selectionScreenPoints;
    std::vector<QColor> _selectionColors;
    QRectF _selectionPlotRect;
    Range _selectionXRange, _selectionYRange;
    bool _selectionDirty = true;

    CullCells _pointCullCells;
    std::vector<int> _pointCullNext;
    std::vector<int> _pointCullDense;
    const ChartDotStamp* _activeStamp = nullptr;
    ChartStrokeLayer _gridLayer;

    platform::ui::ScheduledItemPtr _animationItem;
    int _repaintRequests = 0;
    int _labelRebuilds = 0;
};
