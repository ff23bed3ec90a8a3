#pragma once
// Where a clip's frames are drawn: a full-size element at the bottom of the UI root (over the 3D
// view, under the panels), filling its box with the picture ("fit outside": the edges that
// overflow are cut off), at an alpha of its own. Presses pass through it.
#include <QImage>
#include <QVideoFrame>

#include "platform/qt/element.h"

class VideoSurface : public platform::ui::Element {
public:
    VideoSurface();

    // Takes the frame as the back end hands it over and converts it only when it is drawn or
    // asked for: the back end waits for the hand-over, and a slow one breaks its stream.
    void SetFrame(QVideoFrame frame);
    const QImage& Frame();
    float Alpha() const { return _alpha; }
    void SetAlpha(float alpha);

    // The part of the picture shown in a box of the given size: the whole box is covered.
    static QRectF FitOutside(QSizeF picture, QSizeF box);

protected:
    void PaintContent(QPainter& painter, const QRectF& contentRect) override;

private:
    QVideoFrame _pending;
    QImage _frame;
    float _alpha = 1.0f;
};
