/*
 * Plots two sine curves over a shared angle axis, with a grid, a zero line, readings as dots, axis
 * labels and two tables of readings. Setters store new state and request a repaint where it is
 * needed; those that change devices or readings also refill the tables. Draw works out the value
 * range afresh, maps curves and dots through it, and hands the same rectangle and range to a
 * scheduled label update. Construction claims a single static slot, which detaching or destruction
 * gives back.
 */
#include "ui/visuals/sine_graph_element.h"

#include <QLocale>
#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "platform/qt/markup.h"
#include "platform/qt/painter2d.h"
#include "ui/visuals/chart_frame.h"

using platform::ui::Element;
using platform::ui::Label;
using platform::ui::Length;
using platform::ui::Painter2D;

namespace {
constexpr double PI = 3.14159265358979323846;
const QColor LABEL_COLOR = QColor::fromRgbF(0.8f, 0.8f, 0.8f, 1);
constexpr float LABEL_FONT_SIZE = 10;
}  // namespace

SineGraphElement* SineGraphElement::_instance = nullptr;

SineGraphElement::SineGraphElement() {
    // Throwing before the assignment leaves the existing graph as the current one, since the
    // destructor does not run for an object whose constructor threw.
    if (_instance) throw std::logic_error(SingletonError);
    _instance = this;
    setFocusPolicy(Qt::NoFocus);
    SetPickingMode(platform::ui::PickingMode::Ignore);
    AddToClassList(StyleClass);
    auto& s = Style();
    s.SetPosition(platform::ui::Position::Absolute);
    s.SetLeft(Length::Px(0));
    s.SetTop(Length::Px(0));
    s.SetRight(Length::Px(0));
    s.SetBottom(Length::Px(0));
    s.SetWidth(Length::Percent(100));
    s.SetHeight(Length::Percent(100));
    s.SetPaddingRight(Length::Px(520));
    s.SetBackgroundColor(_backgroundColor);
    s.Set(platform::ui::StyleProp::MinWidth, Length::Px(100));
    s.Set(platform::ui::StyleProp::MinHeight, Length::Px(100));
    RegisterCallback<platform::ui::CustomStyleResolvedEvent>([this](auto&) { ReadCustomColours(); });

    _labelsContainer = new Element();
    _labelsContainer->SetPickingMode(platform::ui::PickingMode::Ignore);
    auto& ls = _labelsContainer->Style();
    ls.SetPosition(platform::ui::Position::Absolute);
    ls.SetLeft(Length::Px(0));
    ls.SetTop(Length::Px(0));
    ls.SetRight(Length::Px(0));
    ls.SetBottom(Length::Px(0));
    HierarchyAdd(_labelsContainer);
    // Both tables must exist before RebuildTables runs at the end of the constructor, because it
    // clears them without a null test.
    _measurementTableM = new SineGraphMeasurementTable("M", SineGraphMeasurementTable::TablePlacement::Left);
    _measurementTableS = new SineGraphMeasurementTable("S", SineGraphMeasurementTable::TablePlacement::Right);
    HierarchyAdd(_measurementTableM);
    HierarchyAdd(_measurementTableS);

    RegisterCallback<platform::ui::GeometryChangedEvent>([this](platform::ui::GeometryChangedEvent& e) {
        if (e.NewRect.width() > 0 && e.NewRect.height() > 0) Repaint();
    });
    RegisterCallback<platform::ui::DetachFromPanelEvent>([this](platform::ui::DetachFromPanelEvent&) {
        // The test keeps a graph that is no longer current from clearing the slot of its
        // successor, which may be built once this one has left its panel.
        if (_instance == this) _instance = nullptr;
    });
    SetPaintCallback([this](Painter2D& painter) { Draw(painter); });
    RebuildTables();
}

SineGraphElement::~SineGraphElement() {
    // A graph deleted without leaving a panel must not stay the current one.
    if (_instance == this) _instance = nullptr;
}

void SineGraphElement::Repaint() {
    ++_repaintRequests;
    MarkDirtyRepaint();
}

// ---- properties ----

void SineGraphElement::SetData(const MeasurementVector& primary, const MeasurementVector& secondary) {
    _primaryVector = primary;
    _secondaryVector = secondary;
    Repaint();
}

