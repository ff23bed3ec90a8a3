/*
 * Turns one list of members into two static templates inside the record: one visits the fields of
 * an object, the other visits member pointers. The list is counted by the preprocessor, the count
 * picks a macro from a numbered chain, and that macro applies a small visit macro to each entry in
 * order. The templates at the end build on this: a concept detects described records, ForEach and
 * ForEachMember forward to the generated functions, and VisitPath recurses through nested records
 * by name. Everything is resolved at compile time except the name comparison in VisitPath.
 */
#pragma once
// One field description per record, from which the JSON mapping and the lookup by field name are
// both generated. Inside the record, after its fields:
//
//     struct SettingsDto : Libraries::IPersistentMemoryDto {
//         int32_t unitType = 0;
//         bool useDevLog = false;
//         AO_FIELDS(unitType, useDevLog)
//     };
//
// The keys are the field names as written, in the order given. Up to 64 fields per record.
//
// A class whose members carry other names than their keys (a model's private observables) names
// each one: AO_NAMED_FIELDS((UnitType, _unitType), (Rpm, _rpm)).
//
// Both forms also give the members as member pointers, without an object (ForEachMember), so that
// a path of names can be resolved once per type and then read on any object of it.
#include <concepts>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

// Forces one more scan of its argument. Without it, the traditional MSVC preprocessor passes
// __VA_ARGS__ on as a single argument, which would break both the counting and the chain below.
#define AO_FIELDS_EXPAND(x) x

