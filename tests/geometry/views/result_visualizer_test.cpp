// The visualiser registry and the value axis: switch rules, forwarding, grade colours, levels and
// their labels, wall sides, division lines and the line and label layout.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "geometry/views/line_segment.h"
#include "geometry/views/result_visualizer.h"
#include "geometry/views/result_y_axis_grid.h"
#include "platform/core/log.h"
#include "platform/scene3d/scene.h"

using namespace Geometry;
namespace s3 = platform::scene3d;
using Status = Tolerance::Status;

namespace {

// Exercises the visualiser registry and the value axis through what they leave behind: a call log,
// colours, and the nodes and labels of a scene that is not rendered. Two recording visualisers
// write to one log shared with the test, so the order of calls across both can be compared as a
// whole, and the log is cleared between steps to isolate each one. The axis tests share a rig that
// lays out a fixed chart and varies only the camera position and the value range. Lines and labels
// are picked by index, so these tests also pin the order in which the grid hands them out.
class RecordingVisualizer : public IResultVisualizer {
public:
    // Keeps a reference to the log, so the vector must be declared before the visualisers that
    // write to it.
    RecordingVisualizer(ResultVisualizerType type, std::vector<std::string>& log) : _type(type), _log(log) {}
    ResultVisualizerType Type() const override { return _type; }
    void Initialize(ResultVisualizer&) override { _log.push_back(Name() + ".Initialize"); }
    void Show() override { _log.push_back(Name() + ".Show"); }
    void Hide() override { _log.push_back(Name() + ".Hide"); }
    // Logs the number of rows, not of values, and the scale as std::to_string prints it, with six
    // decimals: 3 rows and 1.5f give "Apply 3 1.500000".
    void Apply(const Residuals& residuals, float maxDz) override {
        _log.push_back(Name() + ".Apply " + std::to_string(residuals.size()) + " " + std::to_string(maxDz));
    }

private:
    std::string Name() const { return ResultVisualizerTypeName(_type); }
    ResultVisualizerType _type;
    std::vector<std::string>& _log;
};

}  // namespace

TEST(ResultVisualizerRegistry, SwitchesHideTheOldShowTheNewAndResultsReachBoth) {
    std::vector<std::string> log;
    RecordingVisualizer columns(ResultVisualizerType::HeightColumn, log);
    RecordingVisualizer surface(ResultVisualizerType::SurfaceChart, log);
    ResultVisualizer registry(&columns, &surface);
    registry.Initialize();
    EXPECT_EQ(log, (std::vector<std::string>{"HeightColumn.Initialize", "SurfaceChart.Initialize"}));
    EXPECT_EQ(registry.Current(), &columns);

    log.clear();
    registry.ChangeVisualizer(ResultVisualizerType::HeightColumn);  // already current
    // Choosing the current type again must cause neither a Hide nor a Show.
    EXPECT_TRUE(log.empty());
    registry.ChangeVisualizer(ResultVisualizerType::SurfaceChart);
    EXPECT_EQ(log, (std::vector<std::string>{"HeightColumn.Hide", "SurfaceChart.Show"}));
    log.clear();
    // Only the surface chart is current here, yet the hidden columns must get the result as well,
    // so that a later switch does not show old data.
    registry.Apply(Residuals(3, std::vector<float>(2, 0.0f)), 1.5f);
    EXPECT_EQ(log, (std::vector<std::string>{"HeightColumn.Apply 3 1.500000", "SurfaceChart.Apply 3 1.500000"}));
    log.clear();
    registry.Show();
    registry.Hide();
    EXPECT_EQ(log, (std::vector<std::string>{"SurfaceChart.Show", "SurfaceChart.Hide"}));
}

TEST(ResultVisualizerRegistry, AMissingTypeOnlyWarns) {
    std::vector<std::string> log;
    RecordingVisualizer columns(ResultVisualizerType::HeightColumn, log);
    ResultVisualizer registry(&columns, nullptr);
    registry.Initialize();
    // Drops the Initialize entry, so that the emptiness check below speaks for the failed switch
    // alone: the columns must not be hidden when there is nothing to show instead.
    log.clear();
    platform::Log::ScopedCapture capture;
    registry.ChangeVisualizer(ResultVisualizerType::SurfaceChart);
    EXPECT_TRUE(capture.Contains("Visualizer of type SurfaceChart not found."));
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(registry.Current(), &columns);
}

