// Transitions of the style values on the frame clock, and the element's per-frame work (its
// transitions, then its scheduler).
#include <QEasingCurve>
#include <algorithm>

#include "platform/core/awaitables.h"
#include "platform/core/frame_loop.h"
#include "platform/qt/element.h"
#include "platform/qt/element_internal.h"

namespace platform::ui {

using element_internal::Ix;

const TransitionSpec* Element::FindTransition(StyleProp prop) const {
    const QString name = QString::fromLatin1(StylePropName(prop));
    for (auto it = _transitions.rbegin(); it != _transitions.rend(); ++it) {
        if (it->Property == name || it->Property == "all") return &*it;
    }
    return nullptr;
}

bool Element::StartTransition(StyleProp prop, bool canAnimate) {
    const auto ix = Ix(prop);
    const StyleValue& target = _target[ix];
    // A new target replaces a running transition; the new one starts from what shows now.
    std::erase_if(_animations, [prop](const Animation& a) { return a.Prop == prop; });
    const TransitionSpec* spec = canAnimate && IsAnimatable(prop) ? FindTransition(prop) : nullptr;
    if (!spec || spec->DurationMs <= 0 || target == _display[ix] || _display[ix].index() != target.index()) return false;
    _animations.push_back({prop, _display[ix], target, FrameLoop::Current().NowMs() + spec->DelayMs, spec->DurationMs,
                           spec->Easing});
    return true;
}

void Element::EndTransitionsAtOnce() {
    for (const auto& a : _animations) _display[Ix(a.Prop)] = a.To;
    std::vector<StyleProp> ended;
    for (const auto& a : _animations) ended.push_back(a.Prop);
    _animations.clear();
    _styledWhileAttached = false;
    if (!ended.empty()) ApplyDisplayed(ended);
}

// ---- frame ----

namespace {
// Its only work is the tick it asks for: the element's frame callback runs on that tick.
Task<void> WakeLoopAt(int64_t ms) { co_await Delay(std::max<int64_t>(0, ms - FrameLoop::Current().NowMs())); }
}  // namespace

void Element::UpdateFrameSubscription() {
    const bool need = !_animations.empty() || (IsAttached() && _scheduler.HasActiveItems());
    auto* loop = FrameLoop::TryCurrent();
    if (need && !_frameSubscription) {
        // Subscribed while something waits, but the loop is kept ticking only while something
        // moves or is due: an item due later wakes the loop at its time.
        if (loop) _frameSubscription = loop->OnFrame([this] { OnFrame(); }, [this] { return NeedsNextFrame(); });
    } else if (!need && _frameSubscription) {
        auto unsubscribe = std::move(_frameSubscription);
        _frameSubscription = nullptr;
        unsubscribe();
    }
    if (!need || !loop) return;
    if (NeedsNextFrame()) {
        loop->Wake();
        return;
    }
    const auto due = _scheduler.NextDueMs();
    if (!due) return;
    // One wake per due time; a later one left from before costs one tick at most.
    if (_wakeAtMs > loop->NowMs() && _wakeAtMs <= *due) return;
    _wakeAtMs = *due;
    Forget(WakeLoopAt(*due), "element wake-up");
}

bool Element::NeedsNextFrame() const {
    if (!_animations.empty()) return true;
    if (!IsAttached()) return false;
    const auto due = _scheduler.NextDueMs();
    auto* loop = FrameLoop::TryCurrent();
    return due && loop && *due <= loop->NowMs();
}


void Element::OnFrame() {
    auto* loop = FrameLoop::TryCurrent();
    if (!loop) return;
    QPointer<Element> self(this);
    const int64_t now = loop->NowMs();
    ResolveStyle();
    std::vector<StyleProp> changed;
    std::vector<StyleProp> finished;
    int elapsed = 0;
    const QSizeF parentSize = Parent() ? Parent()->ContentRect().size() : QSizeF(size());
    for (auto& a : _animations) {
        if (now < a.StartMs) continue;
        const float t = a.DurationMs > 0 ? static_cast<float>(now - a.StartMs) / static_cast<float>(a.DurationMs) : 1.0f;
        const auto ix = Ix(a.Prop);
        if (t >= 1.0f) {
            _display[ix] = a.To;
            finished.push_back(a.Prop);
            elapsed = std::max(elapsed, a.DurationMs);
        } else {
            const float eased = static_cast<float>(QEasingCurve(a.Easing).valueForProgress(t));
            const QSizeF ref = a.Prop == StyleProp::Translate ? _layoutRect.size() : parentSize;
            _display[ix] = BlendStyleValues(a.Prop, a.From, a.To, eased, ref);
        }
        changed.push_back(a.Prop);
    }
    std::erase_if(_animations, [&](const Animation& a) {
        return std::find(finished.begin(), finished.end(), a.Prop) != finished.end();
    });
    if (!changed.empty()) ApplyDisplayed(changed);
    if (!finished.empty()) {
        TransitionEndEvent ev;
        ev.Properties = finished;
        ev.ElapsedMs = elapsed;
        SendEvent(ev);
        if (!self) return;
    }
    if (IsAttached()) {
        _scheduler.Run(now);
        if (!self) return;
    }
    UpdateFrameSubscription();
}

}  // namespace platform::ui
