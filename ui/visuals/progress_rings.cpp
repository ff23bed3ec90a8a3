/*
 * Drives two progress gauges on one pattern: a setter stores the requested value, an animation
 * moves a displayed value towards it and marks the element dirty, and the paint callback strokes
 * an arc for the displayed value. RadialProgress steps itself from a repeating scheduled tick and
 * counts in percent; SemiCircularProgressBar leaves the stepping to a tween and counts in
 * fractions from 0 to 1. The animation callbacks capture a raw this pointer, so both destructors
 * stop them. In the half ring the badge is a styled child while the arcs are painted, so a colour
 * or size change has to update both.
 */
#include "ui/visuals/progress_rings.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "platform/qt/painter2d.h"

using visuals::Approximately;

namespace {
// Channels are compared exactly, so only an identical colour counts as unchanged.
bool SameColor(const visuals::Color& a, const visuals::Color& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}
}  // namespace

// ---- RadialProgress ----

RadialProgress::RadialProgress(float durationAnimation, float widthBorder, const QString& className)
    : CustomElement(StyleResource), _widthBorder(widthBorder), _durationAnimation(durationAnimation) {
    AddToClassList(ClassName);
    if (!className.isEmpty()) AddToClassList(className);
    SetPickingMode(platform::ui::PickingMode::Ignore);
    SetPaintCallback([this](platform::ui::Painter2D& p) { Draw(p, ContentRect()); });
}

RadialProgress::~RadialProgress() { StopTick(); }

void RadialProgress::RegisterMarkup() {
    platform::ui::Markup::Register<RadialProgress>("RadialProgress", [](RadialProgress& e, const platform::ui::MarkupAttributes& a) {
        // This uses the animated setter, so a ring built from markup runs up from 0 to its value.
        if (auto v = a.Float("progress")) e.SetProgress(*v);
    });
}

void RadialProgress::OnStyleResolved() {
    // The sheet gives the ring its colour through `color` (our sheets carry no custom properties).
    const QColor c = palette().color(foregroundRole());
    if (!c.isValid()) return;
    const auto color = visuals::FromQColor(c);
    if (SameColor(color, _progressColor)) return;
    _progressColor = color;
    MarkDirtyRepaint();
}

// The move starts from the displayed value, so a call during an animation carries on from where
// the ring stands. With 20 percent shown, a fraction of 0.6 runs the ring from 20 to 60.
void RadialProgress::SetProgress(float fraction) {
    _startProgress = _progress;
    _targetProgress = fraction * 100.0f;
    _startTime = visuals::FrameSeconds();
    StopTick();
    _schedule = Schedule().Execute([this] { Tick(); });
    _schedule->Every(16);
}

// Clearing the handle is what makes IsAnimating return false; a further call finds it empty and
// does nothing.
void RadialProgress::StopTick() {
    if (!_schedule) return;
    _schedule->Pause();
    _schedule.reset();
}

// Position follows elapsed time, not the number of ticks, so late ticks do not lengthen the move.
// With a duration of 0.1 s, 0.05 s after the start t is 0.5 and a move from 20 to 60 shows 40.
void RadialProgress::Tick() {
    const double elapsed = visuals::FrameSeconds() - _startTime;
    // A duration of zero or less gives t = 1, which avoids the division and finishes on the first
    // tick.
    const float t = _durationAnimation > 0 ? std::clamp(static_cast<float>(elapsed / _durationAnimation), 0.0f, 1.0f) : 1.0f;
    _progress = _startProgress + (_targetProgress - _startProgress) * t;
    MarkDirtyRepaint();
    if (t >= 1.0f) StopTick();
}

void RadialProgress::Draw(platform::ui::Painter2D& painter, const QRectF& content) {
    // The border is added back to the content size, so the ring lies just around the content.
    // Content 32 wide with a border of 4 gives cx = 20 and r = 18, and the stroke covers radii 16
    // to 20.
    const double cx = (content.width() + 2.0 * _widthBorder) / 2.0;
    const double cy = (content.height() + 2.0 * _widthBorder) / 2.0;
    const double r = cx - _widthBorder / 2.0;
    if (r <= 0 || _progress == 0) return;
    const double sweep = _progress / 100.0 * 360.0;
    const QRectF box(cx - r, cy - r, 2 * r, 2 * r);
    _path.clear();
    _path.arcMoveTo(box, 90.0);
    // Qt angles start at three o'clock and grow counter-clockwise, so 90 is the top and a negative
    // sweep runs clockwise: 25 percent is a sweep of -90.
    _path.arcTo(box, 90.0, -sweep);
    _pen.setColor(visuals::ToQColor(_progressColor));
    _pen.setWidthF(_widthBorder);
    _pen.setCapStyle(Qt::FlatCap);
    QPainter& raw = painter.Raw();
    raw.strokePath(_path, _pen);
}

// ---- SemiCircularProgressBar ----