TEST(ResultVisualizerRegistry, GradeColoursTakeTheDirectionOfTheDeviation) {
    // Grading needs no visualiser, so both may be null here.
    ResultVisualizer registry(nullptr, nullptr);
    // Set before the table below is built, because the table copies the registry's colours.
    registry.AcceptableUp = {0.1f, 0, 0, 1};  // the scene may tune them
    struct Case {
        Status status;
        float value;
        s3::Color expected;
    };
    // Excellent ignores the sign. For the other grades only a value above zero takes the Down
    // colour; zero itself counts as Up.
    const Case cases[] = {
        {Status::Excellent, -0.2f, registry.Excellent}, {Status::Excellent, 0.0f, registry.Excellent},
        {Status::Excellent, 0.2f, registry.Excellent},  {Status::Acceptable, 0.0f, registry.AcceptableUp},
        {Status::Acceptable, -0.5f, registry.AcceptableUp}, {Status::Acceptable, 0.5f, registry.AcceptableDown},
        {Status::Bad, 0.0f, registry.BadUp},            {Status::Bad, -2.0f, registry.BadUp},
        {Status::Bad, 2.0f, registry.BadDown},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(registry.GetStatusColor(c.status, c.value), c.expected)
            << static_cast<int>(c.status) << " " << c.value;
    }
}

TEST(ValueAxisGrid, LevelsRunFromTheLargestToTheSmallestWithTwoDecimalLabels) {
    // Six levels mean five steps: (0.6 - -0.4) / 5 = 0.2, counted down from the largest value.
    const std::vector<float> levels = ResultYAxisGrid::GetTickValues(-0.4f, 0.6f);
    ASSERT_EQ(levels.size(), 6u);
    const char* labels[] = {"0.60", "0.40", "0.20", "0.00", "-0.20", "-0.40"};
    for (size_t k = 0; k < levels.size(); ++k) {
        EXPECT_NEAR(levels[k], 0.6f - 0.2f * static_cast<float>(k), 1e-6f);
        EXPECT_EQ(ResultYAxisGrid::FormatTickLabel(levels[k]), labels[k]);
    }
    // Equal limits give one level, not six copies of it.
    EXPECT_EQ(ResultYAxisGrid::GetTickValues(0.25f, 0.25f), std::vector<float>{0.25f});
    struct Case {
        float value;
        const char* text;
    };
    // A level that rounds to zero has no sign, whichever side of it lies within the rounding.
    const Case cases[] = {{-0.004f, "0.00"}, {0.0049f, "0.00"}, {-0.005f, "0.00"},
                          {1.2f, "1.20"},    {-0.15f, "-0.15"}, {12.345f, "12.35"}, {-0.0051f, "-0.01"}};
    // The stored float decides the rounding: -0.005f lies slightly nearer to zero than -0.005 and
    // gives "0.00", while 12.345f lies slightly above 12.345 and gives "12.35".
    for (const Case& c : cases) EXPECT_EQ(ResultYAxisGrid::FormatTickLabel(c.value), c.text) << c.value;
}

TEST(ValueAxisGrid, InteriorSamplesDropTheOutermostAndRepeats) {
    using V = std::vector<float>;
    // The input need not be sorted: 0 and 3 are dropped as the outermost, and the rest comes back
    // in rising order.
    EXPECT_EQ(ResultYAxisGrid::GetIntermediateSamples(V{2, 0, 3, 1}), (V{1, 2}));
    EXPECT_EQ(ResultYAxisGrid::GetIntermediateSamples(V{0, 1}), V{});
    // 0 and 0.00005 count as one sample, which leaves only the two outermost and so nothing
    // between them.
    EXPECT_EQ(ResultYAxisGrid::GetIntermediateSamples(V{0, 0.00005f, 1}), V{});
    EXPECT_EQ(ResultYAxisGrid::GetIntermediateSamples(V{0, 0.00005f, 1, 2}), V{1});
}

