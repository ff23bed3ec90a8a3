/*
 * Pins down how DevicesService joins the answers of two units into one pair, and how it tags a
 * failure with a unit's name. Join feeds two Side values through completion sources in a chosen
 * order, and ExpectMember checks one half of the pair at a time. Values are placed by the unit
 * they name, not by the task that brought them, while a failure can only land on the side it came
 * from. The tagging tests need no tasks: they compare the returned copy with the failure passed
 * in.
 */
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "device/link/bluetooth_error.h"
#include "device/link/unit_error.h"
#include "device/units/facade/devices_service.h"
#include "platform/core/fake_clock.h"

using namespace DeviceUnits;
using Libraries::AOResult;
using Libraries::Failure;
using Libraries::FailurePtr;
using Libraries::FailureType;
using Libraries::MakeFailure;
using platform::Task;
using platform::TaskCompletionSource;

namespace {

using Answer = AOResult<UnitReturn<int>>;
using Joined = std::pair<AOResult<int>, AOResult<int>>;

// One side's answer: a value named after a unit, or a failure.
struct Side {
    // Empty for a failure. ToAnswer dereferences it whenever Error is null, so a Side must carry
    // either a unit or an error.
    std::optional<AoDeviceType> Names;
    int Value;
    FailurePtr Error;

    Answer ToAnswer() const {
        if (Error) return Error;
        return UnitReturn<int>(*Names, Value);
    }
};

// What one member of the pair should hold: a value, or the failure object itself, or a default
// warning with the given text.
struct Expect {
    // ExpectMember tries Value first, then Error, and compares DefaultText only when both are
    // unset.
    std::optional<int> Value;
    FailurePtr Error;
    std::string DefaultText;
};

Side Val(AoDeviceType names, int value) { return {names, value, nullptr}; }
Side Err(FailurePtr error) { return {std::nullopt, 0, std::move(error)}; }
Expect Is(int value) { return {value, nullptr, ""}; }
Expect Fails(FailurePtr error) { return {std::nullopt, std::move(error), ""}; }
Expect Default(std::string text) { return {std::nullopt, nullptr, std::move(text)}; }

void ExpectMember(const AOResult<int>& actual, const Expect& expected, const char* side) {
    int value = 0;
    FailurePtr error;
    bool ok = actual.TryPick(value, error);
    if (expected.Value) {
        ASSERT_TRUE(ok) << side << ": " << error->ToString();
        EXPECT_EQ(value, *expected.Value) << side;
    } else if (expected.Error) {
        ASSERT_FALSE(ok) << side;
        // Pointers are compared, not texts: a join that copied or rebuilt the failure would not
        // pass even with the same message.
        EXPECT_EQ(error.get(), expected.Error.get()) << side << " got " << error->ToString();
    } else {
        ASSERT_FALSE(ok) << side;
        EXPECT_EQ(error->Name, "WaitForBothUnitsResponse") << side;
        EXPECT_EQ(error->Message, expected.DefaultText) << side;
        EXPECT_EQ(error->Type, FailureType::Warning) << side;
    }
}

// Neither task is complete when the join starts. One answer must leave it pending and the second
// must finish it at once: the clock is not advanced here, so a continuation left waiting on it
// would fail the last check.
Joined Join(const Side& aom, const Side& aos, bool aosFirst) {
    platform::FakeClock clock;
    TaskCompletionSource<Answer> aomSource;
    TaskCompletionSource<Answer> aosSource;
    auto joined = DevicesService::WaitForBothUnitsResponse<int>(aomSource.Task(), aosSource.Task());
    if (aosFirst) {
        aosSource.TrySetResult(aos.ToAnswer());
        EXPECT_FALSE(joined.IsCompleted());
        aomSource.TrySetResult(aom.ToAnswer());
    } else {
        aomSource.TrySetResult(aom.ToAnswer());
        EXPECT_FALSE(joined.IsCompleted());
        aosSource.TrySetResult(aos.ToAnswer());
    }
    EXPECT_TRUE(joined.IsCompleted());
    return joined.Result();
}

}  // namespace

