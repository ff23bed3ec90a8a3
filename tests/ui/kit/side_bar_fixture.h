#pragma once
// A side bar in the test panel, and screen sets whose buttons the fixture owns.
#include <gtest/gtest.h>

#include <vector>

#include "tests/platform/qt/ui_fixture.h"
#include "ui/kit/action_button.h"
#include "ui/kit/side_bar.h"

namespace ui_test {

using namespace platform::ui;

struct SideBarFixture : ui_test::UiFixture {
    void SetUp() override {
        UiFixture::SetUp();
        panel.resize(1024, 768);
        bar = new SideBar();
        panel.Add(bar);
    }
    void TearDown() override {
        delete bar;
        for (auto* b : owned) delete b;
    }
    // A screen's set: the screen owns its buttons.
    std::vector<ActionButton*> Set(int n) {
        std::vector<ActionButton*> set;
        for (int i = 0; i < n; ++i) {
            auto* b = new ActionButton([] {}, QString("B%1").arg(owned.size()));
            owned.push_back(b);
            set.push_back(b);
        }
        return set;
    }
    // The screen buttons in the column (the logo is its first child).
    std::vector<Element*> Shown() {
        auto children = bar->ContainerButtons()->HierarchyChildren();
        EXPECT_FALSE(children.empty());
        EXPECT_EQ(children.front(), bar->Logo());
        return {children.begin() + 1, children.end()};
    }
    static std::vector<Element*> AsElements(const std::vector<ActionButton*>& v) { return {v.begin(), v.end()}; }
    float Slide() {
        auto t = bar->ContainerButtons()->Style().GetTranslate();
        return t ? t->X.Value : 0.0f;
    }

    SideBar* bar = nullptr;
    std::vector<ActionButton*> owned;
};

}  // namespace ui_test
