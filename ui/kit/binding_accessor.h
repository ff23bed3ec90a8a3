#pragma once
// The model side of the markup binding: values read along a dotted path of field names, resolved
// once per model type from the type's field description (core/storage/fields.h) and kept as a
// pair of type-erased read and write functions.
//
// A link of the path may be a plain member, an Observable or Computed value (read tracked, so a
// reaction that reads the path re-runs when it changes), a pointer (raw, shared or unique) or an
// optional; a none link reads as none and stops a write silently. A write through an Observable
// holding a record copies the record, changes the copy and sets it, so its observers hear of it.
// The last member must be a number, a bool, an enumeration (its integer value), a string or an
// optional of one of them. Computed values and const members are read only.
//
// No Qt here.
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "core/storage/fields.h"
#include "platform/core/reactive.h"

namespace Binding {

// A value on its way between a model member and an element. Enumerations travel as integers.
using BoundValue = std::variant<std::monostate, bool, int64_t, uint64_t, float, double, std::string>;

// Invariant text of a value: none gives "", a bool "True" or "False", numbers their shortest
// round-trip text ("2.5", single precision as such: 0.1f gives "0.1").
std::string FormatValue(const BoundValue& value);

// Conversions of the general kind, invariant culture. Whole numbers from floating values round to
// the nearest, ties to even; out of range, not a number and unparsable texts fail. A missing value
// converts to zero, false or "".
std::optional<bool> ToBool(const BoundValue& value);
std::optional<int64_t> ToInt64(const BoundValue& value);
std::optional<uint64_t> ToUInt64(const BoundValue& value);
std::optional<double> ToDouble(const BoundValue& value);

template <class T>
concept BindableScalar = std::is_arithmetic_v<T> || std::is_enum_v<T> || std::is_same_v<T, std::string>;

template <BindableScalar T>
BoundValue ToBound(const T& v) {
    if constexpr (std::is_same_v<T, bool>) {
        return v;
    } else if constexpr (std::is_enum_v<T>) {
        return static_cast<int64_t>(static_cast<std::underlying_type_t<T>>(v));
    } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
        return static_cast<int64_t>(v);
    } else if constexpr (std::is_integral_v<T>) {
        return static_cast<uint64_t>(v);
    } else if constexpr (std::is_same_v<T, float>) {
        return v;
    } else if constexpr (std::is_floating_point_v<T>) {
        return static_cast<double>(v);
    } else {
        return v;
    }
}

template <BindableScalar T>
bool TryConvert(const BoundValue& in, T& out) {
    if constexpr (std::is_same_v<T, bool>) {
        auto b = ToBool(in);
        if (b) out = *b;
        return b.has_value();
    } else if constexpr (std::is_enum_v<T>) {
        using U = std::underlying_type_t<T>;
        U u{};
        if (!TryConvert(in, u)) return false;
        out = static_cast<T>(u);
        return true;
    } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
        auto i = ToInt64(in);
        if (!i || *i < std::numeric_limits<T>::min() || *i > std::numeric_limits<T>::max()) return false;
        out = static_cast<T>(*i);
        return true;
    } else if constexpr (std::is_integral_v<T>) {
        auto u = ToUInt64(in);
        if (!u || *u > std::numeric_limits<T>::max()) return false;
        out = static_cast<T>(*u);
        return true;
    } else if constexpr (std::is_floating_point_v<T>) {
        if (auto* f = std::get_if<float>(&in)) {
            out = static_cast<T>(*f);
            return true;
        }
        auto d = ToDouble(in);
        if (d) out = static_cast<T>(*d);
        return d.has_value();
    } else {
        out = FormatValue(in);
        return true;
    }
}

enum class ResolveError { None, NotFound, NotBindable };

// Read and write of one path on an object of the type it was resolved for.
struct BindingAccessor {
    std::function<BoundValue(const void* model)> Get;
    // Empty when the last member cannot be written. False when the value does not convert to the
    // member's type or a link is none.
    std::function<bool(void* model, const BoundValue& value)> Set;
    bool CanWrite() const { return static_cast<bool>(Set); }
};

