// The geometry result screen in a screen manager over the real models, the grid view and the two
// visualisers, on the fake clock: entry with too few points, a result shown, leaving early, the
// base-point selection rules and the visualiser switch.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/l10n/i18n.h"
#include "geometry/screens/result_screen.h"
#include "geometry/screens/screen_manager.h"
#include "platform/qt/scene.h"
#include "platform/qt/ui_document.h"
#include "tests/geometry/views/visualizers_fixture.h"

using namespace Geometry;
using namespace GeometryTesting;
namespace s3 = platform::scene3d;

namespace {

using Manager = Libraries::ScreenManager<ScreenType>;

// Gives the manager a second screen to go to. It is created as the first child, which the manager
// makes active on Initialize, so the result screen is entered only through SetActive.
struct PlainScreen : Manager::Screen {
    explicit PlainScreen(Geometry::ScreenType type) : Screen(type) {}
};

struct ResultScreenRig : VisualizersRig {
    platform::scene::SceneManager scenes;
    Manager* manager = nullptr;
    ResultScreen* screen = nullptr;

    // Builds the whole stack in order: the language files, then a scene holding the document, the
    // manager and both screens, then the manager itself. The texts come from the real resource
    // files in the source tree; a name without a file gives nullopt.
    ResultScreenRig() {
        Internationalization::I18n::Install({[] { return std::string("English"); },
                                             [](const std::string& name) -> std::optional<std::string> {
                                                 std::ifstream in(std::string(AO_SOURCE_DIR) + "/resources/i18n/" + name + ".json");
                                                 if (!in) return std::nullopt;
                                                 std::stringstream text;
                                                 text << in.rdbuf();
                                                 return text.str();
                                             },
                                             {}});
        Internationalization::I18n::Initialize();
        // The callback runs inside LoadSceneNow, not here, so manager and screen stay null until
        // the scene is loaded.
        scenes.Register("R", [this](platform::scene::Scene& scene) {
            auto& doc = scene.CreateObject("UI").AddComponent<platform::ui::UIDocument>();
            auto* content = new platform::ui::Element();
            content->SetName("screen-content");
            // The manager is handed the document and not this element. The UI of an entered screen
            // is inserted under it.
            doc.RootVisualElement()->Add(content);
            auto& object = scene.CreateObject("Manager");
            // No switch lock: the tests leave the screen as soon as they like.
            manager = &object.AddComponent<Manager>(&doc, false, 0.0f);
            object.CreateChild("Measurement").AddComponent<PlainScreen>(ScreenType::Measurement);
            screen = &object.CreateChild("Result").AddComponent<ResultScreen>(&registry);
        });
        scenes.LoadSceneNow("R");
        // Must follow the load, which creates the screens as children that Initialize registers.
        manager->Initialize();
        clock.Advance(100);
    }
    // Enters the result screen and lets the calculation finish.
    void EnterResult() {
        manager->SetActive(ScreenType::Result);
        // The predicate asks for Entry() anew on every check, after SetActive has started the
        // entry. The result of Settle is not tested here, so a calculation that never ends shows
        // up in the expectations of the calling test.
        Settle([&] { return screen->Entry().IsCompleted(); });
        clock.Advance(50);
    }
    void Leave() {
        manager->SetActive(ScreenType::Measurement);
        // Two seconds outlast the steps of a switch, the last of which takes the old UI out after
        // 600 ms.
        clock.Advance(2000);
    }
    // Compares the material now on the plate with the plate's own one; any other material counts
    // as transparent.
    bool PlatformTransparent() const {
        return content->Platform->GetMeshRenderer()->GetMaterial() != content->PlatformMaterial;
    }
};

}  // namespace

