/*
 * Draws a sine graph element in a 1000 by 300 test panel and checks its curves, dots, axis labels,
 * tables, markup and colours. Painting goes through Draw, which lays the panel out and hands the
 * recorded paths back; helpers then turn those paths into points and dots to be compared with
 * positions worked out in the tests. Axis labels are child elements made on the clock tick after a
 * paint, so those tests need Draw, then Tick, then Texts. Since one graph may exist at a time,
 * each test works on the one made in SetUp or frees its own before it ends.
 */
#include <gtest/gtest.h>

#include <QLocale>
#include <cmath>
#include <memory>
#include <stdexcept>

#include "platform/qt/markup.h"
#include "tests/platform/qt/ui_fixture.h"
#include "tests/ui/visuals/recording_painter.h"
#include "ui/visuals/charts_markup.h"
#include "ui/visuals/sine_graph_element.h"

using namespace platform::ui;
using ui_test::DrawnPath;
using ui_test::Record;

namespace {

const ArvixOpticDevice AOM{AoDeviceType::Aom, 0, 0};
const ArvixOpticDevice AOS{AoDeviceType::Aos, 0, 0};

// The panel holds the graph after Add and the fixture never deletes it; a test that takes the
// graph out of the panel has to delete it itself.
struct SineGraphTest : ui_test::UiFixture {
    SineGraphElement* graph = nullptr;
    QRectF content;
    void SetUp() override {
        UiFixture::SetUp();
        panel.resize(1000, 300);
        graph = new SineGraphElement();
        panel.Add(graph);
        panel.LayoutNow();
        // Leaves 480 by 300 for the plot, the same two numbers by which the position checks below
        // scale x and y.
        content = QRectF(0, 0, 1000 - 520, 300);
    }
    std::vector<DrawnPath> Draw() {
        panel.LayoutNow();
        return Record([&](Painter2D& p) { graph->Draw(p); });
    }
    // One point per path element, which suits curves drawn as straight pieces; a Bezier piece
    // would add its control points to the list.
    std::vector<QPointF> Points(const DrawnPath& p) {
        std::vector<QPointF> out;
        for (int i = 0; i < p.Path.elementCount(); ++i) out.emplace_back(p.Path.elementAt(i).x, p.Path.elementAt(i).y);
        return out;
    }
    // Dots: filled circles by centre, with their fill colour.
    std::vector<std::pair<QPointF, QColor>> Dots(const std::vector<DrawnPath>& paths) {
        std::vector<std::pair<QPointF, QColor>> out;
        for (const auto& p : paths) {
            // Every path that is not stroked counts as a dot, so the exact counts in the tests
            // also require that Draw fills nothing else.
            if (!p.Stroked) out.emplace_back(p.Path.boundingRect().center(), p.Color);
        }
        return out;
    }
    // Tests index this list: the angle labels come first from left to right, then minimum, maximum
    // and, where there is one, zero.
    std::vector<QString> Texts() {
        std::vector<QString> out;
        for (auto* l : graph->LabelsContainer()->QueryAll<Label>()) out.push_back(l->Text());
        return out;
    }
};

TEST_F(SineGraphTest, OnlyOneGraphAtATime) {
    EXPECT_EQ(SineGraphElement::Instance(), graph);
    try {
        // The message is checked as well as the type, hence try and catch; FAIL leaves the test at
        // once if no exception comes.
        SineGraphElement second;
        FAIL() << "a second graph was made";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "SineGraphElement is a singleton. Only one instance can exist at a time.");
    }
    // The failed constructor must neither take the place nor clear it: no destructor runs for an
    // object whose constructor threw.
    EXPECT_EQ(SineGraphElement::Instance(), graph);
    // Leaving the panel frees the place.
    graph->RemoveFromHierarchy();
    EXPECT_EQ(SineGraphElement::Instance(), nullptr);
    // Being constructed is enough to take the place; this graph never enters a panel, and its
    // destruction gives the place back.
    auto next = std::make_unique<SineGraphElement>();
    EXPECT_EQ(SineGraphElement::Instance(), next.get());
    next.reset();
    EXPECT_EQ(SineGraphElement::Instance(), nullptr);
    // Out of the hierarchy the graph belongs to nobody, so it is deleted here, and the fixture's
    // pointer is cleared so as not to dangle.
    delete graph;
    graph = nullptr;
}

