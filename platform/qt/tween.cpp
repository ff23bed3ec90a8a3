/*
 * Drives tweens and sequences from the frame loop. Register subscribes a new core to the current
 * loop, and each frame calls Goto with the time since StartMs, which begins, updates and finally
 * finishes the tween. A sequence is itself a core that hands its local time on to its children, so
 * a child is taken off the loop when it is inserted. Completing, killing and destroying a core all
 * resolve Done, so waiters are released in each case.
 */
#include "platform/qt/tween.h"

#include <algorithm>

#include "platform/core/frame_loop.h"

namespace platform::tween {

namespace detail {

namespace {
// Weak pointers let KillTweensOf find tweens without keeping them alive.
std::vector<std::weak_ptr<Core>>& Live() {
    static std::vector<std::weak_ptr<Core>> live;
    return live;
}

// The field is emptied before the call, so a repeated call, such as the destructor's, finds
// nothing left to cancel.
void Unsubscribe(Core& c) {
    if (!c.Subscription) return;
    auto unsubscribe = std::move(c.Subscription);
    c.Subscription = nullptr;
    unsubscribe();
}
}  // namespace

Core::~Core() {
    Unsubscribe(*this);
    Done.TrySetResult();
}

// With a delay of 100 and a duration of 400, local time 50 does nothing, 300 gives t = 0.5, and
// 600 gives t = 1 with elapsed capped at 400, then finishes.
void Core::Goto(int64_t localMs) {
    if (Completed || Killed) return;
    if (localMs < DelayMs) return;
    // The start value is read once, when the delay has passed and not at creation, so the tween
    // picks up changes made in the meantime.
    if (!Started) {
        Started = true;
        Begin();
    }
    const int64_t elapsed = localMs - DelayMs;
    const int64_t duration = DurationMs();
    // A zero duration goes straight to the end value and avoids dividing by zero.
    const float t = duration > 0 ? std::min(1.0f, static_cast<float>(elapsed) / static_cast<float>(duration)) : 1.0f;
    Update(static_cast<float>(Ease.valueForProgress(t)), std::min(elapsed, duration));
    if (OnUpdateFn) OnUpdateFn();
    if (elapsed >= duration) Finish();
}

void Core::Finish() {
    if (Completed) return;
    // Set before the callback runs, so a Kill or Goto made from it returns at once.
    Completed = true;
    Unsubscribe(*this);
    if (OnCompleteFn) OnCompleteFn();
    Done.TrySetResult();
}

// Completing jumps to the total time, which applies the end value and runs the callbacks. A plain
// kill leaves the value where it is and skips OnCompleteFn.
void Core::Kill(bool complete) {
    if (Completed || Killed) return;
    if (complete) {
        Goto(TotalMs());
        return;
    }
    Killed = true;
    Unsubscribe(*this);
    Done.TrySetResult();
}

// Expired entries are swept on each registration. Without a current loop the core gets no
// subscription and moves only when Goto is called on it, by a sequence or by Kill(true).
void Register(const std::shared_ptr<Core>& core) {
    auto& live = Live();
    std::erase_if(live, [](const std::weak_ptr<Core>& w) { return w.expired(); });
    live.push_back(core);
    auto* loop = FrameLoop::TryCurrent();
    if (!loop) return;
    core->StartMs = loop->NowMs();
    // The loop keeps the tween alive while it plays; a sequence that adopts it unsubscribes it.
    Core* raw = core.get();
    core->Subscription = loop->OnFrame([keep = core, raw, loop] { raw->Goto(loop->NowMs() - raw->StartMs); });
}

// A timeline of child tweens and callbacks, kept in insertion order and not sorted by time.
class SequenceCore : public Core {
public:
    struct Item {
        int64_t AtMs;
        std::shared_ptr<Core> Child;
        std::function<void()> Callback;
        bool Fired = false;
    };
    std::vector<Item> Items;
    // Where Join places its tween.
    int64_t LastAppendStart = 0;
    int64_t EndMs = 0;