// Yields its 65th argument, whatever the first 64 are.
#define AO_FIELDS_NTH(_1, _2, _3, _4, _5, _6, _7, _8, _9, _10, _11, _12, _13, _14, _15, _16, _17, _18, _19, _20, _21, _22, _23, _24, _25, _26, _27, _28, _29, _30, _31, _32, _33, _34, _35, _36, _37, _38, _39, _40, _41, _42, _43, _44, _45, _46, _47, _48, _49, _50, _51, _52, _53, _54, _55, _56, _57, _58, _59, _60, _61, _62, _63, _64, N, ...) N
// The fields push the descending numbers to the right, so the 65th place holds the count: with 3
// fields, 64 stands at place 4 and 3 at place 65. An empty list also counts as 1, so a record
// needs at least one field. With 65 fields the 65th place holds a field name instead of a number,
// and the pasted name matches no macro of the chain.
#define AO_FIELDS_COUNT(...) AO_FIELDS_EXPAND(AO_FIELDS_NTH(__VA_ARGS__, 64, 63, 62, 61, 60, 59, 58, 57, 56, 55, 54, 53, 52, 51, 50, 49, 48, 47, 46, 45, 44, 43, 42, 41, 40, 39, 38, 37, 36, 35, 34, 33, 32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1))
#define AO_FIELDS_CAT_(a, b) a##b
// The extra step lets the arguments expand before they are pasted, since ## takes its operands as
// written. Pasting directly would give a name ending in AO_FIELDS_COUNT instead of, say,
// AO_FIELDS_EACH_3.
#define AO_FIELDS_CAT(a, b) AO_FIELDS_CAT_(a, b)
// The key is the spelling that arrives here. The list has been macro-expanded on the way, so a
// field whose name is also a macro would get the expanded text as its key.
#define AO_FIELDS_VISIT(f) visit(#f, self.f);
// AoSelf is the template parameter of the generated function, because the macro has no way to know
// the name of the record it stands in.
#define AO_FIELDS_MEMBER(f) visit(#f, &AoSelf::f);
#define AO_FIELDS_NAMED_VISIT_(key, member) visit(#key, self.member);
// The pair brings its own parentheses, so writing it after the helper's name forms a call on the
// next scan: (UnitType, _unitType) becomes visit("UnitType", self._unitType).
#define AO_FIELDS_NAMED_VISIT(pair) AO_FIELDS_NAMED_VISIT_ pair
#define AO_FIELDS_NAMED_MEMBER_(key, member) visit(#key, &AoSelf::member);
#define AO_FIELDS_NAMED_MEMBER(pair) AO_FIELDS_NAMED_MEMBER_ pair
#define AO_FIELDS_EACH_1(m, x) m(x)
// Each length needs its own macro because a macro is not expanded again inside itself. Each step
// handles the first entry and hands the rest to the next lower number, so EACH_3(m, a, b, c) ends
// as m(a) m(b) m(c), in the order given.
#define AO_FIELDS_EACH_2(m, x, ...) m(x) AO_FIELDS_EXPAND(AO_FIELDS_EACH_1(m, __VA_ARGS__))
#define AO_FIELDS_EACH_3(m, x, ...) m(x) AO_FIELDS_EXPAND(AO_FIELDS_EACH_2(m, __VA_ARGS__))
#define AO_FIELDS_EACH_4(m, x, ...) m(x) AO_FIELDS_EXPAND(AO_FIELDS_EACH_3(m, __VA_ARGS__))
#define AO_FIELDS_EACH_5(m, x, ...) m(x) AO_FIELDS_EXPAND(AO_FIELDS_EACH_4(m, __VA_ARGS__))
#define AO_FIELDS_EACH_6(m, x, ...) m(x) AO_FIELDS_EXPAND(AO_FIELDS_EACH_5(m, __VA_ARGS__))
#define AO_FIELDS_EACH_7(m, x, ...) m(x) AO_FIELDS_EXPAND(AO_FIELDS_EACH_6(m, __VA_ARGS__))
#define AO_FIELDS_EACH_8(m, x, ...) m(x) AO_FIELDS_EXPAND(AO_FIELDS_EACH_7(m, __VA_ARGS__))
#define AO_FIELDS_EACH_9(m, x, ...) m(x) AO_FIELDS_EXPAND(AO_FIELDS_EACH_8(m, __VA_ARGS__))
#define AO_FIELDS_EACH_10(m, x, ...) m(x) AO_FIELDS_EXPAND(AO_FIELDS_EACH_9(m, __VA_ARGS__))
#define AO_FIELDS_EACH_11(m, x, ...) m(x) AO_FIELDS_EXPAND(AO_FIELDS_EACH_10(m, __VA_ARGS__))
#define AO_FIELDS_EACH_12(m, x, ...) m(x) AO_FIELDS_EXPAND(AO_FIELDS_EACH_11(m, __VA_ARGS__))
#define AO_FIELDS_EACH_13(m, x, ...) m(x) AO_FIELDS_EXPAND(AO_FIELDS_EACH_12(m, __VA_ARGS__))
#define AO_FIELDS_EACH_14(m, x, ...) m(x) AO_FIELDS_EXPAND(AO_FIELDS_EACH_13(m, __VA_ARGS__))
#define AO_FIELDS_EACH_15(m, x, ...) m(x) AO_FIELDS_EXPAND(AO_FIELDS_EACH_14(m, __VA_ARGS__))
#define AO_FIELDS_EACH_16(m, x, ...) m(x) AO_FIELDS_EXPAND(AO_FIELDS_EACH_15(m, __VA_ARGS__))
#define AO_FIELDS_EACH_17(m, x, ...) m(x) AO_FIELDS_EXPAND(AO_FIELDS_EACH_16(m, __VA_ARGS__))
#define AO_FIELDS_EACH_18(m, x, ...) m(x) AO_FIELDS_EXPAND(AO_FIELDS_EACH_17(m, __VA_ARGS__))
#define AO_FIELDS_EACH_19(m, x, ...) m(x) AO_FIELDS_EXPAND(AO_FIELDS_EACH_18(m, __VA_ARGS__))
#define AO_FIELDS_EACH_20(m, x, ...) m(x) AO_FIELDS_EXPAND(AO_FIELDS_EACH_19(m, __VA_ARGS__))
#define AO_FIELDS_EACH_21(m, x, ...) m(x) AO_FIELDS_EXPAND(AO_FIELDS_EACH_20(m, __VA_ARGS__))
#define AO_FIELDS_EACH_22(m, x, ...) m(x) AO_FIELDS_EXPAND(AO_FIELDS_EACH_21(m, __VA_ARGS__))
#define AO_FIELDS_EACH_23(m, x, ...) m(x) AO_FIELDS_EXPAND(AO_FIELDS_EACH_22(m, __VA_ARGS__))
#define AO_FIELDS_EACH_24(m, x, ...) m(x) AO_FIELDS_EXPAND(AO_FIELDS_EACH_23(m, __VA_ARGS__))
#define AO_FIELDS_EACH_25(m, x, ...) m(x) AO_FIELDS_EXPAND(AO_FIELDS_EACH_24(m, __VA_ARGS__))
#define AO_FIELDS_EACH_26(m, x, ...) m(x) AO_FIELDS_EXPAND(AO_FIELDS_EACH_25(m, __VA_ARGS__))
#define AO_FIELDS_EACH_27(m, x, ...) m(x) AO_FIELDS_EXPAND(AO_FIELDS_EACH_26(m, __VA_ARGS__))
#define AO_FIELDS_EACH_28(m, x, ...) m(x) AO_FIELDS_EXPAND(AO_FIELDS_EACH_27(m, __VA_ARGS__))
#define AO_FIELDS_EACH_29(m, x, ...) m(x) AO_FIELDS_EXPAND(AO_FIELDS_EACH_28(m, __VA_ARGS__))
#define AO_FIELDS_EACH_30(m, x, ...) m(x) AO_FIELDS_EXPAND(AO_FIELDS_EACH_29(m, __VA_ARGS__))
#define AO_FIELDS_EACH_31(m, x, ...) m(x) AO_FIELDS_EXPAND(AO_FIELDS_EACH_30(m, __VA_ARGS__))
#define AO_FIELDS_EACH_32(m, x, ...) m(x) AO_FIELDS_EXPAND(AO_FIELDS_EACH_31(m, __VA_ARGS__))
#define AO_FIELDS_EACH_33(m, x, ...) m(x) AO_FIELDS_EXPAND(AO_FIELDS_EACH_32(m, __VA_ARGS__))
#define AO_FIELDS_EACH_34(m, x, ...) m(x) AO_FIELDS_EXPAND(AO_FIELDS_EACH_33(m, __VA_ARGS__))
#define AO_FIELDS_EACH_35(m, x, ...) m(x) AO_FIELDS_EXPAND(AO_FIELDS_EACH_34(m, __VA_ARGS__))
#define AO_FIELDS_EACH_36(m, x, ...) m(x) AO_FIELDS_EXPAND(AO_FIELDS_EACH_35(m, __VA_ARGS__))
#define AO_FIELDS_EACH_37(m, x, ...) m(x) AO_FIELDS_EXPAND(AO_FIELDS_EACH_36(m, __VA_ARGS__))
#define AO_FIELDS_EACH_38(m, x, ...) m(x) AO_FIELDS_EXPAND(AO_FIELDS_EACH_37(m, __VA_ARGS__))
#define AO_FIELDS_EACH_39(m, x, ...) m(x) AO_FIELDS_EXPAND(AO_FIELDS_EACH_38(m, __VA_ARGS__))
#define AO_FIELDS_EACH_40(m, x, ...) m(x) AO_FIELDS_EXPAND(AO_FIELDS_EACH_39(m, __VA_ARGS__))
#define AO_FIELDS_EACH_41(m, x, ...) m(x) AO_FIELDS_EXPAND(AO_FIELDS_EACH_40(m, __VA_ARGS__))
#define AO_FIELDS_EACH_42(m, x, ...) m(x) AO_FIELDS_EXPAND(AO_FIELDS_EACH_41(m, __VA_ARGS__))
#define AO_FIELDS_EACH_43(m, x, ...) m(x) AO_FIELDS_EXPAND(AO_FIELDS_EACH_42(m, __VA_ARGS__))
#define AO_FIELDS_EACH_44(m, x, ...) m(x) AO_FIELDS_EXPAND(AO_FIELDS_EACH_43(m, __VA_ARGS__))
#define AO_FIELDS_EACH_45(m, x, ...) m(x) AO_FIELDS_EXPAND(AO_FIELDS_EACH_44(m, __VA_ARGS__))
#define AO_FIELDS_EACH_46(m, x, ...) m(x) AO_FIELDS_EXPAND(AO_FIELDS_EACH_45(m, __VA_ARGS__))
#define AO_FIELDS_EACH_47(m, x, ...) m(x) AO_FIELDS_EXPAND(AO_FIELDS_EACH_46(m, __VA_ARGS__))
#define AO_FIELDS_EACH_48(m, x, ...) m(x) AO_FIELDS_EXPAND(AO_FIELDS_EACH_47(m, __VA_ARGS__))
#define AO_FIELDS_EACH_49(m, x, ...) m(x) AO_FIELDS_EXPAND(AO_FIELDS_EACH_48(m, __VA_ARGS__))
#define AO_FIELDS_EACH_50(m, x, ...) m(x) AO_FIELDS_EXPAND(AO_FIELDS_EACH_49(m, __VA_ARGS__))
#define AO_FIELDS_EACH_51(m, x, ...) m(x) AO_FIELDS_EXPAND(AO_FIELDS_EACH_50(m, __VA_ARGS__))
#define AO_FIELDS_EACH_52(m, x, ...) m(x) AO_FIELDS_EXPAND(AO_FIELDS_EACH_51(m, __VA_ARGS__))
#define AO_FIELDS_EACH_53(m, x, ...) m(x) AO_FIELDS_EXPAND(AO_FIELDS_EACH_52(m, __VA_ARGS__))
#define AO_FIELDS_EACH_54(m, x, ...) m(x) AO_FIELDS_EXPAND(AO_FIELDS_EACH_53(m, __VA_ARGS__))
#define AO_FIELDS_EACH_55(m, x, ...) m(x) AO_FIELDS_EXPAND(AO_FIELDS_EACH_54(m, __VA_ARGS__))
#define AO_FIELDS_EACH_56(m, x, ...) m(x) AO_FIELDS_EXPAND(AO_FIELDS_EACH_55(m, __VA_ARGS__))
#define AO_FIELDS_EACH_57(m, x, ...) m(x) AO_FIELDS_EXPAND(AO_FIELDS_EACH_56(m, __VA_ARGS__))
#define AO_FIELDS_EACH_58(m, x, ...) m(x) AO_FIELDS_EXPAND(AO_FIELDS_EACH_57(m, __VA_ARGS__))
#define AO_FIELDS_EACH_59(m, x, ...) m(x) AO_FIELDS_EXPAND(AO_FIELDS_EACH_58(m, __VA_ARGS__))
#define AO_FIELDS_EACH_60(m, x, ...) m(x) AO_FIELDS_EXPAND(AO_FIELDS_EACH_59(m, __VA_ARGS__))
#define AO_FIELDS_EACH_61(m, x, ...) m(x) AO_FIELDS_EXPAND(AO_FIELDS_EACH_60(m, __VA_ARGS__))
#define AO_FIELDS_EACH_62(m, x, ...) m(x) AO_FIELDS_EXPAND(AO_FIELDS_EACH_61(m, __VA_ARGS__))
#define AO_FIELDS_EACH_63(m, x, ...) m(x) AO_FIELDS_EXPAND(AO_FIELDS_EACH_62(m, __VA_ARGS__))
// The chain's upper end. Raising the limit takes three matching changes: more placeholders in
// AO_FIELDS_NTH, higher numbers in AO_FIELDS_COUNT and further macros here.
#define AO_FIELDS_EACH_64(m, x, ...) m(x) AO_FIELDS_EXPAND(AO_FIELDS_EACH_63(m, __VA_ARGS__))

