#pragma once
// A value or nothing. AOOption<FailurePtr> is the outcome of operations that succeed without a
// value (None) or fail (Some(failure)).
#include <concepts>
#include <optional>
#include <type_traits>
#include <utility>

#include "core/failure.h"

namespace Libraries {

template <class T>
class AOOption {
public:
    template <class U>
        requires(std::constructible_from<T, U&&> && !std::is_same_v<std::decay_t<U>, AOOption>)
    AOOption(U&& value) : _value(std::in_place, std::forward<U>(value)) {}

    static AOOption Some(T value) { return AOOption(std::move(value)); }
    static AOOption None() { return AOOption(); }

    bool TryPick(T& some) const& {
        if (_value) {
            some = *_value;
            return true;
        }
        some = T{};
        return false;
    }
    // From a temporary the value is moved out, not copied (a large record is not held twice).
    bool TryPick(T& some) && {
        if (_value) {
            some = std::move(*_value);
            return true;
        }
        some = T{};
        return false;
    }

    template <class F, class G>
    auto Match(F&& onSome, G&& onNone) const {
        if (_value) return std::forward<F>(onSome)(*_value);
        return std::forward<G>(onNone)();
    }

    template <class F, class G>
    void Switch(F&& onSome, G&& onNone) const {
        if (_value) {
            std::forward<F>(onSome)(*_value);
        } else {
            std::forward<G>(onNone)();
        }
    }

private:
    AOOption() = default;
    std::optional<T> _value;
};

using FailureOption = AOOption<FailurePtr>;

}  // namespace Libraries
