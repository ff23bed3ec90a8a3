/*
 * Checks the painter's path geometry and the pixels it leaves on an image. Path tests read the
 * current position and bounds without drawing; the fill and stroke test draws and samples pixels.
 * Coordinates have y pointing down.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cmath>

#include "platform/qt/painter2d.h"

using namespace platform::ui;

namespace {

// Filled with black so that a pixel nothing was drawn on has a known colour.
QImage Canvas() {
    QImage img(100, 100, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::black);
    return img;
}

TEST(Painter2D, ArcAnglesRunClockwiseFromPlusX) {
    QImage img = Canvas();
    QPainter qp(&img);
    Painter2D p(qp);
    p.BeginPath();
    p.Arc({50, 50}, 30, 0, 90);
    const QPointF end = p.Path().currentPosition();
    EXPECT_NEAR(end.x(), 50, 0.01);
    EXPECT_NEAR(end.y(), 80, 0.01);  // 90 degrees is straight down on screen
    p.BeginPath();
    // Counter-clockwise from 0 to 90 sweeps 270 degrees and reaches y = 20. The short arc's bounds
    // start at y = 50 and would not contain the point.
    p.Arc({50, 50}, 30, 0, 90, ArcDirection::CounterClockwise);
    // The long way round passes the top.
    EXPECT_TRUE(p.Path().boundingRect().contains(QPointF(50, 21)));
}

TEST(Painter2D, FillAndStrokeDrawWhereThePathIs) {
    QImage img = Canvas();
    {
        // The inner scope ends the QPainter before the image is read.
        QPainter qp(&img);
        Painter2D p(qp);
        p.FillColor = QColor(255, 0, 0);
        p.BeginPath();
        p.MoveTo({10, 10});
        p.LineTo({40, 10});
        p.LineTo({40, 40});
        p.LineTo({10, 40});
        p.ClosePath();
        p.Fill();
        p.StrokeColor = QColor(0, 255, 0);
        p.LineWidth = 6;
        p.Cap = LineCap::Round;
        p.BeginPath();
        p.MoveTo({60, 80});
        p.LineTo({90, 80});
        p.Stroke();
    }
    EXPECT_EQ(img.pixelColor(25, 25), QColor(255, 0, 0));
    EXPECT_EQ(img.pixelColor(50, 50), QColor(0, 0, 0));
    // The 6px line covers y from 77 to 83, so y = 80 is green and y = 70 stays black. Its round
    // cap adds a radius of 3 beyond x = 90, which reaches the sample at x = 92.
    EXPECT_EQ(img.pixelColor(75, 80), QColor(0, 255, 0));
    EXPECT_EQ(img.pixelColor(75, 70), QColor(0, 0, 0));
    // Round caps reach past the end point.
    EXPECT_GT(img.pixelColor(92, 80).green(), 100);
}

TEST(Painter2D, ArcToRoundsTheCornerTangentially) {
    QImage img = Canvas();
    QPainter qp(&img);
    Painter2D p(qp);
    p.BeginPath();
    p.MoveTo({10, 10});
    // For a right angle the arc touches each side one radius from the corner: it starts at (40,
    // 10) and ends at (60, 30), without bulging past x = 60.
    p.ArcTo({60, 10}, {60, 60}, 20);
    const QPointF end = p.Path().currentPosition();
    EXPECT_NEAR(end.x(), 60, 0.01);
    EXPECT_NEAR(end.y(), 30, 0.01);
    EXPECT_TRUE(p.Path().boundingRect().right() <= 60.01);
}

TEST(Painter2D, MeasuresTextByFontSize) {
    // Doubling the font size should about double the width; the 0.3 leaves room for metrics that
    // do not scale exactly.
    const QSizeF small = Painter2D::MeasureText("0.12 mm", 14);
    const QSizeF big = Painter2D::MeasureText("0.12 mm", 28);
    EXPECT_GT(small.width(), 10);
    EXPECT_NEAR(big.width() / small.width(), 2.0, 0.3);
    EXPECT_GT(big.height(), small.height());
}

}  // namespace