namespace {

// The members are built in the order they are declared: the node needs the scene, and the grid
// needs the node.
struct AxisRig {
    s3::Scene scene;
    s3::Node& node = scene.CreateNode("Axis");
    ResultYAxisGrid grid{node};
    AxisRig() { grid.Initialize(nullptr); }
    // A 4 x 3 chart of one unit per sample, heights = values.
    void Rebuild(float cameraX, float cameraZ, float minValue = -0.4f, float maxValue = 0.6f) {
        // The walls stand half a unit outside the outermost samples: columns from -1.5 to 1.5 give
        // -2 to 2, rows from -1 to 1 give -1.5 to 1.5. The height function returns its input, so a
        // line's y can be compared with its level directly.
        grid.Rebuild({-1.5f, -0.5f, 0.5f, 1.5f}, {-1, 0, 1}, [](float v) { return v; }, true, true, -2, 2, -1.5f, 1.5f,
                     minValue, maxValue, 0.3f, 0.1f, cameraX, cameraZ);
    }
};

}  // namespace

TEST(ValueAxisGrid, WallsStandAwayFromTheCamera) {
    struct Case {
        float cameraX, cameraZ;
        bool maxX, maxZ;
    };
    // Each axis is decided by itself, and a camera exactly in the middle gets the maximum wall.
    const Case cases[] = {{-5, -5, true, true}, {0, 0, true, true}, {5, -5, false, true}, {-5, 5, true, false}};
    for (const Case& c : cases) {
        AxisRig rig;
        rig.Rebuild(c.cameraX, c.cameraZ);
        EXPECT_EQ(rig.grid.UsesMaxXWall(), c.maxX) << c.cameraX;
        EXPECT_EQ(rig.grid.UsesMaxZWall(), c.maxZ) << c.cameraZ;
    }
    AxisRig manual;
    manual.grid.SelectionMode = ResultYAxisGrid::WallSelectionMode::Manual;
    manual.grid.ManualXWallSide = ResultYAxisGrid::WallSide::Min;
    // By the camera, -5 would give the maximum x wall and 5 the minimum z wall. Both expectations
    // below are the opposite, which shows that manual mode ignores the camera and that the z side,
    // not set here, defaults to the maximum.
    manual.Rebuild(-5, 5);
    EXPECT_FALSE(manual.grid.UsesMaxXWall());
    EXPECT_TRUE(manual.grid.UsesMaxZWall());
}