// Visits each field as visit(name, field); Self is the record, const or not.
#define AO_FIELDS(...)                                                                   \
    template <class AoSelf, class AoVisitor>                                             \
    static void VisitFields(AoSelf& self, AoVisitor&& visit) {                           \
        AO_FIELDS_EXPAND(AO_FIELDS_CAT(AO_FIELDS_EACH_, AO_FIELDS_COUNT(__VA_ARGS__))(   \
            AO_FIELDS_VISIT, __VA_ARGS__))                                               \
    }                                                                                    \
    template <class AoSelf, class AoVisitor>                                             \
    static void VisitMembers(AoVisitor&& visit) {                                        \
        AO_FIELDS_EXPAND(AO_FIELDS_CAT(AO_FIELDS_EACH_, AO_FIELDS_COUNT(__VA_ARGS__))(   \
            AO_FIELDS_MEMBER, __VA_ARGS__))                                              \
    }

// The same with a key per member: AO_NAMED_FIELDS((Key, member), ...).
#define AO_NAMED_FIELDS(...)                                                             \
    template <class AoSelf, class AoVisitor>                                             \
    static void VisitFields(AoSelf& self, AoVisitor&& visit) {                           \
        AO_FIELDS_EXPAND(AO_FIELDS_CAT(AO_FIELDS_EACH_, AO_FIELDS_COUNT(__VA_ARGS__))(   \
            AO_FIELDS_NAMED_VISIT, __VA_ARGS__))                                         \
    }                                                                                    \
    template <class AoSelf, class AoVisitor>                                             \
    static void VisitMembers(AoVisitor&& visit) {                                        \
        AO_FIELDS_EXPAND(AO_FIELDS_CAT(AO_FIELDS_EACH_, AO_FIELDS_COUNT(__VA_ARGS__))(   \
            AO_FIELDS_NAMED_MEMBER, __VA_ARGS__))                                        \
    }

