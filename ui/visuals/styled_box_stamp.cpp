/*
 * Draws a widget's styled box and, once the same drawing has come twice in a row, keeps its
 * finished pixels to lay down on later calls in place of asking the style again. Draw compares a
 * key of transform, option and painter settings with the last one seen and the one kept. Make
 * draws directly and records the pixels before and after; BeneathIsAsKept and then Blit serve a
 * later call. The kept pixels already contain what lay beneath, so they hold only over the same
 * ground.
 */
#include "ui/visuals/styled_box_stamp.h"

#include <QPaintEngine>
#include <QRegion>
#include <QStyle>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace visuals {

void StyledBoxStamp::DrawDirect(QPainter& painter, const QStyleOption& option, const QWidget* widget) {
    widget->style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, widget);
}

// Gives the image being painted on, or null when its pixels can't be read and copied one to one.
// Both accepted formats take 4 bytes a pixel, which the row copies and comparisons rely on.
const QImage* StyledBoxStamp::Target(QPainter& painter) {
    QPaintEngine* engine = painter.paintEngine();
    if (engine == nullptr || engine->type() != QPaintEngine::Raster) return nullptr;
    QPaintDevice* device = engine->paintDevice();
    if (device == nullptr || device->devType() != QInternal::Image) return nullptr;
    const auto* image = static_cast<const QImage*>(device);
    if (image->format() != QImage::Format_RGB32 && image->format() != QImage::Format_ARGB32_Premultiplied) return nullptr;
    if (image->devicePixelRatio() != 1.0) return nullptr;
    return image;
}

void StyledBoxStamp::Draw(QPainter& painter, const QStyleOption& option, const QWidget* widget, uint64_t generation,
                          bool clippedToParent) {
    _lastWasStamp = false;
    const QTransform device = painter.deviceTransform();
    const QImage* target = clippedToParent ? nullptr : Target(painter);
    // Opacity or another composition mode would be applied a second time to pixels that are
    // already blended. Perspective is ruled out because the key holds just the six affine terms.
    const bool fits = target != nullptr && painter.device() != nullptr && painter.device()->devicePixelRatioF() == 1.0 &&
                      painter.opacity() == 1.0 && painter.compositionMode() == QPainter::CompositionMode_SourceOver &&
                      device.type() <= QTransform::TxShear && !option.rect.isEmpty();
    if (!fits) {
        _haveSeen = false;
        DrawDirect(painter, option, widget);
        return;
    }
    // Only the fraction of the offset enters the key, so a move by whole pixels keeps the stamp:
    // dx 10.25 and 37.25 both leave 0.25. Floor keeps this true below zero, where -3.25 gives base
    // -4 and 0.75.
    const QPoint base(static_cast<int>(std::floor(device.dx())), static_cast<int>(std::floor(device.dy())));
    const Key key{device.m11(),
                  device.m12(),
                  device.m21(),
                  device.m22(),
                  device.dx() - base.x(),
                  device.dy() - base.y(),
                  option.rect,
                  static_cast<int>(painter.renderHints()),
                  static_cast<int>(option.state),
                  static_cast<int>(option.direction),
                  option.palette.cacheKey(),
                  generation};
    if (_haveStamp && key == _stamped) {
        const QRect deviceBox = _box.translated(base);
        // The check must come first, since Blit paints. If either fails, nothing has been painted
        // yet and the direct drawing below is still right.
        if (BeneathIsAsKept(painter, *target, deviceBox) && Blit(painter, deviceBox.topLeft())) {
            _lastWasStamp = true;
            return;
        }
        // Something else lies beneath now: kept anew once it stays.
        _haveStamp = false;
        _seen = key;
        _haveSeen = true;
        DrawDirect(painter, option, widget);
        return;
    }
    // A drawing seen for the first time is drawn directly: it may be one frame of a turn.
    if (!(_haveSeen && key == _seen)) {
        _seen = key;
        _haveSeen = true;
        _haveStamp = false;
        DrawDirect(painter, option, widget);
        return;
    }
    // The box is kept relative to base so that it can move with it. Two pixels on each side leave
    // room for soft edges: bounds from 0.25 to 100.25 give left -2 and width 105.
    const QRectF bounds = device.mapRect(QRectF(option.rect)).translated(-QPointF(base));
    const int left = static_cast<int>(std::floor(bounds.left())) - 2;
    const int top = static_cast<int>(std::floor(bounds.top())) - 2;
    _box = QRect(left, top, static_cast<int>(std::ceil(bounds.right())) + 2 - left,
                 static_cast<int>(std::ceil(bounds.bottom())) + 2 - top);
    // Nothing outside the widget's own box is ever painted: the turned drawing is cut to it.
    bool invertible = false;
    // What remains of the device transform after the painter's own world transform. It must be a
    // pure shift for the widget's rectangle to be placed by adding an offset: with a shift of 40
    // and base 47, it starts at -7.
    const QTransform redirection = painter.worldTransform().inverted(&invertible) * device;
    if (!invertible || redirection.type() > QTransform::TxTranslate) {
        DrawDirect(painter, option, widget);
        return;
    }
    const QRect own = widget->rect().translated(static_cast<int>(std::lround(redirection.dx())) - base.x(),
                                                static_cast<int>(std::lround(redirection.dy())) - base.y());
    _box = _box.intersected(own);
    if (_box.isEmpty()) {
        DrawDirect(painter, option, widget);
        return;
    }
    // Make draws the box on each of its paths, so nothing is drawn after it, whether or not a
    // stamp came of it.
    Make(painter, option, widget, *target, _box.translated(base));
    if (_haveStamp) _stamped = key;
}

