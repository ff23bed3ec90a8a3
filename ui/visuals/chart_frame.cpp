/*
 * Turns a content rectangle and data ranges into the pixel geometry of a chart's grid, plot and
 * axis labels. GetGridLayout widens the ranges where inside labels need room and takes the data's
 * share of the grid as the plot; ValueToX and ValueToY then map values into a rectangle. Both
 * steps go through RangeT, so the ends of a range land on the rectangle's edges, which the label
 * placement tests for. LabelsRebuild holds the state between drawings and puts label changes off
 * until a drawing is over.
 */
#include "ui/visuals/chart_frame.h"

#include <QLocale>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <limits>

#include "core/utils/color_utils.h"
#include "platform/qt/element.h"
#include "platform/qt/element_scheduler.h"
#include "platform/qt/painter2d.h"
#include "platform/qt/text_element.h"

namespace ChartFrame {

using platform::ui::Length;
using platform::ui::TextAlign;

// The tolerance is relative: near 100 it is 1e-4, but near 0 it shrinks to almost nothing, so a
// tiny nonzero value does not equal 0. The denormal floor exists so that 0 equals 0 under the
// strict comparison.
bool Approximately(float a, float b) {
    const float tolerance = std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)),
                                     8.0f * std::numeric_limits<float>::denorm_min());
    return std::fabs(a - b) < tolerance;
}

// Null and empty count as the same text, so swapping one for the other reports no change and
// triggers no work in the caller.
bool AssignText(QString& field, const QString& value) {
    const QString text = value.isNull() ? QString("") : value;
    if (text == field) return false;
    field = text;
    return true;
}

// One step of an 8-bit channel is 1/255, about 1.5e-5 when squared, so even the smallest visible
// change counts as different; the limit absorbs float noise.
bool ColorsEqual(const QColor& a, const QColor& b) {
    const float dr = a.redF() - b.redF();
    const float dg = a.greenF() - b.greenF();
    const float db = a.blueF() - b.blueF();
    const float da = a.alphaF() - b.alphaF();
    return dr * dr + dg * dg + db * db + da * da < 1e-10f;
}

Range GetSafeRange(float a, float b) {
    const float low = std::min(a, b);
    const float high = std::max(a, b);
    // Equal bounds would leave nothing to divide by when mapping: 5 and 5 become 4.5 to 5.5, which
    // puts the value in the middle.
    if (high - low < K_MIN_RANGE) {
        const float centre = (a + b) / 2.0f;
        return {centre - 0.5f, centre + 0.5f};
    }
    return {low, high};
}

Range GetExpandedRange(Range range, float step, bool lowerLow, bool raiseHigh) {
    const float s = std::fabs(step);
    if (lowerLow) range.Min -= s;
    if (raiseHigh) range.Max += s;
    return range;
}

float RangeT(float v, Range range) {
    const float span = range.Max - range.Min;
    // Written as a negation so that a NaN span also ends here instead of reaching the division.
    if (!(span > 0)) return 0;
    return std::clamp((v - range.Min) / span, 0.0f, 1.0f);
}

float ValueToX(float v, const QRectF& rect, Range range) {
    return static_cast<float>(rect.left() + rect.width() * RangeT(v, range));
}

// Pixels grow downwards, so the share is taken off the bottom: in a plot from 0 to 100 px with the
// range 0 to 10, the value 2.5 lies at y = 75.
float ValueToY(float v, const QRectF& rect, Range range) {
    return static_cast<float>(rect.bottom() - rect.height() * RangeT(v, range));
}

// Finds where the data ranges lie inside the wider grid ranges. The larger y value gives the top
// edge. RangeT clamps, so the plot cannot reach outside the grid even if a data range does.
QRectF GetPlotRect(const QRectF& grid, Range gridX, Range gridY, Range x, Range y) {
    const double left = grid.left() + grid.width() * RangeT(x.Min, gridX);
    const double right = grid.left() + grid.width() * RangeT(x.Max, gridX);
    const double top = grid.bottom() - grid.height() * RangeT(y.Max, gridY);
    const double bottom = grid.bottom() - grid.height() * RangeT(y.Min, gridY);
    return {left, top, right - left, bottom - top};
}

