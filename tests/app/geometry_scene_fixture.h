/*
 * Loads the geometry scene and drives it as a user would, with mouse events on laid-out widgets
 * and time that moves when a test advances it. SetUp puts the recording view and head in place and
 * registers the scene; Load then builds it and fills root, which the finders and click helpers
 * search, so they need Load first. Screens and models are reached through their singletons, while
 * the recorders are read from the fixture itself. A screen switch locks further switches for a
 * while, so tests call Settle in between. TearDown takes back the view and the leave callback.
 */
#pragma once
// The geometry scene as the app builds it, over the emulated units, the real transport and
// command loop and the simulated units, on the fake clock, with a grid view and a head that only
// record what the screens ask of them (the 3D layer is not part of these tests).
#include <gtest/gtest.h>

#include <QTest>
#include <map>
#include <memory>
#include <vector>

#include "geometry/model/measurement_model.h"
#include "geometry/model/result_model.h"
#include "geometry/model/setup_model.h"
#include "app/geometry_bootstrap.h"
#include "app/geometry_scene.h"
#include "geometry/screens/geometry_screen_manager.h"
#include "geometry/screens/grid_view.h"
#include "geometry/screens/head_selection.h"
#include "geometry/screens/list_measurement.h"
#include "geometry/screens/measurement_screen.h"
#include "geometry/screens/setup_screens.h"
#include "geometry/screens/geometry_side_bar.h"
#include "geometry/screens/top_bar.h"
#include "core/l10n/i18n.h"
#include "platform/core/log.h"
#include <fstream>
#include <sstream>
#include "platform/qt/scene.h"
#include "platform/qt/ui_document.h"
#include "tests/device/units/facade/units_fixture.h"

namespace GeometryScreensTest {

using namespace Geometry;

// A spacing field without graphics. It writes its activations into a list owned by the view, held
// by reference, so the view has to outlive its fields.
class FakeField : public IDimensionField {
public:
    FakeField(int id, DimensionAxisType axis, std::vector<std::pair<DimensionAxisType, int>>& activations)
        : _id(id), _axis(axis), _activations(activations) {}
    int Id() const override { return _id; }
    DimensionAxisType Axis() const override { return _axis; }
    QString Value() const override { return _value; }
    void SetValue(const QString& text) override { _value = text; }
    void SetActiveField(bool active) override {
        Active = active;
        // Deactivation changes the flag but is not logged, so the list reads as the order in which
        // fields were entered.
        if (active) _activations.emplace_back(_axis, _id);
    }
    bool Active = false;

private:
    int _id;
    DimensionAxisType _axis;
    QString _value = "0";
    std::vector<std::pair<DimensionAxisType, int>>& _activations;
};

class FakeGridView : public IGridView {
public:
    // An unchanged size returns early and keeps the fields with their texts. A new size recreates
    // the fields of both axes, so pointers taken before it dangle. A side of n points has n - 1
    // gaps: 3 x 2 gives two horizontal fields and one vertical.
    void SetSize(int h, int v) override {
        if (h == H && v == V) return;
        H = h;
        V = v;
        ++Rebuilds;
        for (auto axis : {DimensionAxisType::Horizontal, DimensionAxisType::Vertical}) {
            auto& list = _fields[axis];
            list.clear();
            const int count = (axis == DimensionAxisType::Horizontal ? h : v) - 1;
            for (int i = 0; i < count; ++i) list.push_back(std::make_unique<FakeField>(i, axis, Activations));
        }
    }
    void SetActiveDimensionFields(bool isActive) override { FieldsShown = isActive; }
    void SetActiveOrbitCamera(bool isActive) override { OrbitOn = isActive; }
    IDimensionField* GetDimensionField(DimensionAxisType axis, int id) override {
        auto& list = _fields[axis];
        return id >= 0 && id < static_cast<int>(list.size()) ? list[static_cast<size_t>(id)].get() : nullptr;
    }
    std::vector<IDimensionField*> GetDimensionFields(DimensionAxisType axis) override {
        std::vector<IDimensionField*> out;
        for (auto& f : _fields[axis]) out.push_back(f.get());
        return out;
    }
    // A point outside the grid marks the test as failed but still yields a position, so the screen
    // code runs on. Inside, (2, 1) gives {0.2, 0.5, 0.1}: columns run along X and rows along Z.
    Vec3 GetPointPosition(GridPoint p) override {
        EXPECT_TRUE(p.Column >= 0 && p.Column < H && p.Row >= 0 && p.Row < V) << "a point outside the grid";
        return {0.1f * static_cast<float>(p.Column), 0.5f, 0.1f * static_cast<float>(p.Row)};
    }
    // The cast holds because SetSize puts nothing but FakeField into the lists; a missing id stays
    // null.
    FakeField* Field(DimensionAxisType axis, int id) { return static_cast<FakeField*>(GetDimensionField(axis, id)); }

