#pragma once
// Tweens on the frame clock: a value moves from where it is when the tween starts (after its
// delay) to an end value over a duration, through an easing curve.
//
//   auto t = tween::To<QVector3D>([&] { return obj.Position(); }, [&](QVector3D p) { obj.SetPosition(p); },
//                                 QVector3D(0, 1, 0), 500).SetEase(QEasingCurve::OutCubic).OnComplete(done);
//   tween::Sequence seq; seq.Append(a).Join(b).AppendInterval(200).AppendCallback(cb);
//
// A tween made outside a sequence plays on the frame loop that is current when it is made, from
// the next frame on; a tween appended to a sequence plays as part of it. Kill() stops it where it
// is (Kill(true) first jumps to the end and completes). Positions and scales are QVector3D (or
// any value with + - and * float), rotations QQuaternion (spherical blend), colours QColor.
#include <QColor>
#include <QEasingCurve>
#include <QQuaternion>
#include <QVector3D>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/task.h"

namespace platform::tween {

namespace detail {

class Core {
public:
    virtual ~Core();
    // Moves the tween to a time since its start (delay included).
    void Goto(int64_t localMs);
    void Kill(bool complete);
    int64_t TotalMs() const { return DelayMs + DurationMs(); }
    virtual int64_t DurationMs() const = 0;

    int DelayMs = 0;
    QEasingCurve Ease{QEasingCurve::OutQuad};
    std::function<void()> OnCompleteFn;
    std::function<void()> OnUpdateFn;
    const void* Target = nullptr;
    bool Nested = false;
    bool Started = false;
    bool Completed = false;
    bool Killed = false;
    TaskCompletionSource<void> Done;
    std::function<void()> Subscription;
    int64_t StartMs = 0;

protected:
    virtual void Begin() {}
    // t: eased progress in [0, 1] (sequences get the local time instead).
    virtual void Update(float eased, int64_t elapsedMs) = 0;
    void Finish();
};

template <class T>
T Blend(const T& a, const T& b, float t) {
    return a + (b - a) * t;
}
template <>
inline QQuaternion Blend(const QQuaternion& a, const QQuaternion& b, float t) {
    return QQuaternion::slerp(a, b, t);
}
template <>
inline QColor Blend(const QColor& a, const QColor& b, float t) {
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
                            a.blueF() + (b.blueF() - a.blueF()) * t, a.alphaF() + (b.alphaF() - a.alphaF()) * t);
}

template <class T>
class ValueCore : public Core {
public:
    std::function<T()> Getter;
    std::function<void(T)> Setter;
    T StartValue{};
    T EndValue{};
    int Duration = 0;
    int64_t DurationMs() const override { return Duration; }

protected:
    void Begin() override { StartValue = Getter(); }
    void Update(float eased, int64_t) override { Setter(Blend(StartValue, EndValue, eased)); }
};

void Register(const std::shared_ptr<Core>& core);

}  // namespace detail

class Tween {
public:
    Tween() = default;
    explicit Tween(std::shared_ptr<detail::Core> core) : _core(std::move(core)) {}

    Tween& SetEase(QEasingCurve::Type type);
    Tween& SetEase(const QEasingCurve& curve);
    Tween& SetDelay(int ms);
    Tween& OnComplete(std::function<void()> fn);
    Tween& OnUpdate(std::function<void()> fn);
    // Tweens of one target can be killed together.
    Tween& SetTarget(const void* target);

    void Kill(bool complete = false);
    bool IsValid() const { return _core != nullptr; }
    bool IsActive() const;
    bool IsComplete() const { return _core && _core->Completed; }
    int64_t DurationMs() const { return _core ? _core->TotalMs() : 0; }
    // Completes when the tween completes or is killed.
    platform::Task<void> Completion() const;

    const std::shared_ptr<detail::Core>& CorePtr() const { return _core; }

private:
    std::shared_ptr<detail::Core> _core;
};

template <class T>
Tween To(std::function<T()> getter, std::function<void(T)> setter, T endValue, int durationMs) {
    auto core = std::make_shared<detail::ValueCore<T>>();
    core->Getter = std::move(getter);
    core->Setter = std::move(setter);
    core->EndValue = endValue;
    core->Duration = std::max(0, durationMs);
    detail::Register(core);
    return Tween(core);
}

// A custom value: fn receives the eased value between from and to.
Tween Float(float from, float to, int durationMs, std::function<void(float)> fn);
// The alpha of a colour, keeping its colour.
Tween ToAlpha(std::function<QColor()> getter, std::function<void(QColor)> setter, float endAlpha, int durationMs);

// Kills every live tween made with this target; returns how many.
int KillTweensOf(const void* target, bool complete = false);

class Sequence {
public:
    Sequence();

    // After everything appended so far.
    Sequence& Append(const Tween& tween);
    // At the start of the last appended item.
    Sequence& Join(const Tween& tween);
    Sequence& Insert(int atMs, const Tween& tween);
    Sequence& AppendInterval(int ms);
    Sequence& AppendCallback(std::function<void()> fn);
    Sequence& InsertCallback(int atMs, std::function<void()> fn);
    Sequence& SetDelay(int ms);
    Sequence& OnComplete(std::function<void()> fn);
    Sequence& SetTarget(const void* target);

    void Kill(bool complete = false) { AsTween().Kill(complete); }
    bool IsActive() const { return AsTween().IsActive(); }
    int64_t DurationMs() const { return AsTween().DurationMs(); }
    platform::Task<void> Completion() const { return AsTween().Completion(); }
    Tween AsTween() const;

private:
    std::shared_ptr<detail::Core> _core;
};

}  // namespace platform::tween
