/*
 * Keeps the newest video frame and paints it over the whole box. SetFrame only stores the frame
 * and asks for a repaint; PaintContent fetches the converted image through Frame and draws the
 * centred part chosen by FitOutside.
 */
#include "ui/intro/video_surface.h"

#include <QPainter>
#include <algorithm>

using platform::ui::Length;

VideoSurface::VideoSurface() {
    AddToClassList("video-surface");
    Style().SetPosition(platform::ui::Position::Absolute);
    Style().SetLeft(Length::Px(0));
    Style().SetTop(Length::Px(0));
    Style().SetWidth(Length::Percent(100));
    Style().SetHeight(Length::Percent(100));
    SetPickingMode(platform::ui::PickingMode::Ignore);
}

void VideoSurface::SetFrame(QVideoFrame frame) {
    _pending = std::move(frame);
    // Only an invalid frame clears the picture; a valid one leaves the old image until Frame
    // converts it.
    if (!_pending.isValid()) _frame = {};
    update();
}

const QImage& VideoSurface::Frame() {
    if (_pending.isValid()) {
        _frame = _pending.toImage();
        // Emptying _pending makes repeated paints reuse the converted image.
        _pending = {};
    }
    return _frame;
}

void VideoSurface::SetAlpha(float alpha) {
    alpha = std::clamp(alpha, 0.0f, 1.0f);
    if (alpha == _alpha) return;
    _alpha = alpha;
    update();
}

QRectF VideoSurface::FitOutside(QSizeF picture, QSizeF box) {
    if (picture.isEmpty() || box.isEmpty()) return {};
    const double scale = std::max(box.width() / picture.width(), box.height() / picture.height());
    // A 1920x1080 picture in a 1000x1000 box scales by 0.926, so the middle 1080x1080 is shown,
    // starting at x = 420.
    const QSizeF shown(box.width() / scale, box.height() / scale);
    return QRectF(QPointF((picture.width() - shown.width()) / 2, (picture.height() - shown.height()) / 2), shown);
}

void VideoSurface::PaintContent(QPainter& painter, const QRectF& contentRect) {
    if (_alpha <= 0.0f) return;
    const QImage& frame = Frame();
    if (frame.isNull()) return;
    painter.save();
    painter.setOpacity(_alpha);
    painter.drawImage(contentRect, frame, FitOutside(frame.size(), contentRect.size()));
    painter.restore();
}