GridLayout GetGridLayout(const QRectF& content, Range x, Range y, const Paddings& p, const GridOptions& o) {
    GridLayout layout;
    layout.GridRect = QRectF(content.x() + p.Left, content.y() + p.Top, content.width() - p.Left - p.Right,
                             content.height() - p.Top - p.Bottom);
    // Inside labels get one extra step of grid to stand in: y labels on the left, x labels below
    // and, with ExpandX, on the right. With x from 0 to 10, a step of 1 and no ExpandX, the grid
    // runs from -1 to 10; at 110 px wide, the plot starts 10 px in and Insets.Left is 10.
    layout.GridXRange = GetExpandedRange(x, o.XStep, o.LabelsInside && o.ShowYLabels,
                                         o.LabelsInside && o.ShowXLabels && o.ExpandX);
    layout.GridYRange = GetExpandedRange(y, o.YStep, o.LabelsInside && o.ShowXLabels, false);
    layout.PlotRect = GetPlotRect(layout.GridRect, layout.GridXRange, layout.GridYRange, x, y);
    const QRectF& g = layout.GridRect;
    const QRectF& pr = layout.PlotRect;
    layout.Insets.Left = std::max(0.0f, static_cast<float>(pr.left() - g.left()));
    layout.Insets.Right = std::max(0.0f, static_cast<float>(g.right() - pr.right()));
    layout.Insets.Bottom = std::max(0.0f, static_cast<float>(g.bottom() - pr.bottom()));
    return layout;
}

// For 0.3 to 1 with step 0.25, the first value is ceil(1.2) * 0.25 = 0.5 and the count is
// floor(0.5 / 0.25) + 1 = 3: 0.5, 0.75 and 1.
std::optional<GridIteration> GetGridIteration(Range range, float step) {
    if (!(step > 0)) return std::nullopt;
    const float first = std::ceil(range.Min / step) * step;
    if (first > range.Max) return std::nullopt;
    return GridIteration{first, std::floor((range.Max - first) / step) + 1.0};
}

bool IsGridBorderValue(float v, Range range, float step) {
    const float tolerance = std::max(0.001f * std::fabs(step), 1e-4f);
    return std::fabs(v - range.Min) <= tolerance || std::fabs(v - range.Max) <= tolerance;
}

// Multiplies the step by 10 until it is a whole number within tolerance: 0.25, 2.5, 25 gives 2
// decimals. The tolerance matters because a float such as 0.1 is not exact. A step that is still
// not whole after five rounds gets 6.
int GetDecimals(float step) {
    if (!(step > 0)) return 0;
    float v = std::fabs(step);
    float r = std::nearbyint(v);
    for (int d = 0; d <= 5; ++d) {
        if (Approximately(v, r)) return d;
        v *= 10.0f;
        r = std::nearbyint(v);
    }
    return 6;
}

QString FormatValue(float value, float step, const QString& suffix) {
    // The suffix is added last, because the sign test below parses the text as a plain number.
    // With step 0.1, -0.04 is first "-0.0" and then "0.0".
    QString text = QString::number(static_cast<double>(value), 'f', GetDecimals(step));
    // A value that rounds to zero reads "0", never "-0".
    if (text.startsWith('-') && QLocale::c().toDouble(text) == 0.0) text.remove(0, 1);
    if (!suffix.isEmpty()) text += suffix;
    return text;
}

bool IsHexColor(const QString& token) {
    if (token.size() != 6 && token.size() != 8) return false;
    for (QChar c : token) {
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!hex) return false;
    }
    return true;
}

