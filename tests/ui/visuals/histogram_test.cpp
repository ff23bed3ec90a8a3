#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "platform/qt/markup.h"
#include "tests/platform/qt/ui_fixture.h"
#include "tests/ui/visuals/recording_painter.h"
#include "ui/visuals/charts_markup.h"
#include "ui/visuals/histogram.h"

using namespace platform::ui;
using ui_test::DrawnPath;
using ui_test::Record;

namespace {

std::vector<QRectF> Bars(const std::vector<DrawnPath>& paths, QColor colour) {
    std::vector<QRectF> out;
    for (const auto& p : paths) {
        if (!p.Stroked && p.Color == colour) out.push_back(p.Path.boundingRect());
    }
    return out;
}

// The vertical segments of the stroked paths of one colour, with the stroke width.
struct Segment {
    double X, Top, Bottom, Width;
};
std::vector<Segment> Segments(const std::vector<DrawnPath>& paths, QColor colour) {
    std::vector<Segment> out;
    for (const auto& p : ui_test::Strokes(paths, colour)) {
        for (int i = 0; i + 1 < p.Path.elementCount(); i += 2) {
            const auto a = p.Path.elementAt(i), b = p.Path.elementAt(i + 1);
            if (a.x != b.x) continue;
            out.push_back({a.x, std::min(a.y, b.y), std::max(a.y, b.y), p.Width});
        }
    }
    return out;
}

struct HistogramTest : ui_test::UiFixture {
    Histogram* h = nullptr;
    void SetUp() override {
        UiFixture::SetUp();
        panel.resize(300, 300);
        h = new Histogram();
        panel.Add(h);
        panel.LayoutNow();
    }
    std::vector<DrawnPath> Draw() {
        panel.LayoutNow();
        return Record([&](Painter2D& p) { h->Draw(p); });
    }
    QRectF PlotBox() {
        panel.LayoutNow();
        return h->PlotElement()->LayoutRect();
    }
};

TEST_F(HistogramTest, BarsStandOnTheBaselineOfTheRange) {
    ASSERT_EQ(PlotBox().size(), QSizeF(300, 300));
    h->SetShowAxis(false);
    h->SetShowYGrid(false);
    struct Case {
        float yMin, yMax;
        float baseline;
        double top, bottom;  // of the bar of value 15
    };
    const std::vector<Case> cases = {
        {-20, 20, 0, 300 * (5.0 / 40), 150},  // grows up from the middle
        {10, 20, 10, 150, 300},              // grows up from the bottom
        // The baseline is the top; 15 is pinned to it, so the bar has no height.
        {-20, -10, -10, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.yMin);
        h->SetYMin(c.yMin);
        h->SetYMax(c.yMax);
        EXPECT_EQ(Histogram::GetHistogramBaseline(ChartFrame::GetSafeRange(c.yMin, c.yMax)), c.baseline);
        h->SetValues({15, 0, 15}, false);
        const auto bars = Bars(Draw(), h->BarColor());
        if (c.top == c.bottom) {
            EXPECT_TRUE(bars.empty());
            continue;
        }
        ASSERT_EQ(bars.size(), 2u);  // the 0 bar has no height above 0, or sits on the baseline
        EXPECT_NEAR(bars[0].left(), 0, 1e-3);
        EXPECT_NEAR(bars[0].right(), 100, 1e-3);
        EXPECT_NEAR(bars[0].top(), c.top, 1e-3);
        EXPECT_NEAR(bars[0].bottom(), c.bottom, 1e-3);
        EXPECT_NEAR(bars[1].left(), 200, 1e-3);
    }
}

TEST_F(HistogramTest, AnimatedValuesEaseFromTheCurrentHeights) {
    h->SetYMin(0);
    h->SetYMax(100);
    h->SetShowAxis(false);
    h->SetShowYGrid(false);
    const auto heights = [&] {
        std::vector<double> out;
        for (const QRectF& r : Bars(Draw(), h->BarColor())) out.push_back(r.height() / 3.0);  // in values
        return out;
    };
    h->SetValues({50, 100, 20}, true);
    EXPECT_TRUE(h->IsAnimationTickerRunning());
    EXPECT_TRUE(heights().empty());  // at t = 0 every bar is at the baseline
    clock.Advance(175);  // t = 0.5, e = 0.5
    auto now = heights();
    ASSERT_EQ(now.size(), 3u);
    EXPECT_NEAR(now[0], 25, 0.01);
    EXPECT_NEAR(now[1], 50, 0.01);
    EXPECT_NEAR(now[2], 10, 0.01);
    // A new list half-way continues from the heights reached.
    h->SetValues({0, 100, 20, 80}, true);
    EXPECT_NEAR(h->Values()[0], 25, 0.01);
    clock.Advance(105);  // t = 0.3
    const double e = 3 * 0.09 - 2 * 0.027;
    now = heights();
    ASSERT_EQ(now.size(), 4u);
    EXPECT_NEAR(now[0], 25 + e * (0 - 25), 0.01);
    EXPECT_NEAR(now[1], 50 + e * 50, 0.01);
    EXPECT_NEAR(now[3], e * 80, 0.01);
    clock.Advance(400);
    now = heights();
    ASSERT_EQ(now.size(), 3u);  // the first bar has gone down to 0
    EXPECT_NEAR(now[0], 100, 1e-3);
    EXPECT_FALSE(h->IsAnimating());
    EXPECT_FALSE(h->IsAnimationTickerRunning());
    // Without a duration the bars jump.
    h->SetAnimationDuration(0);
    h->SetValues({10}, true);
    EXPECT_NEAR(heights()[0], 10, 1e-3);
    h->ClearValues();
    EXPECT_EQ(h->GetValueCount(), 0);
    const int repaints = h->RepaintRequests();
    h->ClearValues();
    EXPECT_EQ(h->RepaintRequests(), repaints);
}

TEST_F(HistogramTest, ValuesAtTheMaximumTakeTheOverMaxColour) {
    h->SetYMin(0);
    h->SetYMax(2000);
    h->SetBarOverMaxColor(QColor(255, 0, 0));
    h->SetValues({999, 1000, 1500}, false);
    EXPECT_EQ(Bars(Draw(), QColor(255, 0, 0)).size(), 0u);  // no maximum set
    h->SetBarMaxValue(1000);
    const auto paths = Draw();
    EXPECT_EQ(Bars(paths, QColor(255, 0, 0)).size(), 2u);
    EXPECT_EQ(Bars(paths, h->BarColor()).size(), 1u);
    // Clamped for drawing, not for the test: 65535 over a range ending at 2000 is drawn to the top.
    h->SetValues({65535}, false);
    const auto top = Bars(Draw(), QColor(255, 0, 0));
    ASSERT_EQ(top.size(), 1u);
    EXPECT_NEAR(top[0].top(), 0, 1e-3);
}

TEST_F(HistogramTest, NarrowBarsBecomeLinesAndPixelColumns) {
    h->SetYMin(0);
    h->SetYMax(300);
    h->SetShowAxis(false);
    h->SetShowYGrid(false);
    h->SetBarMaxValue(250);
    h->SetBarOverMaxColor(QColor(255, 0, 0));
    // 200 values over 300 px: 1.5 px lines at the slot centres.
    std::vector<uint16_t> values(200);
    for (size_t i = 0; i < values.size(); ++i) values[i] = static_cast<uint16_t>(i);
    h->SetValues(values, false);
    auto lines = Segments(Draw(), h->BarColor());
    ASSERT_EQ(lines.size(), 199u);  // the 0 bar is a line of no length: the path drops it
    EXPECT_DOUBLE_EQ(lines[0].Width, 1.5);
    EXPECT_NEAR(lines[9].X, 10.5 * 1.5, 1e-3);
    EXPECT_NEAR(lines[9].Top, 300 - 10, 1e-3);
    EXPECT_NEAR(lines[9].Bottom, 300, 1e-3);
    // 600 values: 300 columns, each spanning its two values.
    values.assign(600, 0);
    for (size_t i = 0; i < values.size(); ++i) values[i] = static_cast<uint16_t>(i % 2 == 0 ? i / 2 : 300 - i / 2);
    h->SetValues(values, false);
    const auto paths = Draw();
    lines = Segments(paths, h->BarColor());
    const auto over = Segments(paths, QColor(255, 0, 0));
    EXPECT_EQ(lines.size() + over.size(), 300u);
    EXPECT_DOUBLE_EQ(lines[5].Width, 1.0);
    // Column 5 holds values 10 (5) and 11 (295): the higher one decides, over the maximum.
    ASSERT_FALSE(over.empty());
    EXPECT_NEAR(over[5].X, 5.5, 1e-3);
    EXPECT_NEAR(over[5].Top, 300 - 295, 1e-3);
    EXPECT_NEAR(over[5].Bottom, 300, 1e-3);
}

TEST_F(HistogramTest, BarWidthMakesThePlotScroll) {
    h->SetBarWidthPx(4);
    EXPECT_EQ(PlotBox().width(), 300);  // no values yet: fits the view
    h->SetValues(std::vector<uint16_t>(1000, 3), false);
    EXPECT_EQ(PlotBox().width(), 4000);
    EXPECT_EQ(h->PlotElement()->Style().Width(), Length::Px(4000));
    h->SetBarWidthPx(0);
    EXPECT_EQ(PlotBox().width(), 300);
}

TEST(HistogramStride, ThinsToTheSpacing) {
    struct Case {
        int count;
        float span, spacing;
        int stride;
    };
    const std::vector<Case> cases = {
        {1001, 400, 24, 59}, {1, 400, 24, 1}, {10, 400, 24, 1}, {100, 10, 24, 50}, {100, 1e30f, 24, 1}, {5, 0, 0.5f, 3},
    };
    for (const auto& c : cases) EXPECT_EQ(Histogram::GetAdaptiveStride(c.count, c.span, c.spacing), c.stride) << c.count;
}

TEST_F(HistogramTest, GridLinesAreThinnedByTheStride) {
    panel.resize(400, 300);
    h->SetShowXGrid(true);
    h->SetShowYGrid(false);
    h->SetXMax(1000);
    h->SetXStep(1);
    auto lines = Segments(Draw(), h->GridColor());
    ASSERT_EQ(lines.size(), 16u);  // 59 .. 944; 0 and 1000 are the ends
    EXPECT_NEAR(lines[0].X, 59 * 0.4, 1e-3);
    EXPECT_NEAR(lines.back().X, 944 * 0.4, 1e-3);
    h->SetGridBorder(true);
    lines = Segments(Draw(), h->GridColor());
    ASSERT_EQ(lines.size(), 18u);
    EXPECT_NEAR(lines[0].X, 0, 1e-3);
    EXPECT_NEAR(lines.back().X, 400, 1e-3);
}

TEST_F(HistogramTest, FixedYAxisColumnAndOutsideLabelBand) {
    h->SetFixedYAxisWidth(40);
    h->SetYMin(0);
    h->SetYMax(100);
    h->SetYStep(50);
    panel.LayoutNow();
    EXPECT_EQ(h->YAxis()->LayoutRect().width(), 40);
    EXPECT_EQ(PlotBox().width(), 260);
    Draw();
    clock.Tick();
    const auto labels = h->YAxisLabelsContainer()->QueryAll<Label>({}, Histogram::StyleLabelY);
    ASSERT_EQ(labels.size(), 3u);
    EXPECT_EQ(labels[1]->Text(), "50");
    EXPECT_EQ(labels[1]->Style().Left(), Length::Px(32));
    EXPECT_EQ(labels[1]->Style().Top(), Length::Px(150));
    EXPECT_EQ(labels[1]->Style().GetTranslate()->X, Length::Percent(-100));
    EXPECT_TRUE(h->PlotLabelsContainer()->QueryAll<Label>().empty());
    h->SetShowYLabels(false);
    panel.LayoutNow();
    EXPECT_EQ(h->YAxis()->Resolved().GetDisplay(), platform::ui::Display::None);
    EXPECT_EQ(PlotBox().width(), 300);

    // X labels outside leave an 18 px band under the grid, padding or not.
    h->SetShowXLabels(true);
    const auto layout = h->GetGridLayout({0, 0, 300, 300}, {0, 360}, {0, 100});
    EXPECT_EQ(layout.GridRect, QRectF(0, 0, 300, 282));
    Draw();
    clock.Tick();
    const auto x = h->PlotLabelsContainer()->QueryAll<Label>({}, Histogram::StyleLabelX);
    // 13 values over 300 px at 52 px: stride 3, plus the last one.
    ASSERT_EQ(x.size(), 5u);
    EXPECT_EQ(x[1]->Text(), "90");
    EXPECT_EQ(x.back()->Text(), "360");
}

TEST_F(HistogramTest, MarkupUsesTheCalibrationPanelsName) {
    RegisterChartsMarkup();
    auto result = Markup::Parse(
        R"(<ui><AdcHistogram y-max="65535" bar-max-value="60000" bar-color="#99FF5A" bar-width-px="2" show-x-grid="true"/></ui>)");
    ASSERT_TRUE(result.IsOk());
    std::unique_ptr<Element> root(result.Unwrap());
    auto* hist = root->Q<Histogram>();
    ASSERT_NE(hist, nullptr);
    EXPECT_EQ(hist->YMax(), 65535);
    EXPECT_EQ(hist->BarMaxValue(), 60000);
    EXPECT_EQ(hist->BarColor(), QColor("#99FF5A"));
    EXPECT_EQ(hist->BarWidthPx(), 2);
    EXPECT_TRUE(hist->ShowXGrid());
    EXPECT_FALSE(hist->ShowXLabels());  // the histogram's own default
    EXPECT_TRUE(hist->ClassListContains("histogram"));
    EXPECT_NE(hist->ScrollView(), nullptr);
}

}  // namespace