void SineGraphElement::SetPrimaryVector(const MeasurementVector& v) {
    _primaryVector = v;
    Repaint();
}
void SineGraphElement::SetPrimaryVector(double amplitude, double phase, double shift) {
    SetPrimaryVector(MeasurementVector(amplitude, phase, shift));
}
void SineGraphElement::SetSecondaryVector(const MeasurementVector& v) {
    _secondaryVector = v;
    Repaint();
}
void SineGraphElement::SetSecondaryVector(double amplitude, double phase, double shift) {
    SetSecondaryVector(MeasurementVector(amplitude, phase, shift));
}
void SineGraphElement::SetPrimaryAmplitude(float v) {
    _primaryVector.Amplitude = v;
    Repaint();
}
void SineGraphElement::SetPrimaryPhase(float v) {
    _primaryVector.Phase = v;
    Repaint();
}
void SineGraphElement::SetPrimaryShift(float v) {
    _primaryVector.Shift = v;
    Repaint();
}
void SineGraphElement::SetSecondaryAmplitude(float v) {
    _secondaryVector.Amplitude = v;
    Repaint();
}
void SineGraphElement::SetSecondaryPhase(float v) {
    _secondaryVector.Phase = v;
    Repaint();
}
void SineGraphElement::SetSecondaryShift(float v) {
    _secondaryVector.Shift = v;
    Repaint();
}

void SineGraphElement::SetXLength(float v) {
    _xLength = std::max(v, 0.01f);
    Repaint();
}

void SineGraphElement::SetSampleCount(int v) {
    // Draw divides the length by the count less one, so 8 samples give 7 segments; the minimum
    // also keeps Draw from returning early for having one sample or none.
    _sampleCount = std::max(v, 8);
    Repaint();
}

namespace {
bool ChangeColour(QColor& field, const QColor& v) {
    if (ChartFrame::ColorsEqual(field, v)) return false;
    field = v;
    return true;
}
}  // namespace

void SineGraphElement::ReadCustomColours() {
    bool changed = false;
    const std::pair<const char*, QColor*> colours[] = {{"--sine-graph-background-color", &_backgroundColor},
                                                       {"--sine-graph-axis-color", &_axisColor},
                                                       {"--sine-graph-primary-color", &_primaryColor},
                                                       {"--sine-graph-secondary-color", &_secondaryColor}};
    // A property that is absent or does not parse as a colour leaves the field as it was, so
    // removing a property later does not bring back the earlier colour.
    for (const auto& [name, field] : colours) {
        auto text = CustomStyle(QString::fromLatin1(name));
        if (!text) continue;
        const QColor colour(text->trimmed());
        if (colour.isValid()) changed |= ChangeColour(*field, colour);
    }
    if (!changed) return;
    Style().SetBackgroundColor(_backgroundColor);
    Repaint();
}

void SineGraphElement::SetBackgroundColor(const QColor& v) {
    if (ChangeColour(_backgroundColor, v)) Repaint();
}
void SineGraphElement::SetAxisColor(const QColor& v) {
    if (ChangeColour(_axisColor, v)) Repaint();
}
void SineGraphElement::SetPrimaryColor(const QColor& v) {
    if (ChangeColour(_primaryColor, v)) Repaint();
}
void SineGraphElement::SetSecondaryColor(const QColor& v) {
    if (ChangeColour(_secondaryColor, v)) Repaint();
}

void SineGraphElement::ConfigureDevices(const ArvixOpticDevice& primary, const ArvixOpticDevice& secondary) {
    _primaryDevice = primary;
    _secondaryDevice = secondary;
    // The rows depend on the devices: their angles are computed for one, and readings given before
    // any device was set have produced no rows.
    RebuildTables();
    Repaint();
}

void SineGraphElement::SetMeasurementPointsStandard(const std::vector<ReadingPair>& points) {
    _isMulti = false;
    _measurementPoints = points;
    RebuildTables();
    Repaint();
}

void SineGraphElement::SetMeasurementPointsSoA(const BothUnitsMeasurementsSoA* store) {
    _isMulti = true;
    // Only the pointer is kept, so the store must outlive its use here. Painting reads it anew,
    // while the tables change just in RebuildTables, so a store altered in place needs another
    // rebuild. Null gives empty tables and no dots.
    _measurementPointsSOA = store;
    RebuildTables();
    Repaint();
}

// ---- tables ----

void SineGraphElement::AddRow(const UnitMeasurement& reading, const ArvixOpticDevice& device, int index) {
    // An index of 0 and an angle of 45.5 give "0: 45.50°". The table follows the device's type,
    // not whether it is the primary or secondary one: Aos goes to the S table, any other type to
    // M.
    const QString angle = QStringLiteral("%1: %2°").arg(index).arg(QString::number(reading.Angle(device), 'f', 2));
    const QString value = QString::number(reading.LaserValue, 'f', 2);
    (device.Type == AoDeviceType::Aos ? _measurementTableS : _measurementTableM)->Add(angle, value);
}

