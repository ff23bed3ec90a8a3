#pragma once
// The full-screen frosted picture that panels stand on: a darkened, blurred snapshot of what lies
// beneath, faded in and out. The snapshot is kept under the caller's key, so reopening the same
// panel does not take and blur it again. Touches pass through it.
#include <QImage>
#include <QPointer>
#include <QString>
#include <functional>

#include "platform/core/cancellation.h"
#include "platform/core/task.h"
#include "platform/qt/image.h"

class BlurredOverlay : public platform::ui::Image {
public:
    static constexpr int kShowKickMs = 50;
    static constexpr int kFadeMs = 500;
    static constexpr int BlurHideDelayMs = 140;
    static constexpr float Downscale = 0.5f;
    static constexpr int Iterations = 4;
    static constexpr float BaseOffset = 2.3f;
    // The snapshot shows at 60 % brightness.
    static constexpr float Brightness = 0.6f;

    BlurredOverlay();
    ~BlurredOverlay() override;

    // The overlay constructed last.
    static BlurredOverlay* Instance() { return _instance; }

    // What lies beneath, at full size. By default the overlay's panel without the overlay; the 3D
    // view puts its own picture here.
    void SetSnapshotSource(std::function<QImage()> source) { _source = std::move(source); }
    // Whether it draws its blurred picture now.
    bool IsDrawn() const { return _shown && !_rt.isNull(); }

    // hash: the key of the covered view ("ThermalGrowth", "Measurement"); empty renders anew.
    platform::Task<void> Show(const QString& hash);
    platform::Task<void> Hide();

    const QImage& Result() const { return _rt; }
    const QString& ResultHash() const { return _rtHash; }
    int RenderCount() const { return _renderCount; }

protected:
    void PaintContent(QPainter& painter, const QRectF& contentRect) override;

private:
    platform::CancellationToken ResetOpToken();
    void ReleaseRT();
    QImage Snapshot();

    static inline BlurredOverlay* _instance = nullptr;
    std::function<QImage()> _source;
    QImage _rt;
    QString _rtHash;
    bool _shown = false;
    platform::CancellationTokenSource _opCts;
    int _renderCount = 0;
};
