#pragma once
// Cancellation sources and tokens. A default token is never cancelled.
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace platform {

using Unsubscribe = std::function<void()>;

class OperationCanceledException : public std::runtime_error {
public:
    OperationCanceledException() : std::runtime_error("The operation was canceled.") {}
};

namespace detail {
struct CancellationState {
    bool cancelled = false;
    int nextId = 0;
    std::vector<std::pair<int, std::function<void()>>> callbacks;
};
}  // namespace detail

class CancellationToken {
public:
    CancellationToken() = default;
    static CancellationToken None() { return {}; }

    bool IsCancellationRequested() const { return _state && _state->cancelled; }
    bool CanBeCanceled() const { return _state != nullptr; }
    void ThrowIfCancellationRequested() const {
        if (IsCancellationRequested()) throw OperationCanceledException();
    }
    // Runs cb when the source is cancelled (at once if it already is). The returned action undoes it.
    Unsubscribe Register(std::function<void()> cb) const;

private:
    friend class CancellationTokenSource;
    explicit CancellationToken(std::shared_ptr<detail::CancellationState> s) : _state(std::move(s)) {}
    std::shared_ptr<detail::CancellationState> _state;
};

class CancellationTokenSource {
public:
    CancellationTokenSource() : _state(std::make_shared<detail::CancellationState>()) {}

    CancellationToken Token() const { return CancellationToken(_state); }
    bool IsCancellationRequested() const { return _state->cancelled; }
    void Cancel();
    // Cancels after ms on the frame clock of the current loop.
    void CancelAfter(int ms);

    // A source that is cancelled when either token is.
    static CancellationTokenSource CreateLinkedTokenSource(const CancellationToken& a, const CancellationToken& b);

private:
    std::shared_ptr<detail::CancellationState> _state;
};

}  // namespace platform
