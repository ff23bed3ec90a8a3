// Pictures of the charts as the app shows them: to $AO_GALLERY_DIR when it is set. The checks
// read the pixels that carry meaning (unit colours, selection rings, bars over the maximum).
#include <gtest/gtest.h>

#include <cmath>

#include "tests/ui/kit/gallery_fixture.h"
#include "ui/visuals/chart.h"
#include "ui/visuals/chart_header_labels.h"
#include "ui/visuals/histogram.h"
#include "ui/visuals/sine_graph_element.h"

using namespace platform::ui;

namespace {

using ui_test::Gallery;

// The tests set these colours on the graphs and then look for them in the picture. The first chart
// gets them as text in SetLineColors, so a change here has to be made there too.
const QColor COLOR_M("#5ADBFF");
const QColor COLOR_S("#FF5CFC");

Element* Surface(float width, float height) {
    auto* box = new Element();
    box->Style().SetWidth(Length::Px(width));
    box->Style().SetHeight(Length::Px(height));
    box->Style().SetBackgroundColor(QColor("#1E1E1E"));
    return box;
}

// Of the pixels within radius of the point, how many are near the colour.
int CountNear(const QImage& img, QPoint centre, int radius, QColor colour) {
    // The area is a square of side 2 * radius + 1: radius 4 looks at 81 pixels, radius 1 at 9.
    // Pixels outside the image are skipped, so a point off the picture gives 0 and fails the
    // check.
    int n = 0;
    for (int y = centre.y() - radius; y <= centre.y() + radius; ++y) {
        for (int x = centre.x() - radius; x <= centre.x() + radius; ++x) {
            if (img.rect().contains(x, y) && Gallery::Near(img.pixelColor(x, y), colour)) ++n;
        }
    }
    return n;
}

TEST_F(Gallery, ChartWithTwoSineSeriesAndASelection) {
    auto* row = Row("Chart: two units' readings with their fitted sines, header table, three selected readings");
    auto* box = Put(row, Surface(800, 400));
    auto* chart = new Chart();
    box->Add(chart);
    chart->SetXMin(0);
    chart->SetXMax(360);
    chart->SetYMin(-2);
    chart->SetYMax(2);
    chart->SetYStep(0.5f);
    chart->SetXSuffix(QString::fromUtf8("°"));
    chart->SetYSuffix(" mm");
    chart->SetSineXInDegrees(true);
    chart->SetLineColors("#5ADBFF,#FF5CFC");
    chart->SetOptimizePoints(true);
    chart->SetPointMergeDistance(7);
    chart->SetLabelHeaders("Unit,Amplitude,Phase,Shift");
    chart->SetLabelValues({"M", "1.20", "0.40", "0.00"});
    // The phase is subtracted inside the cosine, in radians, although x is in degrees. These
    // formulas have to agree with the DrawSine calls below: + 1.1f here is phase -1.1f there.
    const auto valueM = [](float deg) { return 1.2f * std::cos(deg * 3.14159265f / 180 - 0.4f); };
    const auto valueS = [](float deg) { return 0.8f * std::cos(deg * 3.14159265f / 180 + 1.1f); };
    for (int i = 0; i < 600; ++i) {
        const float deg = 360.0f * i / 600;
        // The wobble moves the readings off the sine by at most 0.08, with opposite signs for the
        // two series.
        const float wobble = 0.08f * std::sin(i * 1.7f);
        chart->AddPoint(0, deg, valueM(deg) + wobble, false);
        chart->AddPoint(1, deg, valueS(deg) - wobble, false);
    }
    chart->DrawSine(0, 1.2f, 0.4f);
    chart->DrawSine(1, 0.8f, -1.1f);
    // Each entry is series, x, y. The points lie exactly on the sines, without the wobble, so the
    // checks can work out the ring centres from the same functions.
    const std::vector<Chart::SelectedPoint> selection = {{0, 90, valueM(90)}, {1, 180, valueS(180)}, {0, 270, valueM(270)}};
    chart->SetSelectedPoints(selection);
    Grab();  // the first paint queues the axis labels
    const QImage img = Shoot("chart_two_sines_selection");

    const QRectF world = chart->WorldBound();
    // The layout is computed for a rectangle at the origin, so toImage adds the chart's own left
    // and top. The ranges have to equal the axis limits set above, or the points land in the wrong
    // place.
    const auto layout = chart->GetGridLayout(QRectF(0, 0, world.width(), world.height()), {0, 360}, {-2, 2});
    const auto toImage = [&](float x, float y) {
        return QPoint(static_cast<int>(std::lround(world.left() + ChartFrame::ValueToX(x, layout.PlotRect, {0, 360}))),
                      static_cast<int>(std::lround(world.top() + ChartFrame::ValueToY(y, layout.PlotRect, {-2, 2}))));
    };
    // Each unit's curve in its colour, the selection rings in their series' colours.
    EXPECT_GT(CountNear(img, toImage(200, valueM(200)), 4, COLOR_M), 3);
    // 200 and 330 degrees are away from the selected points at 90, 180 and 270, so the curve is
    // read and not a ring.
    EXPECT_GT(CountNear(img, toImage(330, valueS(330)), 4, COLOR_S), 3);
    const QPoint ringM = toImage(270, valueM(270));
    EXPECT_TRUE(Gallery::Near(img.pixelColor(ringM), QColor(Qt::white)));       // the ring's white centre
    EXPECT_GT(CountNear(img, ringM + QPoint(7, 0), 1, COLOR_M), 0);               // its rim at 7.5 px
    EXPECT_GT(CountNear(img, toImage(180, valueS(180)) + QPoint(0, 7), 1, COLOR_S), 0);
    // Labels and header table came in after the first paint.
    EXPECT_EQ(chart->LabelsContainer()->QueryAll<Label>({}, Chart::StyleLabelX).size(), 13u);
    // ASSERT ends the test here on null, before the next line uses the pointer.
    ASSERT_NE(chart->HeaderTable(), nullptr);
    EXPECT_GT(chart->HeaderTable()->ColumnWidths()[1], 52.0f - 0.1f);
}

TEST_F(Gallery, HistogramWithOverMaximumBars) {
    auto* row = Row("Histogram: 400 ADC values, fixed y axis, bars at or over 50000 in red");
    auto* box = Put(row, Surface(800, 260));
    auto* hist = new Histogram();
    box->Add(hist);
    hist->SetFixedYAxisWidth(56);
    hist->SetYMin(0);
    hist->SetYMax(65535);
    hist->SetYStep(20000);
    hist->SetXMin(0);
    hist->SetXMax(400);
    hist->SetXStep(50);
    hist->SetShowXLabels(true);
    hist->SetShowXGrid(true);
    hist->SetBarColor(COLOR_M);
    hist->SetBarMaxValue(50000);
    hist->SetBarOverMaxColor(QColor("#FF4D4D"));
    hist->SetBarGap(0.5f);
    // Room on the right for the last x label.
    hist->SetUsePadding(true);
    hist->SetPaddingLeft(0);
    hist->SetPaddingTop(8);
    hist->SetPaddingBottom(0);
    hist->SetPaddingRight(24);
    std::vector<uint16_t> values(400);
    for (size_t i = 0; i < values.size(); ++i) {
        const double x = (static_cast<double>(i) - 210) / 45;
        // The values stay between 1000 and 62000, so the cast to uint16_t cannot wrap. The peak at
        // i = 210 is about 61200, over the limit of 50000; i = 120 is two widths away (x = -2) and
        // gives about 4950.
        values[i] = static_cast<uint16_t>(58000 * std::exp(-x * x) + 2500 + 1500 * std::sin(i * 0.9));
    }
    hist->SetValues(values, true);
    Grab();
    const QImage img = Shoot("histogram");
    const QRectF plot = hist->PlotElement()->WorldBound();
    // 400 values in about 720 px: bars of about 1.8 px. The peak is red, the flanks cyan.
    const double w = (plot.width() - 24) / 400;
    // Bar 120 reaches only about 8% of the y range, so the row that is read has to be low for both
    // bars to cross it.
    const int baseY = static_cast<int>(plot.bottom()) - 18 - 4;  // just above the baseline
    // Bars 1.3 px wide blend with the surface: read the hue of the bar's middle and its neighbours.
    const auto hue = [&](double i) {
        int red = 0, cyan = 0;
        for (int dx = -1; dx <= 1; ++dx) {
            const QColor c = img.pixelColor(static_cast<int>(plot.left() + w * i) + dx, baseY);
            // The grey surface has equal red and blue and counts as neither. A cyan bar differs by
            // 165 and a red one by 178, so a pixel that is half bar, half surface still passes 60.
            red += c.red() - c.blue() > 60 ? 1 : 0;
            cyan += c.blue() - c.red() > 60 ? 1 : 0;
        }
        return std::make_pair(red, cyan);
    };
    // The added half aims at the middle of bar 210. Its neighbours are over the limit too, so no
    // cyan may show up.
    EXPECT_GT(hue(210.5).first, 0);
    EXPECT_EQ(hue(210.5).second, 0);
    EXPECT_GT(hue(120.5).second, 0);
    EXPECT_EQ(hue(120.5).first, 0);
    // The labels are 0, 20000, 40000 and 60000; the next step would pass 65535.
    EXPECT_EQ(hist->YAxisLabelsContainer()->QueryAll<Label>().size(), 4u);
}

TEST_F(Gallery, SineGraphWithReadingsAndTables) {
    // The surface and its margin need 1290 + 36 = 1326 px of width.
    panel.resize(1400, 520);
    auto* row = Row("Sine graph: both units' fits over one turn, their readings and the reading tables");
    auto* box = Put(row, Surface(1290, 400));
    box->Style().SetMarginLeft(Length::Px(36));
    auto* graph = new SineGraphElement();
    box->Add(graph);
    const ArvixOpticDevice aom{AoDeviceType::Aom, 0, 0};
    const ArvixOpticDevice aos{AoDeviceType::Aos, 0, 0};
    // The order is amplitude, phase, offset: the readings below follow 0.1 + 0.9 * cos(rad - 0.6)
    // and -0.2 + 0.5 * cos(rad + 1.2).
    graph->SetData({0.9, 0.6, 0.1}, {0.5, -1.2, -0.2});
    graph->SetPrimaryColor(COLOR_M);
    graph->SetSecondaryColor(COLOR_S);
    graph->ConfigureDevices(aom, aos);
    std::vector<SineGraphElement::ReadingPair> pairs;
    for (int i = 0; i < 12; ++i) {
        // Twelve readings at 15, 45, ... 345 degrees, with both units at the same angle in each
        // pair.
        const double deg = 15 + 30 * i;
        const double rad = deg * M_PI / 180;
        pairs.push_back({UnitMeasurement::FromDegrees(aom, deg, 0.1 + 0.9 * std::cos(rad - 0.6) + 0.03 * std::sin(i * 2.3)),
                         UnitMeasurement::FromDegrees(aos, deg, -0.2 + 0.5 * std::cos(rad + 1.2) - 0.03 * std::sin(i * 1.9))});
    }
    graph->SetMeasurementPoints(pairs);
    Grab();
    const QImage img = Shoot("sine_graph");
    const QRectF world = graph->WorldBound();
    // One turn spans the width less 520 px on the right.
    const QRectF content(world.left(), world.top(), world.width() - 520, world.height());
    // The graph is asked for its y range, since the test sets none. Image y grows downwards, so
    // at() subtracts from the bottom.
    const auto [min, max] = graph->ValueRange();
    const auto at = [&](double rad, double v) {
        return QPoint(static_cast<int>(std::lround(content.left() + content.width() * rad / (2 * M_PI))),
                      static_cast<int>(std::lround(content.bottom() - content.height() * (v - min) / (max - min))));
    };
    // 100 degrees falls between the readings at 75 and 105, so the curve itself is read.
    const double x = 100 * M_PI / 180;
    EXPECT_GT(CountNear(img, at(x, SineGraphElement::CurveValue(graph->PrimaryVector(), x)), 2, COLOR_M), 2);
    EXPECT_GT(CountNear(img, at(x, SineGraphElement::CurveValue(graph->SecondaryVector(), x)), 2, COLOR_S), 2);
    EXPECT_EQ(graph->TableM()->Measurements().size(), 12u);
    EXPECT_FALSE(graph->TableS()->IsPlaceholderVisible());
}

}  // namespace