TEST_F(SineGraphTest, ValueRangeCoversBothFitsAndThePairReadings) {
    struct Case {
        const char* name;
        MeasurementVector primary, secondary;
        std::vector<SineGraphElement::ReadingPair> pairs;
        double min, max;
    };
    // A vector is amplitude, phase, shift, and a fit spans shift minus to shift plus the absolute
    // amplitude: -3 around 1 gives -2 to 4. Two flat fits at 2 would give an empty span, so it is
    // opened by 0.5 each way to 1.5 and 2.5. Among the readings 5.5 and -1.5 widen the range,
    // while NAN and INFINITY are passed over.
    const std::vector<Case> cases = {
        {"defaults", {1, 0, 0}, {0.5, 0, 0}, {}, -1, 1},
        {"flat fits at 2", {0, 0, 2}, {0, 1, 2}, {}, 1.5, 2.5},
        {"negative amplitude", {-3, 0, 1}, {0.5, 0, 0}, {}, -2, 4},
        {"readings widen it", {1, 0, 0}, {0.5, 0, 0}, {{{0, 0, 5.5}, {0, 0, -1.5}}, {{0, 0, NAN}, {0, 0, INFINITY}}}, -1.5, 5.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        graph->SetData(c.primary, c.secondary);
        graph->SetMeasurementPoints(c.pairs);
        const auto [min, max] = graph->ValueRange();
        EXPECT_DOUBLE_EQ(min, c.min);
        EXPECT_DOUBLE_EQ(max, c.max);
    }
    // The store's readings do not widen it.
    BothUnitsMeasurementsSoA store;
    store.EstimatedLength = 4;
    store.Allocate();
    store.AddMeasurementStep(1000, 1000, 0, 0, 40, -40, {}, {}, 0, 0);
    // The last case left pairs that reach 5.5 and -1.5. The empty list drops them first, so that
    // the check sees only the fits, -1 to 1, and the store, whose 40 and -40 must not count.
    graph->SetMeasurementPoints(std::vector<SineGraphElement::ReadingPair>{});
    graph->SetMeasurementPoints(&store);
    EXPECT_EQ(graph->ValueRange(), std::make_pair(-1.0, 1.0));
}

TEST_F(SineGraphTest, CurvesAreSampledOverTheXLength) {
    EXPECT_EQ(graph->LayoutRect().size(), QSizeF(1000, 300));
    // Too small a count is raised to 8 and too short a length to 0.01, which keeps the divisions
    // by the number of steps and by the length away from zero.
    graph->SetSampleCount(3);
    EXPECT_EQ(graph->SampleCount(), 8);
    graph->SetXLength(0);
    EXPECT_FLOAT_EQ(graph->XLength(), 0.01f);
    graph->SetXLength(6.2831855f);
    graph->SetPrimaryVector(1, 0.5, 0.2);
    graph->SetSecondaryVector(0.5, -1, -0.1);
    const auto paths = Draw();
    const auto primary = ui_test::Strokes(paths, graph->PrimaryColor());
    ASSERT_EQ(primary.size(), 1u);
    EXPECT_DOUBLE_EQ(primary[0].Width, 2.5);
    EXPECT_EQ(primary[0].Join, Qt::RoundJoin);
    const auto pts = Points(primary[0]);
    ASSERT_EQ(pts.size(), 8u);
    // The primary fit spans 0.2 plus and minus 1, so -0.8 to 1.2; the secondary, -0.6 to 0.4, lies
    // inside and changes nothing.
    const auto [min, max] = graph->ValueRange();
    EXPECT_NEAR(min, -0.8, 1e-12);
    EXPECT_NEAR(max, 1.2, 1e-12);
    for (int i = 0; i < 8; ++i) {
        // Eight samples make seven steps, so the first point lies at x 0 and the last at 480. The
        // phase is subtracted inside the cosine, and y runs downwards: at i = 0 the value is 0.2 +
        // cos(-0.5), about 1.078, which is 0.939 of the span of 2 and lands near y 18.4.
        const double x = 6.2831855 / 7 * i;
        const double v = 0.2 + std::cos(x - 0.5);
        EXPECT_NEAR(pts[static_cast<size_t>(i)].x(), 480 * x / 6.2831855, 1e-3);
        EXPECT_NEAR(pts[static_cast<size_t>(i)].y(), 300 - 300 * (v - min) / (max - min), 1e-3);
    }
    // Grid: 13 vertical lines for a full turn and three horizontal ones; the zero line.
    const auto grid = ui_test::Strokes(paths, QColor::fromRgbF(0.5f, 0.5f, 0.5f, 0.2f));
    ASSERT_EQ(grid.size(), 1u);
    // All the grid lines share one path, and each adds a move and a line element: 16 lines, 32
    // elements.
    EXPECT_EQ(grid[0].Path.elementCount(), 2 * (13 + 3));
    const auto axis = ui_test::Strokes(paths, graph->AxisColor());
    ASSERT_EQ(axis.size(), 1u);
    // Zero is 0.8 above the minimum of a span of 2, so the line lies at 300 - 120 = 180.
    EXPECT_NEAR(Points(axis[0])[0].y(), 300 - 300 * (0 - min) / (max - min), 1e-3);
}

TEST_F(SineGraphTest, ReadingsAreDotsAtTheirWrappedAngles) {
    graph->ConfigureDevices(AOM, AOS);
    graph->SetMeasurementPoints(std::vector<SineGraphElement::ReadingPair>{
        {UnitMeasurement::FromDegrees(AOM, -30, 0.5), UnitMeasurement::FromDegrees(AOS, 90, 0)},
        {UnitMeasurement::FromDegrees(AOM, 180, NAN), UnitMeasurement::FromDegrees(AOS, 0, 0)},
    });
    auto dots = Dots(Draw());
    ASSERT_EQ(dots.size(), 3u);  // the reading without a laser value is left out
    // The expected angle goes through the same conversion as the graph's, because a reading made
    // from degrees gives them back only approximately.
    const double angle = UnitMeasurement::FromDegrees(AOM, -30, 0.5).AngleRad(AOM);
    // Taking off whole turns by floor also works below zero: -30 degrees is -1/12 turn, floor
    // gives -1, and one turn is added to make 330.
    const double wrapped = angle - 2 * M_PI * std::floor(angle / (2 * M_PI));
    EXPECT_NEAR(wrapped * 180 / M_PI, 330, 0.1);
    EXPECT_NEAR(dots[0].first.x(), 480 * wrapped / 6.2831855, 0.01);
    // With the default fits the range is -1 to 1, so 0.5 lies three quarters of the way up, at y
    // 75.
    EXPECT_NEAR(dots[0].first.y(), 300 - 300 * 0.75, 0.01);
    // The fill is the colour a quarter of the way to white.
    const QColor p = graph->PrimaryColor();
    EXPECT_NEAR(dots[0].second.redF(), p.redF() + (1 - p.redF()) * 0.25, 0.01);
    EXPECT_NEAR(dots[1].first.x(), 480 * 0.25, 0.05);

    // A value outside the range sits on the edge; the store form draws the store's readings.
    BothUnitsMeasurementsSoA store;
    store.EstimatedLength = 4;
    store.Allocate();
    const auto m = UnitMeasurement::FromDegrees(AOM, 90, 7);
    const auto s = UnitMeasurement::FromDegrees(AOS, 270, -0.12);
    // Cosines of both units come first, then the sines, then the laser values, each time M before
    // S.
    store.AddMeasurementStep(m.Cos, s.Cos, m.Sin, s.Sin, 7, -0.12, {}, {}, 0, 0);
    graph->SetMeasurementPoints(&store);
    dots = Dots(Draw());
    ASSERT_EQ(dots.size(), 2u);
    // The store does not widen the range, so 7 is held at the maximum of 1, which is y 0.
    EXPECT_NEAR(dots[0].first.y(), 0, 0.01);
    EXPECT_NEAR(dots[1].first.x(), 480 * 0.75, 0.05);
    graph->SetMeasurementPoints(nullptr);
    EXPECT_TRUE(Dots(Draw()).empty());
}

TEST_F(SineGraphTest, AxisLabelsFollowThePaintOnTheNextTick) {
    // The default locale belongs to the whole process, so it has to be set back before the test
    // ends or later tests would format with commas.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    Draw();
    // Painting alone must not change the element tree; the labels wait for the tick.
    EXPECT_TRUE(Texts().empty());
    clock.Tick();
    const auto texts = Texts();
    ASSERT_EQ(texts.size(), 13u + 3u);
    EXPECT_EQ(texts[0], QString::fromUtf8("0°"));
    EXPECT_EQ(texts[12], QString::fromUtf8("360°"));
    auto labels = graph->LabelsContainer()->QueryAll<Label>();
    EXPECT_EQ(labels[12]->Style().Left(), Length::Px(480 - 25));
    // Value labels in the device's language: min, max and the zero line in the middle.
    EXPECT_EQ(texts[13], "-1,00");
    EXPECT_EQ(texts[14], "1,00");
    EXPECT_EQ(texts[15], "0,00");
    // Zero is halfway between -1 and 1, at y 150, and the label starts 7 px higher.
    EXPECT_EQ(labels[15]->Style().Top(), Length::Px(150 - 7));
    QLocale::setDefault(QLocale::c());
    // The zero line near an edge gets no label of its own.
    graph->SetData({1, 0, 1}, {0.5, 0, 0.95});
    Draw();
    clock.Tick();
    EXPECT_EQ(Texts().size(), 13u + 2u);
    graph->SetXLength(static_cast<float>(M_PI));
    Draw();
    clock.Tick();
    // Half a turn has lines at 0, 30 and so on to 180, seven in all. The count also shows that
    // labels of the earlier paint do not pile up.
    EXPECT_EQ(Texts().size(), 7u + 2u);
    EXPECT_EQ(Texts()[6], QString::fromUtf8("180°"));
}

TEST_F(SineGraphTest, TablesListEachUnitsReadings) {
    auto* m = graph->TableM();
    auto* s = graph->TableS();
    EXPECT_TRUE(m->IsPlaceholderVisible());
    EXPECT_EQ(m->Placeholder()->Text(), "No M measurements");
    EXPECT_EQ(s->Placeholder()->Text(), "No S measurements");
    EXPECT_TRUE(m->ClassListContains("sine-graph-measurement-table--left"));
    EXPECT_TRUE(s->ClassListContains("sine-graph-measurement-table--right"));
    graph->SetMeasurementPoints(std::vector<SineGraphElement::ReadingPair>{
        {UnitMeasurement::FromDegrees(AOM, 45, -0.123), UnitMeasurement::FromDegrees(AOS, 90, 1)}});
    EXPECT_TRUE(m->Measurements().empty());  // no descriptors yet
    // Unlike the axis labels, table texts keep the decimal point: they are made under a German
    // default locale and still read -0.12.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // The readings given before are kept, and the tables fill as soon as the descriptors are
    // known.
    graph->ConfigureDevices(AOM, AOS);
    QLocale::setDefault(QLocale::c());
    ASSERT_EQ(m->Measurements().size(), 1u);
    EXPECT_FALSE(m->IsPlaceholderVisible());
    const double angle = UnitMeasurement::FromDegrees(AOM, 45, 0).Angle(AOM);
    EXPECT_EQ(m->Measurements()[0].Angle, QString("0: %1°").arg(angle, 0, 'f', 2));
    EXPECT_EQ(m->Measurements()[0].Value, "-0.12");
    ASSERT_EQ(s->Measurements().size(), 1u);
    EXPECT_EQ(s->Measurements()[0].Value, "1.00");
    // Rows are built during layout, so the cell cannot be looked up before this.
    panel.LayoutNow();
    auto* cell = m->ListView()->Q<Label>(SineGraphMeasurementTable::RightCellName);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->Text(), "-0.12");

    // The store form walks each unit's arrays; a long list builds only the rows in view.
    BothUnitsMeasurementsSoA store;
    store.EstimatedLength = 2000;
    store.Allocate();
    for (int i = 0; i < 2000; ++i) {
        const auto a = UnitMeasurement::FromDegrees(AOM, i * 0.18, i * 0.01);
        store.AddMeasurementStep(a.Cos, a.Cos, a.Sin, a.Sin, i * 0.01, -i * 0.01, {}, {}, 0, 0);
    }
    graph->SetMeasurementPoints(&store);
    panel.LayoutNow();
    m->RefreshItems();
    EXPECT_EQ(m->Measurements().size(), 2000u);
    EXPECT_EQ(s->Measurements()[1999].Value, "-19.99");
    EXPECT_GT(m->BuiltRowCount(), 0);
    EXPECT_LT(m->BuiltRowCount(), 30);
    // Brings row 1000 into view, whose M value is 1000 * 0.01 = 10.00. The loop below searches all
    // built rows, since the position of a row among them is not fixed.
    m->ListView()->SetScrollOffset({0, static_cast<int>(1000 * SineGraphMeasurementTable::ROW_HEIGHT)});
    panel.LayoutNow();
    bool found = false;
    for (auto* row : m->ListView()->QueryAll<Label>(SineGraphMeasurementTable::RightCellName)) found |= row->Text() == "10.00";
    EXPECT_TRUE(found);
    // Cleared again: the placeholder returns.
    graph->SetMeasurementPoints(std::vector<SineGraphElement::ReadingPair>{});
    EXPECT_TRUE(m->IsPlaceholderVisible());
}

