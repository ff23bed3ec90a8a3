/*
 * Fixes the contract of the result and option types: a result holds a value or a shared failure,
 * an option holds a value or nothing. Half, Quarter and FromKind produce results as ordinary code
 * would, by returning a plain value, a failure or a failure of a derived kind. The tests then read
 * them through TryPick, Match, AsError and Unwrap, and the last one fixes the text forms of a
 * failure.
 */
#include <gtest/gtest.h>

#include "core/ao_option.h"
#include "core/ao_result.h"

using namespace Libraries;

namespace {

class KindError : public Failure {
public:
    KindError(std::string message) : Failure("KindService", std::move(message), FailureType::Error) {}
};

AOResult<int> Half(int v) {
    // A negative odd number leaves -1, which also counts as true, so it fails as well.
    if (v % 2) return MakeFailure("Half", "odd");
    return v / 2;
}

AOResult<int> Quarter(int v) {
    int half;
    FailurePtr error;
    // TryPick writes both outputs in either case, so they need no starting values. Returning the
    // error passes on the same failure object.
    if (!Half(v).TryPick(half, error)) return error;
    return Half(half);
}

AOResult<int, Failure> FromKind() { return std::make_shared<KindError>("broken"); }

TEST(AOResultTest, ValueAndErrorReadsWriteBothOutputs) {
    AOResult<int> ok = 42;
    // Both outputs start with values the call must replace, so one left untouched would be
    // noticed.
    int value = -1;
    FailurePtr error = MakeFailure("x", "y");
    EXPECT_TRUE(ok.IsOk());
    EXPECT_TRUE(ok.TryPick(value, error));
    EXPECT_EQ(value, 42);
    EXPECT_EQ(error, nullptr);
    EXPECT_EQ(ok.Match([](int v) { return v + 1; }, [](const FailurePtr&) { return 0; }), 43);
    EXPECT_THROW(ok.AsError(), std::logic_error);

    auto f = MakeFailure("GetBatteryCharge", "Empty error", FailureType::Warning);
    AOResult<int> err = f;
    EXPECT_FALSE(err.IsOk());
    EXPECT_FALSE(err.TryPick(value, error));
    EXPECT_EQ(value, 0);
    EXPECT_EQ(error, f) << "the same failure object";
    try {
        err.Unwrap();
        FAIL();
    } catch (const ResultUnwrapError& e) {
        EXPECT_STREQ(e.what(), "[ResultUnwrapError]: [Warning] GetBatteryCharge: Empty error");
    }
}

TEST(AOResultTest, FailurePassesUpUnchangedAndIsShared) {
    auto r = Quarter(6);  // 6 -> 3 -> odd
    ASSERT_FALSE(r.IsOk());
    auto shared = r.AsError();
    AOResult<std::string> other = shared;
    // Both results point to one object, so a change made through either is seen in the other.
    shared->Message = "changed";
    EXPECT_EQ(other.AsError()->Message, "changed");
    EXPECT_EQ(Quarter(8).Unwrap(), 2);
}

TEST(AOResultTest, DerivedKindConvertsToBaseResultKeepingItsName) {
    auto r = FromKind();
    ASSERT_FALSE(r.IsOk());
    EXPECT_EQ(r.AsError()->Name, "KindService");
    // The result is typed on the base, yet the object keeps its derived type because only the
    // pointer is converted.
    EXPECT_NE(dynamic_cast<KindError*>(r.AsError().get()), nullptr);
}

TEST(AOOptionTest, SomeNoneAndFailureOption) {
    int v = -1;
    // Zero is a value like any other and must not be taken for None.
    AOOption<int> zero = 0;
    EXPECT_TRUE(zero.TryPick(v));
    EXPECT_EQ(v, 0);
    // Set to 7 so that the reset to 0 by a failed TryPick can be seen.
    v = 7;
    EXPECT_FALSE(AOOption<int>::None().TryPick(v));
    EXPECT_EQ(v, 0);

    FailurePtr f;
    EXPECT_FALSE(FailureOption::None().TryPick(f));
    FailureOption failed = std::make_shared<KindError>("x");
    EXPECT_TRUE(failed.TryPick(f));
    EXPECT_EQ(f->Name, "KindService");
    EXPECT_EQ(failed.Match([](const FailurePtr&) { return 1; }, [] { return 2; }), 1);
}

TEST(FailureTest, TextForms) {
    Failure f("GetBatteryCharge", "Empty error", FailureType::Warning);
    EXPECT_EQ(f.ToString(), "[Warning] GetBatteryCharge: Empty error");
    EXPECT_EQ(Failure::ToFailureString(f, 839, "Execute"),
              "[Warning] GetBatteryCharge: Empty error + (caller: Execute, line: 839)");
    EXPECT_EQ(Failure::ToFailureString(f), "[Warning] GetBatteryCharge: Empty error + (caller: , line: 0)");
    EXPECT_EQ(f.Trace(), "");
    // Asking for the trace adds the line break and the tab even when the trace is empty.
    EXPECT_EQ(f.ToString(true), f.ToString() + "\n\t");
    f.WithContext("first");
    f.WithContext("second");
    EXPECT_EQ(f.Trace(), "first\n\t->second");
    EXPECT_EQ(Failure::EmptyError()->ToString(), "[Error] : ");
    EXPECT_EQ(f.LogWithReturn(5), 5);
}

}  // namespace
