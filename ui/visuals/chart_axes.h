/*
 * Holds axis and frame settings for a class that derives from it and passes itself as the template
 * argument. A setter first brings its value into range, then hands it to a helper that compares,
 * stores and reports the change. The report reaches the owner by a static cast, without virtual
 * calls, and a flag chosen per setting picks between a label rebuild and a plain repaint. Markup
 * takes the same path through the owner's setters.
 */
#pragma once
// The axis ranges, steps, label texts and frame looks that the chart and the histogram share,
// with their markup attributes. A change asks the owner for a repaint, or for a label rebuild
// where the labels move or read differently; the owner provides Repaint() and LabelsChanged().
#include <QColor>
#include <QString>
#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/qt/markup.h"
#include "ui/visuals/chart_frame.h"

// Owner must derive from ChartAxes<Owner>, or the cast in Changed is invalid. If its Repaint and
// LabelsChanged are private, it has to name this base a friend, as Chart does.
template <class Owner>
class ChartAxes {
public:
    float XMin() const { return _xMin; }
    // Limits are stored as given, even with the minimum above the maximum, so they can be set in
    // either order. Chart passes each pair through GetSafeRange when it draws.
    void SetXMin(float v) { SetFloat(_xMin, v, true); }
    float XMax() const { return _xMax; }
    void SetXMax(float v) { SetFloat(_xMax, v, true); }
    float YMin() const { return _yMin; }
    void SetYMin(float v) { SetFloat(_yMin, v, true); }
    float YMax() const { return _yMax; }
    void SetYMax(float v) { SetFloat(_yMax, v, true); }
    float XStep() const { return _xStep; }
    // Only the size of the step counts: -30 is stored as 30. With a step of 0 the chart creates no
    // labels on that axis.
    void SetXStep(float v) { SetFloat(_xStep, std::fabs(v), true); }
    float YStep() const { return _yStep; }
    void SetYStep(float v) { SetFloat(_yStep, std::fabs(v), true); }
    const QString& XSuffix() const { return _xSuffix; }
    void SetXSuffix(const QString& v) {
        if (ChartFrame::AssignText(_xSuffix, v)) Changed(true);
    }
    const QString& YSuffix() const { return _ySuffix; }
    void SetYSuffix(const QString& v) {
        if (ChartFrame::AssignText(_ySuffix, v)) Changed(true);
    }
    float XLabelMultiplier() const { return _xLabelMultiplier; }
    // In the chart this scales only the label text, not positions: with 0.5, the line at 120 reads
    // 60.
    void SetXLabelMultiplier(float v) { SetFloat(_xLabelMultiplier, v, true); }
    float YLabelMultiplier() const { return _yLabelMultiplier; }
    void SetYLabelMultiplier(float v) { SetFloat(_yLabelMultiplier, v, true); }

    const QColor& GridColor() const { return _gridColor; }
    void SetGridColor(const QColor& v) { SetColor(_gridColor, v, false); }
    const QColor& LabelColor() const { return _labelColor; }
    // Asks for a rebuild because the chart gives a label its colour when it creates it; a repaint
    // would leave existing labels in the old colour.
    void SetLabelColor(const QColor& v) { SetColor(_labelColor, v, true); }
    float GridLineWidth() const { return _gridLineWidth; }
    void SetGridLineWidth(float v) { SetFloat(_gridLineWidth, std::max(v, 0.1f), false); }
    float AxisLineWidth() const { return _axisLineWidth; }
    void SetAxisLineWidth(float v) { SetFloat(_axisLineWidth, std::max(v, 0.1f), false); }
    float AnimationDuration() const { return _animationDuration; }
    // Stored without a notification, as a new duration does not by itself alter what is drawn.
    // Negative values become 0.
    void SetAnimationDuration(float seconds) { _animationDuration = std::max(seconds, 0.0f); }

    float PaddingLeft() const { return _paddingLeft; }
    // Padding shifts the plot and the labels with it, hence the rebuild. The request is made even
    // while UsePadding is off.
    void SetPaddingLeft(float v) { SetFloat(_paddingLeft, std::max(v, 0.0f), true); }
    float PaddingRight() const { return _paddingRight; }
    void SetPaddingRight(float v) { SetFloat(_paddingRight, std::max(v, 0.0f), true); }
    float PaddingTop() const { return _paddingTop; }
    void SetPaddingTop(float v) { SetFloat(_paddingTop, std::max(v, 0.0f), true); }
    float PaddingBottom() const { return _paddingBottom; }
    void SetPaddingBottom(float v) { SetFloat(_paddingBottom, std::max(v, 0.0f), true); }

