#pragma once
// The JSON mapping generated from the field descriptions (fields.h).
//
// Writing: a described record becomes one object with a key per field, in field order; enumerations
// are integers; a 32-bit float is written in the shortest form that reads back to the same float;
// a non-finite number is written as null. Reading fills a record made with its defaults: a missing
// key keeps the default, a key without a field is ignored. A value of the wrong type, a number out
// of the field's range or an overflowing literal is a problem: a strict read stops at the first one,
// a lenient read keeps that field's default and goes on.
#include <charconv>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <string>
#include <system_error>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/storage/fields.h"

namespace Libraries::Json {

using Value = nlohmann::ordered_json;

// Files nest a few levels; anything much deeper is hostile and is refused before it is built.
inline constexpr int MAX_DEPTH = 64;

struct ReadContext {
    bool Strict = true;
    // One line per problem: where it is and what is wrong.
    std::vector<std::string> Problems;
    std::string Path;

    void Problem(const std::string& what) { Problems.push_back((Path.empty() ? std::string("(root)") : Path) + ": " + what); }
};

// An enumeration may tell which values it has with a function `bool IsDefinedValue(E)` found by
// argument-dependent lookup; a stored value outside them is a problem like a number out of range.
template <class E>
concept HasDefinedValues = std::is_enum_v<E> && requires(E e) {
    { IsDefinedValue(e) } -> std::convertible_to<bool>;
};

template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};

// The double that a float is written as: the shortest decimal of the float, unless rounding that
// decimal to double and back to float would miss the float (a handful of values), then the exact one.
inline double FloatForJson(float value) {
    char buffer[64];
    auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
    double shortest = 0.0;
    auto read = std::from_chars(buffer, written.ptr, shortest);
    if (written.ec != std::errc() || read.ec != std::errc() || static_cast<float>(shortest) != value) {
        return static_cast<double>(value);
    }
    return shortest;
}

template <class T>
Value ToJson(const T& value) {
    using U = std::remove_cvref_t<T>;
    if constexpr (std::is_same_v<U, bool>) {
        return Value(value);
    } else if constexpr (std::is_enum_v<U>) {
        return Value(static_cast<std::underlying_type_t<U>>(value));
    } else if constexpr (std::is_integral_v<U>) {
        return Value(value);
    } else if constexpr (std::is_floating_point_v<U>) {
        if (!std::isfinite(value)) return Value(nullptr);
        if constexpr (std::is_same_v<U, float>) {
            return Value(FloatForJson(value));
        } else {
            return Value(static_cast<double>(value));
        }
    } else if constexpr (std::is_same_v<U, std::string>) {
        return Value(value);
    } else if constexpr (IsVector<U>::value) {
        Value array = Value::array();
        for (const auto& item : value) array.push_back(ToJson(item));
        return array;
    } else if constexpr (Fields::Described<U>) {
        Value object = Value::object();
        Fields::ForEach(value, [&](const char* name, const auto& field) { object[name] = ToJson(field); });
        return object;
    } else {
        static_assert(sizeof(U) == 0, "no JSON mapping for this field type");
    }
}

namespace detail {

inline const char* TypeName(const Value& j) { return j.type_name(); }

template <class I>
bool ReadInteger(const Value& j, I& out, ReadContext& ctx) {
    if (j.is_number_unsigned()) {
        auto v = j.get<uint64_t>();
        if (!std::in_range<I>(v)) {
            ctx.Problem("integer " + std::to_string(v) + " out of range");
            return false;
        }
        out = static_cast<I>(v);
        return true;
    }
    if (j.is_number_integer()) {
        auto v = j.get<int64_t>();
        if (!std::in_range<I>(v)) {
            ctx.Problem("integer " + std::to_string(v) + " out of range");
            return false;
        }
        out = static_cast<I>(v);
        return true;
    }
    if (j.is_number_float()) {
        // A whole number written with a fraction part ("2.0") still reads.
        double d = j.get<double>();
        if (!std::isfinite(d) || std::trunc(d) != d) {
            ctx.Problem("expected an integer, found " + j.dump());
            return false;
        }
        if (d < 0) {
            if (d < -9223372036854775808.0 || !std::in_range<I>(static_cast<int64_t>(d))) {
                ctx.Problem("integer " + j.dump() + " out of range");
                return false;
            }
            out = static_cast<I>(static_cast<int64_t>(d));
        } else {
            if (d >= 18446744073709551616.0 || !std::in_range<I>(static_cast<uint64_t>(d))) {
                ctx.Problem("integer " + j.dump() + " out of range");
                return false;
            }
            out = static_cast<I>(static_cast<uint64_t>(d));
        }
        return true;
    }
    ctx.Problem(std::string("expected an integer, found ") + TypeName(j));
    return false;
}

template <class F>
bool ReadFloat(const Value& j, F& out, ReadContext& ctx) {
    if (j.is_null()) {
        // What the writer makes of a non-finite value.
        out = std::numeric_limits<F>::quiet_NaN();
        return true;
    }
    if (!j.is_number()) {
        ctx.Problem(std::string("expected a number, found ") + TypeName(j));
        return false;
    }
    double d = j.get<double>();
    if (!std::isfinite(d)) {
        ctx.Problem("number out of range");
        return false;
    }
    F v = static_cast<F>(d);
    if (!std::isfinite(v)) {
        ctx.Problem("number " + j.dump() + " out of range");
        return false;
    }
    out = v;
    return true;
}

// Appends a step to the context's path for the life of the guard.
class PathStep {
public:
    PathStep(ReadContext& ctx, const std::string& step) : _ctx(ctx), _length(ctx.Path.size()) { _ctx.Path += step; }
    ~PathStep() { _ctx.Path.resize(_length); }
    PathStep(const PathStep&) = delete;
    PathStep& operator=(const PathStep&) = delete;

private:
    ReadContext& _ctx;
    size_t _length;
};

}  // namespace detail