// The character list also keeps out words such as "inf" and "nan". On failure out keeps its old
// value.
bool TryParseFloat(const QString& text, float& out) {
    // Invariant form only: sign, digits, one decimal point, an exponent; no group separators.
    static const QString allowed = QStringLiteral("+-0123456789.eE");
    if (text.isEmpty()) return false;
    for (QChar c : text) {
        if (!allowed.contains(c)) return false;
    }
    bool ok = false;
    const double v = QLocale::c().toDouble(text, &ok);
    if (!ok || !std::isfinite(v)) return false;
    out = static_cast<float>(v);
    return true;
}

namespace {
QColor FromLibraryColor(const Libraries::Color& c) { return QColor::fromRgbF(c.r, c.g, c.b, c.a); }
}  // namespace

// Tries the forms in order: the token as an HTML colour, then bare hex digits with a "#" put
// before them, then separate numbers.
std::optional<QColor> TryParseColorToken(const QString& token) {
    const QString trimmed = token.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    if (auto c = Libraries::ColorUtils::TryParseHtmlString(trimmed.toStdString())) return FromLibraryColor(*c);
    if (!trimmed.startsWith('#') && IsHexColor(trimmed)) {
        if (auto c = Libraries::ColorUtils::TryParseHtmlString("#" + trimmed.toStdString())) return FromLibraryColor(*c);
    }
    const QStringList parts = trimmed.split(' ', Qt::SkipEmptyParts);
    if (parts.size() != 3 && parts.size() != 4) return std::nullopt;
    float v[4] = {0, 0, 0, 1};
    bool above1 = false;
    for (int i = 0; i < parts.size(); ++i) {
        if (!TryParseFloat(parts[i], v[i])) return std::nullopt;
        above1 = above1 || v[i] > 1.0f;
    }
    // One component above 1 switches the whole token to the 0..255 scale, a given alpha included:
    // "255 128 0" becomes 1, 0.502, 0. The loop covers the parts present, so a missing alpha stays
    // 1.
    if (above1) {
        for (int i = 0; i < parts.size(); ++i) v[i] /= 255.0f;
    }
    for (float& c : v) c = std::clamp(c, 0.0f, 1.0f);
    return QColor::fromRgbF(v[0], v[1], v[2], v[3]);
}

// Labels at the plot's ends are aligned to one side to limit how far they overhang; the others are
// centred on their anchor. The end test compares x with the plot's edges, so x must come from the
// same plot rectangle.
LabelPlacement XLabelPlacement(float x, bool edge, const QRectF& plot, const LabelInsets& insets, bool labelsInside) {
    LabelPlacement p;
    p.Left = x + 11.0f;
    const bool atLeft = Approximately(x, static_cast<float>(plot.left()));
    const bool atRight = Approximately(x, static_cast<float>(plot.right()));
    if (!labelsInside) {
        p.Top = static_cast<float>(plot.bottom()) + 2.0f;
        if (edge && atLeft) {
            p.Align = TextAlign::UpperLeft;
        } else if (edge && atRight) {
            p.TranslateX = -100;
            p.Align = TextAlign::UpperRight;
        } else {
            p.TranslateX = -50;
            p.Align = TextAlign::UpperCenter;
        }
        return p;
    }
    // With TranslateY at -100 this is where the label's bottom edge goes: 4 px above the grid's
    // bottom. A plot bottom of 200 and an inset of 20 give 216.
    p.Top = static_cast<float>(plot.bottom()) + (insets.Bottom > 0 ? insets.Bottom : 0.0f) - 4.0f;
    p.TranslateY = -100;
    if (edge && atLeft) {
        p.Align = TextAlign::LowerLeft;
    } else if (edge && atRight && (insets.Bottom <= 0 || insets.Right < 0.1f)) {
        // With no room to the right of the plot, the label ends 5 px before the edge instead of
        // beyond it.
        if (insets.Right < 0.1f) p.Left = x - 5.0f;
        p.TranslateX = -100;
        p.Align = TextAlign::LowerRight;
    } else {
        p.TranslateX = -50;
        p.Align = TextAlign::LowerLeft;
    }
    return p;
}

