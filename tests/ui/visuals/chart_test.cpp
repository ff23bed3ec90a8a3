/*
 * Checks the chart from its scale arithmetic up to the shapes it paints. Draw lays out the panel
 * and records the painted paths; Lines, Dots and Strokes then pick them out by colour, cap and
 * width, which is why many tests give a series a colour of its own. Labels are child elements, not
 * painted paths, and appear only at the clock tick after a draw, so label tests draw, tick and
 * then query. The same clock drives the animations. The ChartFrame tests call its functions
 * directly, without a panel.
 */
#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <memory>

#include "platform/qt/markup.h"
#include "tests/platform/qt/ui_fixture.h"
#include "tests/ui/visuals/recording_painter.h"
#include "ui/visuals/chart.h"
#include "ui/visuals/chart_header_labels.h"
#include "ui/visuals/charts_markup.h"

using namespace platform::ui;
using ui_test::DrawnPath;
using ui_test::Record;

namespace {

// A cubic curve takes three elements in a QPainterPath, its two control points and its end, so the
// index counts elements and not data points. It must lie within the path.
QPointF At(const QPainterPath& path, int i) { return {path.elementAt(i).x, path.elementAt(i).y}; }

// The mapping runs in single precision.
::testing::AssertionResult Near(QPointF a, QPointF b) {
    if (std::abs(a.x() - b.x()) < 1e-3 && std::abs(a.y() - b.y()) < 1e-3) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x() << ", " << a.y() << ") vs (" << b.x() << ", " << b.y() << ")";
}

// The circles filled white: the dots and rings, by centre and radius.
struct Dot {
    QPointF Centre;
    double Radius;
    // Keeps the alpha, which a dot that is still appearing uses for its fade.
    QColor Fill;
};
// Keeps the filled paths whose red, green and blue are all 255, whatever their alpha, so a
// half-faded dot counts too. Strokes are skipped, or the outline of a dot would count as another
// dot. The result follows the painting order, which the tests rely on when they index it.
std::vector<Dot> Dots(const std::vector<DrawnPath>& paths) {
    std::vector<Dot> out;
    for (const auto& p : paths) {
        if (p.Stroked || p.Color.red() != 255 || p.Color.green() != 255 || p.Color.blue() != 255) continue;
        const QRectF b = p.Path.boundingRect();
        out.push_back({b.center(), b.width() / 2, p.Color});
    }
    return out;
}

struct ChartTest : ui_test::UiFixture {
    Chart* chart = nullptr;
    void SetUp() override {
        UiFixture::SetUp();
        chart = new Chart();
        panel.Add(chart);
        // Gives the chart its size, 400 by 300, before a test first looks at it.
        panel.LayoutNow();
    }
    // The layout comes first because the chart paints into its current rectangle. Drawing also has
    // an effect beyond the paths: it can queue a label rebuild for the next tick.
    std::vector<DrawnPath> Draw() {
        panel.LayoutNow();
        return Record([&](Painter2D& p) { chart->Draw(p); });
    }
    // Plot rectangle equal to the content box, one data unit per pixel.
    void PixelScale() {
        // Labels inside the chart would add a strip around the plot. Without them 400 units cover
        // 400 px and 300 units cover 300 px.
        chart->SetLabelsInside(false);
        chart->SetXMin(0);
        chart->SetXMax(400);
        chart->SetYMin(0);
        chart->SetYMax(300);
    }
    // Screen y runs downwards: the data point (100, 100) lands at (100, 200).
    QPointF Px(float x, float y) const { return {x, 300.0 - y}; }
    // Of the strokes in this colour only those with a round cap and the chart's line width are
    // data lines; any other stroke that shares the colour is left out. A series can give more than
    // one path while it is being revealed.
    std::vector<DrawnPath> Lines(const std::vector<DrawnPath>& all, QColor colour) {
        std::vector<DrawnPath> out;
        for (const auto& p : ui_test::Strokes(all, colour)) {
            if (p.Cap == Qt::RoundCap && p.Width == chart->LineWidth()) out.push_back(p);
        }
        return out;
    }
    std::vector<Label*> Labels(const char* cls) { return chart->LabelsContainer()->QueryAll<Label>({}, cls); }
};

TEST_F(ChartTest, FillsItsParentAndLaysOutGridAndPlot) {
    EXPECT_EQ(chart->LayoutRect().size(), QSizeF(400, 300));
    struct Case {
        const char* name;
        std::function<void(Chart&)> setup;
        Chart::Range gridX, gridY;
        QRectF plot;
        float insetLeft, insetBottom;
    };
    // By default x runs from 0 to 360 in steps of 30 and y from -1 to 1 in steps of 0.5. One step
    // more on the left and right gives 420 units, 14 steps, of which the plot takes 12: it starts
    // at 400 / 14 = 28.6 px. One step more below gives 2.5 units in 300 px, so the plot is 240 px
    // high with 60 px under it.
    const std::vector<Case> cases = {
        {"defaults: one step left, right and below", [](Chart&) {}, {-30, 390}, {-1.5f, 1}, {400.0 / 14, 0, 400.0 * 12 / 14, 300.0 * 2 / 2.5}, 400.0f / 14, 60},
        {"no expansion, no y labels",
         [](Chart& c) {
             // Only the bottom grows here: -7 - 1.8 = -8.8, which makes 15.8 units in all. The
             // strip below the plot is 300 * 1.8 / 15.8, about 34 px.
             c.SetYMin(-7);
             c.SetYMax(7);
             c.SetYStep(1.8f);
             c.SetShowYLabels(false);
             c.SetExpandX(false);
         },
         {0, 360}, {-8.8f, 7}, {0, 0, 400, 300 * 14 / 15.8}, 0, 300 * 1.8f / 15.8f},
        {"labels outside: grid is the plot", [](Chart& c) { c.SetLabelsInside(false); }, {0, 360}, {-1, 1}, {0, 0, 400, 300}, 0, 0},
        {"paddings", [](Chart& c) {
             // The paddings take 36 px on the left, 8 on the right, 8 at the top and 18 at the
             // bottom, which leaves 356 by 274 px.
             c.SetLabelsInside(false);
             c.SetUsePadding(true);
         }, {0, 360}, {-1, 1}, {36, 8, 400 - 44, 300 - 26}, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // GetGridLayout gets its rectangle and ranges as arguments, so a chart outside any panel
        // is enough.
        Chart fresh;
        c.setup(fresh);
        const auto layout = fresh.GetGridLayout({0, 0, 400, 300}, Chart::GetSafeRange(fresh.XMin(), fresh.XMax()),
                                                Chart::GetSafeRange(fresh.YMin(), fresh.YMax()));
        EXPECT_FLOAT_EQ(layout.GridXRange.Min, c.gridX.Min);
        EXPECT_FLOAT_EQ(layout.GridXRange.Max, c.gridX.Max);
        EXPECT_NEAR(layout.GridYRange.Min, c.gridY.Min, 1e-5);
        EXPECT_FLOAT_EQ(layout.GridYRange.Max, c.gridY.Max);
        EXPECT_NEAR(layout.PlotRect.left(), c.plot.left(), 1e-3);
        EXPECT_NEAR(layout.PlotRect.top(), c.plot.top(), 1e-3);
        EXPECT_NEAR(layout.PlotRect.width(), c.plot.width(), 1e-3);
        EXPECT_NEAR(layout.PlotRect.height(), c.plot.height(), 1e-3);
        EXPECT_NEAR(layout.Insets.Left, c.insetLeft, 1e-3);
        EXPECT_NEAR(layout.Insets.Bottom, c.insetBottom, 1e-3);
    }
    // A range without width is opened by 0.5 on both sides, which keeps the mapping from dividing
    // by zero. Reversed ends are swapped.
    const auto same = Chart::GetSafeRange(5, 5);
    EXPECT_FLOAT_EQ(same.Min, 4.5f);
    EXPECT_FLOAT_EQ(same.Max, 5.5f);
    const auto reversed = Chart::GetSafeRange(3, -2);
    EXPECT_FLOAT_EQ(reversed.Min, -2);
    EXPECT_FLOAT_EQ(reversed.Max, 3);
}

TEST_F(ChartTest, GridLinesSitAtStepMultiplesInOneStrokedPath) {
    struct Case {
        const char* name;
        std::function<void(Chart&)> setup;
        std::vector<double> verticalX;  // in px
        std::vector<double> horizontalY;
    };
    // Builds n expected positions: offset plus (first + i * step) units times the scale. The first
    // position is counted from the grid's left end and is not a data value: in the default case
    // the line for 0 lies 30 units right of -30, at 30 * 400 / 420 = 28.6 px.
    const auto xs = [](double first, double step, int n, double scale, double offset) {
        std::vector<double> v;
        for (int i = 0; i < n; ++i) v.push_back(offset + (first + i * step) * scale);
        return v;
    };
    const std::vector<Case> cases = {
        // Grid -30..390: the lines 0..360, the ends left out; y -1.5..1: -1, -0.5, 0, 0.5.
        {"defaults", [](Chart&) {}, xs(30, 30, 13, 400.0 / 420, 0), {240, 180, 120, 60}},
        {"five fixed horizontal lines, no border lines",
         [](Chart& c) {
             // Five fixed lines cut the height into six equal parts, 300 / 6 = 50 px each,
             // whatever the y step is.
             c.SetYMin(-7);
             c.SetYMax(7);
             c.SetYStep(1.8f);
             c.SetShowYLabels(false);
             c.SetExpandX(false);
             c.SetFixedHorizontalGridLines(5);
         },
         xs(30, 30, 11, 400.0 / 360, 0), {250, 200, 150, 100, 50}},
        {"grid border keeps the ends",
         [](Chart& c) {
             // With the border the lines at both ends of each range stay: 13 vertical ones for 0
             // to 360, and three horizontal ones for -1, 0 and 1.
             c.SetLabelsInside(false);
             c.SetGridBorder(true);
             c.SetYStep(1);
         },
         xs(0, 30, 13, 400.0 / 360, 0), {300, 150, 0}},
        {"1001 values: no vertical lines",
         [](Chart& c) {
             // A range of 0 to 1000 in steps of 1 is over the limit for vertical lines, and a y
             // step of 0 gives no horizontal ones, so the whole grid path is empty.
             c.SetLabelsInside(false);
             c.SetXMax(1000);
             c.SetXStep(1);
             c.SetYStep(0);
         },
         {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* fresh = new Chart();
        panel.Add(fresh);
        // The fixture's chart is taken out of the layout so that the fresh one fills the 400 by
        // 300 panel, as the expected pixels assume.
        chart->Style().SetDisplay(platform::ui::Display::None);
        panel.LayoutNow();
        c.setup(*fresh);
        // The fixture's Draw would paint its own chart, so the fresh one is recorded directly.
        const auto paths = Record([&](Painter2D& p) { fresh->Draw(p); });
        const auto grid = ui_test::Strokes(paths, fresh->GridColor());
        if (c.verticalX.empty() && c.horizontalY.empty()) {
            EXPECT_TRUE(grid.empty());  // an empty path strokes nothing
            // It has to go before the next case adds its chart, or both would share the panel.
            delete fresh;
            continue;
        }
        ASSERT_EQ(grid.size(), 1u);
        EXPECT_EQ(grid[0].Cap, Qt::FlatCap);
        EXPECT_DOUBLE_EQ(grid[0].Width, 1.0);
        // Vertical lines first; each line is a move and a line.
        std::vector<double> vx, hy;
        const QPainterPath& path = grid[0].Path;
        // Each line gives exactly two elements, so the loop can step by pairs.
        ASSERT_EQ(path.elementCount() % 2, 0);
        bool horizontalSeen = false;
        for (int i = 0; i < path.elementCount(); i += 2) {
            const QPointF a = At(path, i), b = At(path, i + 1);
            if (a.x() == b.x()) {
                EXPECT_FALSE(horizontalSeen);
                // Grid lines cross the whole chart, including the label strips, and not just the
                // plot.
                EXPECT_EQ(a.y(), 0);
                EXPECT_EQ(b.y(), 300);
                vx.push_back(a.x());
            } else {
                horizontalSeen = true;
                EXPECT_EQ(a.x(), 0);
                EXPECT_EQ(b.x(), 400);
                hy.push_back(a.y());
            }
        }
        // The sizes are asserted first, since the loop below indexes both vectors together.
        ASSERT_EQ(vx.size(), c.verticalX.size());
        for (size_t i = 0; i < vx.size(); ++i) EXPECT_NEAR(vx[i], c.verticalX[i], 1e-3);
        ASSERT_EQ(hy.size(), c.horizontalY.size());
        for (size_t i = 0; i < hy.size(); ++i) EXPECT_NEAR(hy[i], c.horizontalY[i], 1e-3);
        delete fresh;
    }
}

// Gives the fewest decimals that show the step exactly, up to 6: 0.25 needs 2, and 1/3 never ends
// and stops at 6. Steps of 0 and -2 give 0.
TEST(ChartFrame, DecimalsFollowTheStep) {
    const std::vector<std::pair<float, int>> cases = {{30, 0},   {0.5f, 1}, {1.8f, 1},    {0.25f, 2}, {0.125f, 3},
                                                      {1.0f / 3, 6}, {0, 0},  {-2, 0},     {2.5f, 1},  {0.001f, 3}};
    for (auto [step, decimals] : cases) EXPECT_EQ(ChartFrame::GetDecimals(step), decimals) << step;
    // The step, not the value, sets the decimals: with a step of 1.8 each value gets one.
    EXPECT_EQ(ChartFrame::FormatValue(-5.4f, 1.8f, ""), "-5.4");
    EXPECT_EQ(ChartFrame::FormatValue(330, 30, QString::fromUtf8("°")), QString::fromUtf8("330°"));
    EXPECT_EQ(ChartFrame::FormatValue(2.5f, 2.5f, "mm"), "2.5mm");
    // Rounded to whole numbers this would be a negative zero; the minus sign is dropped.
    EXPECT_EQ(ChartFrame::FormatValue(-0.01f, 1, ""), "0");
}

TEST(ChartFrame, ColourTokens) {
    struct Case {
        const char* token;
        std::optional<QColor> colour;
    };
    // Hex tokens may lack the # and may have blanks around them; eight digits end with the alpha.
    // Otherwise three or four numbers are needed. If one of them is above 1, all are divided by
    // 255, so "1 0 2" is almost black; if none is, they are fractions, and -1 is raised to 0. A
    // decimal comma is not a number here.
    const std::vector<Case> cases = {
        {"#FF5CFC", QColor(255, 92, 252)},
        {"  00FF00 ", QColor(0, 255, 0)},
        {"FF000080", QColor(255, 0, 0, 128)},
        {"red", QColor(255, 0, 0)},
        {"255 128 0", QColor::fromRgbF(1, 128 / 255.0f, 0)},
        {"0.5 0.5 0.5 0.5", QColor::fromRgbF(0.5f, 0.5f, 0.5f, 0.5f)},
        {"1 0 2", QColor::fromRgbF(1 / 255.0f, 0, 2 / 255.0f)},
        {"-1 0.5 1e0", QColor::fromRgbF(0, 0.5f, 1)},
        {"1 2", std::nullopt},
        {"1 2 3 4 5", std::nullopt},
        {"0,5 0 0", std::nullopt},
        {"", std::nullopt},
        {"#12345", std::nullopt},
        {"GG0000", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.token);
        const auto parsed = ChartFrame::TryParseColorToken(c.token);
        // Must stop the test on a mismatch, because the expected colour is read without a check
        // below.
        ASSERT_EQ(parsed.has_value(), c.colour.has_value());
        if (parsed) {
            EXPECT_TRUE(ChartFrame::ColorsEqual(*parsed, *c.colour)) << parsed->name(QColor::HexArgb).toStdString();
        }
    }
}

TEST_F(ChartTest, SettersIgnoreEqualValuesAndRepairTheirInput) {
    // The counter rises only when a setter really changes something, so an unchanged number proves
    // that all the calls below were taken as equal.
    const int before = chart->RepaintRequests();
    chart->SetXMin(0.0f);
    // Floats near 360 are about 0.00003 apart, so this literal is 360 itself.
    chart->SetXMax(360.00001f);
    chart->SetGridColor(QColor::fromRgbF(1, 1, 1, 0.25f));
    chart->SetXSuffix(QString());
    chart->SetShowLines(true);
    chart->SetLineColors("");
    chart->SetSineSampleCount(256);
    EXPECT_EQ(chart->RepaintRequests(), before);
    // The sign is dropped before the comparison: -30 becomes 30, the current step, and asks for no
    // repaint. -45 becomes 45 and asks for one.
    chart->SetXStep(-30);
    EXPECT_EQ(chart->RepaintRequests(), before);
    EXPECT_EQ(chart->XStep(), 30);
    chart->SetXStep(-45);
    EXPECT_EQ(chart->XStep(), 45);
    EXPECT_EQ(chart->RepaintRequests(), before + 1);

    // From here on a value below its lower limit is raised to that limit and not refused. The
    // limit is 0 for counts, sizes, times and paddings, 0.5 for the line width and 0.1 for the
    // grid line width.
    chart->SetFixedHorizontalGridLines(-3);
    EXPECT_EQ(chart->FixedHorizontalGridLines(), 0);
    chart->SetLineWidth(0.1f);
    EXPECT_EQ(chart->LineWidth(), 0.5f);
    chart->SetGridLineWidth(0);
    EXPECT_FLOAT_EQ(chart->GridLineWidth(), 0.1f);
    chart->SetPointSize(-2);
    EXPECT_EQ(chart->PointSize(), 0);
    // A line needs two ends, so two samples are the least.
    chart->SetSineSampleCount(1);
    EXPECT_EQ(chart->SineSampleCount(), 2);
    chart->SetAnimationDuration(-1);
    EXPECT_EQ(chart->AnimationDuration(), 0);
    chart->SetPaddingLeft(-4);
    EXPECT_EQ(chart->PaddingLeft(), 0);
}

TEST_F(ChartTest, LabelsAreRebuiltOnceOnTheNextTickNeverWhileDrawing) {
    // Wide enough for every label of the axis.
    panel.resize(1400, 300);
    // Drawing clears the dirty flag and queues the rebuild; the labels themselves must not change
    // before the tick.
    Draw();
    EXPECT_FALSE(chart->LabelsDirty());
    EXPECT_TRUE(chart->LabelsScheduled());
    EXPECT_TRUE(Labels(Chart::StyleLabelX).empty());  // not inside the paint
    // A second request while one is queued only replaces the data.
    chart->SetXSuffix("deg");
    Draw();
    const int rebuilds = chart->LabelRebuilds();
    clock.Tick();
    // Two draws asked for labels, but one tick makes one rebuild, and it uses the newer suffix.
    EXPECT_EQ(chart->LabelRebuilds(), rebuilds + 1);
    const auto x = Labels(Chart::StyleLabelX);
    ASSERT_EQ(x.size(), 13u);
    EXPECT_EQ(x.front()->Text(), "0deg");
    EXPECT_EQ(x.back()->Text(), "360deg");
    clock.RunFrames(3);
    EXPECT_EQ(chart->LabelRebuilds(), rebuilds + 1);
    // Nothing changed: a repaint requests no rebuild.
    Draw();
    // The labels are up to date, so a repaint must not queue them again; otherwise each frame
    // would rebuild them.
    EXPECT_FALSE(chart->LabelsScheduled());

    // A collapse to zero size keeps the flag; a positive size sets it.
    GeometryChangedEvent zero;
    // At zero width there is no place for labels, so the event must not ask for new ones.
    zero.NewRect = QRectF(0, 0, 0, 300);
    chart->SendEvent(zero);
    EXPECT_FALSE(chart->LabelsDirty());
    GeometryChangedEvent grown;
    grown.NewRect = QRectF(0, 0, 500, 300);
    chart->SendEvent(grown);
    EXPECT_TRUE(chart->LabelsDirty());
}

// On a chart too narrow for every label of its grid, every n-th line keeps its label and no two
// labels lie over one another.
TEST_F(ChartTest, XLabelsThinOutWhereTheyWouldRunIntoEachOther) {
    // A fixed font size keeps the label widths apart from the default style, as the thinning
    // depends on them.
    Use(".chart__label--x { font-size: 12px; }");
    chart->SetXSuffix(QString::fromUtf8("°"));
    chart->SetExpandX(false);
    // 30 degrees are 800 / 12 = 66.7 px on the wide chart but only 260 / 12 = 21.7 px on the
    // narrow one.
    for (const int width : {800, 260}) {
        SCOPED_TRACE(width);
        panel.resize(width, 300);
        Draw();
        clock.Tick();
        // The labels made by the tick have no positions until they are laid out.
        panel.LayoutNow();
        const auto x = Labels(Chart::StyleLabelX);
        // Every 30° line on the wide chart; some of them, the first included, on the narrow one.
        if (width == 800) ASSERT_EQ(x.size(), 13u);
        else ASSERT_TRUE(x.size() >= 2u && x.size() < 13u) << x.size();
        EXPECT_EQ(x.front()->Text(), QString::fromUtf8("0°"));
        for (size_t i = 1; i < x.size(); ++i) {
            // Both rectangles are brought into panel coordinates before they are compared. Testing
            // neighbours is enough as long as the labels come in order from left to right.
            const QRect a(x[i - 1]->mapTo(&panel, QPoint(0, 0)), x[i - 1]->size());
            const QRect b(x[i]->mapTo(&panel, QPoint(0, 0)), x[i]->size());
            EXPECT_FALSE(a.intersects(b)) << x[i - 1]->Text().toStdString() << " and " << x[i]->Text().toStdString();
        }
    }
}

TEST_F(ChartTest, AxisLabelTextsAndPlacement) {
    // Wide enough that no label is thinned out, so the counts below depend only on the ranges and
    // steps.
    panel.resize(800, 300);
    chart->SetYMin(-7);
    chart->SetYMax(7);
    chart->SetYStep(1.8f);
    chart->SetXSuffix(QString::fromUtf8("°"));
    chart->SetExpandX(false);
    chart->SetDisableLastXLabel(true);
    // Changes the grid lines only: the y labels still follow the step of 1.8.
    chart->SetFixedHorizontalGridLines(5);
    Draw();
    clock.Tick();
    const auto x = Labels(Chart::StyleLabelX);
    ASSERT_EQ(x.size(), 12u);  // 0 .. 330, 360 suppressed
    for (size_t i = 0; i < x.size(); ++i) {
        EXPECT_EQ(x[i]->Text(), QString::number(30 * i) + QString::fromUtf8("°"));
        // None has the edge flag: all centred above the plot's bottom.
        EXPECT_EQ(x[i]->Style().GetTranslate()->X, Length::Percent(-50));
        EXPECT_EQ(x[i]->Style().GetTranslate()->Y, Length::Percent(-100));
    }
    const auto y = Labels(Chart::StyleLabelY);
    // The multiples of 1.8 between -7 and 7 run from -3 * 1.8 = -5.4 to 5.4, seven in all, so the
    // label for 0 is y[3].
    ASSERT_EQ(y.size(), 7u);
    EXPECT_EQ(y.front()->Text(), "-5.4");
    EXPECT_EQ(y.back()->Text(), "5.4");
    // Left of the plot (there is a left inset), middle-right; the label at 0 sits at its height.
    const auto layout = chart->GetGridLayout({0, 0, 800, 300}, {0, 360}, {-7, 7});
    EXPECT_NEAR(y[3]->Style().Top()->Value, ChartFrame::ValueToY(0, layout.PlotRect, {-7, 7}) + 4, 1e-3);
    EXPECT_NEAR(y[3]->Style().Left()->Value, layout.PlotRect.left() - 4, 1e-3);
    EXPECT_EQ(y[3]->Style().GetTranslate()->X, Length::Percent(-100));

    // The decimals follow the scaled step.
    chart->SetXStep(0.25f);
    chart->SetXMax(1);
    chart->SetXLabelMultiplier(10);
    chart->SetXSuffix("");
    Draw();
    clock.Tick();
    const auto scaled = Labels(Chart::StyleLabelX);
    ASSERT_EQ(scaled.size(), 4u);
    EXPECT_EQ(scaled[1]->Text(), "2.5");
}

TEST(ChartFrame, LabelPlacementAtTheEdges) {
    using ChartFrame::LabelPlacement;
    // The plot spans x 20 to 380 and y 0 to 250. With 20 px on each side and 50 px below, the
    // whole grid is 400 by 300.
    const QRectF plot(20, 0, 360, 250);
    const ChartFrame::LabelInsets inside{20, 20, 50};
    struct Case {
        const char* name;
        LabelPlacement got, want;
    };
    // The x labels sit 11 px right of their line, either 2 px under the plot (250 + 2 = 252) or 4
    // px above the grid's bottom (300 - 4 = 296). Only at a right edge without a right strip does
    // a label inside move to the left of its line, 380 - 5 = 375, where it would otherwise leave
    // the chart. The y labels go 4 px left of the plot if there is a strip, 20 - 4 = 16, and
    // otherwise 2 px into it.
    const std::vector<Case> cases = {
        {"x outside, left edge", ChartFrame::XLabelPlacement(20, true, plot, {}, false), {31, 252, 0, 0, TextAlign::UpperLeft}},
        {"x outside, right edge", ChartFrame::XLabelPlacement(380, true, plot, {}, false), {391, 252, -100, 0, TextAlign::UpperRight}},
        {"x outside, middle", ChartFrame::XLabelPlacement(200, false, plot, {}, false), {211, 252, -50, 0, TextAlign::UpperCenter}},
        {"x inside, left edge", ChartFrame::XLabelPlacement(20, true, plot, inside, true), {31, 296, 0, -100, TextAlign::LowerLeft}},
        {"x inside, right edge with room", ChartFrame::XLabelPlacement(380, true, plot, inside, true), {391, 296, -50, -100, TextAlign::LowerLeft}},
        {"x inside, right edge flush", ChartFrame::XLabelPlacement(380, true, plot, {20, 0, 50}, true), {375, 296, -100, -100, TextAlign::LowerRight}},
        {"y left of plot", ChartFrame::YLabelPlacement(100, false, false, plot, inside, true), {16, 104, -100, -50, TextAlign::MiddleRight}},
        {"y single label", ChartFrame::YLabelPlacement(100, true, true, plot, inside, true), {16, 104, -100, 0, TextAlign::UpperRight}},
        {"y inside the plot", ChartFrame::YLabelPlacement(100, false, false, plot, {}, true), {22, 104, 0, -50, TextAlign::MiddleLeft}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FLOAT_EQ(c.got.Left, c.want.Left);
        EXPECT_FLOAT_EQ(c.got.Top, c.want.Top);
        EXPECT_EQ(c.got.TranslateX, c.want.TranslateX);
        EXPECT_EQ(c.got.TranslateY, c.want.TranslateY);
        EXPECT_EQ(c.got.Align, c.want.Align);
    }
}

TEST_F(ChartTest, HeaderTableFollowsLabelHeaders) {
    // Empty entries are dropped, so this makes two columns and not three.
    chart->SetLabelHeaders("A,,B");
    ASSERT_NE(chart->HeaderTable(), nullptr);
    EXPECT_EQ(chart->ParsedLabelHeaders(), QStringList({"A", "B"}));
    EXPECT_EQ(chart->ChildAt(chart->ChildCount() - 1), chart->HeaderTable());
    auto* table = chart->HeaderTable();
    chart->SetLabelHeaders("A,,B");
    // The same text again must keep the table, since a new one would lose its values.
    EXPECT_EQ(chart->HeaderTable(), table);
    // Text of blanks alone removes the table, so the pointer kept above must not be used after
    // this.
    chart->SetLabelHeaders("  ");
    EXPECT_EQ(chart->HeaderTable(), nullptr);
    chart->SetLabelValues({"x"});  // no headers: nothing
    EXPECT_EQ(chart->HeaderTable(), nullptr);
}

TEST_F(ChartTest, HeaderTableSizesItsColumnsByTheirTexts) {
    // Blanks around a header are trimmed, and the trailing comma adds no column.
    chart->SetLabelHeaders("Distance,Amplitude, Phase ,");
    auto* t = chart->HeaderTable();
    ASSERT_EQ(t->ColumnCount(), 3);
    EXPECT_EQ(t->HeaderLabel(2)->Text(), "Phase");
    for (int i = 0; i < 3; ++i) EXPECT_EQ(t->ValueLabel(i)->Text(), "-");
    // Two values for three columns: the missing one shows the dash, as does a blank one.
    chart->SetLabelValues({"M", "0.12"});
    EXPECT_EQ(t->ValueLabel(0)->Text(), "M");
    EXPECT_EQ(t->ValueLabel(2)->Text(), "-");
    const QFontMetricsF fm(t->HeaderLabel(1)->font());
    // A column is as wide as its header text, rounded up, plus 3 px, but the second and later ones
    // are at least 52 px. The first may shrink to 22 px.
    const float amplitude = std::ceil(fm.horizontalAdvance("Amplitude")) + 3;
    EXPECT_FLOAT_EQ(t->ColumnWidths()[1], std::max(amplitude, 52.0f));
    const int layouts = t->LayoutCount();
    chart->SetLabelValues({"M", "0.12", " "});
    // The blank third value shows the dash that is there already, so the table is not laid out
    // again.
    EXPECT_EQ(t->LayoutCount(), layouts);

    struct Case {
        QStringList headers;
        float firstWidth;
        float width;
    };
    // Columns stand 1 px apart: four take 22 + 3 * 52 + 3 = 181 px. Two rows of 14 px and the gap
    // between them give the height of 29.
    const std::vector<Case> cases = {
        {{"A", "B", "C", "D"}, 22, 22 + 3 * 52 + 3},
        {{" ", "B"}, 22, 22 + 52 + 1},
    };
    for (const auto& c : cases) {
        ChartHeaderLabels table;
        table.SetHeaders(c.headers);
        EXPECT_FLOAT_EQ(table.ColumnWidths()[0], c.firstWidth);
        EXPECT_EQ(table.Style().Width(), Length::Px(c.width));
        EXPECT_EQ(table.Style().Height(), Length::Px(29));
        ASSERT_EQ(table.CellRects().size(), 2u * c.headers.size());
        // The header cells come first in the list and the value cells after them, so index 1 is
        // the second header, at 22 + 1 = 23, and the index equal to the header count is the first
        // value, at 14 + 1 = 15.
        EXPECT_EQ(table.CellRects()[1], QRectF(23, 0, 52, 14));
        EXPECT_EQ(table.CellRects()[c.headers.size()], QRectF(0, 15, c.firstWidth, 14));
        // The label lies 1 px inside its cell on either side: 23 + 1 = 24, and 52 - 2 = 50 wide.
        EXPECT_EQ(table.HeaderLabel(1)->Style().Left(), Length::Px(24));
        EXPECT_EQ(table.HeaderLabel(1)->Style().Width(), Length::Px(50));
        // A new count rebuilds the cells; values are lost.
        table.SetValues({"v", "w"});
        table.SetHeaders({"x", "y", "z"});
        EXPECT_EQ(table.ValueLabel(0)->Text(), "-");
        EXPECT_EQ(table.CellRects().size(), 6u);
    }
}

TEST_F(ChartTest, LineColorsColourTheNamedSeriesOnly) {
    chart->AddPoint(1, 0, 0, false);
    // A blank token keeps its place but sets nothing: series 1 stays white and the third colour
    // goes to series 2, which is made for it without any points.
    chart->SetLineColors("#FF0000,,00FF00");
    EXPECT_EQ(chart->GetSeriesCount(), 3);
    EXPECT_EQ(chart->GetSeriesColor(0), QColor(255, 0, 0));
    EXPECT_EQ(chart->GetSeriesColor(1), QColor(255, 255, 255));
    EXPECT_EQ(chart->GetSeriesColor(2), QColor(0, 255, 0));
    chart->SetLineColors("0 0 255");  // shorter: series 2 keeps green
    EXPECT_EQ(chart->GetSeriesColor(0), QColor(0, 0, 255));
    EXPECT_EQ(chart->GetSeriesColor(2), QColor(0, 255, 0));
    // A token that does not parse is treated like a blank one, so series 0 keeps its blue.
    chart->SetLineColors("bogus,,");
    EXPECT_EQ(chart->GetSeriesColor(0), QColor(0, 0, 255));
}

TEST_F(ChartTest, SmoothLineIsACatmullRomSplineThroughThePoints) {
    PixelScale();
    chart->SetShowPoints(false);
    chart->SetLineColors("#FF0000");
    const std::vector<QPointF> data = {{10, 10}, {100, 200}, {200, 50}, {300, 250}, {390, 100}};
    for (auto p : data) chart->AddPoint(0, p, false);
    auto lines = Lines(Draw(), QColor(255, 0, 0));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].Join, Qt::RoundJoin);
    EXPECT_DOUBLE_EQ(lines[0].Width, 2.5);
    const QPainterPath& path = lines[0].Path;
    // One move, then three elements for each of the four curves between five points: 13.
    ASSERT_EQ(path.elementCount(), 1 + 3 * 4);
    std::vector<QPointF> s;
    // The cast repeats the chart's single precision, so the expected points are rounded in the
    // same way.
    for (auto p : data) s.push_back(Px(static_cast<float>(p.x()), static_cast<float>(p.y())));
    EXPECT_TRUE(Near(At(path, 0), s[0]));
    const size_t n = s.size();
    for (size_t i = 1; i < n; ++i) {
        SCOPED_TRACE(i);
        // Each curve needs the points on either side of its own two. At the ends the missing
        // neighbour is replaced by the end point itself. For i = 1, p0 and p1 are both (10, 290)
        // and p2 is (100, 100), so the first control point is (10 + 90 / 6, 290 - 190 / 6) = (25,
        // 258.3).
        const QPointF p0 = s[i >= 2 ? i - 2 : 0], p1 = s[i - 1], p2 = s[i], p3 = s[std::min(i + 1, n - 1)];
        // Curve i starts after the move and the i - 1 curves before it: element 1, then 4, 7 and
        // 10.
        const int e = 1 + 3 * static_cast<int>(i - 1);
        EXPECT_TRUE(path.elementAt(e).type == QPainterPath::CurveToElement);
        const QPointF c1 = At(path, e), c2 = At(path, e + 1), end = At(path, e + 2);
        EXPECT_NEAR(c1.x(), (p1 + (p2 - p0) / 6).x(), 1e-3);
        EXPECT_NEAR(c1.y(), (p1 + (p2 - p0) / 6).y(), 1e-3);
        EXPECT_NEAR(c2.x(), (p2 - (p3 - p1) / 6).x(), 1e-3);
        EXPECT_NEAR(c2.y(), (p2 - (p3 - p1) / 6).y(), 1e-3);
        EXPECT_TRUE(Near(end, p2));
    }
    chart->SetSmoothLines(false);
    lines = Lines(Draw(), QColor(255, 0, 0));
    ASSERT_EQ(lines[0].Path.elementCount(), 5);
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(Near(At(lines[0].Path, i), s[static_cast<size_t>(i)]));
    // Values outside the ranges are pinned to the plot's edge.
    chart->AddPoint(0, 500, -20, false);
    lines = Lines(Draw(), QColor(255, 0, 0));
    // x = 500 is cut to 400 and y = -20 to 0, which is the bottom right corner on the screen.
    EXPECT_TRUE(Near(At(lines[0].Path, 5), QPointF(400, 300)));
}

TEST_F(ChartTest, SineCurveIsSampledOverTheXRange) {
    chart->SetLabelsInside(false);
    chart->SetLineColors("#00FF00");
    struct Case {
        const char* name;
        bool degrees;
        int samples;
        float amplitude, phase;
        float xMax;
    };
    const std::vector<Case> cases = {
        {"degrees: 1 at 0 and 360, -1 at 180", true, 3, 1, 0, 360},
        {"two samples: one straight segment", true, 2, 1, 0, 360},
        {"radians with a phase", false, 9, 0.5f, 0.7f, 6.2831855f},
    };
    // Without a duration the whole curve is there in the first drawing.
    chart->SetAnimationDuration(0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        chart->SetSineXInDegrees(c.degrees);
        chart->SetSineSampleCount(c.samples);
        chart->SetXMax(c.xMax);
        chart->DrawSine(0, c.amplitude, c.phase);
        const auto lines = Lines(Draw(), QColor(0, 255, 0));
        ASSERT_EQ(lines.size(), 1u);
        const QPainterPath& path = lines[0].Path;
        std::vector<QPointF> ends = {At(path, 0)};
        // Two samples make a plain segment with two elements even though smooth lines are on.
        const bool curved = c.samples > 2;
        for (int i = 1; i < path.elementCount(); ++i) {
            // Elements 3, 6 and so on are the ends of the curves and lie on samples; those between
            // them are control points.
            if (!curved || (i - 1) % 3 == 2) ends.push_back(At(path, i));
        }
        ASSERT_EQ(ends.size(), static_cast<size_t>(c.samples));
        for (int i = 0; i < c.samples; ++i) {
            // The samples include both ends of the range, so the step divides by samples - 1:
            // three samples over 360 stand at 0, 180 and 360.
            const double x = c.xMax / (c.samples - 1) * i;
            const double arg = c.degrees ? x * M_PI / 180 : x;
            // The curve is a cosine of x minus the phase. In the first case the values are 1, -1
            // and 1, which map to the screen heights 0, 300 and 0.
            const double v = c.amplitude * std::cos(arg - c.phase);
            EXPECT_NEAR(ends[static_cast<size_t>(i)].x(), 400 * x / c.xMax, 1e-3);
            EXPECT_NEAR(ends[static_cast<size_t>(i)].y(), 300 - 300 * (v + 1) / 2, 1e-3);
        }
    }
}

TEST_F(ChartTest, AppendedSegmentGrowsAndItsDotPopsIn) {
    PixelScale();
    chart->SetLineColors("#FF0000");
    chart->SetSmoothLines(false);
    chart->AddPoint(0, 100, 100, true);  // the first point starts nothing
    EXPECT_FALSE(chart->IsAnimationTickerRunning());
    chart->AddPoint(0, 300, 100, true);
    EXPECT_TRUE(chart->IsAnimationTickerRunning());
    clock.Advance(175);  // half of 0.35 s
    auto paths = Draw();
    auto lines = Lines(paths, QColor(255, 0, 0));
    ASSERT_EQ(lines.size(), 1u);  // one point: no line, then the partial segment
    EXPECT_TRUE(Near(At(lines[0].Path, 0), Px(100, 100)));
    // Half of the way from 100 to 300.
    EXPECT_NEAR(At(lines[0].Path, 1).x(), 200, 1e-3);
    auto dots = Dots(paths);
    ASSERT_EQ(dots.size(), 2u);
    EXPECT_NEAR(dots[0].Radius, 3, 1e-3);
    // The new dot at e = 3t^2 - 2t^3 of t = 0.5, faded by e.
    EXPECT_NEAR(dots[1].Radius, 3 * 0.5, 1e-3);
    EXPECT_NEAR(dots[1].Fill.alphaF(), 0.5, 0.01);
    // At t = 0.5 the eased value is 0.5 as well, so it cannot show the easing. At 0.7 it is 0.784,
    // a radius of 2.35 where a linear growth would give 2.1.
    clock.Advance(70);  // t = 0.7
    dots = Dots(Draw());
    const double e = 3 * 0.49 - 2 * 0.343;
    EXPECT_NEAR(dots[1].Radius, 3 * e, 0.02);
    // 445 ms in all, past the 350 ms: the segment and the dot are complete and the ticker has to
    // stop by itself.
    clock.Advance(200);
    paths = Draw();
    lines = Lines(paths, QColor(255, 0, 0));
    EXPECT_TRUE(Near(At(lines[0].Path, 1), Px(300, 100)));
    EXPECT_NEAR(Dots(paths)[1].Radius, 3, 1e-3);
    EXPECT_FALSE(chart->IsAnimationTickerRunning());

    // Without a duration the append shows at once.
    chart->SetAnimationDuration(0);
    chart->AddPoint(0, 350, 200, true);
    // Three elements for three points: the new one is joined by a whole segment in the next
    // drawing.
    EXPECT_EQ(Lines(Draw(), QColor(255, 0, 0))[0].Path.elementCount(), 3);
}

TEST_F(ChartTest, SineRevealGrowsFromLeftToRightAndRestarts) {
    PixelScale();
    chart->SetLineColors("#00FF00");
    // Five samples over 400 px make four segments of 100 px each.
    chart->SetSineSampleCount(5);
    chart->SetSmoothLines(false);
    chart->DrawSine(0, 100, 0);
    EXPECT_TRUE(chart->IsAnimationTickerRunning());
    clock.Advance(175);  // t = 0.5: pos = 2 of 4 segments
    auto lines = Lines(Draw(), QColor(0, 255, 0));
    ASSERT_EQ(lines.size(), 1u);
    // Two whole segments are three elements. The reveal stands exactly on a sample, so there is no
    // partial segment yet.
    EXPECT_EQ(lines[0].Path.elementCount(), 3);
    EXPECT_NEAR(At(lines[0].Path, 2).x(), 200, 1e-3);
    clock.Advance(35);  // t = 0.6: pos 2.4 -> two segments and 0.4 of the third
    lines = Lines(Draw(), QColor(0, 255, 0));
    // The part of a segment in progress is a path of its own, after the one with the whole
    // segments.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NEAR(At(lines[1].Path, 1).x(), 200 + 0.4 * 100, 0.5);
    clock.Advance(400);
    EXPECT_EQ(Lines(Draw(), QColor(0, 255, 0))[0].Path.elementCount(), 5);
    EXPECT_FALSE(chart->IsAnimationTickerRunning());
    // A new curve begins its reveal anew, even though the last one had finished.
    chart->DrawSine(0, 100, 1);
    EXPECT_TRUE(chart->IsAnimationTickerRunning());
    // Clearing during the reveal must stop the ticker as well, or it would go on animating a curve
    // that is gone.
    chart->ClearAllPoints();
    EXPECT_FALSE(chart->IsAnimationTickerRunning());
    EXPECT_TRUE(Lines(Draw(), QColor(0, 255, 0)).empty());
}

TEST_F(ChartTest, CloseDotsAreMergedGreedilyButTheLineKeepsEveryPoint) {
    PixelScale();
    chart->SetOptimizePoints(true);
    chart->SetPointMergeDistance(5);
    chart->SetSmoothLines(false);
    struct Case {
        float gap;
        size_t dots;
    };
    // The limit itself still merges: 5 px apart gives one dot, 5.1 px gives two.
    for (const auto& c : std::vector<Case>{{4, 1}, {5, 1}, {5.1f, 2}, {12, 2}}) {
        SCOPED_TRACE(c.gap);
        chart->ClearAllPoints();
        chart->AddPoint(0, 100, 100, false);
        chart->AddPoint(0, 100 + c.gap, 100, false);
        const auto paths = Draw();
        const auto dots = Dots(paths);
        ASSERT_EQ(dots.size(), c.dots);
        // A merged dot stays where the first point is; it does not move to the middle of the two.
        EXPECT_TRUE(Near(dots[0].Centre, Px(100, 100)));
        EXPECT_EQ(Lines(paths, QColor(255, 255, 255))[0].Path.elementCount(), 2);
    }
    // Greedy in append order, across cell borders: a, b 4 px right of a (merged), c 4 px right of b
    // (8 px from a, drawn), d 3 px below c in the next cell row (merged into c).
    chart->ClearAllPoints();
    // Distances are measured to dots already drawn, never to merged points, so a chain of close
    // points cannot vanish into one dot.
    for (QPointF p : std::vector<QPointF>{{98, 98}, {102, 98}, {106, 98}, {106, 101}, {98, 120}}) chart->AddPoint(0, p, false);
    auto dots = Dots(Draw());
    ASSERT_EQ(dots.size(), 3u);
    EXPECT_TRUE(Near(dots[1].Centre, Px(106, 98)));
    EXPECT_TRUE(Near(dots[2].Centre, Px(98, 120)));
    // A merge distance too small for a dense cell array: the cell map does the same.
    chart->SetPointMergeDistance(0.5f);
    chart->ClearAllPoints();
    // 100.4 merges into 100, but 100.6 is 0.6 px from the drawn dot and gets its own, although
    // 100.4 is only 0.2 px away. The last point is exactly 0.5 px from its neighbour and merges.
    for (QPointF p : std::vector<QPointF>{{100, 100}, {100.4, 100}, {100.6, 100}, {300, 250}, {300, 250.5}}) chart->AddPoint(0, p, false);
    dots = Dots(Draw());
    ASSERT_EQ(dots.size(), 3u);
    EXPECT_TRUE(Near(dots[1].Centre, Px(100.6f, 100)));
    chart->SetPointMergeDistance(5);
    chart->ClearAllPoints();
    for (QPointF p : std::vector<QPointF>{{98, 98}, {102, 98}, {106, 98}, {106, 101}, {98, 120}}) chart->AddPoint(0, p, false);
    // Off, every point is a dot.
    chart->SetOptimizePoints(false);
    EXPECT_EQ(Dots(Draw()).size(), 5u);
    // A dense recording draws a bounded number of dots.
    chart->SetOptimizePoints(true);
    chart->ClearAllPoints();
    // 10000 points lie 0.04 px apart in x, so the number of dots has to follow the length of the
    // curve and not the number of points.
    for (int i = 0; i < 10000; ++i) chart->AddPoint(0, i * 0.04f, 150 + 100 * std::sin(i * 0.001f), false);
    EXPECT_LT(Dots(Draw()).size(), 200u);
}

TEST_F(ChartTest, RemovePointsCountsNegativeStartsFromTheEnd) {
    struct Case {
        int start, length;
        std::vector<int> left;
    };
    // A start of -2 means index 8, and the length of 5 is cut at the end. -20 reaches before the
    // first point and becomes 0, with the length kept at 2. A start at the end or a length of 0
    // removes nothing.
    const std::vector<Case> cases = {
        {-2, 5, {0, 1, 2, 3, 4, 5, 6, 7}},
        {3, 2, {0, 1, 2, 5, 6, 7, 8, 9}},
        {-20, 2, {2, 3, 4, 5, 6, 7, 8, 9}},
        {10, 1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {4, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        chart->ClearSeries(0);
        for (int i = 0; i < 10; ++i) chart->AddPoint(0, static_cast<float>(i), 0, false);
        const int repaints = chart->RepaintRequests();
        chart->RemovePoints(0, c.start, c.length);
        // A repaint is asked for only when points really went.
        EXPECT_EQ(chart->RepaintRequests(), repaints + (c.left.size() < 10 ? 1 : 0));
        const auto* s = chart->FindSeries(0);
        ASSERT_EQ(s->Points.size(), c.left.size());
        // Each x was set to its index, so the values tell which points are left.
        for (size_t i = 0; i < c.left.size(); ++i) EXPECT_EQ(s->Points[i].x(), c.left[i]);
    }
    chart->RemovePoints(7, 0, 1);  // no such series
    // Asking for or removing from an unknown series must not create it.
    EXPECT_EQ(chart->GetPointCount(7), 0);
    EXPECT_EQ(chart->GetSeriesCount(), 1);
}

TEST_F(ChartTest, SelectionRingsLieOnTopInTheirSeriesColours) {
    PixelScale();
    chart->SetLineColors("#FF0000,#0000FF");
    chart->AddPoint(0, 100, 100, false);
    // This y is just above the range of 300. The data point is still drawn, at the edge, but a
    // selection at the same place gets no ring.
    chart->AddPoint(0, 300, 300.001f, false);
    chart->SetSelectedPoints({{0, 100, 100}, {1, 200, 50}, {5, 50, 250}, {0, 300, 300.001f}});
    auto paths = Draw();
    auto dots = Dots(paths);
    // Two dots, then three rings (the one above the y range gets none).
    ASSERT_EQ(dots.size(), 5u);
    EXPECT_TRUE(Near(dots[1].Centre, Px(300, 300)));  // the data point is pinned to the edge
    EXPECT_NEAR(dots[2].Radius, 7.5, 1e-3);
    EXPECT_TRUE(Near(dots[2].Centre, Px(100, 100)));
    // Counts strokes 15 px wide, twice the ring radius of 7.5, so dot outlines in the same colour
    // do not count. It refers to paths by reference and therefore sees each later drawing.
    const auto rings = [&](QColor c) {
        size_t n = 0;
        for (const auto& p : ui_test::Strokes(paths, c)) n += std::abs(p.Path.boundingRect().width() - 15) < 1e-3 ? 1 : 0;
        return n;
    };
    EXPECT_EQ(rings(QColor(255, 0, 0)), 1u);
    EXPECT_EQ(rings(QColor(0, 0, 255)), 1u);
    EXPECT_EQ(rings(QColor(255, 255, 255)), 1u);  // series 5 was never made
    // The same list with X differing by 1e-7 is no change.
    const int repaints = chart->RepaintRequests();
    // As a float 100.0000001 is 100 itself, so the list equals the current one.
    chart->SetSelectedPoints({{0, 100.0000001f, 100}, {1, 200, 50}, {5, 50, 250}, {0, 300, 300.001f}});
    EXPECT_EQ(chart->RepaintRequests(), repaints);
    // A colour change recolours the cached rings; clearing the points keeps them.
    chart->SetLineColors("#00FF00");
    chart->ClearAllPoints();
    paths = Draw();
    EXPECT_EQ(rings(QColor(0, 255, 0)), 1u);
    // The three are the white fills of the rings; the data dots are gone.
    EXPECT_EQ(Dots(paths).size(), 3u);
    chart->SetPointSize(1);
    EXPECT_NEAR(Dots(Draw())[0].Radius, 5, 1e-3);  // the smallest ring
    chart->SetSelectedPoints({});
    EXPECT_TRUE(chart->SelectedPoints().empty());
    EXPECT_TRUE(Dots(Draw()).empty());
}

TEST_F(ChartTest, OnARasterDeviceTheGridIsRedrawnOnlyWhenItChanges) {
    QImage image(400, 300, QImage::Format_ARGB32_Premultiplied);
    const auto paint = [&] {
        image.fill(Qt::black);
        QPainter qp(&image);
        Painter2D p(qp);
        chart->Draw(p);
    };
    paint();
    paint();
    // The second paint takes the grid from the layer, so the counter stays at 1.
    EXPECT_EQ(chart->GridLayer().Renders(), 1);
    // The vertical line at 180 degrees, from the layer.
    const int x = static_cast<int>(400.0 / 420 * 210);
    EXPECT_GT(image.pixelColor(x, 100).red(), 30);
    EXPECT_LT(image.pixelColor(x + 6, 100).red(), 5);
    chart->SetXStep(45);
    paint();
    EXPECT_EQ(chart->GridLayer().Renders(), 2);
}

TEST_F(ChartTest, NothingIsDrawnWithoutRoom) {
    chart->AddPoint(0, 10, 0, false);
    chart->SetUsePadding(true);
    // 300 + 200 px of padding are more than the chart's 400 px, so no plot is left. No labels may
    // be queued for it either.
    chart->SetPaddingLeft(300);
    chart->SetPaddingRight(200);
    EXPECT_TRUE(Draw().empty());
    EXPECT_FALSE(chart->LabelsScheduled());
}

TEST_F(ChartTest, MarkupSetsThePresentAttributes) {
    // As with the switches, the tag must be registered before Parse meets it.
    RegisterChartsMarkup();
    auto result = Markup::Parse(
        R"(<ui><Chart x-min="-180" x-max="180" y-step="-0.25" x-suffix="deg" grid-color="255 0 0" )"
        R"(line-colors="#5ADBFF,#FF5CFC" label-headers="Unit,Amplitude" optimize-points="true" )"
        R"(sine-sample-count="1" fixed-horizontal-grid-lines="3"/></ui>)");
    ASSERT_TRUE(result.IsOk());
    std::unique_ptr<Element> root(result.Unwrap());
    auto* c = root->Q<Chart>();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->XMin(), -180);
    EXPECT_EQ(c->XMax(), 180);
    // The attributes are repaired just as the setters do it: -0.25 loses its sign here, and a
    // single sine sample becomes two below.
    EXPECT_EQ(c->YStep(), 0.25f);
    EXPECT_EQ(c->XStep(), 30);  // absent: the default
    EXPECT_EQ(c->XSuffix(), "deg");
    EXPECT_EQ(c->GridColor(), QColor(255, 0, 0));
    EXPECT_EQ(c->GetSeriesColor(1), QColor("#FF5CFC"));
    ASSERT_NE(c->HeaderTable(), nullptr);
    EXPECT_TRUE(c->OptimizePoints());
    EXPECT_EQ(c->SineSampleCount(), 2);
    EXPECT_EQ(c->FixedHorizontalGridLines(), 3);
    EXPECT_TRUE(c->ClassListContains("chart"));
}

}  // namespace