    bool ShowXLabels() const { return _showXLabels; }
    void SetShowXLabels(bool v) { SetFlag(_showXLabels, v, true); }
    bool ShowYLabels() const { return _showYLabels; }
    void SetShowYLabels(bool v) { SetFlag(_showYLabels, v, true); }
    bool DisableLastXLabel() const { return _disableLastXLabel; }
    void SetDisableLastXLabel(bool v) { SetFlag(_disableLastXLabel, v, true); }
    bool LabelsInside() const { return _labelsInside; }
    void SetLabelsInside(bool v) { SetFlag(_labelsInside, v, true); }
    bool ExpandX() const { return _expandX; }
    void SetExpandX(bool v) { SetFlag(_expandX, v, true); }
    bool GridBorder() const { return _gridBorder; }
    // More than a matter of lines: the chart places its edge labels differently without a border,
    // so the labels are rebuilt too.
    void SetGridBorder(bool v) { SetFlag(_gridBorder, v, true); }
    bool UsePadding() const { return _usePadding; }
    void SetUsePadding(bool v) { SetFlag(_usePadding, v, true); }
    int FixedHorizontalGridLines() const { return _fixedHorizontalGridLines; }
    void SetFixedHorizontalGridLines(int v) {
        // Negative counts become 0, which returns the chart to lines spaced by the y step.
        v = std::max(v, 0);
        if (v == _fixedHorizontalGridLines) return;
        _fixedHorizontalGridLines = v;
        // A plain repaint is enough, since the chart's y labels follow the step and not this
        // count.
        Changed(false);
    }

protected:
    // The shared attributes; the setters are the owner's, so an owner that does more on a change
    // (the histogram relays out for its y-axis column) is asked through its own.
    static void ApplyAxesMarkup(Owner& o, const platform::ui::MarkupAttributes& a) {
        // Each lookup gives an optional, so a missing attribute skips its setter and the present
        // value stays.
        if (auto v = a.Float("x-min")) o.SetXMin(*v);
        if (auto v = a.Float("x-max")) o.SetXMax(*v);
        if (auto v = a.Float("y-min")) o.SetYMin(*v);
        if (auto v = a.Float("y-max")) o.SetYMax(*v);
        if (auto v = a.Float("x-step")) o.SetXStep(*v);
        if (auto v = a.Float("y-step")) o.SetYStep(*v);
        if (auto v = a.String("x-suffix")) o.SetXSuffix(*v);
        if (auto v = a.String("y-suffix")) o.SetYSuffix(*v);
        if (auto v = a.Float("x-label-multiplier")) o.SetXLabelMultiplier(*v);
        if (auto v = a.Float("y-label-multiplier")) o.SetYLabelMultiplier(*v);
        if (auto v = MarkupColor(a, "grid-color")) o.SetGridColor(*v);
        if (auto v = MarkupColor(a, "label-color")) o.SetLabelColor(*v);
        if (auto v = a.Float("grid-line-width")) o.SetGridLineWidth(*v);
        if (auto v = a.Float("axis-line-width")) o.SetAxisLineWidth(*v);
        if (auto v = a.Float("animation-duration")) o.SetAnimationDuration(*v);
        if (auto v = a.Float("padding-left")) o.SetPaddingLeft(*v);
        if (auto v = a.Float("padding-right")) o.SetPaddingRight(*v);
        if (auto v = a.Float("padding-top")) o.SetPaddingTop(*v);
        if (auto v = a.Float("padding-bottom")) o.SetPaddingBottom(*v);
        if (auto v = a.Bool("show-x-labels")) o.SetShowXLabels(*v);
        if (auto v = a.Bool("disable-last-x-label")) o.SetDisableLastXLabel(*v);
        if (auto v = a.Bool("show-y-labels")) o.SetShowYLabels(*v);
        if (auto v = a.Bool("labels-inside")) o.SetLabelsInside(*v);
        if (auto v = a.Bool("expand-x")) o.SetExpandX(*v);
        if (auto v = a.Bool("grid-border")) o.SetGridBorder(*v);
        if (auto v = a.Bool("use-padding")) o.SetUsePadding(*v);
        if (auto v = a.Int("fixed-horizontal-grid-lines")) o.SetFixedHorizontalGridLines(*v);
    }

    static std::optional<QColor> MarkupColor(const platform::ui::MarkupAttributes& a, const char* name) {
        // A missing attribute and a text that does not parse both end as an empty optional, so a
        // bad colour leaves the old one in place.
        if (auto text = a.String(name)) return ChartFrame::TryParseColorToken(*text);
        return std::nullopt;
    }

    // Chart's LabelsChanged asks for a repaint itself, so calling both here would only double the
    // request.
    void Changed(bool labels) {
        auto& owner = static_cast<Owner&>(*this);
        if (labels) {
            owner.LabelsChanged();
        } else {
            owner.Repaint();
        }
    }
    void SetFloat(float& field, float v, bool labels) {
        // Nearly equal values count as unchanged: the field keeps its old value and the owner is
        // not told.
        if (ChartFrame::Approximately(field, v)) return;
        // Stored before the owner is told, so that its hook already sees the new value.
        field = v;
        Changed(labels);
    }
    void SetFlag(bool& field, bool v, bool labels) {
        if (field == v) return;
        field = v;
        Changed(labels);
    }
    void SetColor(QColor& field, const QColor& v, bool labels) {
        if (ChartFrame::ColorsEqual(field, v)) return;
        field = v;
        Changed(labels);
    }

    // The defaults divide evenly: 360 / 30 makes twelve steps across and 2 / 0.5 makes four up.
    float _xMin = 0, _xMax = 360, _yMin = -1, _yMax = 1;
    float _xStep = 30, _yStep = 0.5f;
    QString _xSuffix, _ySuffix;
    float _xLabelMultiplier = 1, _yLabelMultiplier = 1;
    QColor _gridColor = QColor::fromRgbF(1, 1, 1, 0.25f);
    QColor _labelColor = QColor::fromRgbF(1, 1, 1, 0.7f);
    float _gridLineWidth = 1;
    float _axisLineWidth = 1.5f;
    float _animationDuration = 0.35f;
    // The chart reads these only while _usePadding is set, which it is not by default.
    float _paddingLeft = 36, _paddingRight = 8, _paddingTop = 8, _paddingBottom = 18;
    bool _showXLabels = true, _showYLabels = true, _disableLastXLabel = false;
    bool _labelsInside = true, _expandX = true, _gridBorder = false, _usePadding = false;
    // Zero means no fixed count: the horizontal lines then follow _yStep.
    int _fixedHorizontalGridLines = 0;
};
