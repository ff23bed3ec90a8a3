/*
 * Checks how elements take their style from sheets, classes and inline values, and how they
 * animate, schedule work, hold children and report what must be repainted. A typical test gives
 * the fixture a sheet with Use, builds elements with Make, changes a class, an inline value or the
 * tree, and reads the result back through Resolved, Box or a grabbed picture. Transitions and
 * scheduled items move on the fixture's fake clock, so a test advances it by hand and can name the
 * exact time of a run. Elements taken out of the tree belong to the test, which deletes them or
 * adds them again.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "platform/qt/text_element.h"
#include "tests/platform/qt/ui_fixture.h"

using namespace platform::ui;
using ui_test::UiFixture;

namespace {

// While both classes are on, two rules of equal weight set the background and the later one wins.
// The size comes from the first rule alone and must survive the change.
TEST_F(UiFixture, ClassSelectorPaintsAndFollowsClassChanges) {
    Use(".box { width: 100px; height: 50px; background-color: #ff0000; } .box--on { background-color: #00ff00; }");
    auto* box = Make("box");
    EXPECT_EQ(Grab().pixelColor(10, 10), QColor(255, 0, 0));
    box->AddToClassList("box--on");
    EXPECT_EQ(Grab().pixelColor(10, 10), QColor(0, 255, 0));
    box->RemoveFromClassList("box--on");
    EXPECT_EQ(Grab().pixelColor(10, 10), QColor(255, 0, 0));
    EXPECT_EQ(box->Resolved().LayoutWidth(), 100.0f);
    EXPECT_EQ(box->GetClasses(), QStringList({"box"}));
}

TEST_F(UiFixture, AncestorClassChangeRestylesDescendants) {
    Use(".item { width: 20px; height: 10px; } .list--wide .item { width: 60px; }");
    auto* list = Make("list");
    auto* item = Make("item", list);
    EXPECT_EQ(Box(item).width(), 20);
    // The class goes on the list, yet the width that changes is the item's: a class change has to
    // restyle the whole subtree, since a selector such as ".list--wide .item" can match further
    // down.
    list->AddToClassList("list--wide");
    EXPECT_EQ(Box(item).width(), 60);
    list->RemoveFromClassList("list--wide");
    EXPECT_EQ(Box(item).width(), 20);
}

TEST_F(UiFixture, InlineStyleWinsOverSheetUntilCleared) {
    Use(".b { width: 30px; height: 30px; rotate: 45deg; }");
    auto* b = Make("b");
    EXPECT_FLOAT_EQ(b->Resolved().Rotate(), 45.0f);
    // The angle is kept as given: -360 is not reduced to 0, although both look the same at rest.
    // Clearing the inline value uncovers the sheet's 45 degrees again.
    b->Style().SetRotate(-360);
    EXPECT_FLOAT_EQ(b->Resolved().Rotate(), -360.0f);
    EXPECT_EQ(b->Style().Rotate(), std::optional<float>(-360.0f));
    b->Style().Clear(StyleProp::Rotate);
    EXPECT_FLOAT_EQ(b->Resolved().Rotate(), 45.0f);
    EXPECT_FALSE(b->Style().Rotate().has_value());
}

TEST_F(UiFixture, SheetsAttachedToAnElementStyleOnlyItsSubtree) {
    auto* styled = Make();
    auto* other = Make();
    // Both inner elements carry the class x, so the one thing that tells them apart is which
    // parent holds the sheet.
    styled->AddStyleSheet(StyleSheet::FromText(".x { width: 77px; height: 5px; }"));
    auto* inside = Make("x", styled);
    auto* outside = Make("x", other);
    EXPECT_EQ(Box(inside).width(), 77);
    EXPECT_NE(Box(outside).width(), 77);
}

TEST_F(UiFixture, TransitionRunsOnFrameClockAndEndsOnce) {
    Use(".fade { opacity: 0; transition: opacity 300ms linear; } .fade--on { opacity: 1; }");
    auto* e = Make("fade");
    EXPECT_FLOAT_EQ(e->Resolved().Opacity(), 0.0f);
    int ends = 0;
    e->RegisterCallback<TransitionEndEvent>([&](TransitionEndEvent& ev) {
        // The listener counts the end of this element's opacity transition and nothing else, so an
        // end raised for another property or by a child would not hide a missing or doubled one.
        if (ev.Target == e && ev.AffectsProperty(StyleProp::Opacity)) ++ends;
    });
    e->AddToClassList("fade--on");
    // The class change alone moves nothing; the value leaves 0 with the frames that follow.
    EXPECT_FLOAT_EQ(e->Resolved().Opacity(), 0.0f);
    clock.Advance(150);
    // Half of 300 ms gives 0.5. One 16 ms frame is worth 16 / 300, about 0.053, so the tolerance
    // of 0.06 allows the animation to be one frame off.
    EXPECT_NEAR(e->Resolved().Opacity(), 0.5f, 0.06f);
    EXPECT_EQ(ends, 0);
    clock.Advance(150);
    EXPECT_FLOAT_EQ(e->Resolved().Opacity(), 1.0f);
    EXPECT_EQ(ends, 1);
    clock.Advance(500);
    EXPECT_EQ(ends, 1);
}

TEST_F(UiFixture, RetargetedTransitionStartsFromTheCurrentValue) {
    Use(".m { translate: 0 0; transition: translate 200ms linear; } .m--out { translate: -100px 0; }");
    auto* e = Make("m");
    e->AddToClassList("m--out");
    clock.Advance(100);
    const float halfway = e->Resolved().GetTranslate().X.Value;
    // After 100 of 200 ms the element is at about -50 px. A 16 ms frame moves it 8 px, which is
    // the tolerance.
    EXPECT_NEAR(halfway, -50.0f, 8.0f);
    e->RemoveFromClassList("m--out");
    clock.Tick();
    // Heads back from about -50, not from -100 or 0.
    EXPECT_GT(e->Resolved().GetTranslate().X.Value, halfway);
    EXPECT_LT(e->Resolved().GetTranslate().X.Value, 0.0f);
    clock.Advance(200);
    EXPECT_FLOAT_EQ(e->Resolved().GetTranslate().X.Value, 0.0f);
}

TEST_F(UiFixture, ValuesApplyAtOnceUntilTheElementIsStyledInThePanel) {
    // Built outside the panel on purpose: both classes are on before the first styling, so the
    // opacity is 1 at once and does not climb from 0.2.
    auto* e = new Element();
    e->AddStyleSheet(StyleSheet::FromText(".s { opacity: 0.2; transition: opacity 300ms; } .s--on { opacity: 1; }"));
    e->AddToClassList("s");
    e->AddToClassList("s--on");
    panel.Add(e);  // first styling inside the panel: no transition from anything
    EXPECT_FLOAT_EQ(e->Resolved().Opacity(), 1.0f);
    e->RemoveFromClassList("s--on");
    clock.Tick();
    EXPECT_GT(e->Resolved().Opacity(), 0.2f);  // now it animates
    e->RemoveFromHierarchy();  // out of the tree the transition jumps to its end
    EXPECT_FLOAT_EQ(e->Resolved().Opacity(), 0.2f);
    // Removal from the tree does not delete the element, so the test has to.
    delete e;
}

TEST_F(UiFixture, InlineTransitionAnimatesInlineChanges) {
    auto* fill = new Element();
    fill->Style().SetTransitions({{"translate", 200, 0, QEasingCurve::Linear}});
    // Set before the element joins the panel, so this value applies directly; the same call
    // further down, on a styled element, starts the 200 ms transition.
    fill->Style().SetTranslate({Length::Percent(-100), Length::Percent(0)});
    panel.Add(fill);
    clock.Tick();
    EXPECT_FLOAT_EQ(fill->Resolved().GetTranslate().X.Value, -100.0f);
    fill->Style().SetTranslate({Length::Percent(0), Length::Percent(0)});
    clock.Advance(100);
    EXPECT_NEAR(fill->Resolved().GetTranslate().X.Value, -50.0f, 9.0f);
    // Both ends are percentages, and the value in between stays one: -50 means half of the
    // element's own size, not pixels.
    EXPECT_EQ(fill->Resolved().GetTranslate().X.Unit, LengthUnit::Percent);
    EXPECT_EQ(fill->Resolved().TransitionDurationsMs(), std::vector<int>({200}));
}

TEST_F(UiFixture, TransitionEndBubblesWithTheChildAsTarget) {
    Use(".c { opacity: 1; transition: opacity 100ms; } .c--off { opacity: 0; }");
    auto* parent = Make();
    auto* child = Make("c", parent);
    std::vector<Element*> targets;
    // The parent has no transition of its own, so what arrives here has bubbled up from the child.
    // 200 ms is ample for the child's 100 ms transition.
    parent->RegisterCallback<TransitionEndEvent>([&](TransitionEndEvent& ev) { targets.push_back(ev.Target); });
    child->AddToClassList("c--off");
    clock.Advance(200);
    ASSERT_EQ(targets.size(), 1u);
    EXPECT_EQ(targets[0], child);
}

TEST_F(UiFixture, SchedulerRunsOnFrameClockOnlyWhileAttached) {
    auto* e = Make();
    std::vector<int64_t> runs;
    auto item = e->Schedule().Execute([&] { runs.push_back(clock.NowMs()); });
    // The first run is due after 100 ms and later ones are counted from the due time, not from the
    // frame that ran them. The run due at 150 happens at 164, and the next is still due at 200;
    // counted from 164 it would be due at 214 and be missing from the list below.
    item->StartingIn(100).Every(50);
    clock.Advance(99);
    EXPECT_TRUE(runs.empty());
    clock.Advance(1);
    clock.Advance(100);
    // Due at 150 and 200; the 16 ms frames land on 164 and exactly on 200.
    EXPECT_EQ(runs, std::vector<int64_t>({100, 164, 200}));
    e->RemoveFromHierarchy();
    clock.Advance(200);
    EXPECT_EQ(runs.size(), 3u);
    // Runs missed while detached are not made up: 200 ms passed with a 50 ms period, yet the first
    // frame after the return adds a single run.
    panel.Add(e);
    clock.Tick();
    EXPECT_EQ(runs.size(), 4u);
    item->Pause();
    clock.Advance(300);
    EXPECT_EQ(runs.size(), 4u);
    EXPECT_FALSE(item->IsActive());
}

// Between its runs a repeating item leaves the loop asleep until it is due, and a frame ticked
// then runs it on time: the loop is ticked only when it asks.
TEST_F(UiFixture, AWaitingScheduledItemLetsTheLoopSleepUntilItIsDue) {
    auto* e = Make();
    // Work left over from adding the element is settled first; otherwise the loop could ask for a
    // frame at once and fail the check against Now below.
    panel.LayoutNow();
    clock.Tick();
    std::vector<int64_t> runs;
    auto item = e->Schedule().Execute([&] { runs.push_back(clock.NowMs()); });
    item->StartingIn(1000).Every(1600);
    auto& loop = clock.Loop();
    int ticks = 0;
    while (runs.size() < 3) {
        const auto due = loop.NextTick();
        ASSERT_NE(due.kind, platform::TickDue::Kind::Never) << "the item's next run is due";
        ASSERT_NE(due.kind, platform::TickDue::Kind::Now) << "nothing moves at " << clock.NowMs();
        // Jumps straight to the time the loop asked for, and at least 1 ms ahead, so that time
        // moves on even if the due time has already been reached.
        loop.Tick(std::max(due.atMs, clock.NowMs() + 1));
        ++ticks;
    }
    const int64_t start = runs.empty() ? 0 : runs.front() - 1000;
    EXPECT_EQ(runs, std::vector<int64_t>({start + 1000, start + 2600, start + 4200}));
    // Three runs in three ticks: no frame was spent on waiting.
    EXPECT_EQ(ticks, 3);
    // Paused, it asks for no frame (the wake-up planned for its next run may be left).
    item->Pause();
    clock.Tick();
    EXPECT_NE(loop.NextTick().kind, platform::TickDue::Kind::Now);
    // A transition keeps the frames coming while it runs, and no longer.
    Use(".far { opacity: 0.5; transition: opacity 200ms; }");
    // The element is already styled in the panel, so the new class starts a transition and the
    // loop wants its next frame at once. After 300 ms the 200 ms transition is over and the demand
    // must be gone.
    e->AddToClassList("far");
    EXPECT_EQ(loop.NextTick().kind, platform::TickDue::Kind::Now);
    clock.Advance(300);
    EXPECT_NE(loop.NextTick().kind, platform::TickDue::Kind::Now);
}

TEST_F(UiFixture, ScheduledOnceItemRunsOnANextFrame) {
    auto* e = Make();
    int runs = 0;
    // With no start time or period the item runs once, and not inside this call: it waits for a
    // tick even though it is due already.
    e->Schedule().Execute([&] { ++runs; });
    EXPECT_EQ(runs, 0);
    clock.Tick();
    EXPECT_EQ(runs, 1);
    clock.Advance(500);
    EXPECT_EQ(runs, 1);
}

TEST_F(UiFixture, AttachAndDetachEventsReachTheWholeSubtreeOnce) {
    auto* outer = new Element();
    auto* inner = new Element();
    outer->Add(inner);
    int attaches = 0, detaches = 0;
    // The listeners sit on the inner element while the outer one is added and removed, so the
    // events must travel down the subtree. Joining outer before the panel is involved raises no
    // attach event, or the count would reach 2.
    inner->RegisterCallback<AttachToPanelEvent>([&](AttachToPanelEvent& ev) {
        EXPECT_EQ(ev.Destination, &panel);
        ++attaches;
    });
    inner->RegisterCallback<DetachFromPanelEvent>([&](DetachFromPanelEvent&) { ++detaches; });
    EXPECT_FALSE(inner->IsAttached());
    panel.Add(outer);
    EXPECT_TRUE(inner->IsAttached());
    EXPECT_EQ(inner->GetPanel(), &panel);
    outer->RemoveFromHierarchy();
    EXPECT_FALSE(inner->IsAttached());
    EXPECT_EQ(attaches, 1);
    EXPECT_EQ(detaches, 1);
    delete outer;
}

TEST_F(UiFixture, QueriesFindByNameAndClassInTreeOrder) {
    auto* a = Make("row");
    a->SetName("first");
    auto* label = Make<Label>("row__label", a);
    auto* b = Make("row");
    EXPECT_EQ(panel.Q("first"), a);
    EXPECT_EQ(panel.Q<Label>(), label);
    // An empty name sets no condition on the name, so this query goes by class alone, and the one
    // before it by type alone.
    EXPECT_EQ(panel.Q({}, "row__label"), label);
    EXPECT_EQ(panel.QueryAll({}, "row"), (std::vector<Element*>{a, b}));
    EXPECT_EQ(panel.Q("nothing"), nullptr);
}

TEST_F(UiFixture, ClearDeletesChildrenAndRemoveHandsThemBack) {
    auto* list = Make();
    auto* keep = Make({}, list);
    QPointer<Element> gone = Make({}, list);
    list->Remove(keep);
    EXPECT_EQ(list->ChildCount(), 1);
    EXPECT_EQ(keep->Parent(), nullptr);
    list->Clear();
    EXPECT_EQ(list->ChildCount(), 0);
    // Clear leaves the deletion to Qt's deferred delete event, which an ordinary processEvents
    // call may leave queued, so it is sent explicitly before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(gone.isNull());
    // Remove gave this child back to the caller, so Clear did not touch it.
    delete keep;
}

TEST_F(UiFixture, DeletedChildLeavesItsParentsList) {
    auto* list = Make();
    auto* child = Make({}, list);
    Make({}, list);
    // Deleted directly, without Remove: the child must take itself off the parent's list, or the
    // parent would keep a dangling pointer.
    delete child;
    EXPECT_EQ(list->ChildCount(), 1);
}

TEST_F(UiFixture, DisabledRulesSetOurOwnPropertiesToo) {
    Use(".d { width: 10px; height: 10px; opacity: 1; } .d:disabled { opacity: 0.25; }");
    auto* parent = Make();
    auto* d = Make("d", parent);
    // The child's own enabled flag is never changed, yet it must be restyled, because the
    // :disabled rule follows the effective state.
    parent->SetEnabled(false);  // the child is disabled with its parent
    EXPECT_FLOAT_EQ(d->Resolved().Opacity(), 0.25f);
    parent->SetEnabled(true);
    EXPECT_FLOAT_EQ(d->Resolved().Opacity(), 1.0f);
}

TEST_F(UiFixture, OverlayChildReachesBeyondItsParentAndStaysItsChild) {
    auto* box = Make();
    box->Style().SetWidth(Length::Px(50));
    box->Style().SetHeight(Length::Px(20));
    box->AddStyleSheet(StyleSheet::FromText(".pop { position: absolute; top: 100%; left: 0; width: 80px; height: 40px; "
                                            "background-color: #00ff00; }"));
    auto* pop = new Element();
    // The box is 50 by 20 px. At top 100% the pop starts at y = 20 and covers 80 by 40 px, so the
    // point (70, 50) used below is inside the pop but outside the box on both axes.
    pop->SetRendersInOverlay(true);
    pop->AddToClassList("pop");
    box->Add(pop);
    EXPECT_EQ(pop->Parent(), box);
    EXPECT_EQ(box->Children(), std::vector<Element*>{pop});
    EXPECT_EQ(Grab().pixelColor(70, 50), QColor(0, 255, 0));  // outside the box, drawn anyway
    int clicks = 0;
    // Registered on the box, so it counts clicks that bubble from the pop: drawing in the overlay
    // must not change the path of events.
    box->RegisterCallback<ClickEvent>([&](ClickEvent& e) {
        if (e.Target == pop) ++clicks;
    });
    ClickPanelAt({70, 50});
    EXPECT_EQ(clicks, 1);
    QPointer<Element> watch(pop);
    // Ownership follows the logical parent too: deleting the box deletes the pop, wherever it is
    // drawn.
    delete box;
    EXPECT_TRUE(watch.isNull());
}

TEST_F(UiFixture, InsertOrdersChildrenAndStacking) {
    auto* list = Make();
    auto* a = Make({}, list);
    auto* c = Make({}, list);
    auto* b = new Element();
    list->Insert(1, b);
    EXPECT_EQ(list->Children(), (std::vector<Element*>{a, b, c}));
    // The insert at 1 pushed c from index 1 to 2.
    EXPECT_EQ(list->IndexOf(c), 2);
}

}  // namespace

namespace {

TEST_F(UiFixture, CustomStylePropertiesFollowTheRuleThatApplies) {
    Use(".card { width: 40px; height: 20px; --accent-color: #5ADBFF; --label: big; }"
        " .card--alert { --accent-color: #FF4D4D; }");
    auto* card = Make("card");
    int resolved = 0;
    card->RegisterCallback<CustomStyleResolvedEvent>([&](CustomStyleResolvedEvent&) { ++resolved; });
    card->RepolishTree();
    EXPECT_EQ(card->CustomStyle("--accent-color").value_or(""), "#5ADBFF");
    EXPECT_EQ(card->CustomStyle("--label").value_or(""), "big");
    EXPECT_FALSE(card->CustomStyle("--missing").has_value());
    // Ordinary properties of the same rule still apply.
    EXPECT_EQ(Box(card).width(), 40.0);

    // Counts are compared with a snapshot because the number of earlier events is not fixed here;
    // what matters is that a change raises at least one more.
    const int before = resolved;
    card->AddToClassList("card--alert");
    EXPECT_EQ(card->CustomStyle("--accent-color").value_or(""), "#FF4D4D");
    EXPECT_GT(resolved, before);
    // The winning rule's list replaces the whole set.
    EXPECT_FALSE(card->CustomStyle("--label").has_value());

    card->RemoveFromClassList("card--alert");
    EXPECT_EQ(card->CustomStyle("--accent-color").value_or(""), "#5ADBFF");
    // A repolish that changes nothing raises nothing.
    const int settled = resolved;
    card->RepolishTree();
    EXPECT_EQ(resolved, settled);
}

}  // namespace

namespace {

// Parts of a box repainted in one frame reach the panel as the one rectangle that holds them (in
// panel coordinates, a pixel wider for antialiasing, cut to the box); a turned element, or a
// hidden one, adds no part; the panel's paint starts the next rectangle.
TEST_F(UiFixture, RepaintedPartsGoOutAsOneRectangle) {
    Use(".box { position: absolute; left: 50px; top: 40px; width: 200px; height: 100px; }");
    auto* box = Make("box");
    auto* turned = Make("box");
    turned->Style().SetRotate(30);
    auto* hidden = Make("box");
    hidden->Style().SetDisplay(platform::ui::Display::None);
    panel.LayoutNow();
    QCoreApplication::processEvents();
    // The first paint must have emptied the pending part, or the rectangles below would be joined
    // with what was left of it.
    ASSERT_TRUE(panel.PendingDirtyPart().isEmpty());

    box->MarkDirtyRepaint(QRectF(10.5, 10, 5, 5));
    // The box is at (50, 40), so the part spans x 60.5 to 65.5 and y 50 to 55 in the panel. A
    // pixel wider on each side gives 59.5 to 66.5 and 49 to 56; rounded outwards to whole pixels
    // that is x 59 to 67, so 8 by 7 from (59, 49).
    EXPECT_EQ(panel.PendingDirtyPart(), QRect(59, 49, 8, 7));
    box->MarkDirtyRepaint(QRectF(190, 90, 30, 30));
    // The second part would reach past the box and is cut at its last pixel, (249, 139). The
    // two-point QRect includes both corners, so this is the union of both parts.
    EXPECT_EQ(panel.PendingDirtyPart(), QRect(QPoint(59, 49), QPoint(249, 139)));
    turned->MarkDirtyRepaint(QRectF(0, 0, 5, 5));
    hidden->MarkDirtyRepaint(QRectF(0, 0, 5, 5));
    EXPECT_EQ(panel.PendingDirtyPart(), QRect(QPoint(59, 49), QPoint(249, 139)));

    QCoreApplication::processEvents();
    EXPECT_TRUE(panel.PendingDirtyPart().isEmpty());
    box->MarkDirtyRepaint(QRectF(0, 0, 1, 1));
    // Widening would start at (49, 39), but the cut to the box leaves 2 by 2 pixels from its
    // corner. The earlier rectangle is gone, since the paint has used it up.
    EXPECT_EQ(panel.PendingDirtyPart(), QRect(50, 40, 2, 2));
}

}  // namespace
