/*
 * Compares the two shortcuts for painting charts, the copied dot and the cached stroke, with
 * direct painting, pixel by pixel. Each comparison paints the same shapes on two equal canvases,
 * once directly and once through the shortcut, and bounds the largest channel difference.
 * ChartDotStamp has to be asked through Usable and then prepared before it stamps.
 * ChartStrokeLayer decides inside Stroke and returns false when the caller has to stroke by
 * itself.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cmath>

#include "tests/ui/visuals/recording_painter.h"
#include "ui/visuals/chart_dot_stamp.h"
#include "ui/visuals/chart_stroke_layer.h"

namespace {

QImage Canvas() {
    QImage image(120, 60, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor("#121212"));
    return image;
}

// Returns the largest difference of a red, green or blue value over all pixels, 0 for equal
// images. Alpha is not compared, and b must be at least as large as a, since it is read at a's
// coordinates.
int MaxDifference(const QImage& a, const QImage& b) {
    int worst = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
            worst = std::max({worst, std::abs(p.red() - q.red()), std::abs(p.green() - q.green()), std::abs(p.blue() - q.blue())});
        }
    }
    return worst;
}

TEST(ChartDotStamp, StampsMatchThePaintedDots) {
    struct Case {
        const char* name;
        std::vector<QPointF> centres;
        // The largest channel difference allowed, in steps of 0 to 255.
        int tolerance;
    };
    const std::vector<Case> cases = {
        // On the quarter-pixel lattice the copy is the dot itself, up to compositing rounding.
        {"quarter pixels", {{10, 10}, {30.25, 20.5}, {50.75, 40.25}, {-2, 30}, {118.5, 58.75}}, 2},
        // Elsewhere the centre moves by at most 1/8 px: only the antialiased rim differs.
        {"any position", {{12.1, 11.37}, {33.33, 25.9}, {71.06, 44.44}}, 60},
    };
    const QColor fill = Qt::white, stroke("#5ADBFF");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QImage painted = Canvas(), stamped = Canvas();
        {
            // The inner block ends the painter before the image is read.
            QPainter qp(&painted);
            platform::ui::Painter2D p(qp);
            p.FillColor = fill;
            p.StrokeColor = stroke;
            p.LineWidth = 1.2f;
            p.Cap = platform::ui::LineCap::Round;
            p.Join = platform::ui::LineJoin::Round;
            for (QPointF centre : c.centres) DrawChartDot(p, centre, 3);
        }
        {
            QPainter qp(&stamped);
            platform::ui::Painter2D p(qp);
            ASSERT_TRUE(ChartDotStamp::Usable(p));
            ChartDotStamp stamp;
            // The stamp must be prepared with the fill, stroke, radius 3 and width 1.2 of the
            // painted dots, or the images would differ for another reason.
            stamp.Prepare(fill, stroke, 3, 1.2f);
            for (QPointF centre : c.centres) stamp.Stamp(qp, centre);
        }
        EXPECT_LE(MaxDifference(painted, stamped), c.tolerance) << MaxDifference(painted, stamped);
        // The middle of each dot is white in both.
        for (QPointF centre : c.centres) {
            // A centre may lie off the canvas: {-2, 30} gives pixel x = -2 and is skipped, while
            // its visible part is still covered by the comparison above.
            const QPoint px(static_cast<int>(std::floor(centre.x())), static_cast<int>(std::floor(centre.y())));
            if (!QRect(0, 0, 120, 60).contains(px)) continue;
            EXPECT_EQ(stamped.pixelColor(px), QColor(Qt::white));
        }
    }
}

TEST(ChartDotStamp, OnlyRasterDevicesAtScaleOneTakeStamps) {
    QImage image = Canvas();
    QPainter qp(&image);
    platform::ui::Painter2D p(qp);
    EXPECT_TRUE(ChartDotStamp::Usable(p));
    // A whole-pixel shift keeps the pixel grid in place. The next one adds up to 3.5 and breaks
    // it.
    qp.translate(3, 4);
    EXPECT_TRUE(ChartDotStamp::Usable(p));
    qp.translate(0.5, 0);
    EXPECT_FALSE(ChartDotStamp::Usable(p));
    // The reset makes the rotation the only possible reason for the refusal.
    qp.resetTransform();
    qp.rotate(10);
    EXPECT_FALSE(ChartDotStamp::Usable(p));
    qp.end();
    QImage hiDpi(40, 40, QImage::Format_ARGB32_Premultiplied);
    hiDpi.setDevicePixelRatio(2);
    QPainter hq(&hiDpi);
    platform::ui::Painter2D hp(hq);
    EXPECT_FALSE(ChartDotStamp::Usable(hp));
    ui_test::Record([](platform::ui::Painter2D& rp) { EXPECT_FALSE(ChartDotStamp::Usable(rp)); });
}

TEST(ChartStrokeLayer, CompositesTheSameStrokeAndRendersOnlyOnChange) {
    // The colour is translucent, so a stroke composited twice would show as a difference. The
    // offset moves only the first control point of the curve.
    const auto build = [](platform::ui::Painter2D& p, double offset) {
        p.StrokeColor = QColor(255, 255, 255, 64);
        p.LineWidth = 2.5f;
        p.Cap = platform::ui::LineCap::Round;
        p.Join = platform::ui::LineJoin::Round;
        p.BeginPath();
        p.MoveTo({5.3, 50});
        p.BezierCurveTo({30, 5 + offset}, {60, 55}, {90.7, 10});
        p.LineTo({115, 40.2});
        p.MoveTo({10, 3.5});
        p.LineTo({110, 3.5});
    };
    struct Case {
        const char* name;
        QPointF translate;
    };
    for (const auto& c : std::vector<Case>{{"untransformed", {0, 0}}, {"whole-pixel translation", {3, -2}}}) {
        SCOPED_TRACE(c.name);
        QImage direct = Canvas(), layered = Canvas();
        {
            QPainter qp(&direct);
            qp.translate(c.translate);
            platform::ui::Painter2D p(qp);
            build(p, 0);
            p.Stroke();
        }
        ChartStrokeLayer layer;
        for (int frame = 0; frame < 3; ++frame) {
            // A fresh canvas for each frame; otherwise three translucent strokes would pile up and
            // no longer match the single direct one.
            layered = Canvas();
            QPainter qp(&layered);
            qp.translate(c.translate);
            platform::ui::Painter2D p(qp);
            build(p, 0);
            ASSERT_TRUE(layer.Stroke(p));
        }
        // Three frames with new painters but equal path data cost one rendering, so the layer goes
        // by what is drawn and not by the painter.
        EXPECT_EQ(layer.Renders(), 1);
        EXPECT_LE(MaxDifference(direct, layered), 2) << MaxDifference(direct, layered);
        // A moved control point is a new path: drawn anew.
        QPainter qp(&layered);
        // This painter has no translation. In the second case the position therefore changes
        // together with the path, and both together still cost one rendering.
        platform::ui::Painter2D p(qp);
        build(p, 0.5);
        ASSERT_TRUE(layer.Stroke(p));
        EXPECT_EQ(layer.Renders(), 2);
    }
    // A recording takes no layer: the caller strokes.
    ChartStrokeLayer layer;
    ui_test::Record([&](platform::ui::Painter2D& p) {
        build(p, 0);
        EXPECT_FALSE(layer.Stroke(p));
    });
}

}  // namespace
