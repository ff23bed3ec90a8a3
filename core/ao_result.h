#pragma once
// Outcome of a fallible operation: a success value of type T or a shared error of type E.
// Immutable once made; the error object itself is shared (see failure.h).
#include <concepts>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "core/failure.h"

namespace Libraries {

class ResultUnwrapError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

template <class T, class E = Failure>
class AOResult {
    static_assert(!std::is_same_v<T, std::shared_ptr<E>>, "value and error types must differ");

public:
    using ValueType = T;
    using ErrorType = E;
    using ErrorPtr = std::shared_ptr<E>;

    // Implicit from a value.
    template <class U>
        requires(std::constructible_from<T, U&&> && !std::is_convertible_v<std::decay_t<U>, ErrorPtr> &&
                 !std::is_same_v<std::decay_t<U>, AOResult>)
    AOResult(U&& value) : _union(std::in_place_index<0>, std::forward<U>(value)), _success(true) {}

    // Implicit from an error of kind E or any kind derived from it: the same object travels on.
    template <class E2>
        requires std::derived_from<E2, E>
    AOResult(std::shared_ptr<E2> error) : _union(std::in_place_index<1>, ErrorPtr(std::move(error))), _success(false) {}

    static AOResult Ok(T value) { return AOResult(std::in_place_index<0>, std::move(value)); }
    static AOResult Err(ErrorPtr error) { return AOResult(std::in_place_index<1>, std::move(error)); }

    bool IsOk() const { return _success; }

    // Always writes both outputs: the value's default on an error, the empty error on a success.
    bool TryPick(T& value, ErrorPtr& error) const {
        if (_success) {
            value = std::get<0>(_union);
            error = nullptr;
            return true;
        }
        value = T{};
        error = std::get<1>(_union);
        return false;
    }

    template <class F, class G>
    auto Match(F&& onValue, G&& onError) const {
        if (_success) return std::forward<F>(onValue)(std::get<0>(_union));
        return std::forward<G>(onError)(std::get<1>(_union));
    }

    template <class F, class G>
    void Switch(F&& onValue, G&& onError) const {
        if (_success) {
            std::forward<F>(onValue)(std::get<0>(_union));
        } else {
            std::forward<G>(onError)(std::get<1>(_union));
        }
    }

    const ErrorPtr& AsError() const {
        if (_success) throw std::logic_error("AsError called on a successful result");
        return std::get<1>(_union);
    }

    const T& Unwrap() const {
        if (!_success) {
            const auto& e = std::get<1>(_union);
            throw ResultUnwrapError("[ResultUnwrapError]: " + (e ? e->ToString() : std::string("<null>")));
        }
        return std::get<0>(_union);
    }

private:
    template <size_t I, class A>
    AOResult(std::in_place_index_t<I> tag, A&& a) : _union(tag, std::forward<A>(a)), _success(I == 0) {}

    std::variant<T, ErrorPtr> _union;
    bool _success;
};

}  // namespace Libraries