namespace detail {

template <class T>
struct ObservableTraits : std::false_type {};
template <class X>
struct ObservableTraits<platform::Observable<X>> : std::true_type {
    using Inner = X;
};
template <class T>
struct ComputedTraits : std::false_type {};
template <class X>
struct ComputedTraits<platform::Computed<X>> : std::true_type {
    using Inner = X;
};
template <class T>
struct OptionalTraits : std::false_type {};
template <class X>
struct OptionalTraits<std::optional<X>> : std::true_type {
    using Inner = X;
};
template <class T>
struct PointerTraits : std::false_type {};
template <class X>
struct PointerTraits<X*> : std::true_type {
    using Pointee = X;
};
template <class X>
struct PointerTraits<std::shared_ptr<X>> : std::true_type {
    using Pointee = X;
};
template <class X, class D>
struct PointerTraits<std::unique_ptr<X, D>> : std::true_type {
    using Pointee = X;
};

template <class V>
struct Resolved {
    std::function<BoundValue(const V&)> Get;
    std::function<bool(V&, const BoundValue&)> Set;
    ResolveError Error = ResolveError::None;
};

template <class V>
Resolved<V> Fail(ResolveError error) {
    Resolved<V> r;
    r.Error = error;
    return r;
}

template <class V>
Resolved<V> ResolveValue(std::span<const std::string> rest);

// Through a value reached by reference: Observable, Computed, pointer, optional, record or leaf.
template <class V>
Resolved<V> ResolveValue(std::span<const std::string> rest) {
    Resolved<V> r;
    if constexpr (ObservableTraits<V>::value) {
        using X = typename ObservableTraits<V>::Inner;
        auto inner = ResolveValue<X>(rest);
        if (inner.Error != ResolveError::None) return Fail<V>(inner.Error);
        r.Get = [get = inner.Get](const V& o) { return get(o.Get()); };
        if constexpr (std::is_copy_constructible_v<X>) {
            if (inner.Set) {
                r.Set = [set = inner.Set](V& o, const BoundValue& value) {
                    X copy = o.Peek();
                    if (!set(copy, value)) return false;
                    o.Set(std::move(copy));
                    return true;
                };
            }
        }
    } else if constexpr (ComputedTraits<V>::value) {
        using X = typename ComputedTraits<V>::Inner;
        auto inner = ResolveValue<X>(rest);
        if (inner.Error != ResolveError::None) return Fail<V>(inner.Error);
        r.Get = [get = inner.Get](const V& c) { return get(c.Get()); };
    } else if constexpr (PointerTraits<V>::value) {
        using P = typename PointerTraits<V>::Pointee;
        using X = std::remove_const_t<P>;
        auto inner = ResolveValue<X>(rest);
        if (inner.Error != ResolveError::None) return Fail<V>(inner.Error);
        r.Get = [get = inner.Get](const V& p) -> BoundValue {
            if (!p) return std::monostate{};
            return get(*p);
        };
        if constexpr (!std::is_const_v<P>) {
            if (inner.Set) {
                r.Set = [set = inner.Set](V& p, const BoundValue& value) { return p ? set(*p, value) : false; };
            }
        }
    } else if constexpr (OptionalTraits<V>::value) {
        using X = typename OptionalTraits<V>::Inner;
        if constexpr (BindableScalar<X>) {
            if (!rest.empty()) return Fail<V>(ResolveError::NotFound);
            r.Get = [](const V& o) -> BoundValue {
                if (!o) return std::monostate{};
                return ToBound(*o);
            };
            r.Set = [](V& o, const BoundValue& value) {
                const auto* text = std::get_if<std::string>(&value);
                if (std::holds_alternative<std::monostate>(value) || (text && text->empty())) {
                    o.reset();
                    return true;
                }
                X x{};
                if (!TryConvert(value, x)) return false;
                o = std::move(x);
                return true;
            };
        } else {
            auto inner = ResolveValue<X>(rest);
            if (inner.Error != ResolveError::None) return Fail<V>(inner.Error);
            r.Get = [get = inner.Get](const V& o) -> BoundValue {
                if (!o) return std::monostate{};
                return get(*o);
            };
            if (inner.Set) {
                r.Set = [set = inner.Set](V& o, const BoundValue& value) { return o ? set(*o, value) : false; };
            }
        }
    } else if (rest.empty()) {
        if constexpr (BindableScalar<V>) {
            r.Get = [](const V& v) { return ToBound(v); };
            r.Set = [](V& v, const BoundValue& value) {
                V x{};
                if (!TryConvert(value, x)) return false;
                v = std::move(x);
                return true;
            };
        } else {
            return Fail<V>(ResolveError::NotBindable);
        }
    } else {
        if constexpr (Libraries::Fields::Described<V>) {
            bool found = false;
            Libraries::Fields::ForEachMember<V>([&](const char* name, auto member) {
                if (found || rest.front() != name) return;
                found = true;
                using M = std::remove_reference_t<decltype(std::declval<V&>().*member)>;
                using MV = std::remove_const_t<M>;
                auto inner = ResolveValue<MV>(rest.subspan(1));
                if (inner.Error != ResolveError::None) {
                    r.Error = inner.Error;
                    return;
                }
                r.Get = [get = inner.Get, member](const V& v) { return get(v.*member); };
                if constexpr (!std::is_const_v<M>) {
                    if (inner.Set) {
                        r.Set = [set = inner.Set, member](V& v, const BoundValue& value) { return set(v.*member, value); };
                    }
                }
            });
            if (!found) return Fail<V>(ResolveError::NotFound);
        } else {
            return Fail<V>(ResolveError::NotFound);
        }
    }
    return r;
}

}  // namespace detail

// Splits at "." keeping empty pieces (which name nothing).
std::vector<std::string> SplitPath(const std::string& path);

// Resolves a path of field names on a described type.
template <Libraries::Fields::Described T>
std::shared_ptr<const BindingAccessor> CreateAccessor(const std::string& path, ResolveError& error) {
    const auto pieces = SplitPath(path);
    if (pieces.empty()) {
        error = ResolveError::NotFound;
        return nullptr;
    }
    auto resolved = detail::ResolveValue<T>(std::span<const std::string>(pieces));
    error = resolved.Error;
    if (resolved.Error != ResolveError::None) return nullptr;
    auto accessor = std::make_shared<BindingAccessor>();
    accessor->Get = [get = resolved.Get](const void* model) { return get(*static_cast<const T*>(model)); };
    if (resolved.Set) {
        accessor->Set = [set = resolved.Set](void* model, const BoundValue& value) {
            return set(*static_cast<T*>(model), value);
        };
    }
    return accessor;
}

}  // namespace Binding
