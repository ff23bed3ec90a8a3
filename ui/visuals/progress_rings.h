/*
 * Both gauges hold a displayed value apart from the requested one, and their Draw methods read the
 * displayed value. Their Progress() accessors differ: RadialProgress returns what is shown now,
 * SemiCircularProgressBar returns what was last requested. Each keeps its path and pen as members,
 * which lets successive paints reuse them.
 */
#pragma once
// Progress gauges: SemiCircularProgressBar, a half ring with a round title badge at its start,
// eased to each new value; RadialProgress, a full ring filling clockwise from the top, moved
// linearly to each new value on the frame clock.
#include <QPainterPath>
#include <QPen>
#include <QString>
#include <optional>

#include "platform/qt/element.h"
#include "platform/qt/markup.h"
#include "platform/qt/text_element.h"
#include "platform/qt/tween.h"
#include "ui/kit/custom_element.h"
#include "ui/visuals/ring_common.h"

class RadialProgress : public CustomElement {
public:
    static constexpr const char* StyleResource = "RadialProgress";
    static constexpr const char* ClassName = "radial-progress";

    RadialProgress() : RadialProgress(0.1f, 4.0f, QString()) {}
    RadialProgress(float durationAnimation, float widthBorder, const QString& className);
    ~RadialProgress() override;
    static void RegisterMarkup();

    // During a move this is the value on screen, not the target.
    float Progress() const { return _progress / 100.0f; }
    void SetProgress(float fraction);
    // Displayed percent.
    float DisplayedPercent() const { return _progress; }
    visuals::Color ProgressColor() const { return _progressColor; }
    bool IsAnimating() const { return _schedule != nullptr; }

    void Draw(platform::ui::Painter2D& painter, const QRectF& content);

protected:
    void OnStyleResolved() override;

private:
    void StopTick();
    void Tick();

    visuals::Color _progressColor{1, 0, 0, 1};
    float _widthBorder = 4;
    // This and the start and target values are percentages, while SetProgress and Progress() use
    // fractions.
    float _progress = 0;
    float _startProgress = 0;
    float _targetProgress = 0;
    float _durationAnimation = 0.1f;
    // Frame clock reading in seconds at the last SetProgress; Tick measures elapsed time from it.
    double _startTime = 0;
    platform::ui::ScheduledItemPtr _schedule;
    QPainterPath _path;
    QPen _pen;
};

class SemiCircularProgressBar : public platform::ui::Element {
public:
    // Badge diameter as a share of the bar width, before the font minimum is applied.
    static constexpr float BADGE_SIZE_MULTIPLIER = 0.93f;
    static constexpr float BADGE_FONT_FACTOR = 0.66f;
    static constexpr float MIN_BADGE_FONT_PX = 12.0f;
    // Share of the badge size that the arc keeps as its length at zero progress.
    static constexpr float MIN_SEGMENT_OVER_BADGE = 0.05f;

    SemiCircularProgressBar();
    ~SemiCircularProgressBar() override;
    static void RegisterMarkup();

    void SetProgress(float progress, bool animate);
    // The requested value, already clamped to 0..1; DisplayedProgress() trails it during a tween.
    float Progress() const { return _progress; }
    float DisplayedProgress() const { return _displayedProgress; }
    bool IsAnimating() const { return _progressAnimation.has_value(); }

    const QString& Title() const { return _title; }
    void SetTitle(const QString& title);
    visuals::Color PrimaryColor() const { return _primaryColor; }
    void SetPrimaryColor(visuals::Color c);
    visuals::Color SecondaryColor() const { return _secondaryColor; }
    void SetSecondaryColor(visuals::Color c);
    float Radius() const { return _radius; }
    void SetRadius(float v);
    float BarWidth() const { return _barWidth; }
    void SetBarWidth(float v);
    float AnimationDuration() const { return _animationDuration; }
    // Zero switches easing off. The value is read when a tween is created, so a running one keeps
    // its old duration.
    void SetAnimationDuration(float v) { _animationDuration = std::max(v, 0.0f); }

    platform::ui::Element* Badge() const { return _badge; }
    platform::ui::Label* BadgeLabel() const { return _badgeLabel; }
    // The fraction of the half ring drawn now (with the stub under the badge at zero).
    float ShownFraction() const;

    void Draw(platform::ui::Painter2D& painter, const QRectF& content);

protected:
    void OnPanelChanged() override;

private:
    void StopAnimation();
    void Layout();
    void ApplyColors();

    QString _title;
    visuals::Color _primaryColor{0.39f, 0.61f, 0.99f, 1};
    visuals::Color _secondaryColor{0.06f, 0.14f, 0.33f, 1};
    float _radius = 140;
    float _barWidth = 32;
    float _animationDuration = 0.5f;
    float _progress = 0;
    float _displayedProgress = 0;
    // Holds a value only while a tween is current; both StopAnimation and normal completion clear
    // it.
    std::optional<platform::tween::Tween> _progressAnimation;
    platform::ui::Element* _badge = nullptr;
    platform::ui::Label* _badgeLabel = nullptr;
    QPainterPath _path;
    QPen _pen;
    // Cached image of the track, keyed by radius and bar width, so progress changes can reuse it.
    visuals::ShapeStamp _track;
};