    int H = 0, V = 0, Rebuilds = 0;
    bool FieldsShown = false, OrbitOn = false;
    std::vector<std::pair<DimensionAxisType, int>> Activations;

private:
    std::map<DimensionAxisType, std::vector<std::unique_ptr<FakeField>>> _fields;
};

class FakeHead : public IMeasuringHead {
public:
    bool IsActive() const override { return Active; }
    // Keeps the animate flag beside the target, which lets a test tell a glide from a jump.
    void MoveTo(Vec3 target, bool animate) override { Moves.push_back({target, animate}); }
    void Show() override {
        Active = true;
        ++Shows;
    }
    void Hide() override {
        Active = false;
        ++Hides;
    }
    void SetCameraPriority(int priority) override { CameraPriority = priority; }
    bool Active = false;
    int Shows = 0, Hides = 0, CameraPriority = 0;
    std::vector<std::pair<Vec3, bool>> Moves;
};

class GeometrySceneFixture : public UnitsTest::UnitsFixture {
public:
    void SetUp() override {
        // The language documents from the source tree (the app packs them into its resources).
        Internationalization::I18n::Install({[] { return std::string("English"); },
                                             [](const std::string& name) -> std::optional<std::string> {
                                                 std::ifstream in(std::string(AO_SOURCE_DIR) + "/resources/i18n/" + name + ".json");
                                                 if (!in) return std::nullopt;
                                                 std::stringstream text;
                                                 text << in.rdbuf();
                                                 return text.str();
                                             },
                                             {}});
        _previousView = IGridView::SetInstance(&view);
        platform::ui::UiSurface::SetCurrent(nullptr);
        // The extension hands the recording head to the measurement screen when the scene is set
        // up; children without that component are passed over.
        RegisterGeometryScene(scenes, [this](platform::scene::Scene&, platform::scene::SceneObject& screens) {
            for (auto* child : screens.Children()) {
                if (auto* m = child->GetComponent<MeasurementScreen>()) m->SetHead(&head);
            }
        });
        ScreenManager::LeaveGeometryMode() = [this] { ++leaves; };
    }
    void TearDown() override {
        // The callback captures this fixture, so it must be gone before the fixture is destroyed.
        ScreenManager::LeaveGeometryMode() = nullptr;
        IGridView::SetInstance(_previousView);
    }

    void Load() {
        scenes.LoadSceneNow(GEOMETRY_SCENE);
        auto* doc = scenes.FindObjectOfType<platform::ui::UIDocument>();
        root = doc->RootVisualElement();
        // Clicks aim at the centre of widget rectangles, so the panel needs a real size before the
        // first one.
        root->resize(1280, 800);
        root->show();
        clock.Advance(100);
    }
    // The demo choice, made through the list.
    void ChooseDemo() {
        auto* list = Selection()->List();
        for (auto* item : list->Items()) {
            if (item->Q<platform::ui::Label>() && item->Q<platform::ui::Label>()->Text() == "DEMO") Click(item);
        }
        Click(list->ConfirmButton());
        clock.Advance(500);
    }
    // Unlike ChooseDemo it does not advance the clock, so a test can look at the loading state
    // right after the choice.
    void Choose(const QString& text) {
        auto* list = Selection()->List();
        for (auto* item : list->Items()) {
            if (item->Q<platform::ui::Label>() && item->Q<platform::ui::Label>()->Text() == text) Click(item);
        }
        Click(list->ConfirmButton());
    }

