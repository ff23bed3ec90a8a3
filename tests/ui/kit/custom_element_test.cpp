/*
 * Checks the base class for styled widgets and the helpers used with it: loading of style sheets
 * through a shared cache, building of children with classes, spinner animation, waiting for a
 * transition, clicks outside an element, placeholder text and listeners that fire once. Timed
 * behaviour runs on the fixture's clock, so delays are met to the millisecond. Several helpers
 * return an undo function, and the tests also check that nothing happens after it has been called.
 */
#include <gtest/gtest.h>

#include "core/log.h"
#include "platform/core/awaitables.h"
#include "platform/qt/resources.h"
#include "tests/platform/qt/ui_fixture.h"
#include "ui/kit/custom_element.h"
#include "ui/kit/element_tools.h"
#include "ui/kit/event_extensions.h"

using namespace platform::ui;
using ui_test::UiFixture;

namespace {

// Adds nothing to the base class, so what the tests see is the work of its constructor alone.
class SheetWidget : public CustomElement {
public:
    explicit SheetWidget(const QString& styleRes) : CustomElement(styleRes) {}
};

TEST(CustomElement, OneResourceLoadPerSheetNameForEveryWidget) {
    const int before = Resources::StyleSheetLoadCount();
    SheetWidget a("SwitchItems");
    SheetWidget b("SwitchItems");
    SheetWidget c("styles/SwitchItems");  // the path form names the same file, cached under its own name
    // At most two, one for each spelling of the name. An upper bound, because the cache is shared
    // and an earlier test may already have loaded the sheet.
    EXPECT_LE(Resources::StyleSheetLoadCount() - before, 2);
    ASSERT_EQ(a.StyleSheets().size(), 1u);
    // The very same sheet object, not an equal copy.
    EXPECT_EQ(a.StyleSheets()[0], b.StyleSheets()[0]);
    EXPECT_EQ(CustomElement::StyleSheetCache().count("SwitchItems"), 1u);
    // By now the sheet is surely cached, so from here the count can be compared exactly.
    const int after = Resources::StyleSheetLoadCount();
    SheetWidget d("SwitchItems");
    EXPECT_EQ(Resources::StyleSheetLoadCount(), after);
}

TEST(CustomElement, MissingSheetWarnsOnEveryConstructionAndIsNotCached) {
    // Must exist before the first widget, since the warning is written during construction.
    platform::Log::ScopedCapture log;
    SheetWidget a("NoSuchSheet");
    SheetWidget b("NoSuchSheet");
    // Two widgets, two warnings: the failed lookup leaves no entry in the cache, so the second
    // widget tries again.
    EXPECT_EQ(log.Count("StyleSheet 'NoSuchSheet' No found."), 2u);
    EXPECT_TRUE(a.StyleSheets().empty());
    EXPECT_EQ(CustomElement::StyleSheetCache().count("NoSuchSheet"), 0u);
    // An empty name means no sheet is wanted, so it adds no warning and the count stays at 2.
    SheetWidget none("");
    EXPECT_EQ(log.Count("No found"), 2u);
}

TEST(CustomElement, ChildrenGetTheirClassListsOnlyWhenTheCountsMatch) {
    Element parent;
    auto* a = new Element();
    auto* b = new Element();
    CustomElement::AddChildrenToElement(&parent, {a, b}, {{"x", "y"}, {"z"}});
    EXPECT_EQ(a->GetClasses(), QStringList({"x", "y"}));
    EXPECT_EQ(b->GetClasses(), QStringList({"z"}));
    auto* c = new Element();
    auto* d = new Element();
    // Two children but one class list: both children are still added, and neither gets a class,
    // not even the one that has a list.
    CustomElement::AddChildrenToElement(&parent, {c, d}, {{"x"}});
    EXPECT_TRUE(c->GetClasses().isEmpty());
    EXPECT_TRUE(d->GetClasses().isEmpty());
    EXPECT_EQ(parent.ChildCount(), 4);
    auto* named = CustomElement::CreateNamedElement("row");
    EXPECT_EQ(named->Name(), "row");
    EXPECT_EQ(named->GetClasses(), QStringList({"row"}));
    ElementTools::AddToClassesList(named, {"row", "b"});
    EXPECT_EQ(named->GetClasses(), QStringList({"row", "b"}));  // a class already there stays once
    // It was never added to a parent, so the test has to delete it.
    delete named;
}

TEST_F(UiFixture, SpinnerTurnsAndPulsesOnItsSchedule) {
    auto* e = Make();
    auto* flat = Make();
    ElementTools::SetLoopAnimationRotation(e);
    // The flag leaves out the pulse: the element turns on the same schedule and its scale is never
    // set.
    ElementTools::SetLoopAnimationRotation(flat, true);
    clock.Advance(999);
    EXPECT_FALSE(e->Style().Rotate().has_value());
    clock.Advance(1);
    // The first run comes at 1000 ms, not at once. The next is 1600 ms later and carries the angle
    // on from -360 to -720 while the scale goes from 0.88 to 1.05.
    EXPECT_EQ(e->Style().Rotate(), std::optional<float>(-360.0f));
    EXPECT_FLOAT_EQ(e->Style().GetScale()->X, 0.88f);
    clock.Advance(1600);
    EXPECT_EQ(e->Style().Rotate(), std::optional<float>(-720.0f));
    EXPECT_FLOAT_EQ(e->Style().GetScale()->Y, 1.05f);
    EXPECT_EQ(flat->Style().Rotate(), std::optional<float>(-720.0f));
    EXPECT_FALSE(flat->Style().GetScale().has_value());
}

TEST_F(UiFixture, SpinnerPausedBeforeItsFirstRunNeverTurns) {
    auto* e = Make();
    auto pause = ElementTools::SetLoopAnimationRotation(e);
    clock.Advance(500);
    // At 500 ms the first run is still pending. The pause has to cancel it too, not just the
    // repeats after it.
    pause();
    clock.Advance(5000);
    EXPECT_FALSE(e->Style().Rotate().has_value());
}

TEST_F(UiFixture, WaitForTransitionEndIgnoresDescendants) {
    Use(".p { opacity: 1; transition: opacity 300ms; } .c { opacity: 1; transition: opacity 100ms; } .off { opacity: 0; }");
    auto* parent = Make("p");
    auto* child = Make("c", parent);
    // The wait starts before the classes change, so that it is already listening when the
    // transitions run.
    auto wait = ElementTools::WaitForTransitionEnd(parent);
    child->AddToClassList("off");
    parent->AddToClassList("off");
    // At 150 ms the child's 100 ms transition is over and the parent's 300 ms one is not; at 350
    // ms both are. An end event from a child reaches its parent too, so the wait has to look at
    // where it came from.
    clock.Advance(150);
    EXPECT_FALSE(wait.IsCompleted());  // only the child's transition has ended
    clock.Advance(200);
    EXPECT_TRUE(wait.IsCompleted());
}

TEST_F(UiFixture, ClickOutsideCountsEdgesLikeTheBoxDoes) {
    Use(".area { width: 300px; height: 200px; } .box { position: absolute; left: 100px; top: 50px; width: 40px; height: 30px; }");
    auto* area = Make("area");
    auto* box = Make("box", area);
    int outside = 0;
    auto undo = ElementTools::AddEventListenerClickOut(box, [&] { ++outside; });
    // The box covers x from 100 up to but not including 140 and y from 50 up to but not including
    // 80. Left and top edges belong to it, right and bottom edges don't.
    ClickPanelAt({100, 50});   // left and top edges: inside
    EXPECT_EQ(outside, 0);
    ClickPanelAt({140, 60});   // left + width: outside
    EXPECT_EQ(outside, 1);
    ClickPanelAt({110, 80});   // top + height: outside
    EXPECT_EQ(outside, 2);
    undo();
    ClickPanelAt({5, 5});
    EXPECT_EQ(outside, 2);
}

TEST_F(UiFixture, PlaceholderShowsWhileEmptyAndUnfocused) {
    auto* field = Make<TextField>();
    std::vector<QString> changes;
    field->RegisterCallback<ChangeEvent<QString>>([&](ChangeEvent<QString>& e) { changes.push_back(e.NewValue); });
    ElementTools::SetPlaceholderTextField(field, "Name");
    // The placeholder is the field's actual value, so code that reads Value sees "Name" while the
    // field is empty. It is put in without a change event, or listeners would take it for input.
    EXPECT_EQ(field->Value(), "Name");
    EXPECT_TRUE(field->ClassListContains("text-field__placeholder"));
    EXPECT_TRUE(changes.empty());
    // Qt gives keyboard focus to a widget in an active window, and the events have to be processed
    // before the focus handlers have run.
    panel.activateWindow();
    field->Focus();
    QApplication::processEvents();
    EXPECT_EQ(field->Value(), "");
    EXPECT_FALSE(field->ClassListContains("text-field__placeholder"));
    // Taking the placeholder out on focus does send a change event, with an empty value.
    EXPECT_EQ(changes, std::vector<QString>{""});
    field->SetValue("typed");
    field->Blur();
    QApplication::processEvents();
    EXPECT_EQ(field->Value(), "typed");
    EXPECT_FALSE(field->ClassListContains("text-field__placeholder"));
}

TEST_F(UiFixture, PlaceholderLeavesAFieldWithTextAlone) {
    auto* field = Make<TextField>();
    field->SetValueWithoutNotify("kept");
    ElementTools::SetPlaceholderTextField(field, "Name");
    EXPECT_EQ(field->Value(), "kept");
    EXPECT_FALSE(field->ClassListContains("text-field__placeholder"));
}

TEST(EventExtensions, OnceListenerRunsOnceAndItsUndoIsHarmlessAfterwards) {
    platform::Event<> ev;
    int calls = 0;
    auto undo = EventExtensions::OnceEventListener(ev, [&] { ++calls; });
    ev.Invoke();
    ev.Invoke();
    EXPECT_EQ(calls, 1);
    // The listener has unsubscribed itself, so a later undo finds nothing to remove and may be
    // called any number of times.
    EXPECT_EQ(ev.Count(), 0u);
    undo();
    undo();

    platform::Event<int> valued;
    std::vector<int> got;
    auto early = EventExtensions::OnceEventListener<int>(valued, [&](int v) { got.push_back(v); });
    auto kept = EventExtensions::OnceEventListener<int>(valued, [&](int v) { got.push_back(v * 10); });
    // Undone before the first Invoke, so it never runs. The other one hears 3, adds 30, and is
    // gone when 4 comes.
    early();
    valued.Invoke(3);
    valued.Invoke(4);
    EXPECT_EQ(got, std::vector<int>{30});
    // A null listener is refused when it subscribes, not later when the event fires.
    EXPECT_THROW(EventExtensions::OnceEventListener(ev, nullptr), std::invalid_argument);
}

}  // namespace