namespace Libraries::Fields {

namespace detail {
// Stands in for a real visitor in the concept check below. F is deduced as const for the fields of
// a const record, so one operator covers both cases.
struct AnyFieldVisitor {
    template <class F>
    void operator()(const char*, F&) const {}
};
}  // namespace detail

// A record with a field description.
template <class T>
concept Described = requires(T& t, const T& c) {
    // Only the call's signature is checked; the body of VisitFields is not instantiated here, so a
    // mistake inside a field list shows up at the first real use. The description must be public,
    // or the concept is false. A derived record without its own list still qualifies through its
    // base's, and one with its own list hides the base's, whose fields it must then repeat.
    std::remove_cvref_t<T>::VisitFields(t, detail::AnyFieldVisitor{});
    std::remove_cvref_t<T>::VisitFields(c, detail::AnyFieldVisitor{});
};

// A const record deduces a const T, so the visitor receives const fields.
template <Described T, class Visitor>
void ForEach(T& record, Visitor&& visit) {
    // The generated code calls the visitor by name once per field, as an lvalue, so forwarding it
    // does not use it up and it may gather state across fields.
    std::remove_cvref_t<T>::VisitFields(record, std::forward<Visitor>(visit));
}

// Visits each field of T as visit(name, memberPointer).
template <Described T, class Visitor>
void ForEachMember(Visitor&& visit) {
    // T cannot be deduced, as no object is passed, so callers name it. It is handed on as AoSelf
    // to form the pointers: the entry (Rpm, _rpm) arrives as "Rpm" with &T::_rpm.
    T::template VisitMembers<T>(std::forward<Visitor>(visit));
}

// Walks a path of field names from the record and calls onField(field) with the field it ends at.
// A part that names no field, or that goes on from a field without a description, finds nothing.
// Returns whether a field was found. Names match exactly (case-sensitive).
template <class T, class OnField>
bool VisitPath(T& record, std::span<const std::string> path, OnField&& onField) {
    // This is where the recursion ends: all names are used up and the record is the field sought.
    // A caller that starts with an empty path gets the whole record.
    if (path.empty()) {
        onField(record);
        return true;
    }
    // The choice must be made at compile time, since ForEach would not compile for a plain field
    // such as an int. Names left over at such a field lead to the false branch.
    if constexpr (Described<std::remove_cvref_t<T>>) {
        bool found = false;
        bool matched = false;
        // The lambda is instantiated for every field's type, so onField must compile for T itself
        // and for each type reachable through descriptions, not just for the one the path leads
        // to.
        ForEach(record, [&](const char* name, auto& field) {
            // The generated visits cannot be stopped early, so the remaining fields are still
            // offered and skipped here. If a key is listed twice, the first one wins.
            if (matched || path.front() != std::string_view(name)) return;
            matched = true;
            // With the path {"motor", "rpm"}, this level matches "motor" and the next gets
            // {"rpm"}, then an empty path that triggers onField. If a deeper name fails, found
            // stays false although matched is true.
            found = VisitPath(field, path.subspan(1), onField);
        });
        return found;
    } else {
        return false;
    }
}

}  // namespace Libraries::Fields