void SineGraphElement::RebuildTables() {
    _measurementTableM->ClearAll();
    _measurementTableS->ClearAll();
    if (!_isMulti) {
        for (size_t i = 0; i < _measurementPoints.size(); ++i) {
            if (_primaryDevice) AddRow(_measurementPoints[i].first, *_primaryDevice, static_cast<int>(i));
            if (_secondaryDevice) AddRow(_measurementPoints[i].second, *_secondaryDevice, static_cast<int>(i));
        }
        return;
    }
    if (!_measurementPointsSOA) return;
    for (const auto& device : {_primaryDevice, _secondaryDevice}) {
        if (!device) continue;
        const auto unit = _measurementPointsSOA->GetUnitMeasurementsRef(*device);
        if (!unit) continue;
        for (int32_t i = 0; i < unit->Count(); ++i) {
            if (auto reading = unit->GetUnitMeasurement(i)) AddRow(*reading, *device, i);
        }
    }
}

// ---- drawing ----

double SineGraphElement::CurveValue(const MeasurementVector& v, double x) {
    // Adding π/2 turns the sine into a cosine of x less the phase, so with a positive amplitude
    // the crest lies at x = phase. Amplitude 2, phase 0 and shift 1 give 3 at x = 0 and -1 at x =
    // π; x and phase are in radians.
    return v.Shift + v.Amplitude * std::sin(x - v.Phase + PI / 2.0);
}

std::pair<double, double> SineGraphElement::ValueRange() const {
    // The range takes each curve's full swing, even when the plotted length shows less than a
    // period, and the absolute value allows for negative amplitudes: amplitude -2 with shift 1
    // spans -1 to 3.
    double min = std::min(_primaryVector.Shift - std::fabs(_primaryVector.Amplitude),
                          _secondaryVector.Shift - std::fabs(_secondaryVector.Amplitude));
    double max = std::max(_primaryVector.Shift + std::fabs(_primaryVector.Amplitude),
                          _secondaryVector.Shift + std::fabs(_secondaryVector.Amplitude));
    for (const auto& [a, b] : _measurementPoints) {
        for (double v : {a.LaserValue, b.LaserValue}) {
            // A NaN or infinite reading would spoil the scale for everything else, so it is left
            // out here; DrawDot skips it as well.
            if (!std::isfinite(v)) continue;
            min = std::min(min, v);
            max = std::max(max, v);
        }
    }
    // The tolerance grows with the values; its tiny floor keeps it above zero when both ends are
    // 0, where the strict comparison would otherwise fail. A range of 5 to 5 becomes 4.5 to 5.5,
    // so MapY has a span to divide by.
    const double tolerance = std::max(1e-6 * std::max(std::fabs(min), std::fabs(max)),
                                      8.0 * static_cast<double>(std::numeric_limits<float>::denorm_min()));
    if (std::fabs(max - min) < tolerance) {
        min -= 0.5;
        max += 0.5;
    }
    return {min, max};
}

double SineGraphElement::MapY(double v, const QRectF& content, double min, double max) {
    // The smallest value lies at the bottom, as y grows downwards. In a box from y 0 to 200 with a
    // range of -1 to 3, the value 0 has t = 0.25 and lands at y 150. Values outside the range are
    // held at the nearer edge.
    const double t = max == min ? 0.0 : std::clamp((v - min) / (max - min), 0.0, 1.0);
    return content.bottom() + (content.top() - content.bottom()) * t;
}