TEST(WaitForBothUnitsResponse, PairsAnswersByTheUnitTheyNameAndKeepsEachSidesFailure) {
    FailurePtr f = MakeFailure("DeviceService", "f: bad checksum");
    FailurePtr g = std::make_shared<DeviceLink::BluetoothConnectionError>("g: link lost", FailureType::Error,
                                                                          AoDeviceType::Aos);
    const auto Aom = AoDeviceType::Aom;
    const auto Aos = AoDeviceType::Aos;
    struct Case {
        const char* Name;
        Side AomAnswer, AosAnswer;
        Expect AomResult, AosResult;
    };
    // When both values name AOS, the AOS member ends up as 2 and the AOM member is left on its
    // default warning. When the AOM task names AOS and the AOS task fails, the value 1 takes the
    // AOS member and g does not show up in the pair.
    const std::vector<Case> cases = {
        {"both answer", Val(Aom, 1), Val(Aos, 2), Is(1), Is(2)},
        {"AOS fails", Val(Aom, 1), Err(g), Is(1), Fails(g)},
        {"AOM fails", Err(f), Val(Aos, 2), Fails(f), Is(2)},
        // Both sides used to get the AOS failure; each side keeps its own.
        {"both fail", Err(f), Err(g), Fails(f), Fails(g)},
        {"both name AOS: the later value wins, AOM keeps its default", Val(Aos, 1), Val(Aos, 2),
         Default("Empty AOM error"), Is(2)},
        {"both name AOM", Val(Aom, 1), Val(Aom, 2), Is(2), Default("Empty AOS error")},
        {"AOM names AOS, AOS fails: AOM got nothing of its own", Val(Aos, 1), Err(g), Default("Empty AOM error"), Is(1)},
        {"swapped names are placed by name", Val(Aos, 1), Val(Aom, 2), Is(2), Is(1)},
    };
    for (const auto& c : cases) {
        // Both orders must give the same pair, so "the later value" in the case names means the
        // one from the second argument, not the one that arrived last.
        for (bool aosFirst : {false, true}) {
            SCOPED_TRACE(std::string(c.Name) + (aosFirst ? ", AOS answers first" : ", AOM answers first"));
            Joined joined = Join(c.AomAnswer, c.AosAnswer, aosFirst);
            ExpectMember(joined.first, c.AomResult, "AOM");
            ExpectMember(joined.second, c.AosResult, "AOS");
        }
    }
}

TEST(WaitForBothUnitsResponse, BothFailingKeepsTheKindOfEachFailureSoALostAomLinkStaysVisible) {
    // The AOM link is lost while the AOS unit times out: the AOM side must still carry the
    // connection error that ends measurement runs.
    FailurePtr lost = std::make_shared<DeviceLink::BluetoothConnectionError>("Unit isn't subscribed", FailureType::Error,
                                                                             AoDeviceType::Aom);
    FailurePtr timeout = std::make_shared<DeviceLink::BluetoothError>("Command didn't receive response", FailureType::Error);
    Joined joined = Join(Err(lost), Err(timeout), false);
    // The kind of error decides, not its text: the timeout is a plain BluetoothError and must not
    // count as a lost link.
    EXPECT_TRUE(DeviceLink::IsConnectionError(joined.first.AsError()));
    EXPECT_FALSE(DeviceLink::IsConnectionError(joined.second.AsError()));
}

TEST(WaitForBothUnitsResponse, AnAnswerNamingBothUnitsIsABrokenPrecondition) {
    FailurePtr f = MakeFailure("X", "f");
    // A value naming Both has no single member to go to. The last two cases show that a failure on
    // the other side does not hide this.
    const std::vector<std::pair<Side, Side>> cases = {
        {Val(AoDeviceType::Both, 1), Val(AoDeviceType::Aos, 2)},
        {Val(AoDeviceType::Aom, 1), Val(AoDeviceType::Both, 2)},
        {Err(f), Val(AoDeviceType::Both, 2)},
        {Val(AoDeviceType::Both, 1), Err(f)},
    };
    for (const auto& [aom, aos] : cases) {
        platform::FakeClock clock;
        // The tasks are already complete, so the join finishes inside the call. The broken
        // precondition must show up as a faulted task, not as a throw from the call itself.
        auto joined = DevicesService::WaitForBothUnitsResponse<int>(Task<Answer>::FromResult(aom.ToAnswer()),
                                                                    Task<Answer>::FromResult(aos.ToAnswer()));
        ASSERT_TRUE(joined.IsFaulted());
        try {
            joined.Result();
            FAIL();
        } catch (const std::logic_error& e) {
            EXPECT_STREQ(e.what(), "Unreacheble state");
        }
    }
}

