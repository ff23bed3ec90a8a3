/*
 * Keeps coloured sectors on a ring of ticks as data in three forms: definitions that hold geometry
 * and pattern, live sectors that add an id and removal and run-time flags, and snapshots that can
 * be captured and applied again. The text given in markup and the values parsed from it have
 * separate fields and getters. Callers address a live sector by its position or by a drawing
 * angle, and the angle form first looks up the position. Cached directions and end points sit
 * behind two dirty flags, and the owner of each tick can be read after a drawing.
 */
#pragma once
// A ring of radial ticks on which coloured sectors are laid. Sectors come from the markup
// ("sector-angles", "sector-length", a symmetric segment pattern and its colours) or are added at
// run time at a measured angle; they grow, shrink and recolour with an exponential animation on
// the element's scheduler. Where sectors overlap, a tick goes to the colour of higher priority.
//
// Two angle conventions: ring angles (0 at the top, clockwise) for SetCursor and AddSector;
// drawing angles (0 at 3 o'clock, clockwise on screen) for stored centres, "sector-angles" and the
// operations that address a sector by angle. Drawing angle = ring angle - 90.
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/qt/element.h"
#include "platform/qt/markup.h"
#include "ui/visuals/ring_common.h"
#include "ui/visuals/sector_animation.h"

class RadialTickSegmented : public platform::ui::Element {
public:
    static constexpr float ANGLE_MATCH_EPSILON = 0.1f;
    static constexpr float LENGTH_ANIM_DURATION = 0.13f;
    static constexpr float COLOR_ANIM_DURATION = 0.18f;
    static constexpr float LENGTH_EPSILON = 0.01f;
    // The three priorities are ordered 240 < 250 < 255. Since the type is uint8_t, 255 is the
    // largest possible value, so no colour can outrank the active one. A new level has to fit into
    // this order.
    static constexpr uint8_t TRANSPARENT_CLAIM_PRIORITY = 240;
    static constexpr uint8_t HIGHLIGHT_PRIORITY = 250;
    static constexpr uint8_t ACTIVE_PRIORITY = 255;

    using Color = visuals::Color;

    // Holds no id, flags or animation values, so one definition can produce a fresh live sector
    // more than once.
    struct SectorDefinition {
        float CenterDeg = 0;
        float LengthDeg = 0;
        std::vector<float> SegmentFractions;
        std::vector<Color> SegmentColors;
        bool HasCustomSegmentColors = false;
    };
    // The drawing and animation values come from the RingSector base; this type adds identity,
    // lifetime and pattern. Id starts at 0, while the element's counter starts at 1, so a
    // default-made state does not share an id with the first one handed out.
    struct SectorState : visuals::RingSector {
        int Id = 0;
        bool Removing = false;
        bool IsRuntime = false;
        std::vector<float> SegmentFractions;
        std::vector<Color> SegmentColors;
        bool HasCustomSegmentColors = false;
        // A sector without fractions counts as plain, even if SegmentColors has entries.
        bool HasPattern() const { return !SegmentFractions.empty(); }
    };
    // Owns copies of its vectors, so it stays valid when the live sector changes or goes. It has
    // no Removing field: a sector's being on its way out is not part of a snapshot.
    struct SectorSnapshot {
        int Id = 0;
        float CenterDeg = 0;
        float LengthDeg = 0;
        bool Highlighted = false;
        bool Active = false;
        bool Hidden = false;
        bool IsRuntime = false;
        std::vector<float> SegmentFractions;
        std::vector<Color> SegmentColors;
        bool HasCustomSegmentColors = false;
    };
    struct State {
        std::vector<SectorSnapshot> Sectors;
        std::vector<int> RuntimeOrder;
        // A position in the sector list, not an id; -1 is no valid position and stands for no
        // active sector.
        int ActiveSectorIndex = -1;
        int CursorIndex = 0;
        bool HasCursor = false;
    };
    using SectorUpdater = std::function<bool(SectorState&)>;

    RadialTickSegmented();
    ~RadialTickSegmented() override;

    static void RegisterMarkup();

