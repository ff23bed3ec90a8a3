/*
 * Keeps cancellation in one shared state per source: registered callbacks wait in its list until
 * Cancel sets the flag and runs them once. Timed and linked cancellation end in that same Cancel,
 * by pointing a temporary source at the target state.
 */
#include "platform/core/cancellation.h"

#include "platform/core/awaitables.h"

namespace platform {

Unsubscribe CancellationToken::Register(std::function<void()> cb) const {
    if (!_state) return [] {};
    if (_state->cancelled) {
        cb();
        return [] {};
    }
    int id = _state->nextId++;
    _state->callbacks.emplace_back(id, std::move(cb));
    std::weak_ptr<detail::CancellationState> weak = _state;
    return [weak, id] {
        if (auto s = weak.lock()) {
            std::erase_if(s->callbacks, [id](const auto& p) { return p.first == id; });
        }
    };
}

void CancellationTokenSource::Cancel() {
    if (_state->cancelled) return;
    _state->cancelled = true;
    // The flag is set and the list emptied before the first callback runs, so a callback may call
    // Cancel or Register again without disturbing the loop.
    auto callbacks = std::move(_state->callbacks);
    _state->callbacks.clear();
    for (auto& [id, cb] : callbacks) cb();
}

void CancellationTokenSource::CancelAfter(int ms) {
    auto state = _state;
    Forget([](std::shared_ptr<detail::CancellationState> s, int delay) -> Task<void> {
        co_await Delay(delay);
        CancellationTokenSource src;
        src._state = s;
        src.Cancel();
    }(state, ms));
}

CancellationTokenSource CancellationTokenSource::CreateLinkedTokenSource(const CancellationToken& a,
                                                                         const CancellationToken& b) {
    CancellationTokenSource linked;
    // The parents' callbacks hold the linked state weakly and do nothing once it is gone.
    std::weak_ptr<detail::CancellationState> weak = linked._state;
    auto cancel = [weak] {
        if (auto s = weak.lock()) {
            CancellationTokenSource src;
            src._state = s;
            src.Cancel();
        }
    };
    a.Register(cancel);
    b.Register(cancel);
    return linked;
}

}  // namespace platform
