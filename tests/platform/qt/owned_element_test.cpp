#include <gtest/gtest.h>

#include <QPointer>
#include <utility>
#include <vector>

#include "platform/qt/owned_element.h"
#include "tests/platform/qt/ui_fixture.h"

using platform::ui::Element;
using platform::ui::OwnedElement;
using ui_test::UiFixture;

namespace {

// Every way an element held for a non-widget can go, against one that sits in a tree: it is
// deleted once, taken out of the tree first, and a holder never touches what a parent deleted.
TEST_F(UiFixture, OwnedElementDeletesOnceWhicheverGoesFirst) {
    auto* list = Make("list");

    QPointer<Element> shown;
    {
        OwnedElement<Element> holder(Make("item", list));
        shown = holder.Get();
        ASSERT_EQ(list->HierarchyChildren().size(), 1u);
    }
    EXPECT_TRUE(shown.isNull()) << "the holder's end deletes the element";
    EXPECT_TRUE(list->HierarchyChildren().empty()) << "and takes it out of the tree first";

    OwnedElement<Element> outlived(Make("item", list));
    delete list;  // the parent goes first and deletes it
    EXPECT_FALSE(outlived);
    outlived.Reset();  // no second delete
    EXPECT_EQ(outlived.Get(), nullptr);
}

TEST_F(UiFixture, OwnedElementResetReleaseAndMove) {
    OwnedElement<Element> holder(new Element());
    QPointer<Element> first = holder.Get();
    holder.Reset(new Element());
    EXPECT_TRUE(first.isNull()) << "Reset deletes the element held before";
    QPointer<Element> second = holder.Get();
    holder.Reset(holder.Get());
    EXPECT_FALSE(second.isNull()) << "holding the same element again keeps it";

    Element* released = holder.Release();
    EXPECT_FALSE(holder);
    EXPECT_FALSE(second.isNull()) << "Release gives it up without deleting";

    OwnedElement<Element> target(new Element());
    QPointer<Element> replaced = target.Get();
    target = OwnedElement<Element>(released);
    EXPECT_TRUE(replaced.isNull()) << "a move onto a holder deletes what it held";
    EXPECT_EQ(target.Get(), released);

    // A vector of holders (a screen's buttons) keeps them through its own moves.
    std::vector<OwnedElement<Element>> many;
    std::vector<QPointer<Element>> watched;
    for (int i = 0; i < 8; ++i) {
        many.emplace_back(new Element());
        watched.emplace_back(many.back().Get());
    }
    std::erase_if(many, [&](const OwnedElement<Element>& e) { return e.Get() == watched[2] || e.Get() == watched[5]; });
    for (int i = 0; i < 8; ++i) EXPECT_EQ(watched[static_cast<size_t>(i)].isNull(), i == 2 || i == 5) << i;
    ASSERT_EQ(many.size(), 6u);
}

TEST_F(UiFixture, OwnedElementLeavesAShownElementToItsTree) {
    auto* list = Make("list");
    OwnedElement<Element> attached(Make("item", list));
    OwnedElement<Element> detached(new Element());
    QPointer<Element> inTree = attached.Get();
    QPointer<Element> outside = detached.Get();
    attached.ResetUnlessAttached();
    detached.ResetUnlessAttached();
    EXPECT_FALSE(attached) << "the holder lets go of a shown one";
    EXPECT_FALSE(inTree.isNull()) << "which stays in its tree";
    EXPECT_EQ(list->HierarchyChildren().size(), 1u);
    EXPECT_TRUE(outside.isNull()) << "one in no tree is deleted";
}

}  // namespace