void StyledBoxStamp::Make(QPainter& painter, const QStyleOption& option, const QWidget* widget, const QImage& target,
                          const QRect& deviceBox) {
    _haveStamp = false;
    // Only a box wholly on the image and wholly inside the part being painted is kept.
    const QRegion clip = painter.paintEngine()->systemClip();
    // Under a clip, part of the box would stay undrawn, and the bare ground there would be
    // recorded as the finished drawing.
    const bool whole = target.rect().contains(deviceBox) && !painter.hasClipping() &&
                       (clip.isEmpty() || QRegion(deviceBox).subtracted(clip).isEmpty());
    if (!whole) {
        DrawDirect(painter, option, widget);
        return;
    }
    const QSize size = deviceBox.size();
    if (_beneath.size() != size) {
        _beneath = QImage(size, QImage::Format_ARGB32_Premultiplied);
        _result = QImage(size, QImage::Format_ARGB32_Premultiplied);
        _reach = QImage(size, QImage::Format_ARGB32_Premultiplied);
    }
    // Has to happen before the drawing below covers these pixels.
    for (int y = 0; y < size.height(); ++y) {
        std::memcpy(_beneath.scanLine(y), target.constScanLine(deviceBox.top() + y) + deviceBox.left() * 4,
                    static_cast<size_t>(size.width()) * 4);
    }
    DrawDirect(painter, option, widget);
    // Where the drawing reaches: the same drawing on a transparent ground.
    _reach.fill(Qt::transparent);
    {
        QPainter reach(&_reach);
        reach.setRenderHints(painter.renderHints());
        reach.setPen(painter.pen());
        reach.setBrush(painter.brush());
        reach.setBrushOrigin(painter.brushOrigin());
        reach.setFont(painter.font());
        // Shifts the box's corner to 0,0: with the box at 98,48, device point 100,50 lands on 2,2.
        reach.setTransform(painter.deviceTransform() * QTransform::fromTranslate(-deviceBox.left(), -deviceBox.top()));
        DrawDirect(reach, option, widget);
    }
    _runs.clear();
    for (int y = 0; y < size.height(); ++y) {
        const auto* now = reinterpret_cast<const QRgb*>(target.constScanLine(deviceBox.top() + y)) + deviceBox.left();
        const auto* under = reinterpret_cast<const QRgb*>(_beneath.constScanLine(y));
        const auto* reached = reinterpret_cast<const QRgb*>(_reach.constScanLine(y));
        auto* result = reinterpret_cast<QRgb*>(_result.scanLine(y));
        int runStart = -1;
        // One step past the last column closes a run that touches the right edge: in a width of 5,
        // pixels 2 to 4 give the run 2 to 5, end excluded.
        for (int x = 0; x <= size.width(); ++x) {
            // Comparing before and after isn't enough: a white box on white changes nothing, yet
            // its pixels belong to the stamp and must be checked when the ground changes.
            const bool in = x < size.width() && (reached[x] != 0 || now[x] != under[x]);
            if (in) {
                // Laid down by a plain blit, so only opaque pixels are kept.
                if (qAlpha(now[x]) != 255) return;
                result[x] = now[x];
                if (runStart < 0) runStart = x;
            } else {
                // Left transparent, so the blit doesn't touch the target here.
                if (x < size.width()) result[x] = 0;
                if (runStart >= 0) _runs.push_back({y, runStart, x});
                runStart = -1;
            }
        }
    }
    _haveStamp = true;
}

