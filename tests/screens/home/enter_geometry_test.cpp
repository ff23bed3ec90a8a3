// The geometry mode's hidden entry: a long press on the home screen's logo loads the geometry
// scene, and its Home on the setup screen brings the alignment scene back.
#include "app/geometry_scene.h"
#include "geometry/screens/geometry_screen_manager.h"
#include "geometry/screens/geometry_side_bar.h"
#include "platform/qt/ui_document.h"
#include "tests/screens/home/home_fixture.h"

namespace HomeTest {
namespace {

class EnterGeometry : public HomeFixture {
protected:
    void SetUp() override { Start(); }
    QPoint LogoAt() {
        Layout();
        auto* logo = Panel()->Logo();
        return logo->mapTo(Root()->window(), logo->rect().center());
    }
    // The events arrive at once; the clock stays where it is.
    void PressLogo() { QTest::mousePress(Root()->window()->windowHandle(), Qt::LeftButton, {}, LogoAt()); }
    void ReleaseLogo() { QTest::mouseRelease(Root()->window()->windowHandle(), Qt::LeftButton, {}, LogoAt()); }
    std::string Active() const { return scenes.ActiveSceneName(); }
};

TEST_F(EnterGeometry, AHoldOfThreeSecondsOnTheLogoLoadsTheGeometrySceneAndAnEarlierReleaseDoesNot) {
    ASSERT_TRUE(scenes.IsRegistered(Geometry::GEOMETRY_SCENE));
    ASSERT_NE(Panel()->Logo(), nullptr);

    // Let go 1 ms early: nothing.
    PressLogo();
    EXPECT_TRUE(Panel()->IsEnteringGeometry());
    clock.Advance(HomeUI::ENTER_GEOMETRY_HOLD_MS - 1);
    ReleaseLogo();
    EXPECT_FALSE(Panel()->IsEnteringGeometry());
    clock.Advance(HomeUI::ENTER_GEOMETRY_HOLD_MS + 100);
    EXPECT_EQ(Active(), ALIGNMENT_SCENE);

    // A second press starts the countdown over.
    PressLogo();
    clock.Advance(2000);
    PressLogo();
    clock.Advance(HomeUI::ENTER_GEOMETRY_HOLD_MS - 1);
    EXPECT_EQ(Active(), ALIGNMENT_SCENE) << "5 s after the first press, but not yet 3 s after the second";
    // The scene loads on the frame after the countdown ends.
    clock.Advance(1 + 2 * platform::FakeClock::FRAME_MS);
    EXPECT_EQ(Active(), Geometry::GEOMETRY_SCENE);
    EXPECT_NE(Geometry::ScreenManager::Instance(), nullptr);
    EXPECT_EQ(Home(), nullptr) << "the alignment scene is gone";
}

TEST_F(EnterGeometry, HomeOnTheGeometrySetupScreenComesBackToTheHomeScreen) {
    PressLogo();
    ASSERT_TRUE(clock.RunUntilTrue([&] { return Active() == Geometry::GEOMETRY_SCENE; }, 4000));
    auto* manager = Geometry::ScreenManager::Instance();
    ASSERT_NE(manager, nullptr);
    ASSERT_TRUE(clock.RunUntilTrue([&] { return manager->IsActive(Geometry::ScreenType::Setup); }, 3000));
    auto* document = scenes.FindObjectOfType<platform::ui::UIDocument>();
    ASSERT_NE(document, nullptr);
    auto* bar = document->RootVisualElement()->Q<Geometry::GeometrySideBar>();
    ASSERT_NE(bar, nullptr);
    clock.Advance(1500);
    auto* home = bar->HomeButton();
    ASSERT_NE(home, nullptr);
    home->Clicked().Invoke();
    ASSERT_TRUE(clock.RunUntilTrue([&] { return Active() == ALIGNMENT_SCENE; }, 3000));
    ASSERT_TRUE(clock.RunUntilTrue([&] { return Home() && Home()->IsEntryDone() && Panel(); }, 3000));
    EXPECT_EQ(Manager()->CurrentState(), Manager()->InitialState()) << "the alignment scene's home screen";
    // And the logo still opens the geometry mode.
    Root()->resize(1280, 800);
    Root()->show();
    PressLogo();
    ASSERT_TRUE(clock.RunUntilTrue([&] { return Active() == Geometry::GEOMETRY_SCENE; }, 4000));
}

}  // namespace
}  // namespace HomeTest