void SineGraphElement::Draw(Painter2D& painter) {
    const QRectF content = ContentRect();
    if (!(content.width() > 0) || !(content.height() > 0) || _sampleCount <= 1) return;
    const auto [min, max] = ValueRange();
    const double xLength = _xLength;
    const auto mapX = [&](double x) { return content.left() + content.width() * x / xLength; };

    painter.StrokeColor = QColor::fromRgbF(0.5f, 0.5f, 0.5f, 0.2f);
    painter.LineWidth = 1;
    painter.Cap = platform::ui::LineCap::Butt;
    painter.BeginPath();
    for (int k = 0;; ++k) {
        const double x = k * PI / 6;
        // Vertical lines stand every 30 degrees. The 0.001 slack keeps the last one when the
        // length is rounded: at 6.283, k = 12 gives 6.28319, which still passes.
        if (x > xLength + 0.001) break;
        painter.MoveTo({mapX(x), content.top()});
        painter.LineTo({mapX(x), content.bottom()});
    }
    for (double share : {0.25, 0.5, 0.75}) {
        const double y = content.bottom() - content.height() * share;
        painter.MoveTo({content.left(), y});
        painter.LineTo({content.right(), y});
    }
    painter.Stroke();

    painter.StrokeColor = _axisColor;
    painter.LineWidth = AxisLineWidth;
    painter.BeginPath();
    // When the range does not include 0, MapY's clamp puts this axis on the nearer edge: the
    // bottom for a range of 2 to 6.
    const double zero = MapY(0, content, min, max);
    painter.MoveTo({content.left(), zero});
    painter.LineTo({content.right(), zero});
    painter.Stroke();

    painter.LineWidth = CurveLineWidth;
    painter.Join = platform::ui::LineJoin::Round;
    painter.Cap = platform::ui::LineCap::Round;
    const double step = xLength / (_sampleCount - 1);
    for (const auto& [vector, colour] : {std::pair{&_primaryVector, _primaryColor}, std::pair{&_secondaryVector, _secondaryColor}}) {
        painter.StrokeColor = colour;
        painter.BeginPath();
        double x = 0;
        for (int i = 0; i < _sampleCount; ++i) {
            const QPointF p(mapX(x), MapY(CurveValue(*vector, x), content, min, max));
            if (i == 0) {
                painter.MoveTo(p);
            } else {
                painter.LineTo(p);
            }
            x += step;
        }
        painter.Stroke();
    }

    if (_primaryDevice || _secondaryDevice) {
        if (_isMulti) {
            if (_measurementPointsSOA && _measurementPointsSOA->Count() > 0) {
                const auto m = _measurementPointsSOA->GetUnitMeasurementsRef(ArvixOpticDevice{AoDeviceType::Aom});
                const auto s = _measurementPointsSOA->GetUnitMeasurementsRef(ArvixOpticDevice{AoDeviceType::Aos});
                for (int32_t i = 0; i < _measurementPointsSOA->Count(); ++i) {
                    if (_primaryDevice && m) {
                        if (auto r = m->GetUnitMeasurement(i)) DrawDot(painter, content, min, max, *r, *_primaryDevice, _primaryColor);
                    }
                    if (_secondaryDevice && s) {
                        if (auto r = s->GetUnitMeasurement(i)) DrawDot(painter, content, min, max, *r, *_secondaryDevice, _secondaryColor);
                    }
                }
            }
        } else {
            for (const auto& [a, b] : _measurementPoints) {
                if (_primaryDevice) DrawDot(painter, content, min, max, a, *_primaryDevice, _primaryColor);
                if (_secondaryDevice) DrawDot(painter, content, min, max, b, *_secondaryDevice, _secondaryColor);
            }
        }
    }
    ScheduleLabels(content, min, max);
}

void SineGraphElement::DrawDot(Painter2D& painter, const QRectF& content, double min, double max,
                               const UnitMeasurement& reading, const ArvixOpticDevice& device, const QColor& colour) const {
    if (!std::isfinite(reading.LaserValue)) return;
    double a = reading.AngleRad(device);
    if (!std::isfinite(a)) return;
    const double d = std::max(static_cast<double>(_xLength), 0.0001);
    // Angles wrap into the plotted length rather than falling off it. With d = 6, an angle of 7.5
    // becomes 1.5 and -1.5 becomes 4.5; an angle of exactly 6 becomes 0 and sits at the left edge.
    // The clamp catches rounding that would step past either end.
    a = std::clamp(a - d * std::floor(a / d), 0.0, d);
    const double x = content.left() + content.width() * a / d;
    const double y = MapY(reading.LaserValue, content, min, max);
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    const float r = std::max(PointSize * 0.5f, 1.0f);
    // Moves a channel a quarter of the way to 1, so 0.2 becomes 0.4; alpha goes the same way,
    // making a translucent colour's fill more opaque.
    const auto towardsWhite = [](float c) { return c + (1 - c) * 0.25f; };
    painter.FillColor = QColor::fromRgbF(towardsWhite(colour.redF()), towardsWhite(colour.greenF()),
                                         towardsWhite(colour.blueF()), towardsWhite(colour.alphaF()));
    painter.BeginPath();
    painter.Arc({x, y}, r, 0, 360);
    painter.Fill(platform::ui::FillRule::NonZero);
    painter.StrokeColor = colour;
    // No new path is begun after the fill, so the outline follows the same circle. A radius of 5
    // gives a width of 2, a radius of 1 the minimum of 1.
    painter.LineWidth = std::max(0.4f * r, 1.0f);
    painter.Stroke();
}