SemiCircularProgressBar::SemiCircularProgressBar() {
    using namespace platform::ui;
    SetPickingMode(PickingMode::Ignore);
    _badge = new Element();
    _badge->SetName("Badge");
    _badge->SetPickingMode(PickingMode::Ignore);
    _badge->Style().SetPosition(Position::Absolute);
    _badge->Style().SetJustifyContent(Justify::Center);
    _badge->Style().SetAlignItems(Align::Center);
    _badgeLabel = new Label();
    _badgeLabel->SetPickingMode(PickingMode::Ignore);
    _badgeLabel->Style().SetTextAlign(TextAlign::MiddleCenter);
    _badge->Add(_badgeLabel);
    HierarchyAdd(_badge);
    // Layout and ApplyColors write to the badge and its label, so both children must exist by now.
    Layout();
    ApplyColors();
    SetPaintCallback([this](Painter2D& p) { Draw(p, ContentRect()); });
}

SemiCircularProgressBar::~SemiCircularProgressBar() { StopAnimation(); }

void SemiCircularProgressBar::RegisterMarkup() {
    platform::ui::Markup::Register<SemiCircularProgressBar>(
        "SemiCircularProgressBar", [](SemiCircularProgressBar& e, const platform::ui::MarkupAttributes& a) {
            if (auto v = a.String("title")) e.SetTitle(*v);
            if (auto v = visuals::ColorAttribute(a, "primary-color")) e.SetPrimaryColor(*v);
            if (auto v = visuals::ColorAttribute(a, "secondary-color")) e.SetSecondaryColor(*v);
            if (auto v = a.Float("radius")) e.SetRadius(*v);
            if (auto v = a.Float("bar-width")) e.SetBarWidth(*v);
            if (auto v = a.Float("animation-duration")) e.SetAnimationDuration(*v);
            // The starting value is shown at once, without easing.
            if (auto v = a.Float("progress")) e.SetProgress(*v, false);
        });
}

void SemiCircularProgressBar::SetTitle(const QString& title) {
    if (title == _title) return;
    _title = title;
    _badgeLabel->SetText(_title);
}

void SemiCircularProgressBar::SetPrimaryColor(visuals::Color c) {
    if (SameColor(c, _primaryColor)) return;
    _primaryColor = c;
    ApplyColors();
    MarkDirtyRepaint();
}

void SemiCircularProgressBar::SetSecondaryColor(visuals::Color c) {
    if (SameColor(c, _secondaryColor)) return;
    _secondaryColor = c;
    ApplyColors();
    MarkDirtyRepaint();
}

void SemiCircularProgressBar::SetRadius(float v) {
    // Clamping before the comparison makes a negative value on a zero radius count as no change.
    v = std::max(v, 0.0f);
    if (Approximately(v, _radius)) return;
    _radius = v;
    Layout();
    MarkDirtyRepaint();
}

void SemiCircularProgressBar::SetBarWidth(float v) {
    v = std::max(v, 0.0001f);
    if (Approximately(v, _barWidth)) return;
    _barWidth = v;
    Layout();
    MarkDirtyRepaint();
}

// The badge takes the track's colour as its ground and the arc's colour for its letter.
void SemiCircularProgressBar::ApplyColors() {
    _badge->Style().SetBackgroundColor(visuals::ToQColor(_secondaryColor));
    _badgeLabel->Style().SetColor(visuals::ToQColor(_primaryColor));
}

void SemiCircularProgressBar::Layout() {
    using namespace platform::ui;
    Style().SetWidth(Length::Px(_barWidth + 2 * _radius));
    // The badge's letter stays readable on a thin bar (the expert view's half-size copy): the
    // badge grows round it instead, and the box with it.
    const float b = std::max(BADGE_SIZE_MULTIPLIER * _barWidth, MIN_BADGE_FONT_PX / BADGE_FONT_FACTOR);
    Style().SetHeight(Length::Px(std::max(_barWidth + _radius, _radius + _barWidth / 2 + b / 2)));
    Style().Set(StyleProp::FlexShrink, 0.0f);
    Style().SetOverflow(Overflow::Visible);
    _badge->Style().SetWidth(Length::Px(b));
    _badge->Style().SetHeight(Length::Px(b));
    // Centres the badge on the left end of the arc: with radius 140 and bar 32 that point is (16,
    // 156).
    _badge->Style().SetLeft(Length::Px(_barWidth / 2 - b / 2));
    _badge->Style().SetTop(Length::Px(_radius + _barWidth / 2 - b / 2));
    _badge->Style().SetBorderRadius(b / 2, b / 2, b / 2, b / 2);
    _badgeLabel->Style().SetFontSize(BADGE_FONT_FACTOR * b);
}

void SemiCircularProgressBar::StopAnimation() {
    if (!_progressAnimation) return;
    // The member is emptied before Kill, so a callback run by Kill would already find no current
    // animation.
    auto running = std::move(*_progressAnimation);
    _progressAnimation.reset();
    running.Kill();
}

void SemiCircularProgressBar::OnPanelChanged() {
    if (!IsAttached()) StopAnimation();
}