TEST(SineGraphMarkup, SetsTheFitsAndClamps) {
    RegisterChartsMarkup();
    auto result = Markup::Parse(
        R"(<ui><SineGraphElement primary-amplitude="2" primary-phase="0.5" secondary-shift="-1" x-length="0" sample-count="4"/></ui>)");
    ASSERT_TRUE(result.IsOk());
    // Unwrap hands over the tree, and freeing it here also frees the single graph's place for
    // later tests.
    std::unique_ptr<Element> root(result.Unwrap());
    auto* g = root->Q<SineGraphElement>();
    ASSERT_NE(g, nullptr);
    // Attributes left out keep their defaults: only the shift of the secondary vector is given, so
    // amplitude 0.5 and phase 0 remain.
    EXPECT_EQ(g->PrimaryVector(), MeasurementVector(2, 0.5, 0));
    EXPECT_EQ(g->SecondaryVector(), MeasurementVector(0.5, 0, -1));
    EXPECT_FLOAT_EQ(g->XLength(), 0.01f);
    EXPECT_EQ(g->SampleCount(), 8);
}

}  // namespace

TEST_F(SineGraphTest, ColoursComeFromTheSheetsCustomProperties) {
    // Kept so that the test cannot pass merely because the sheet names the colour the graph
    // already had.
    const QColor primaryBefore = graph->PrimaryColor();
    Use(".sine-graph { --sine-graph-primary-color: #5ADBFF; --sine-graph-secondary-color: #FF5CFC;"
        " --sine-graph-axis-color: #ABABAB; --sine-graph-background-color: not-a-colour; }");
    graph->RepolishTree();
    EXPECT_NE(graph->PrimaryColor(), primaryBefore);
    EXPECT_EQ(graph->PrimaryColor(), QColor("#5ADBFF"));
    EXPECT_EQ(graph->SecondaryColor(), QColor("#FF5CFC"));
    EXPECT_EQ(graph->AxisColor(), QColor("#ABABAB"));
    // A value that is no colour leaves the colour as it was.
    EXPECT_EQ(graph->BackgroundColor(), QColor::fromRgbF(0, 0, 0, 0.35f));
    // The getter alone would not show that the new colour reaches the painting, so a stroke in it
    // is looked for.
    bool axisDrawn = false;
    for (const auto& p : Draw()) axisDrawn |= p.Stroked && p.Color == QColor("#ABABAB");
    EXPECT_TRUE(axisDrawn);
}