TEST(WaitForBothUnitsResponse, AnExceptionInsideEitherOperationReachesTheCallerAfterBothEnded) {
    platform::FakeClock clock;
    TaskCompletionSource<Answer> aomSource;
    TaskCompletionSource<Answer> aosSource;
    auto joined = DevicesService::WaitForBothUnitsResponse<int>(aomSource.Task(), aosSource.Task());
    aomSource.TrySetException(std::make_exception_ptr(std::runtime_error("broken")));
    // The exception alone must not end the join, or the caller could go on while the AOS operation
    // is still running.
    EXPECT_FALSE(joined.IsCompleted());
    aosSource.TrySetResult(Answer(UnitReturn<int>(AoDeviceType::Aos, 2)));
    // The AOS value is not delivered: an exception on one side leaves no pair at all, unlike a
    // Failure, which fills only its own side.
    ASSERT_TRUE(joined.IsFaulted());
    EXPECT_THROW(joined.Result(), std::runtime_error);
}

TEST(WithUnitTag, TagsACopySoASharedFailureNeverAccumulatesTags) {
    // One record stands for every refusal of an old unit; tagging it in place would grow its text
    // with each refused call.
    FailurePtr shared = MakeFailure("NotSupportedFeature", "This feature is only available for pro units", FailureType::Warning);
    // Tagging appends a space and the unit's name to the message of a new object. The second AOM
    // call starts from the untouched shared text, so its message ends in one AOM, not two.
    FailurePtr first = DevicesService::WithUnitTag(shared, AoDeviceType::Aom);
    FailurePtr second = DevicesService::WithUnitTag(shared, AoDeviceType::Aom);
    FailurePtr third = DevicesService::WithUnitTag(shared, AoDeviceType::Aos);
    EXPECT_EQ(shared->Message, "This feature is only available for pro units");
    EXPECT_EQ(first->Message, "This feature is only available for pro units AOM");
    EXPECT_EQ(second->Message, first->Message);
    EXPECT_EQ(third->Message, "This feature is only available for pro units AOS");
    EXPECT_NE(first.get(), shared.get());
    EXPECT_EQ(first->Name, shared->Name);
    EXPECT_EQ(first->Type, FailureType::Warning);
    // A null failure comes back as null, so a caller may tag without checking first.
    EXPECT_EQ(DevicesService::WithUnitTag(nullptr, AoDeviceType::Aom), nullptr);
}

TEST(WithUnitTag, TheCopyKeepsItsKindSoALostLinkStillEndsRuns) {
    FailurePtr lost = std::make_shared<DeviceLink::BluetoothConnectionError>("link lost", FailureType::Error, AoDeviceType::Aos);
    FailurePtr tagged = DevicesService::WithUnitTag(lost, AoDeviceType::Aos);
    // The copy must have the same dynamic type as its source. A copy made as the base class could
    // keep the name and text but would fail this cast, and code that looks for connection errors
    // would miss it.
    auto* kind = dynamic_cast<DeviceLink::BluetoothConnectionError*>(tagged.get());
    ASSERT_NE(kind, nullptr);
    EXPECT_EQ(kind->DeviceCausedError, AoDeviceType::Aos);
    EXPECT_EQ(tagged->Name, "BluetoothService:ConnectionError");
    EXPECT_EQ(tagged->Message, "link lost AOS");
    EXPECT_EQ(lost->Message, "link lost");

    auto unit = std::make_shared<DeviceLink::UnitError>("refused", FailureType::Error);
    unit->AttachUnitType(AoDeviceType::Aom);
    FailurePtr taggedUnit = DevicesService::WithUnitTag(unit, AoDeviceType::Aom);
    EXPECT_NE(dynamic_cast<DeviceLink::UnitError*>(taggedUnit.get()), nullptr);
    EXPECT_EQ(taggedUnit->Name, "AomUnit");
}