TEST(GeometryResultScreen, TooFewPointsShowNoVisualiserAndLeavingStillRestoresTheGrid) {
    ResultScreenRig rig;
    rig.Size(3, 2);
    // Two of the six points are measured, one short of a plane. The screen still becomes active,
    // but the plate, the camera and the shadow must stay as they were.
    rig.MeasureAt({{0, 0, 0.1}, {1, 0, 0.2}});  // flatness needs three
    rig.EnterResult();
    ASSERT_TRUE(rig.manager->IsActive(ScreenType::Result));
    EXPECT_FALSE(rig.PlatformTransparent());
    EXPECT_FALSE(rig.results->ColumnsRoot->ActiveSelf());
    EXPECT_TRUE(rig.content->Camera->Enabled());
    EXPECT_TRUE(rig.content->Shadow->ActiveSelf());
    rig.Leave();
    EXPECT_FALSE(rig.PlatformTransparent());
    EXPECT_TRUE(rig.content->Shadow->ActiveSelf());
    EXPECT_TRUE(rig.content->Camera->Enabled());
}

TEST(GeometryResultScreen, AResultFlattensThePlateHighlightsBasePointsAndShowsTheColumns) {
    ResultScreenRig rig;
    rig.Size(3, 2);
    rig.MeasureAll({0.0, 0.2, 0.1, 0.3, 0.5, 0.0});
    rig.EnterResult();
    // A fatal check, because the result is dereferenced further down.
    ASSERT_NE(rig.result.Result(), nullptr);
    EXPECT_TRUE(rig.PlatformTransparent());
    EXPECT_FALSE(rig.content->Camera->Enabled());
    EXPECT_TRUE(rig.results->ColumnsRoot->ActiveSelf());
    const auto& bases = rig.result.BasePointIndices();
    ASSERT_EQ(bases.size(), 3u);
    // Base points are flat indices counted row by row in a grid three wide: index 4 is column 4 %
    // 3 = 1, row 4 / 3 = 1.
    for (int index : bases) EXPECT_TRUE(rig.view.GetPointData({index % 3, index / 3})->IsBasePointHighlighted());
    // The result reached the columns.
    const auto& residuals = rig.result.Result()->Residuals;
    // Deviations lie on both sides of the plane, so the largest is sought by absolute value.
    float largest = 0;
    for (const auto& row : residuals) {
        for (float v : row) largest = std::max(largest, std::abs(v));
    }
    // Time for the columns to reach their final height before it is read.
    rig.clock.Advance(1500);
    bool fullLength = false;
    for (const auto& row : rig.view.PointsGrid()) {
        // A full column has a stored Y scale of 0.15. One match anywhere in the grid is enough;
        // which point holds it is not checked.
        for (auto* p : row) fullLength = fullLength || std::abs(p->StoredScaleY - 0.15f) < 1e-5f;
    }
    // If every deviation were zero, no column could be the longest and the next check would say
    // nothing.
    ASSERT_GT(largest, 0.0f);
    EXPECT_TRUE(fullLength) << "the largest deviation gets the full column";

    // Leaving has to undo each change made on entry: the plate's material, the camera, the columns
    // and the highlights.
    rig.Leave();
    EXPECT_FALSE(rig.PlatformTransparent());
    EXPECT_TRUE(rig.content->Camera->Enabled());
    EXPECT_FALSE(rig.results->ColumnsRoot->ActiveSelf());
    for (const auto& row : rig.view.PointsGrid()) {
        for (auto* p : row) EXPECT_FALSE(p->IsBasePointHighlighted());
    }
}

