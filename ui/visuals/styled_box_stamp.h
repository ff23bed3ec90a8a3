#pragma once
// What the style sheets draw for a box that stays the same from frame to frame (a round frame
// around an indicator), replayed from the pixels it gave instead of drawn again. Drawing an
// antialiased rounded border through the style sheets costs far more than one blit, and such a
// box is repainted whenever a neighbour's repaint rectangle covers it.
//
// A drawing's pixels are a function of the pixels beneath it, one pixel at a time. The stamp
// keeps, for every pixel the drawing reaches, the pixel that lay beneath and the one the drawing
// left there. While the drawing stays (the same turn, sub-pixel place, size and sheets) and
// every pixel beneath is again what it was, the kept pixels are laid down unchanged; anything
// else draws directly. So a replay gives exactly the pixels of drawing directly. A box whose
// drawing changes every frame (a turn under way) is drawn directly, as before; a stamp is made
// once the same drawing is asked for twice in a row. Painters it cannot read back (not a raster
// image of 32-bit pixels, a scaled device, another composition mode or opacity, an ancestor's
// rounded clip) get the direct drawing.
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QStyleOption>
#include <QTransform>
#include <cstdint>
#include <vector>

class QWidget;

namespace visuals {

class StyledBoxStamp {
public:
    // Draws `widget`'s styled box (the style's PE_Widget for `option`). `generation` names the
    // style sheets' state of the box: the owner changes it whenever its style was resolved anew.
    void Draw(QPainter& painter, const QStyleOption& option, const QWidget* widget, uint64_t generation,
              bool clippedToParent);
    // Whether the last drawing laid down the kept pixels (for tests).
    bool LastDrawWasStamp() const { return _lastWasStamp; }

private:
    struct Key {
        double M11 = 0, M12 = 0, M21 = 0, M22 = 0;  // the painter's linear part
        double FractionX = -1, FractionY = -1;      // the sub-pixel place of its origin
        QRect Rect;
        int Hints = 0;
        int State = 0;
        int Direction = 0;
        qint64 Palette = 0;
        uint64_t Generation = 0;
        bool operator==(const Key&) const = default;
    };
    // A row's pixels [X0, X1) that the drawing reaches, relative to the box.
    struct Run {
        int Y, X0, X1;
    };
    static void DrawDirect(QPainter& painter, const QStyleOption& option, const QWidget* widget);
    // The 32-bit raster image the painter draws on, or null.
    static const QImage* Target(QPainter& painter);
    // Draws directly and keeps what it did (when the whole box is on the image and unclipped).
    void Make(QPainter& painter, const QStyleOption& option, const QWidget* widget, const QImage& target,
              const QRect& deviceBox);
    bool BeneathIsAsKept(QPainter& painter, const QImage& target, const QRect& deviceBox) const;
    bool Blit(QPainter& painter, const QPoint& deviceTopLeft);

    Key _seen;     // the last drawing asked for
    Key _stamped;  // the one the kept pixels hold
    bool _haveSeen = false;
    bool _haveStamp = false;
    bool _lastWasStamp = false;
    QRect _box;            // relative to the floored device origin
    QImage _beneath;       // box-sized: the pixels under the drawing when it was kept
    QImage _result;        // box-sized: the drawing's pixels where it reaches, transparent elsewhere
    QImage _reach;         // the drawing on a transparent ground, to find where it reaches
    std::vector<Run> _runs;
};

}  // namespace visuals
