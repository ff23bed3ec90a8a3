/*
 * Tests value bindings that run through reactions: a text field kept in step with an observable
 * both ways, reactions that are debounced or throttled, and a list whose readers rerun when it
 * changes. Each binding or reaction belongs to a Lifetime, and disposing it, calling the returned
 * undo or deleting the bound field ends the flow. The timing tests run on a FakeClock that is
 * advanced by hand, so the order of Advance and Set decides which values arrive.
 */
#include "ui/kit/reactive_utilities.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/platform/qt/ui_fixture.h"

using platform::Observable;
using platform::ui::ChangeEvent;
using platform::ui::TextField;

namespace {

struct UtilitiesFixture : ui_test::UiFixture {
    platform::Lifetime lifetime;
    Observable<QString> name{QString("pump")};
    std::vector<QString> written;
    int getterRuns = 0;

    // Binds the field to name in both directions: the getter's read of name brings later changes
    // to the field, and edits go through the setter back into name. Each getter run is counted, so
    // a test can tell that the reaction has stopped even when no field is left to look at.
    platform::Unsubscribe Bind(TextField* field, bool fireImmediately) {
        return ReactiveUtilities::BindTextField(
            lifetime, field,
            [this] {
                ++getterRuns;
                return name.Get();
            },
            [this](QString v) {
                written.push_back(v);
                name.Set(v);
            },
            fireImmediately);
    }
};

TEST_F(UtilitiesFixture, TextFieldFollowsTheValueSilentlyAndWritesEachEdit) {
    auto* field = Make<TextField>();
    int changeEvents = 0;
    field->RegisterCallback<ChangeEvent<QString>>([&](ChangeEvent<QString>&) { ++changeEvents; });
    Bind(field, true);
    EXPECT_EQ(field->Value(), "pump");
    EXPECT_EQ(written, (std::vector<QString>{"pump"}));  // the setter hears the first value once
    name.Set("fan");
    EXPECT_EQ(field->Value(), "fan");
    // Zero events after two updates from the observable shows that the binding writes to the field
    // without notifying; only the SetValue below acts as a user's edit.
    EXPECT_EQ(changeEvents, 0);
    field->SetValue("motor");
    EXPECT_EQ(name.Peek(), "motor");
    EXPECT_EQ(written.back(), "motor");
}

TEST_F(UtilitiesFixture, WithoutFireImmediatelyTheFieldWaitsForTheFirstChange) {
    auto* field = Make<TextField>();
    field->SetValueWithoutNotify("typed");
    Bind(field, false);
    // The field keeps its own text although name already holds "pump".
    EXPECT_EQ(field->Value(), "typed");
    EXPECT_TRUE(written.empty());
    name.Set("fan");
    EXPECT_EQ(field->Value(), "fan");
}

TEST_F(UtilitiesFixture, UndoAndTheFieldsEndBothStopTheReaction) {
    auto* field = Make<TextField>();
    auto undo = Bind(field, true);
    undo();
    name.Set("fan");
    EXPECT_EQ(field->Value(), "pump");
    // Undo cuts the other direction too: the edit stays in the field and name keeps "fan".
    field->SetValue("typed");
    EXPECT_EQ(name.Peek(), "fan");
    undo();

    auto* other = Make<TextField>();
    auto undoOther = Bind(other, true);
    // Deleting the field must end the reaction by itself; the undo that is still held is called
    // later and has to cope with the field being gone.
    delete other;
    const int runs = getterRuns;
    name.Set("motor");
    EXPECT_EQ(getterRuns, runs);
    undoOther();
}

TEST(ReactiveUtilitiesTiming, DebouncedDeliversOnlyTheLastOfAQuickRunAfterTheWait) {
    platform::FakeClock clock;
    platform::Lifetime lifetime;
    Observable<int> value{0};
    std::vector<std::pair<int, int64_t>> delivered;
    ReactiveUtilities::ReactionDebounced<int>(
        lifetime, [&] { return value.Get(); }, [&](const int& v) { delivered.emplace_back(v, clock.NowMs()); }, 300);
    // The first value waits too, and is overtaken by the next within the wait.
    clock.Advance(100);
    value.Set(1);
    clock.Advance(100);
    value.Set(2);
    clock.Advance(100);
    value.Set(3);
    const int64_t lastAt = clock.NowMs();
    // Stops 10 ms short of the 300 ms wait, which restarted at the last Set.
    clock.Advance(290);
    EXPECT_TRUE(delivered.empty());
    clock.Advance(100);
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].first, 3);
    EXPECT_GE(delivered[0].second, lastAt + 300);
    // Delivery falls on a clock frame, so it may come up to one frame late.
    EXPECT_LT(delivered[0].second, lastAt + 300 + platform::FakeClock::FRAME_MS);
    // Nothing after the lifetime ends, even for a wait already running.
    value.Set(4);
    lifetime.Dispose();
    clock.Advance(1000);
    EXPECT_EQ(delivered.size(), 1u);
}

TEST(ReactiveUtilitiesTiming, ThrottledDeliversTheFirstAndThenOnePerPeriod) {
    platform::FakeClock clock;
    platform::Lifetime lifetime;
    Observable<int> value{0};
    std::vector<int> delivered;
    ReactiveUtilities::ReactionThrottled<int>(
        lifetime, [&] { return value.Get(); }, [&](const int& v) { delivered.push_back(v); }, 1000);
    // The clock moves before each Set, so value i is set at i * 200 ms. 11 and 12 fall inside the
    // period that began at 2000 ms and have not been delivered when the loop ends.
    for (int i = 1; i <= 12; ++i) {
        clock.Advance(200);
        value.Set(i);
    }
    // Values at 0 ms (0), then 1000 ms (5) and 2000 ms (10); the ones between are lost.
    EXPECT_EQ(delivered, (std::vector<int>{0, 5, 10}));
}

TEST(ReactiveUtilitiesAtomList, ReadersReRunOnEveryChangeAndAMissedRemoveIsSilent) {
    platform::Lifetime lifetime;
    AtomList<std::string> list;
    std::vector<std::string> seen;
    platform::Autorun(lifetime, [&] {
        std::string joined = std::to_string(list.Count()) + ":";
        for (const auto& s : list) joined += s;
        seen.push_back(joined);
    });
    list.Add("a");
    list.Add("b");
    EXPECT_FALSE(list.Remove("z"));
    EXPECT_TRUE(list.Remove("a"));
    list.Add("c");
    list.RemoveAt(0);
    EXPECT_EQ(list[0], "c");
    list.Clear();
    // One entry for the first run and one for each of the six real changes; the failed Remove("z")
    // adds none.
    EXPECT_EQ(seen, (std::vector<std::string>{"0:", "1:a", "2:ab", "1:b", "2:bc", "1:c", "0:"}));
}

}  // namespace
