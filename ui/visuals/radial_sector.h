/*
 * Addresses its sectors by index: the overloads that take an angle turn it into an index with
 * FindSectorIndex and pass it to the index version. CaptureState hands out a plain copy of
 * sectors, active index and undo stack, and ApplyState takes such a copy back. Draw paints around
 * a centre supplied by the caller.
 */
#pragma once
// A ring of filled annular sectors (0 at the top, clockwise). Each sector can be highlighted,
// made the active one or hidden (it shrinks and fades away, and is remembered on an undo stack);
// lengths and colours move with an exponential animation on the element's scheduler.
#include <vector>

#include "platform/qt/element.h"
#include "platform/qt/markup.h"
#include "ui/visuals/ring_common.h"
#include "ui/visuals/sector_animation.h"

class RadialSector : public platform::ui::Element {
public:
    // Tolerance in degrees, while LENGTH_EPSILON below is the much finer one for lengths.
    static constexpr float ANGLE_MATCH_EPSILON = 0.1f;
    static constexpr float LENGTH_ANIM_DURATION = 0.25f;
    static constexpr float COLOR_ANIM_DURATION = 0.18f;
    static constexpr float LENGTH_EPSILON = 0.01f;

    using Color = visuals::Color;

    struct SectorDefinition {
        float CenterDeg = 0;
        float LengthDeg = 0;
    };
    using SectorState = visuals::RingSector;
    // Holds the full length and the flags but no current length or colour, so a snapshot says
    // nothing about how far an animation has got.
    struct SectorSnapshot {
        float CenterDeg = 0;
        float LengthDeg = 0;
        bool Highlighted = false;
        bool Active = false;
        bool Hidden = false;
    };
    struct State {
        std::vector<SectorSnapshot> Sectors;
        int ActiveIndex = -1;
        // The order is the reverse of _hiddenHistory, whose top is at the back, so copying between
        // the two has to turn the list round.
        std::vector<int> HiddenHistory;  // top of the stack first
    };

    RadialSector();
    ~RadialSector() override;
    static void RegisterMarkup();

    float InnerRadius() const { return _innerRadius; }
    void SetInnerRadius(float v);
    float OuterRadius() const { return _outerRadius; }
    void SetOuterRadius(float v);
    Color SectorColor() const { return _sectorColor; }
    void SetSectorColor(Color c);
    Color HighlightColor() const { return _highlightColor; }
    void SetHighlightColor(Color c);
    Color ActiveColor() const { return _activeColor; }
    void SetActiveColor(Color c);
    const std::string& SectorAngles() const { return _sectorAngles; }
    void SetSectorAngles(const std::string& text);
    float SectorLength() const { return _sectorLength; }
    void SetSectorLength(float v);
    // Counts entries on the undo stack; it does not scan the sectors for their hidden flag.
    int HiddenSectorsCount() const { return static_cast<int>(_hiddenHistory.size()); }

    void SetHighlight(int index, bool enabled);
    // The argument's type picks the overload: SetHighlight(90, true) means index 90,
    // SetHighlight(90.0f, true) means 90 degrees. A double such as 90.0 converts equally well to
    // both and does not compile. SetActive and HideSector follow the same pattern.
    void SetHighlight(float angleDeg, bool enabled) { SetHighlight(FindSectorIndex(angleDeg), enabled); }
    void SetActive(int index, bool enabled);
    void SetActive(float angleDeg, bool enabled) { SetActive(FindSectorIndex(angleDeg), enabled); }
    void RemoveHighlights();
    void RemoveActive();
    bool HideSector(int index);
    bool HideSector(float angleDeg) { return HideSector(FindSectorIndex(angleDeg)); }
    int UndoLastHiddenSector(int count);
    int AddSector(float centerDeg);
    void Reset();
    State CaptureState() const;
    void ApplyState(const State& state);

    int FindSectorIndex(float angleDeg) const;
    // This is a reference to the live list, not a copy, so elements and iterators taken from it
    // must not be kept across calls that add or drop sectors.
    const std::vector<SectorState>& Sectors() const { return _sectors; }
    int ActiveSectorIndex() const { return _activeSectorIndex; }
    bool IsAnimating() const { return _animation.IsRunning(); }

    void Draw(platform::ui::Painter2D& painter, QPointF center);

private:
    Color RuleColor(const SectorState& s) const;
    void RecolorVisible();
    void RebuildFromAttributes();
    void RestoreFromInitialDefinitions();
    void StartAnimation();
    void StopAnimation();
    bool Step();
    void MarkSectorDirty(const SectorState& s, float lengthBefore);
    void Unactivate(SectorState& s);

    float _innerRadius = 137.0f;
    float _outerRadius = 194.8f;
    Color _sectorColor{0.12f, 0.12f, 0.12f, 1};
    Color _highlightColor{0.6f, 0.6f, 0.6f, 1};
    Color _activeColor{1, 1, 1, 1};
    std::string _sectorAngles;
    float _sectorLength = 30.0f;
    std::vector<SectorDefinition> _initialDefinitions;
    std::vector<SectorState> _sectors;
    int _activeSectorIndex = -1;
    std::vector<int> _hiddenHistory;  // back = top
    visuals::SectorAnimation _animation;
    void BuildPath(QPainterPath& path, QPointF center, float centerDeg, float length) const;
    // Bounds (relative to the centre) of the ring's part between two drawing angles.
    QRectF WedgeBounds(double fromDeg, double sweepDeg) const;

    QPainterPath _path;
    // Full-length sectors are blitted from cached images; the cache follows this version.
    visuals::TickSprites _sprites;
    std::vector<QPainterPath> _shapes;
    uint64_t _shapesVersion = 0;
    // Starts with all bits set, which differs from the initial 0 of _shapesVersion, so the two do
    // not match before a first build.
    uint64_t _builtVersion = ~0ull;
    int _one[1] = {0};
};