// Given a document it may change (not const), the reader releases each element of a list once it
// has been read, so that a large file is not held twice, as a document and as records.
template <class T, class J>
    requires std::same_as<std::remove_cvref_t<J>, Value>
bool FromJson(J&& j, T& out, ReadContext& ctx) {
    using U = std::remove_cvref_t<T>;
    constexpr bool releases = !std::is_const_v<std::remove_reference_t<J>>;
    if constexpr (std::is_same_v<U, bool>) {
        if (!j.is_boolean()) {
            ctx.Problem(std::string("expected a boolean, found ") + detail::TypeName(j));
            return false;
        }
        out = j.template get<bool>();
        return true;
    } else if constexpr (std::is_enum_v<U>) {
        std::underlying_type_t<U> raw{};
        if (!detail::ReadInteger(j, raw, ctx)) return false;
        if constexpr (HasDefinedValues<U>) {
            if (!IsDefinedValue(static_cast<U>(raw))) {
                ctx.Problem("no such value: " + std::to_string(raw));
                return false;
            }
        }
        out = static_cast<U>(raw);
        return true;
    } else if constexpr (std::is_integral_v<U>) {
        return detail::ReadInteger(j, out, ctx);
    } else if constexpr (std::is_floating_point_v<U>) {
        return detail::ReadFloat(j, out, ctx);
    } else if constexpr (std::is_same_v<U, std::string>) {
        if (!j.is_string()) {
            ctx.Problem(std::string("expected a text, found ") + detail::TypeName(j));
            return false;
        }
        out = j.template get<std::string>();
        return true;
    } else if constexpr (IsVector<U>::value) {
        if (!j.is_array()) {
            ctx.Problem(std::string("expected a list, found ") + detail::TypeName(j));
            return false;
        }
        U items;
        items.reserve(j.size());
        // Elements are read strictly: a list is taken whole or not at all.
        ReadContext inner{true, {}, ctx.Path};
        for (size_t i = 0; i < j.size(); ++i) {
            typename U::value_type item{};
            detail::PathStep step(inner, "[" + std::to_string(i) + "]");
            if (!FromJson(j[i], item, inner)) {
                ctx.Problems.insert(ctx.Problems.end(), inner.Problems.begin(), inner.Problems.end());
                return false;
            }
            if constexpr (releases) j[i] = nullptr;
            items.push_back(std::move(item));
        }
        out = std::move(items);
        return true;
    } else if constexpr (Fields::Described<U>) {
        if (!j.is_object()) {
            ctx.Problem(std::string("expected an object, found ") + detail::TypeName(j));
            return false;
        }
        bool ok = true;
        Fields::ForEach(out, [&](const char* name, auto& field) {
            if (!ok) return;
            auto found = j.find(name);
            if (found == j.end()) return;
            detail::PathStep step(ctx, ctx.Path.empty() ? std::string(name) : "." + std::string(name));
            auto value = field;
            if (FromJson(*found, value, ctx)) {
                field = std::move(value);
            } else if (ctx.Strict) {
                ok = false;
            }
        });
        return ok;
    } else {
        static_assert(sizeof(U) == 0, "no JSON mapping for this field type");
    }
}

// What a caller takes of a document; more is refused while parsing, before it is built.
struct ParseLimits {
    size_t MaxObjectKeys = std::numeric_limits<size_t>::max();
};

// Parses text into a document in time linear in its length: false (with the reason in the
// context) when it is not JSON, nests deeper than MAX_DEPTH or goes beyond the limits.
bool Parse(const std::string& text, Value& document, ReadContext& ctx, const ParseLimits& limits = {});

// Compact (indent < 0) or indented text; invalid UTF-8 in texts is replaced, never thrown on.
std::string Dump(const Value& document, int indent = -1);

// Text to record in one step; the record keeps its defaults where the text says nothing.
template <class T>
bool ReadText(const std::string& text, T& out, ReadContext& ctx) {
    Value document;
    if (!Parse(text, document, ctx)) return false;
    T value = out;
    if (!FromJson(document, value, ctx)) return false;
    document = Value();
    out = std::move(value);
    return true;
}

}  // namespace Libraries::Json