TEST(ValueAxisGrid, SixLevelsOnAFourByThreeGridDrawEighteenLinesAndTwelveLabels) {
    AxisRig rig;
    rig.Rebuild(-5, -5);  // walls at x = 2 and z = 1.5
    ASSERT_EQ(rig.grid.ActiveLineCount(), 12 + 3 + 1 + 2);
    ASSERT_EQ(rig.grid.ActiveLabelCount(), 12);
    const float width = ResultYAxisGrid::FIXED_WORLD_LINE_WIDTH;
    const float overlap = ResultYAxisGrid::LINE_JOIN_OVERLAP_FACTOR * width;
    // Level 0 (0.6) along the side wall, lengthened by the overlap at both ends.
    auto [a, b] = LineEnds(*rig.grid.Lines()[0]);
    EXPECT_NEAR(a.x, 2, 1e-5f);
    EXPECT_NEAR(a.y, 0.6f, 1e-5f);
    EXPECT_NEAR(a.z, -1.5f - overlap, 1e-5f);
    EXPECT_NEAR(b.z, 1.5f + overlap, 1e-5f);
    EXPECT_NEAR(rig.grid.Lines()[0]->LocalScale().x, width, 1e-7f);
    // The corner edge spans the value range.
    auto [c, d] = LineEnds(*rig.grid.Lines()[13]);
    EXPECT_NEAR(c.x, 2, 1e-5f);
    EXPECT_NEAR(c.z, 1.5f, 1e-5f);
    // The smaller and larger y are compared because the direction in which the edge is drawn does
    // not matter.
    EXPECT_NEAR(std::min(c.y, d.y), -0.4f - overlap, 1e-5f);
    EXPECT_NEAR(std::max(c.y, d.y), 0.6f + overlap, 1e-5f);
    // The side-wall division stands at the middle row; the back-wall ones at the inner columns.
    EXPECT_NEAR(LineEnds(*rig.grid.Lines()[15]).first.z, 0, 1e-5f);
    EXPECT_NEAR(LineEnds(*rig.grid.Lines()[16]).first.x, -0.5f, 1e-5f);
    EXPECT_NEAR(LineEnds(*rig.grid.Lines()[17]).first.x, 0.5f, 1e-5f);

    // Labels: beyond the far end of the back wall and the near end of the side wall.
    const s3::TextLabel* far = rig.grid.Labels()[0];
    // Labels come in pairs per level, the far one at 2k and the near one at 2k + 1, so label 7
    // below is the near label of level 3.
    const s3::TextLabel* near = rig.grid.Labels()[1];
    EXPECT_EQ(far->Text(), "0.60");
    EXPECT_EQ(rig.grid.Labels()[7]->Text(), "0.00");
    EXPECT_EQ(far->GetNode().LocalPosition(), (s3::Vec3{-2 - 0.15f, 0.6f, 1.5f + 0.05f}));
    EXPECT_EQ(near->GetNode().LocalPosition(), (s3::Vec3{2 + 0.15f, 0.6f, -1.5f - 0.05f}));
    // Largest extent 4 x 0.14 = 0.56, within the bounds, times 1.5.
    EXPECT_NEAR(far->GetNode().LocalScale().x, 0.56f * 1.5f, 1e-5f);

    // A narrower range reuses the lines and labels; a flat one keeps a single level.
    const size_t made = rig.grid.Lines().size();
    // Lines() also holds the inactive lines kept for reuse, so its size stays while the active
    // count falls to one level on two walls plus the same six edges and divisions.
    rig.Rebuild(-5, -5, 0, 0);
    EXPECT_EQ(rig.grid.Lines().size(), made);
    EXPECT_EQ(rig.grid.ActiveLineCount(), 2 + 3 + 1 + 2);
    EXPECT_EQ(rig.grid.ActiveLabelCount(), 2);
    rig.grid.Clear();
    EXPECT_EQ(rig.grid.ActiveLineCount(), 0);
    // With no samples the height function may be null, so it must not be called.
    rig.grid.Rebuild({}, {}, nullptr, true, true, 0, 1, 0, 1, 0, 1, 0, 0, 0, 0);
    EXPECT_EQ(rig.grid.ActiveLabelCount(), 0);
}

TEST(ValueAxisGrid, LinesKeepTheirWorldWidthAndLabelsFaceTheCamera) {
    AxisRig rig;
    rig.grid.ConfigureSpace({0, 0.02f, 0}, s3::Quat::Identity(), {0.12f, 2.0f, 0.12f});
    rig.Rebuild(-5, -5);
    EXPECT_NEAR(rig.grid.Lines()[0]->LocalScale().x, ResultYAxisGrid::FIXED_WORLD_LINE_WIDTH / 2.0f, 1e-7f);
    s3::Node& camera = rig.scene.CreateNode("Camera");
    camera.SetLocalPosition({1, 2, 3});
    camera.SetLocalRotation(s3::Quat::LookRotation(s3::Vec3{-1, -2, -3}));
    rig.grid.FaceCamera(&camera);
    const s3::Node& label = rig.grid.Labels()[3]->GetNode();
    // The label takes over the camera's direction and does not turn towards its position; for a
    // label off the line of sight like this one the two differ by more than the tolerance.
    EXPECT_NEAR(s3::Vec3::Dot(label.Forward(), camera.Forward()), 1.0f, 1e-4f);
    rig.grid.SetVisible(false);
    EXPECT_FALSE(rig.node.ActiveSelf());
}