LabelPlacement YLabelPlacement(float y, bool edge, bool top, const QRectF& plot, const LabelInsets& insets,
                               bool labelsInside) {
    LabelPlacement p;
    p.Top = y + 4.0f;
    // The topmost edge label hangs down from its anchor; the others are centred on it vertically.
    const bool single = edge && top;
    if (!labelsInside || insets.Left > 0) {
        p.Left = static_cast<float>(plot.left()) - 4.0f;
        p.TranslateX = -100;
        p.TranslateY = single ? 0.0f : -50.0f;
        p.Align = single ? TextAlign::UpperRight : TextAlign::MiddleRight;
    } else {
        p.Left = static_cast<float>(plot.left()) + 2.0f;
        p.TranslateY = single ? 0.0f : -50.0f;
        p.Align = single ? TextAlign::UpperLeft : TextAlign::MiddleLeft;
    }
    return p;
}

void ApplyPlacement(platform::ui::Element& label, const LabelPlacement& placement) {
    auto& style = label.Style();
    style.SetPosition(platform::ui::Position::Absolute);
    style.SetLeft(Length::Px(placement.Left));
    style.SetTop(Length::Px(placement.Top));
    style.SetTranslate({Length::Percent(placement.TranslateX), Length::Percent(placement.TranslateY)});
    style.SetTextAlign(placement.Align);
}

platform::ui::Label* CreateAxisLabel(const QString& text, bool xAxis, const QColor& color) {
    auto* label = new platform::ui::Label(text);
    label->SetEnableRichText(false);
    label->SetPickingMode(platform::ui::PickingMode::Ignore);
    label->AddToClassList(xAxis ? StyleLabelX : StyleLabelY);
    label->Style().SetColor(color);
    return label;
}

// Deletes every child, whatever its type, so the container must hold nothing but labels. Pointers
// to them are dead afterwards.
void DeleteLabels(platform::ui::Element* container) {
    const auto kids = container->HierarchyChildren();
    for (platform::ui::Element* k : kids) {
        k->RemoveFromHierarchy();
        // At once, not later: the rebuild runs on the scheduler, outside any label's own events.
        delete k;
    }
}

void AddFixedHorizontalGridLines(platform::ui::Painter2D& painter, const QRectF& grid, int n) {
    for (int i = 1; i <= n; ++i) {
        const double py = grid.bottom() - grid.height() * static_cast<double>(i) / (n + 1);
        painter.MoveTo({grid.left(), py});
        painter.LineTo({grid.right(), py});
    }
}

namespace {
// Compares exactly, whereas QRectF's own == is fuzzy and could miss a tiny move.
bool SameRect(const QRectF& a, const QRectF& b) {
    return a.x() == b.x() && a.y() == b.y() && a.width() == b.width() && a.height() == b.height();
}
}  // namespace

void LabelsRebuild::AfterDraw(platform::ui::ElementScheduler& scheduler, const LabelUpdateData& data, Rebuild rebuild) {
    // Only the plot box is compared. A new range in an unchanged box needs MarkDirty, or the
    // labels keep their old texts.
    if (!_dirty && SameRect(data.PlotRect, _lastPlotRect)) return;
    _lastPlotRect = data.PlotRect;
    _dirty = false;
    // Stored before the check for a pending run, so a run already waiting uses the newest layout.
    // The rebuild function, however, is that of the drawing which scheduled it.
    _data = data;
    if (_scheduled) return;
    _scheduled = true;
    // The task captures this, so the object must still exist when the scheduler runs it. The flag
    // is cleared before the rebuild, so that a later drawing can schedule again.
    scheduler.Execute([this, rebuild = std::move(rebuild)] {
        _scheduled = false;
        rebuild(_data);
    });
}

}  // namespace ChartFrame