    float StepDeg() const { return _stepDeg; }
    void SetStepDeg(float v);
    float TickWidth() const { return _tickWidth; }
    void SetTickWidth(float v);
    Color BaseTickColor() const { return _baseTickColor; }
    void SetBaseTickColor(Color c);
    bool ShowCursor() const { return _showCursor; }
    void SetShowCursor(bool v);
    Color CursorColor() const { return _cursorColor; }
    void SetCursorColor(Color c);
    float InnerRadius() const { return _innerRadius; }
    void SetInnerRadius(float v);
    float OuterRadius() const { return _outerRadius; }
    void SetOuterRadius(float v);
    // Returns the text as given, by reference to the member, so the reference sees later changes.
    // The colour value used as a single sector colour is read with SectorColorValue().
    const std::string& SectorColor() const { return _sectorColorRaw; }
    void SetSectorColor(const std::string& raw);
    Color HighlightColor() const { return _highlightColor; }
    void SetHighlightColor(Color c);
    Color ActiveColor() const { return _activeColor; }
    void SetActiveColor(Color c);
    const std::string& SectorAngles() const { return _sectorAnglesRaw; }
    void SetSectorAngles(const std::string& raw);
    // The raw text again; SectorLengthValue() and SegmentFractions() give the numbers.
    const std::string& SectorLength() const { return _sectorLengthRaw; }
    void SetSectorLength(const std::string& raw);

    int TickCount() const;
    int SectorsCount() const { return static_cast<int>(_sectors.size()); }
    void SetCursor(float ringAngle);
    // Sets both flags because end points depend on directions as well as radii: new directions
    // make the old points stale.
    void InvalidateTickCache() { _dirCacheDirty = _pointsCacheDirty = true; }
    // Enough when only a radius changes, since the directions of the ticks stay the same.
    void InvalidatePointsCache() { _pointsCacheDirty = true; }

    int AddSector(float ringAngle);
    bool UndoLastAddedSector(int count);
    bool RemoveSector(int index);
    // The argument type picks the meaning: RemoveSector(90) addresses position 90,
    // RemoveSector(90.0f) a drawing angle of 90 degrees, and a double does not compile because
    // both conversions are equally good. The lookup result is passed on unchecked. The same holds
    // for the other pairs below.
    bool RemoveSector(float drawingAngle) { return RemoveSector(FindSectorIndex(drawingAngle)); }
    bool HideSector(int index);
    bool HideSector(float drawingAngle) { return HideSector(FindSectorIndex(drawingAngle)); }
    void SetHighlight(int index, bool enabled);
    void SetHighlight(float drawingAngle, bool enabled) { SetHighlight(FindSectorIndex(drawingAngle), enabled); }
    void SetActive(int index, bool enabled);
    void SetActive(float drawingAngle, bool enabled) { SetActive(FindSectorIndex(drawingAngle), enabled); }
    void RemoveHighlights();
    void RemoveActive();
    void Reset(bool animated);
    State CaptureState() const;
    void ApplyState(const State& state);

    // Read access for tests and the gallery.
    const std::vector<SectorState>& Sectors() const { return _sectors; }
    const std::vector<float>& SegmentFractions() const { return _segmentFractions; }
    const std::vector<Color>& SegmentColors() const { return _segmentColors; }
    Color SectorColorValue() const { return _sectorColor; }
    float SectorLengthValue() const { return _sectorLength; }
    float SegmentTotalLength() const { return _segmentTotalLength; }
    int CursorIndex() const { return _cursorIndex; }
    bool HasCursor() const { return _hasCursor; }
    int ActiveSectorIndex() const { return _activeSectorIndex; }
    bool IsAnimating() const { return _animation.IsRunning(); }
    bool PendingAnimatedReset() const { return _pendingAnimatedReset; }
    const std::vector<int>& RuntimeSectorOrder() const { return _runtimeSectorOrder; }
    // Owner sector of each tick in the last drawing (-1: none).
    const std::vector<int>& TickOwners() const { return _tickOwners; }
    // Takes a ring angle, unlike FindSectorIndex below. Mixing the two up is off by 90 degrees,
    // which is 30 ticks at the default step of 3.
    int AngleToIndex(float ringAngle) const;
    int FindSectorIndex(float drawingAngle) const;
    // Positions can shift when the vector changes, so code that has to find a sector again later
    // should keep its id and look the position up here.
    int FindSectorIndexById(int id) const;
    uint8_t GetColorPriority(const Color& c);

