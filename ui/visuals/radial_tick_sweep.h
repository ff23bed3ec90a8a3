/*
 * Declares two elements that draw ticks on a circle, both set up by step, radii and tick width. In
 * the sweep, the bitset, the fill index, the cursor index and the anchor flag form the changing
 * state, and State carries these four together for CaptureState and ApplyState. Tick directions
 * and end points are held in caches with dirty flags, apart from that state. RadialTicks has no
 * changing state beyond its settings and its line batch.
 */
#pragma once
// Two rings of short radial ticks (0 at the top, clockwise). RadialTickSweep fills every tick the
// shaft's angle passes over along the shorter arc, marks the current angle with a cursor tick and
// sweeps the filled ticks away in batches on the frame loop. RadialTicks is a fixed decorative
// range of ticks in one colour.
#include <memory>
#include <optional>
#include <vector>

#include "platform/core/cancellation.h"
#include "platform/core/task.h"
#include "platform/qt/element.h"
#include "platform/qt/markup.h"
#include "ui/visuals/ring_common.h"

class RadialTickSweep : public platform::ui::Element {
public:
    using Color = visuals::Color;
    // Leaves out step, radii and colours. Filled is indexed by tick, so a state belongs to the
    // tick count it was captured with. The defaults equal those of a fresh element.
    struct State {
        std::vector<bool> Filled;
        int FillIndex = 0;
        int CursorIndex = 0;
        bool NeedsAnchor = true;
    };

    RadialTickSweep();
    ~RadialTickSweep() override;
    static void RegisterMarkup();

    float StepDeg() const { return _stepDeg; }
    void SetStepDeg(float v);
    float InnerRadius() const { return _innerRadius; }
    void SetInnerRadius(float v);
    float OuterRadius() const { return _outerRadius; }
    void SetOuterRadius(float v);
    float TickWidth() const { return _tickWidth; }
    void SetTickWidth(float v);
    Color BaseTickColor() const { return _baseTickColor; }
    void SetBaseTickColor(Color c);
    Color FilledTickColor() const { return _filledTickColor; }
    void SetFilledTickColor(Color c);
    bool ShowCursor() const { return _showCursor; }
    void SetShowCursor(bool v);
    Color CursorColor() const { return _cursorColor; }
    void SetCursorColor(Color c);
    float StartAngleDeg() const { return _startAngleDeg; }
    void SetStartAngleDeg(float v);

    int TickCount() const;
    // Worked out on each call instead of stored, so it follows a new start angle.
    int StartIndex() const { return AngleToIndex(_startAngleDeg); }
    int AngleToIndex(float angle) const;

    void Fill(float targetAngleDeg);
    void SetCursor(float angleDeg);
    // The two times use different units: half a second in steps of 16 ms is ResetFill(0.5f, 16).
    platform::Task<void> ResetFill(float totalSeconds, int stepMs);
    void ResetFillImmediate();
    State CaptureState();
    void ApplyState(const State& state);

    // An index below zero or past the end reads as not filled, so callers need no range check of
    // their own.
    bool IsFilled(int index) const { return index >= 0 && index < static_cast<int>(_filled.size()) && _filled[static_cast<size_t>(index)]; }
    int FilledCount() const;
    int FillIndex() const { return _fillIndex; }
    int CursorIndex() const { return _cursorIndex; }
    bool NeedsAnchor() const { return _needsAnchor; }
    bool IsResetting() const { return _isResetting; }

    void Draw(platform::ui::Painter2D& painter, QPointF center);

private:
    int Wrap(int index) const;
    void RebuildBitsetIfNeeded(bool clear);
    void CancelReset();
    void EnsureCaches();
    // Repaints the ticks first .. first + count - 1 (and not the rest of the box).
    void MarkTicksDirty(int first, int count);

    // At 3 degrees a full turn holds 360 / 3 = 120 ticks, and the default radii make each 191.5 -
    // 140.5 = 51 units long.
    float _stepDeg = 3.0f;
    float _innerRadius = 140.5f;
    float _outerRadius = 191.5f;
    float _tickWidth = 3.3f;
    Color _baseTickColor{1, 1, 1, 0.2f};
    Color _filledTickColor{1, 1, 1, 0.6f};
    bool _showCursor = true;
    Color _cursorColor{1, 1, 1, 1};
    float _startAngleDeg = 0;
    std::vector<bool> _filled;
    int _fillIndex = 0;
    int _cursorIndex = 0;
    bool _needsAnchor = true;
    std::vector<QPointF> _dir;
    std::vector<QPointF> _innerPts;
    std::vector<QPointF> _outerPts;
    bool _dirCacheDirty = true;
    bool _pointsCacheDirty = true;
    std::shared_ptr<platform::CancellationTokenSource> _resetCts;
    bool _isResetting = false;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
    visuals::LineBatch _batch;
    visuals::TickSprites _sprites;
    // TickSprites::Ensure compares version numbers, not the points: new points under an old number
    // would keep the old images.
    uint64_t _geometryVersion = 0;
};

class RadialTicks : public platform::ui::Element {
public:
    using Color = visuals::Color;
    RadialTicks();
    static void RegisterMarkup();

    float StartAngleDeg() const { return _startAngleDeg; }
    void SetStartAngleDeg(float v);
    float EndAngleDeg() const { return _endAngleDeg; }
    void SetEndAngleDeg(float v);
    float StepDeg() const { return _stepDeg; }
    void SetStepDeg(float v);
    float InnerRadius() const { return _innerRadius; }
    void SetInnerRadius(float v);
    float OuterRadius() const { return _outerRadius; }
    void SetOuterRadius(float v);
    float TickWidth() const { return _tickWidth; }
    void SetTickWidth(float v);
    Color TickColor() const { return _tickColor; }
    void SetTickColor(Color c);
    int DrawnTickCount() const;

    void Draw(platform::ui::Painter2D& painter, QPointF center);

private:
    float _startAngleDeg = 0;
    // The last tick of a full ring at step 3: one at 360 would lie on the tick at 0.
    float _endAngleDeg = 357;
    float _stepDeg = 3;
    float _innerRadius = 140.5f;
    float _outerRadius = 191.5f;
    float _tickWidth = 3.3f;
    Color _tickColor{1, 1, 1, 0.2f};
    visuals::LineBatch _batch;
};