// ---- axis labels ----

void SineGraphElement::ScheduleLabels(const QRectF& content, double min, double max) {
    // Stored before the pending test, so several paintings ahead of one scheduled update still
    // give labels for the latest rectangle and range.
    _labelsRect = content;
    _labelsMin = min;
    _labelsMax = max;
    if (_labelsScheduled) return;
    _labelsScheduled = true;
    // Never while painting: the tree changes on the scheduler's next tick.
    Schedule().Execute([this] {
        _labelsScheduled = false;
        UpdateLabels();
    });
}

Label* SineGraphElement::CreateLabel(const QString& text) {
    auto* label = new Label(text);
    label->SetEnableRichText(false);
    label->SetPickingMode(platform::ui::PickingMode::Ignore);
    label->Style().SetPosition(platform::ui::Position::Absolute);
    label->Style().SetColor(LABEL_COLOR);
    label->Style().SetFontSize(LABEL_FONT_SIZE);
    return label;
}

void SineGraphElement::UpdateLabels() {
    const auto kids = _labelsContainer->HierarchyChildren();
    for (Element* k : kids) {
        k->RemoveFromHierarchy();
        delete k;
    }
    const QRectF& c = _labelsRect;
    for (int k = 0;; ++k) {
        const double x = k * PI / 6;
        if (x > _xLength + 0.001) break;
        // Rounding before the cast matters, as the cast cuts fractions off: a product of 29.9999
        // would otherwise read 29°.
        const double degrees = std::nearbyint(x * 57.29578);
        Label* label = CreateLabel(QStringLiteral("%1°").arg(static_cast<int>(degrees)));
        double left = c.left() + c.width() * x / _xLength;
        // A label for the end of the axis would start at the right edge of the plot, so it is
        // drawn back 25 px towards the inside.
        if (x >= _xLength - 0.001) left -= 25;
        label->Style().SetLeft(Length::Px(static_cast<float>(left)));
        label->Style().SetBottom(Length::Px(0));
        _labelsContainer->HierarchyAdd(label);
    }
    const auto valueLabel = [&](double value, double y) {
        Label* label = CreateLabel(QLocale().toString(value, 'f', 2));
        // Beside the chart's left edge, outside its box: drawn in the panel's top layer.
        label->SetRendersInOverlay(true);
        label->Style().SetRight(Length::Percent(100));
        label->Style().SetMarginRight(Length::Px(5));
        label->Style().SetTop(Length::Px(static_cast<float>(y - 7)));
        label->Style().SetTextAlign(platform::ui::TextAlign::MiddleRight);
        _labelsContainer->HierarchyAdd(label);
    };
    valueLabel(_labelsMin, c.bottom() - 15);
    valueLabel(_labelsMax, c.top());
    const double zero = MapY(0, c, _labelsMin, _labelsMax);
    // The zero label appears only when it is more than 15 px from both ends, clear of the other
    // two. In a box from 0 to 200, a range of -1 to 3 puts it at 150 and shows it, while -0.2 to
    // 3.8 gives 190, past the limit of 185.
    if (zero > c.top() + 15 && zero < c.bottom() - 15) valueLabel(0, zero);
}

// ---- markup ----

void SineGraphElement::ApplyMarkup(SineGraphElement& g, const platform::ui::MarkupAttributes& a) {
    // Only attributes that yield a value are applied, and they go through the setters, so the
    // lower limits on length and sample count hold for markup too.
    if (auto v = a.Float("primary-amplitude")) g.SetPrimaryAmplitude(*v);
    if (auto v = a.Float("primary-phase")) g.SetPrimaryPhase(*v);
    if (auto v = a.Float("primary-shift")) g.SetPrimaryShift(*v);
    if (auto v = a.Float("secondary-amplitude")) g.SetSecondaryAmplitude(*v);
    if (auto v = a.Float("secondary-phase")) g.SetSecondaryPhase(*v);
    if (auto v = a.Float("secondary-shift")) g.SetSecondaryShift(*v);
    if (auto v = a.Float("x-length")) g.SetXLength(*v);
    if (auto v = a.Int("sample-count")) g.SetSampleCount(*v);
}

void SineGraphElement::RegisterMarkup() {
    platform::ui::Markup::Register<SineGraphElement>("SineGraphElement", &SineGraphElement::ApplyMarkup);
}