TEST(GeometryResultScreen, LeavingBeforeTheCalculationEndsShowsNothing) {
    ResultScreenRig rig;
    // A full 20 x 20 grid: its base search runs far longer than the one frame the switch takes.
    rig.Size(20, 20);
    std::vector<double> heights;
    // Since 37 and 23 share no factor, the remainder runs through 0 to 22 in mixed order, giving
    // heights from -0.1 to 0.12 that lie on no plane. For i = 1 the remainder is 14 and the height
    // 0.04.
    for (int i = 0; i < 400; ++i) heights.push_back(0.01 * ((i * 37) % 23) - 0.1);
    rig.MeasureAll(heights);
    rig.manager->SetActive(ScreenType::Result);
    rig.clock.Tick();
    // Gets through one frame after the first switch only because this manager was built with a
    // lock time of 0.
    rig.manager->SetActive(ScreenType::Measurement);
    // The calculation runs on a worker: on a machine that finishes it within the switch's frame
    // there is nothing to leave before.
    if (rig.screen->Entry().IsCompleted()) GTEST_SKIP() << "the calculation ended within the switch's frame";
    // The abandoned calculation is left to finish, and more time passes after it, so that a result
    // shown too late would be caught by the checks below.
    ASSERT_TRUE(rig.Settle([&] { return rig.screen->Entry().IsCompleted(); }));
    rig.clock.Advance(1500);
    EXPECT_FALSE(rig.manager->IsActive(ScreenType::Result));
    EXPECT_FALSE(rig.PlatformTransparent());
    EXPECT_FALSE(rig.results->ColumnsRoot->ActiveSelf());
}

TEST(GeometryResultScreen, SelectionModeForcesTheColumnsAndTheSurfaceEndsIt) {
    ResultScreenRig rig;
    rig.Size(3, 2);
    rig.MeasureAll({0.0, 0.2, 0.1, 0.3, 0.5, 0.0});
    rig.EnterResult();
    ActionButton* basePoints = rig.screen->BasePointsButton();
    ActionButton* autoBase = rig.screen->AutoBaseButton();
    EXPECT_EQ(basePoints->ButtonColor(), ActionButton::Color::Blue);

    // Calls the handler directly in place of a tap on the switch.
    rig.screen->OnVisualizerChosen(ResultVisualizerType::SurfaceChart);
    EXPECT_EQ(rig.registry.Current()->Type(), ResultVisualizerType::SurfaceChart);
    EXPECT_FALSE(rig.content->Root->ActiveSelf());

    basePoints->Clicked().Invoke();  // selection on: back to the columns
    EXPECT_TRUE(rig.result.IsBasePointSelectionMode());
    EXPECT_EQ(basePoints->ButtonColor(), ActionButton::Color::Green);
    EXPECT_EQ(rig.registry.Current()->Type(), ResultVisualizerType::HeightColumn);
    // The switch must follow a change it did not cause; 0 is its position for the columns.
    EXPECT_EQ(rig.screen->UI()->Switch()->Value(), 0u);
    EXPECT_TRUE(rig.content->Root->ActiveSelf());

    rig.result.SelectBasePoint({2, 1});
    // Picking a point starts a recalculation, so the manual base is in force only some frames
    // later. One pick is enough for that.
    ASSERT_TRUE(rig.Settle([&] { return rig.result.IsManualBaseApplied(); }));
    EXPECT_EQ(autoBase->ButtonColor(), ActionButton::Color::Orange);

    rig.screen->OnVisualizerChosen(ResultVisualizerType::SurfaceChart);  // ends selection
    EXPECT_FALSE(rig.result.IsBasePointSelectionMode());
    EXPECT_EQ(basePoints->ButtonColor(), ActionButton::Color::Blue);
    EXPECT_EQ(rig.registry.Current()->Type(), ResultVisualizerType::SurfaceChart);

    autoBase->Clicked().Invoke();
    // Returning to the automatic base recalculates too, so the button's colour is read after the
    // wait.
    ASSERT_TRUE(rig.Settle([&] { return !rig.result.IsManualBaseApplied(); }));
    EXPECT_EQ(autoBase->ButtonColor(), ActionButton::Color::Blue);

    // Turns selection on again, so that leaving has a mode to end.
    basePoints->Clicked().Invoke();
    rig.Leave();  // leaving ends selection mode
    EXPECT_FALSE(rig.result.IsBasePointSelectionMode());
}