    void Click(platform::ui::Element* e) {
        ASSERT_NE(e, nullptr);
        // An ActionButton takes its presses on the button inside it. Press and Release do not
        // unwrap it, so they are given the inner button.
        if (auto* action = dynamic_cast<ActionButton*>(e)) e = action->InnerButton();
        root->LayoutNow();
        QTest::mouseClick(e, Qt::LeftButton, {}, e->rect().center());
    }
    void Press(platform::ui::Element* e) {
        root->LayoutNow();
        QTest::mousePress(e, Qt::LeftButton, {}, e->rect().center());
    }
    void Release(platform::ui::Element* e) {
        root->LayoutNow();
        QTest::mouseRelease(e, Qt::LeftButton, {}, e->rect().center());
    }
    // A side-bar button by its icon name among the shown ones.
    ActionButton* SideButton(const QString& icon) {
        // Gives null when the current screen does not show that button, which Click reports as a
        // failure.
        for (auto& b : Bar()->ShownButtons()) {
            if (b && b->IconName() == icon) return b;
        }
        return nullptr;
    }
    void Key(const QString& name) {
        auto* pad = Screen<DimensionsScreen>(ScreenType::Dimensions)->UI()->DigitalPad();
        Click(pad->Q<platform::ui::Element>(name));
    }
    // Cancel first drops the text the pad opened with, so the number replaces it: 55.5 becomes
    // Cancel, Num5, Num5, Point, Num5, Confirm.
    void Type(const QString& number) {
        Key("Cancel");
        for (QChar c : number) Key(c == '.' ? QString("Point") : QString("Num%1").arg(c));
        Key("Confirm");
    }
    // Past the transition lock of the last switch.
    void Settle() { clock.Advance(1200); }

    ScreenManager* Manager() { return ScreenManager::Instance(); }
    template <class T>
    T* Screen(ScreenType type) {
        return Manager()->GetScreen<T>(type);
    }
    HeadSelection* Selection() { return root->Q<HeadSelection>(); }
    GeometrySideBar* Bar() { return root->Q<GeometrySideBar>(); }
    TopBar* Top() { return root->Q<TopBar>(); }
    ListMeasurement* List() { return root->Q<ListMeasurement>(); }
    SetupModel& Grid() { return *SetupModel::Instance(); }
    MeasurementModel& Measurement() { return *MeasurementModel::Instance(); }
    std::optional<float> At(int column, int row) {
        // The arguments go column first, the model's table row first. There is no range check, so
        // the point must lie in the table.
        return Measurement().MeasurementPoints()[static_cast<size_t>(row)][static_cast<size_t>(column)];
    }
    // Fills the gaps up to the largest grid, not just the current one, so a grid enlarged later
    // still counts as filled.
    void FillSpacings(float value = 100.0f) {
        for (int i = 0; i < SetupModel::MAX_LENGTH - 1; ++i) {
            Grid().SetDimensionValue(DimensionAxisType::Horizontal, i, value);
            Grid().SetDimensionValue(DimensionAxisType::Vertical, i, value);
        }
    }

    platform::scene::SceneManager scenes;
    FakeGridView view;
    FakeHead head;
    platform::ui::Panel* root = nullptr;
    int leaves = 0;
    platform::Log::ScopedCapture log;

private:
    IGridView* _previousView = nullptr;
};

}  // namespace GeometryScreensTest