    int64_t DurationMs() const override { return EndMs; }

protected:
    // Works from elapsed time and ignores the eased value. A child at 300 gets local time 150 when
    // the sequence is at 450; one that has finished ignores further calls. A long frame fires
    // every callback it has passed.
    void Update(float, int64_t elapsedMs) override {
        for (auto& item : Items) {
            if (elapsedMs < item.AtMs) continue;
            if (item.Child) {
                item.Child->Goto(elapsedMs - item.AtMs);
            } else if (!item.Fired) {
                item.Fired = true;
                if (item.Callback) item.Callback();
            }
        }
    }
};

}  // namespace detail

Tween& Tween::SetEase(QEasingCurve::Type type) {
    if (_core) _core->Ease = QEasingCurve(type);
    return *this;
}

Tween& Tween::SetEase(const QEasingCurve& curve) {
    if (_core) _core->Ease = curve;
    return *this;
}

// Set the delay before adding the tween to a sequence: Insert reads the total time once to work
// out the sequence's end.
Tween& Tween::SetDelay(int ms) {
    if (_core) _core->DelayMs = std::max(0, ms);
    return *this;
}

Tween& Tween::OnComplete(std::function<void()> fn) {
    if (_core) _core->OnCompleteFn = std::move(fn);
    return *this;
}

Tween& Tween::OnUpdate(std::function<void()> fn) {
    if (_core) _core->OnUpdateFn = std::move(fn);
    return *this;
}

Tween& Tween::SetTarget(const void* target) {
    if (_core) _core->Target = target;
    return *this;
}

void Tween::Kill(bool complete) {
    if (_core) _core->Kill(complete);
}

bool Tween::IsActive() const { return _core && !_core->Completed && !_core->Killed; }

platform::Task<void> Tween::Completion() const {
    if (!_core) {
        TaskCompletionSource<void> done;
        done.TrySetResult();
        return done.Task();
    }
    return _core->Done.Task();
}

Tween Float(float from, float to, int durationMs, std::function<void(float)> fn) {
    // Getter and setter share this value, so the tween starts at from and no outside variable is
    // needed.
    auto value = std::make_shared<float>(from);
    return To<float>([value] { return *value; },
                     [value, fn = std::move(fn)](float v) {
                         *value = v;
                         fn(v);
                     },
                     to, durationMs);
}

Tween ToAlpha(std::function<QColor()> getter, std::function<void(QColor)> setter, float endAlpha, int durationMs) {
    auto g = std::make_shared<std::function<QColor()>>(std::move(getter));
    return To<float>([g] { return static_cast<float>((*g)().alphaF()); },
                     [g, setter = std::move(setter)](float a) {
                         // The colour is read again on each update, so changes to its other
                         // channels during the fade survive. The clamp handles curves that
                         // overshoot, such as OutBack.
                         QColor c = (*g)();
                         c.setAlphaF(std::clamp(a, 0.0f, 1.0f));
                         setter(c);
                     },
                     endAlpha, durationMs);
}

// Matches are collected as strong pointers first, because Kill can run callbacks that create
// tweens and so modify the live list. A null target matches nothing, as it is the default for
// tweens without one.
int KillTweensOf(const void* target, bool complete) {
    if (!target) return 0;
    std::vector<std::shared_ptr<detail::Core>> matches;
    for (auto& w : detail::Live()) {
        if (auto c = w.lock(); c && c->Target == target && !c->Completed && !c->Killed) matches.push_back(c);
    }
    for (auto& c : matches) c->Kill(complete);
    return static_cast<int>(matches.size());
}

// The clock starts here with a length of zero, so add the items before the next frame: a sequence
// that is still empty then finishes at once.
Sequence::Sequence() : _core(std::make_shared<detail::SequenceCore>()) {
    _core->Ease = QEasingCurve(QEasingCurve::Linear);
    detail::Register(_core);
}

namespace {
detail::SequenceCore& Seq(const std::shared_ptr<detail::Core>& c) { return static_cast<detail::SequenceCore&>(*c); }

// A child left subscribed would be driven by both the loop's clock and the sequence's.
void Adopt(const std::shared_ptr<detail::Core>& child) {
    child->Nested = true;
    if (child->Subscription) {
        auto unsubscribe = std::move(child->Subscription);
        child->Subscription = nullptr;
        unsubscribe();
    }
}
}  // namespace

Sequence& Sequence::Insert(int atMs, const Tween& tween) {
    if (!tween.CorePtr()) return *this;
    auto& s = Seq(_core);
    Adopt(tween.CorePtr());
    const int64_t at = std::max(0, atMs);
    s.Items.push_back({at, tween.CorePtr(), {}});
    // The end only ever grows. Appending 500 ms at 0 and joining 700 ms gives an end of 700, where
    // the next Append starts.
    s.EndMs = std::max(s.EndMs, at + tween.CorePtr()->TotalMs());
    return *this;
}

Sequence& Sequence::Append(const Tween& tween) {
    auto& s = Seq(_core);
    // Read before Insert, which moves the end.
    const int64_t at = s.EndMs;
    Insert(static_cast<int>(at), tween);
    s.LastAppendStart = at;
    return *this;
}

Sequence& Sequence::Join(const Tween& tween) { return Insert(static_cast<int>(Seq(_core).LastAppendStart), tween); }

Sequence& Sequence::AppendInterval(int ms) {
    auto& s = Seq(_core);
    // A Join after an interval starts together with the interval, while an Append starts after it.
    s.LastAppendStart = s.EndMs;
    s.EndMs += std::max(0, ms);
    return *this;
}

// LastAppendStart stays as it is, so a following Join still lines up with the last tween or
// interval.
Sequence& Sequence::AppendCallback(std::function<void()> fn) { return InsertCallback(static_cast<int>(Seq(_core).EndMs), std::move(fn)); }

Sequence& Sequence::InsertCallback(int atMs, std::function<void()> fn) {
    auto& s = Seq(_core);
    s.Items.push_back({std::max(0, atMs), nullptr, std::move(fn)});
    s.EndMs = std::max<int64_t>(s.EndMs, std::max(0, atMs));
    return *this;
}

Sequence& Sequence::SetDelay(int ms) {
    _core->DelayMs = std::max(0, ms);
    return *this;
}

Sequence& Sequence::OnComplete(std::function<void()> fn) {
    _core->OnCompleteFn = std::move(fn);
    return *this;
}

Sequence& Sequence::SetTarget(const void* target) {
    _core->Target = target;
    return *this;
}

Tween Sequence::AsTween() const { return Tween(_core); }

}  // namespace platform::tween
