// The generic screen manager on the fake clock: its lock, unknown types, flowing panels and the
// timing of a switch.
#include <gtest/gtest.h>

#include <vector>

#include "geometry/screens/screen_manager.h"
#include "platform/core/fake_clock.h"
#include "platform/core/log.h"
#include "platform/qt/scene.h"
#include "platform/qt/ui_document.h"

namespace {

// The values are fixed because the manager's warnings print the number, as in "type 7". No screen
// is registered for Missing.
enum class Kind { A = 0, B = 1, C = 2, Missing = 7 };
using Manager = Libraries::ScreenManager<Kind>;

struct TestUI : Manager::ScreenUI {
    TestUI() : ScreenUI("TestUI") {}
};

// Counts the calls the manager makes and passes enter and exit on to the base class, so the real
// switching still runs.
struct TestScreen : Manager::Screen {
    explicit TestScreen(Kind kind, bool withUI = true) : Screen(kind), _withUI(withUI) {}
    void Initialize() override {
        ++Initialized;
        if (_withUI) _screenUI.Reset(new TestUI());
        // The tests compare button lists by pointer, so one button per screen is enough to tell
        // the menus apart.
        _sidebarButtons = {new ActionButton({}, "x")};
        SawManagerInInitialize = Manager() != nullptr;
    }
    void OnScreenEnter() override {
        ++Enters;
        Screen::OnScreenEnter();
    }
    void OnScreenExit() override {
        ++Exits;
        ++AllExits;
        Screen::OnScreenExit();
    }
    int Initialized = 0, Enters = 0, Exits = 0;
    // Static, because the count is read after the screen itself has been destroyed. It adds up
    // over all screens and tests, so a test that uses it sets it to zero first.
    static inline int AllExits = 0;
    // Starts as true, so that finding false proves Initialize ran and saw no manager.
    bool SawManagerInInitialize = true;
    bool _withUI;
};

// Has no UI and is a different class from TestScreen. The first serves the case of a screen
// without UI, the second the lookup with the wrong type.
struct OtherScreen : Manager::Screen {
    OtherScreen() : Screen(Kind::C) {}
};

// A panel that belongs to a set of screens instead of one: it is shown while the active screen is
// in the set.
struct Flowing : Manager::FlowingScreenUI {
    explicit Flowing(std::set<Kind> kinds) { _flowingScreens = std::move(kinds); }
    void Dispose() override { ++Disposed; }
    static inline int Disposed = 0;
};

// Is both an element in the document and the side bar interface, and keeps every menu it is given
// in order, so the last entry is the current one.
struct SideBarProbe : platform::ui::Element, Libraries::IScreenSideBar {
    void Initialize(std::function<void()>, std::function<void()>) override {}
    void ChangeMenu(const std::vector<ActionButton*>& buttons) override { Menus.push_back(buttons); }
    std::vector<std::vector<ActionButton*>> Menus;
};

struct TestManager : Manager {
    using Manager::Manager;
    // Creates the panels when the manager asks for them and keeps plain pointers for the tests. A
    // and B share one panel, C has its own, so a switch can keep a panel or exchange it.
    std::vector<QPointer<FlowingScreenUI>> FlowingScreenUIs() override {
        FlowA = new Flowing({Kind::A, Kind::B});
        FlowC = new Flowing({Kind::C});
        return {FlowA, FlowC};
    }
    // Records the requested type, even one for which there is no screen.
    void OnChangeScreenType(Kind kind) override { Hooks.push_back(kind); }
    std::vector<Kind> Hooks;
    Flowing* FlowA = nullptr;
    Flowing* FlowC = nullptr;
};

struct ManagerFixture : ::testing::Test {
    // Declared before the scenes and therefore destroyed after them, so the clock outlives the
    // manager and the screens that run on it.
    platform::FakeClock clock;
    platform::scene::SceneManager scenes;
    platform::Log::ScopedCapture log;
    TestManager* manager = nullptr;
    TestScreen* a = nullptr;
    TestScreen* b = nullptr;
    OtherScreen* c = nullptr;
    SideBarProbe* bar = nullptr;
    platform::ui::Element* content = nullptr;