void SemiCircularProgressBar::SetProgress(float progress, bool animate) {
    // The comparison is with the last accepted value, so small steps add up: from 0.500, 0.503 is
    // ignored but 0.505 is taken.
    if (progress == _progress || std::abs(progress - _progress) < 0.004f) return;
    progress = std::clamp(progress, 0.0f, 1.0f);
    _progress = progress;
    if (animate && _animationDuration > 0) {
        // The new tween starts from what is on screen, which keeps an interrupted move free of
        // jumps.
        const float from = _displayedProgress;
        StopAnimation();
        if (Approximately(progress, from)) {
            _displayedProgress = progress;
            MarkDirtyRepaint();
            return;
        }
        const int ms = std::max(1, static_cast<int>(visuals::RoundHalfEven(_animationDuration * 1000.0)));
        auto tween = platform::tween::Float(from, progress, ms, [this](float v) {
            _displayedProgress = v;
            MarkDirtyRepaint();
        });
        tween.SetEase(QEasingCurve::OutCubic);
        // The completion callback is stored with the tween, so a strong pointer to the core here
        // could keep the tween alive through itself.
        std::weak_ptr<platform::tween::detail::Core> core = tween.CorePtr();
        tween.OnComplete([this, core] {
            // Only the tween that is still current may finish the move; one that was replaced must
            // not clear its successor.
            if (!_progressAnimation || _progressAnimation->CorePtr() != core.lock()) return;
            _displayedProgress = _progress;
            MarkDirtyRepaint();
            _progressAnimation.reset();
        });
        _progressAnimation = tween;
        return;
    }
    StopAnimation();
    if (!Approximately(progress, _displayedProgress)) {
        _displayedProgress = progress;
        MarkDirtyRepaint();
    }
}

float SemiCircularProgressBar::ShownFraction() const {
    const float r = std::max(_radius, 0.0f);
    const float w = std::max(_barWidth, 0.0001f);
    // The stub applies when the requested value is zero, even while the arc is still shrinking
    // towards it.
    if (_progress > 0) return _displayedProgress;
    // The stub's length is 5 percent of the badge size, as a share of the half circle. With radius
    // 140 and bar 32 that is 1.488 / 439.8, or about 0.0034.
    const float m = std::clamp(static_cast<float>((w * BADGE_SIZE_MULTIPLIER * MIN_SEGMENT_OVER_BADGE) / (r * std::numbers::pi)), 0.0f, 1.0f);
    return std::max(_displayedProgress, m);
}

void SemiCircularProgressBar::Draw(platform::ui::Painter2D& painter, const QRectF& content) {
    const float r = std::max(_radius, 0.0f);
    const float w = std::max(_barWidth, 0.0001f);
    if (r <= 0 || w <= 0 || content.width() <= 0 || content.height() <= 0) return;
    const QPointF c(content.left() + content.width() / 2, content.top() + content.height() - w / 2);
    const QRectF box(c.x() - r, c.y() - r, 2 * r, 2 * r);
    QPainter& raw = painter.Raw();
    _pen.setWidthF(w);
    _pen.setCapStyle(Qt::RoundCap);
    _pen.setJoinStyle(Qt::RoundJoin);
    // Track: the upper half from the left end to the right end (Qt angles run counter-clockwise).
    // It only changes with the geometry: on screen it is stamped from its cached coverage.
    const QColor track = visuals::ToQColor(_secondaryColor);
    if (visuals::TickSprites::IsRaster(raw)) {
        // The key joins the exact bits of both floats, radius in the upper half and width in the
        // lower. The colour is passed separately and is not part of it.
        uint64_t key = 0;
        std::memcpy(&key, &r, sizeof(float));
        uint32_t wBits = 0;
        std::memcpy(&wBits, &w, sizeof(float));
        key = (key << 32) | wBits;
        // Relative to the arc's centre. The stroke and its round caps reach w / 2 past the centre
        // line, so w on each side leaves room to spare.
        const QRectF bounds(-r - w, -r - w, 2 * (r + w), r + 2 * w);
        _track.Draw(raw, c, key, bounds, track, [&](QPainter& p) {
            QPainterPath path;
            const QRectF local(-r, -r, 2 * r, 2 * r);
            path.arcMoveTo(local, 180.0);
            path.arcTo(local, 180.0, -180.0);
            p.strokePath(path, _pen);
        });
    } else {
        _path.clear();
        _path.arcMoveTo(box, 180.0);
        _path.arcTo(box, 180.0, -180.0);
        _pen.setColor(track);
        raw.strokePath(_path, _pen);
    }
    const float f = ShownFraction();
    if (f <= 0) return;
    _path.clear();
    _path.arcMoveTo(box, 180.0);
    // The sweep runs clockwise over the top: a fraction of 0.25 turns 45 degrees from the left
    // end.
    _path.arcTo(box, 180.0, -180.0 * std::clamp(f, 0.0f, 1.0f));
    _pen.setColor(visuals::ToQColor(_primaryColor));
    raw.strokePath(_path, _pen);
}