bool StyledBoxStamp::BeneathIsAsKept(QPainter& painter, const QImage& target, const QRect& deviceBox) const {
    if (deviceBox.size() != _beneath.size() || !target.rect().contains(deviceBox)) return false;
    // Pixels outside the part being painted are left as they are either way.
    QRect painted = deviceBox;
    const QRegion clip = painter.paintEngine()->systemClip();
    // The bounding rectangle may take in pixels outside an irregular clip. A difference there
    // costs a direct drawing, not a wrong picture.
    if (!clip.isEmpty()) painted = painted.intersected(clip.boundingRect());
    if (painter.hasClipping()) painted = painted.intersected(painter.deviceTransform().mapRect(painter.clipBoundingRect()).toAlignedRect());
    if (painted.isEmpty()) return true;
    const QRect local = painted.translated(-deviceBox.topLeft());
    for (const Run& run : _runs) {
        if (run.Y < local.top() || run.Y > local.bottom()) continue;
        // QRect's right() is inclusive, hence the +1: a run from 2 to 10 against columns 4 to 6
        // compares 4 up to 7, end excluded.
        const int x0 = std::max(run.X0, local.left()), x1 = std::min(run.X1, local.right() + 1);
        if (x0 >= x1) continue;
        const auto* now = reinterpret_cast<const QRgb*>(target.constScanLine(deviceBox.top() + run.Y)) + deviceBox.left();
        const auto* under = reinterpret_cast<const QRgb*>(_beneath.constScanLine(run.Y));
        if (std::memcmp(now + x0, under + x0, static_cast<size_t>(x1 - x0) * 4) != 0) return false;
    }
    return true;
}

bool StyledBoxStamp::Blit(QPainter& painter, const QPoint& deviceTopLeft) {
    // In device pixels: the painter's world turned back to none for the blit.
    const QTransform world = painter.worldTransform();
    painter.setWorldTransform(QTransform());
    const QTransform unturned = painter.deviceTransform();
    // A shift by part of a pixel would resample the stamp. The world transform is put back before
    // giving up, because the caller then draws directly with this painter.
    if (unturned.type() > QTransform::TxTranslate || unturned.dx() != std::round(unturned.dx()) ||
        unturned.dy() != std::round(unturned.dy())) {
        painter.setWorldTransform(world);
        return false;
    }
    const bool smooth = painter.testRenderHint(QPainter::SmoothPixmapTransform);
    if (smooth) painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // The kept pixels are opaque: source-over lays them down as they are.
    painter.drawImage(deviceTopLeft - QPoint(static_cast<int>(unturned.dx()), static_cast<int>(unturned.dy())), _result);
    if (smooth) painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.setWorldTransform(world);
    return true;
}

}  // namespace visuals