    void Build(bool enterFirst) {
        scenes.Register("S", [this, enterFirst](platform::scene::Scene& scene) {
            auto& doc = scene.CreateObject("UI").AddComponent<platform::ui::UIDocument>();
            content = new platform::ui::Element();
            content->SetName("screen-content");
            bar = new SideBarProbe();
            doc.RootVisualElement()->Add(bar);
            doc.RootVisualElement()->Add(content);
            auto& object = scene.CreateObject("Manager");
            // Leaves the third argument, the lock time, at its default, which the lock test below
            // finds to be one second.
            manager = &object.AddComponent<TestManager>(&doc, false);
            // Has to be set before Initialize, where it decides whether the first screen is
            // entered.
            manager->_firstScreenEnterOnStart = enterFirst;
            // The order of the children matters: the first one becomes the active screen.
            a = &object.CreateChild("A").AddComponent<TestScreen>(Kind::A);
            b = &object.CreateChild("B").AddComponent<TestScreen>(Kind::B);
            c = &object.CreateChild("C").AddComponent<OtherScreen>();
        });
        scenes.LoadSceneNow("S");
        manager->Initialize();
    }
    bool InContent(platform::ui::Element* e) const { return e && e->Parent() == content; }
    // Visibility is a style class, apart from being in the tree: an element can be in the content
    // and not yet, or no longer, visible.
    bool Visible(platform::ui::Element* e) const { return e && e->ClassListContains("visible"); }
};

TEST_F(ManagerFixture, InitializeRegistersInChildOrderAndEntersTheFirstScreenOnlyWhenAsked) {
    Build(false);
    EXPECT_EQ(a->Initialized, 1);
    EXPECT_FALSE(a->SawManagerInInitialize) << "a screen's Initialize runs before it knows its manager";
    EXPECT_EQ(a->Manager(), manager);
    EXPECT_EQ(manager->Active(), a);
    // Being active and having been entered are two things here: the first screen is active from
    // Initialize on, yet its enter method has not run.
    EXPECT_EQ(a->Enters, 0);
    EXPECT_FALSE(InContent(a->GetScreenUI()));
    EXPECT_TRUE(bar->Menus.empty());
    clock.Advance(200);
    EXPECT_FALSE(InContent(manager->FlowA)) << "no flowing UI before the first transition";
}

TEST_F(ManagerFixture, WithFirstEnterTheFirstScreenShowsOneFrameAfterInitialize) {
    Build(true);
    EXPECT_EQ(a->Enters, 1);
    EXPECT_TRUE(InContent(a->GetScreenUI()));
    ASSERT_EQ(bar->Menus.size(), 1u);
    EXPECT_EQ(bar->Menus[0], a->SidebarButtons());
    EXPECT_FALSE(Visible(a->GetScreenUI()));
    clock.Tick();
    EXPECT_TRUE(Visible(a->GetScreenUI())) << "visible one frame after insertion";
}

TEST_F(ManagerFixture, ATransitionHoldsTheLockForItsDurationAndDropsRequestsMeanwhile) {
    Build(true);
    clock.Advance(100);
    manager->SetActive(Kind::B);
    EXPECT_EQ(manager->Active(), b);
    EXPECT_EQ(a->Exits, 1);
    EXPECT_EQ(b->Enters, 1);
    // Entering the first screen did not call the hook; otherwise A would stand before B.
    EXPECT_EQ(manager->Hooks, std::vector<Kind>{Kind::B});

    // 990 ms falls just inside the one second lock, and the 20 ms added below make 1010, just
    // outside it. The same request is dropped the first time and carried out the second.
    clock.Advance(990);
    manager->SetActive(Kind::A);  // within the second: dropped, not queued
    EXPECT_EQ(manager->Active(), b);
    EXPECT_EQ(manager->Hooks.size(), 1u);
    clock.Advance(20);
    EXPECT_EQ(manager->Active(), b) << "nothing was queued";
    manager->SetActive(Kind::A);
    EXPECT_EQ(manager->Active(), a);
    EXPECT_EQ(manager->Hooks, (std::vector<Kind>{Kind::B, Kind::A}));
}

TEST_F(ManagerFixture, TheActiveTypeReturnsAtOnceWithoutLockHookOrFlowingChange) {
    Build(true);
    manager->SetActive(Kind::A);
    EXPECT_FALSE(manager->IsTransitioning());
    EXPECT_TRUE(manager->Hooks.empty());
    EXPECT_EQ(a->Exits, 0);
    EXPECT_FALSE(InContent(manager->FlowA));
    // Goes through only if the request for A above left the lock open.
    manager->SetActive(Kind::B);
    EXPECT_EQ(manager->Active(), b) << "and the lock is still open";
}

TEST_F(ManagerFixture, AnUnknownTypeWarnsKeepsTheScreenButRunsTheHookTheFlowingUIsAndTheLock) {
    Build(true);
    manager->SetActive(Kind::Missing);
    EXPECT_TRUE(log.Contains("Screen with type 7 not found."));
    EXPECT_EQ(manager->Active(), a);
    EXPECT_EQ(a->Exits, 0);
    EXPECT_EQ(manager->Hooks, std::vector<Kind>{Kind::Missing});
    EXPECT_TRUE(manager->IsTransitioning());
    manager->SetActive(Kind::B);
    EXPECT_EQ(manager->Active(), a) << "the lock holds after an unknown type too";

    EXPECT_EQ(manager->GetScreen<TestScreen>(Kind::Missing), nullptr);
    // One warning comes from SetActive and one from GetScreen. The request for B in between was
    // dropped by the lock and adds none.
    EXPECT_EQ(log.Count("Screen with type 7 not found."), 2u);
    // C is registered, but with another class, so the lookup gives null and a warning of its own
    // instead of a wrong cast.
    EXPECT_EQ(manager->GetScreen<TestScreen>(Kind::C), nullptr);
    EXPECT_TRUE(log.Contains("Screen with type 2 is not of type"));
    EXPECT_EQ(manager->GetScreen<OtherScreen>(Kind::C), c);
}

TEST_F(ManagerFixture, ASwitchFollowsItsTimeline) {
    Build(true);
    clock.Advance(100);
    auto* oldUI = a->GetScreenUI();
    manager->SetActive(Kind::B);
    auto* newUI = b->GetScreenUI();
    // 0 ms: the old UI fades, the new is in, the side bar swapped; the list joins the content last.
    EXPECT_FALSE(Visible(oldUI));
    EXPECT_TRUE(InContent(newUI));
    EXPECT_EQ(bar->Menus.back(), b->SidebarButtons());
    EXPECT_EQ(content->ChildAt(content->ChildCount() - 1), manager->FlowA);
    EXPECT_FALSE(Visible(manager->FlowA));
    clock.Tick();
    EXPECT_TRUE(Visible(newUI));
    clock.Advance(40);
    EXPECT_TRUE(Visible(manager->FlowA)) << "50 ms after the switch";
    // 580 ms and one frame after the switch, just short of the 600 at which the old UI leaves the
    // content and its object is switched off.
    clock.Advance(540);
    EXPECT_TRUE(InContent(oldUI));
    EXPECT_TRUE(a->Object().ActiveSelf());
    clock.Advance(40);
    EXPECT_FALSE(InContent(oldUI)) << "600 ms after the switch";
    EXPECT_FALSE(a->Object().ActiveSelf());

    // To C: the list of A and B hides at once and leaves 500 ms later; C's own list comes.
    clock.Advance(500);
    manager->SetActive(Kind::C);
    EXPECT_FALSE(Visible(manager->FlowA));
    EXPECT_TRUE(log.Contains("ScreenUI is not set for C"));
    EXPECT_EQ(bar->Menus.back(), c->SidebarButtons()) << "a screen without UI still gets its side bar";
    // The hidden panel is still in the tree at 480 ms and gone at 520, on either side of its 500
    // ms.
    clock.Advance(480);
    EXPECT_TRUE(InContent(manager->FlowA));
    clock.Advance(40);
    EXPECT_FALSE(InContent(manager->FlowA));
    EXPECT_TRUE(Visible(manager->FlowC));
}

TEST_F(ManagerFixture, AFlowingUIOfBothScreensStaysVisibleAndMovesToTheEnd) {
    Build(true);
    clock.Advance(100);
    manager->SetActive(Kind::B);
    // Past both the lock and the removal of the old UI, so the next switch starts from a settled
    // state.
    clock.Advance(1100);
    ASSERT_TRUE(Visible(manager->FlowA));
    // Another A-or-B switch: the list stays through it.
    manager->SetActive(Kind::A);
    EXPECT_TRUE(Visible(manager->FlowA));
    EXPECT_EQ(content->ChildAt(content->ChildCount() - 1), manager->FlowA);
    // Longer than the 500 ms after which a panel that is no longer needed is removed, so a removal
    // started by mistake would show here.
    clock.Advance(600);
    EXPECT_TRUE(InContent(manager->FlowA));
    EXPECT_TRUE(Visible(manager->FlowA));
}

TEST_F(ManagerFixture, DuplicateTypesEndInitialize) {
    scenes.Register("Dup", [this](platform::scene::Scene& scene) {
        auto& doc = scene.CreateObject("UI").AddComponent<platform::ui::UIDocument>();
        auto& object = scene.CreateObject("Manager");
        manager = &object.AddComponent<TestManager>(&doc, false);
        object.CreateChild("A").AddComponent<TestScreen>(Kind::A);
        object.CreateChild("A2").AddComponent<TestScreen>(Kind::A);
    });
    scenes.LoadSceneNow("Dup");
    // Adding the second screen of a type goes through; the clash is found when Initialize
    // registers the children.
    EXPECT_THROW(manager->Initialize(), std::logic_error);
}

TEST_F(ManagerFixture, DestroyingTheManagerExitsTheActiveScreenAndDisposesTheFlowingUIs) {
    Build(true);
    Flowing::Disposed = 0;
    TestScreen::AllExits = 0;
    // The manager, its screens and its panels are gone after this, so the checks below read static
    // counters and no fixture pointer.
    manager->Object().Destroy();
    EXPECT_EQ(TestScreen::AllExits, 1);
    // Both panels are disposed although neither was ever shown, as no switch took place.
    EXPECT_EQ(Flowing::Disposed, 2);
}

}  // namespace
