// The side bar's controller: Home and Settings over a fake screen flow, and the sets the flow
// publishes.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "screens/shell/settings_modal_controller.h"
#include "screens/shell/side_bar_controller.h"
#include "tests/ui/kit/screen_flow_fake.h"
#include "tests/ui/kit/side_bar_fixture.h"
#include "ui/kit/side_bar.h"

using namespace platform::ui;
using ui_test::FakeScreenFlow;
using ui_test::SideBarFixture;

namespace {

// Drives the real controllers against a fake flow that records switches and publishes button sets.
// The settings controller comes first because the side bar's controller keeps a pointer to it.
struct SideBarControllerFixture : SideBarFixture {
    void SetUp() override {
        SideBarFixture::SetUp();
        settingsController = std::make_unique<SettingsModalController>(&panel);
        settingsController->Initialize();
        controller = std::make_unique<SideBarController>(&panel, settingsController.get());
        controller->Initialize();
    }
    void TearDown() override {
        // Released in the reverse order, so the pointer to the settings controller never dangles,
        // and before the base fixture is torn down.
        controller.reset();
        settingsController.reset();
        SideBarFixture::TearDown();
    }
    FakeScreenFlow flow;
    std::unique_ptr<SettingsModalController> settingsController;
    std::unique_ptr<SideBarController> controller;
};

TEST_F(SideBarControllerFixture, HomeGoesHomeFromTheSetupScreenAndToTheSetupScreenFromAnyOther) {
    struct Case {
        bool setupCurrent;
        FakeScreenFlow::Switch expected;
    };
    for (const Case& c : {Case{true, FakeScreenFlow::Switch::Initial}, Case{false, FakeScreenFlow::Switch::Setup}}) {
        // The record is emptied for each case; otherwise the second press would leave two entries
        // and fail the size check.
        flow.Switches.clear();
        flow.SetupCurrent = c.setupCurrent;
        Click(SideBar::HomeButton()->InnerButton());
        ASSERT_EQ(flow.Switches.size(), 1u);
        EXPECT_EQ(flow.Switches[0], c.expected) << c.setupCurrent;
    }
}

TEST_F(SideBarControllerFixture, PublishedSetsReachTheSideBarAndSettingsOpensTheModal) {
    // Entering a screen publishes its set, here two buttons, which must then be the ones the bar
    // shows.
    auto a = Set(2);
    flow.Enter(a, AlignmentSteps::SETUP);
    EXPECT_EQ(Shown(), AsElements(a));
    Click(SideBar::SettingsButton()->InnerButton());
    // The modal is attached by the press itself but counts as active only after some time has
    // passed.
    EXPECT_EQ(settingsController->Modal()->Parent(), &panel);
    clock.Advance(100);
    EXPECT_TRUE(settingsController->Modal()->IsActive());
}

}  // namespace
