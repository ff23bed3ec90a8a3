/*
 * Shows a blurred picture over the panel and takes it away again, both as coroutines. Show reuses
 * or renders the picture, makes the element displayed, waits briefly and raises the opacity; Hide
 * waits, lowers the opacity and drops the element from layout once the fade is over. Each starts
 * by cancelling the token of the call before it, so the latest call decides the final state.
 * PaintContent draws from the picture and the flag these two leave behind.
 */
#include "ui/kit/blurred_overlay.h"

#include <QPainter>

#include "platform/core/awaitables.h"
#include "platform/qt/panel.h"
#include "ui/kit/dual_kawase_blur.h"

using platform::ui::Length;

BlurredOverlay::BlurredOverlay() {
    _instance = this;
    AddToClassList("blurred-overlay");
    Style().SetTransitions({{"opacity", kFadeMs, 0, QEasingCurve::OutCubic}});
    Style().SetPosition(platform::ui::Position::Absolute);
    Style().SetTop(Length::Px(0));
    Style().SetLeft(Length::Px(0));
    Style().SetWidth(Length::Percent(100));
    Style().SetHeight(Length::Percent(100));
    Style().SetOpacity(0);
    SetPickingMode(platform::ui::PickingMode::Ignore);
}

BlurredOverlay::~BlurredOverlay() {
    _opCts.Cancel();
    // A newer overlay may have taken the slot; only the current holder clears it.
    if (_instance == this) _instance = nullptr;
}

platform::CancellationToken BlurredOverlay::ResetOpToken() {
    _opCts.Cancel();
    _opCts = platform::CancellationTokenSource();
    return _opCts.Token();
}

void BlurredOverlay::ReleaseRT() {
    _rt = QImage();
    _rtHash.clear();
}

QImage BlurredOverlay::Snapshot() {
    if (_source) return _source();
    auto* panel = GetPanel();
    if (!panel) return {};
    panel->LayoutNow();
    // The overlay must not see itself.
    const bool wasVisible = isVisible();
    if (wasVisible) hide();
    QImage image = panel->grab().toImage();
    if (wasVisible) show();
    return image;
}

platform::Task<void> BlurredOverlay::Show(const QString& hash) {
    auto token = ResetOpToken();
    // An empty key never matches, and a null picture forces another try even under the same key.
    if (hash.isEmpty() || _rt.isNull() || hash != _rtHash) {
        ReleaseRT();
        const QImage snapshot = Snapshot();
        if (!snapshot.isNull()) {
            _rt = DualKawaseBlur::Blur(snapshot, Downscale, Iterations, BaseOffset);
            _rtHash = hash;
            ++_renderCount;
        }
    }
    _shown = true;
    Style().SetDisplay(platform::ui::Display::Flex);
    update();
    QPointer<BlurredOverlay> self(this);
    try {
        // Opacity changes in a later step than display, so the transition has a displayed element
        // at 0 to start from.
        co_await platform::Delay(kShowKickMs, token);
    } catch (const platform::OperationCanceledException&) {
        co_return;
    }
    if (!self) co_return;
    Style().SetOpacity(1);
}

platform::Task<void> BlurredOverlay::Hide() {
    auto token = ResetOpToken();
    QPointer<BlurredOverlay> self(this);
    try {
        co_await platform::Delay(BlurHideDelayMs, token);
        if (!self) co_return;
        Style().SetOpacity(0);
        // The element stays displayed until the fade has run: 140 + 500 = 640 ms after the call. A
        // Show in between cancels this wait, and the hiding below is skipped.
        co_await platform::Delay(kFadeMs, token);
    } catch (const platform::OperationCanceledException&) {
        co_return;
    }
    if (!self) co_return;
    _shown = false;
    update();
    Style().SetDisplay(platform::ui::Display::None);
}

void BlurredOverlay::PaintContent(QPainter& painter, const QRectF& contentRect) {
    if (!_shown || _rt.isNull()) return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Stretched: the blurred picture is smaller than the screen it covers.
    painter.drawImage(contentRect, _rt);
    // Black at alpha 0.4 * 255 = 102 leaves 60 % of the picture's light.
    painter.fillRect(contentRect, QColor(0, 0, 0, static_cast<int>((1.0f - Brightness) * 255.0f + 0.5f)));
}