    // Draws the ring around the given centre.
    void Draw(platform::ui::Painter2D& painter, QPointF center);

private:
    Color ResolveColor(const SectorState& s) const;
    Color ResolveColor(bool active, bool highlighted, bool usesSegments) const;
    void RefreshAllColorTargets();
    void ParseSectorLengthPattern();
    bool ParseSectorColorPattern();
    void RebuildFromAttributes();
    void AddInitialDefinition(float center, float length);
    void RefreshSegmentPalettes();
    void UpdateColorPriorityCache(const std::vector<Color>* palette);
    void RegisterPriority(const Color& c, int& counter);
    void RegisterOverridePriority(const Color& c, uint8_t priority);
    float ResolveSectorLength() const;
    std::vector<Color> BuildSegmentColorArray(const std::vector<Color>& palette, Color fallback) const;
    void RestoreFromInitialDefinitions(bool animated);
    // The updater receives a mutable reference and edits the sector in place. It must not keep
    // that reference, because the sectors live in a vector that may move its elements.
    bool TryUpdateSector(int index, const SectorUpdater& updater);
    void CompleteRemoval(int index);
    bool DeactivateSector(int index);
    void RequestAnimation();
    void AnimationTick();
    void StopAnimationSchedule();
    bool StepAnimation();
    // Repaints the ticks first .. first + count - 1, or the part of the ring between two drawing
    // angles.
    void MarkTicksDirty(int first, int count);
    void MarkArcDirty(double fromDeg, double sweepDeg);
    void EnsureDirCache();
    void EnsurePointsCache();
    int WrapIndex(int index) const;
    void CollectTickIndices(float start, float end);
    void DrawTickRange(platform::ui::Painter2D& painter, QPointF center, float start, float end, const Color& color,
                       int sectorIndex, bool selfOverride, bool claim);
    void ReserveTransparentSegments(platform::ui::Painter2D& painter, QPointF center);
    void DrawSegmentedSweep(platform::ui::Painter2D& painter, QPointF center);
    // Declared here without a body, so a source file that uses it also needs the template's
    // definition in view.
    template <class Fn>
    void ForEachSegment(const SectorState& s, float sweep, Fn fn) const;
    // Squeezes four floats into 32 bits, so different colours can give the same value; it has the
    // key type of _colorPriorityLookup.
    static uint32_t PackColor32(const Color& c);

    // In degrees: 3 gives 360 / 3 = 120 ticks for a full turn, and the default sector length of 30
    // spans 10 steps.
    float _stepDeg = 3.0f;
    float _tickWidth = 3.3f;
    Color _baseTickColor{1, 1, 1, 0.2f};
    bool _showCursor = true;
    Color _cursorColor{1, 1, 1, 1};
    int _cursorIndex = 0;
    bool _hasCursor = true;
    float _innerRadius = 140.5f;
    // With the default inner radius, a tick is 191.5 - 140.5 = 51 units long.
    float _outerRadius = 191.5f;
    std::string _sectorColorRaw;
    Color _sectorColor{0.12f, 0.12f, 0.12f, 1};
    Color _highlightColor{0.6f, 0.6f, 0.6f, 1};
    Color _activeColor{1, 1, 1, 1};
    std::string _sectorAnglesRaw;
    std::string _sectorLengthRaw;
    float _sectorLength = 30.0f;
    std::vector<float> _segmentFractions;
    float _segmentTotalLength = 30.0f;
    bool _usingSymmetricPattern = false;
    std::vector<Color> _segmentColors;
    std::vector<SectorDefinition> _initialDefinitions;
    std::vector<SectorState> _sectors;
    std::vector<int> _runtimeSectorOrder;
    std::vector<int> _pendingRemoval;
    int _nextSectorId = 1;
    bool _pendingAnimatedReset = false;
    // Refers to a position in _sectors, so it has to be kept in line whenever sectors are inserted
    // or erased before it.
    int _activeSectorIndex = -1;
    visuals::SectorAnimation _animation;

    std::vector<QPointF> _dir;
    std::vector<float> _tickAngles;
    std::vector<QPointF> _innerPts;
    std::vector<QPointF> _outerPts;
    // Both flags start true so that the empty caches are not taken for valid ones before the first
    // fill.
    bool _dirCacheDirty = true;
    bool _pointsCacheDirty = true;
    std::vector<int> _tickIndexBuffer;
    std::vector<int> _tickOwners;
    std::vector<uint8_t> _tickOwnerPriorities;
    std::vector<bool> _transparentTickClaims;
    std::unordered_map<uint32_t, uint8_t> _colorPriorityLookup;
    visuals::LineBatch _batch;
    visuals::TickSprites _sprites;
    uint64_t _geometryVersion = 0;
};
