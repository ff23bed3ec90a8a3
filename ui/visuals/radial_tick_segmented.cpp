/*
 * Draws a ring of radial ticks in which sectors colour the ticks they cover. Attribute texts are
 * parsed into initial definitions, and the live sectors are built from those. Calls that add,
 * remove, hide, highlight or activate a sector set its targets; StepAnimation moves the current
 * values towards them and erases sectors that have finished shrinking. Each paint settles by
 * priority which sector owns a tick, then strokes base ticks without an owner and finally the
 * cursor. Ring angles put 0 at the top, whereas drawing angles have the top at 270.
 */
#include "ui/visuals/radial_tick_segmented.h"

#include <algorithm>
#include <cmath>

#include "core/utils/math_utils.h"
#include "core/utils/string_utils.h"
#include "platform/qt/painter2d.h"

using Libraries::ColorUtils;
using Libraries::MathUtils;
using visuals::Approximately;
using visuals::RoundHalfEven;

namespace {

// Lower bound for the step, which keeps the divisions by it finite, and also for the tick width
// used in painting.
constexpr float MIN_STEP = 1e-4f;
// From this span on, a range counts as the whole circle. Its normalised ends would nearly
// coincide, and comparing angles against them would find almost no ticks.
constexpr float FULL_CIRCLE_SPAN = 359.99f;
constexpr double PI = 3.14159265358979323846;
const RadialTickSegmented::Color TRANSPARENT{0, 0, 0, 0};

float Clamp360(float v) { return std::clamp(v, 0.0f, 360.0f); }

bool SameColor(const visuals::Color& a, const visuals::Color& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// Mirrors a list around its last element, which is not doubled: {a, b, c} becomes {a, b, c, b, a}.
// Lists of zero or one element come back unchanged, because the loop then starts below index 0.
template <class T>
std::vector<T> BuildSymmetricList(const std::vector<T>& values) {
    std::vector<T> out(values);
    for (int i = static_cast<int>(values.size()) - 2; i >= 0; --i) out.push_back(values[static_cast<size_t>(i)]);
    return out;
}

}  // namespace

RadialTickSegmented::RadialTickSegmented() {
    SetPickingMode(platform::ui::PickingMode::Ignore);
    // The centre used here has to be the one MarkArcDirty translates by, or the repainted area
    // would miss the ticks that changed.
    SetPaintCallback([this](platform::ui::Painter2D& p) { Draw(p, ContentRect().center()); });
    // Registers the default colours, so that priorities exist even if no colour attribute is set
    // later.
    UpdateColorPriorityCache(nullptr);
}

// The animation callback captures this, so it has to stop before the members go away.
RadialTickSegmented::~RadialTickSegmented() { StopAnimationSchedule(); }

// The setters run in the order written here, whatever the order in the markup. The radii can push
// each other, so a given outer radius has the last word. The colour list comes before the length
// list, which works because RebuildFromAttributes parses the colours again once the lengths are
// known.
void RadialTickSegmented::RegisterMarkup() {
    platform::ui::Markup::Register<RadialTickSegmented>(
        "RadialTickSegmented", [](RadialTickSegmented& e, const platform::ui::MarkupAttributes& a) {
            if (auto v = a.Float("step-deg")) e.SetStepDeg(*v);
            if (auto v = a.Float("tick-width")) e.SetTickWidth(*v);
            if (auto v = visuals::ColorAttribute(a, "base-tick-color")) e.SetBaseTickColor(*v);
            if (auto v = a.Bool("show-cursor")) e.SetShowCursor(*v);
            if (auto v = visuals::ColorAttribute(a, "cursor-color")) e.SetCursorColor(*v);
            if (auto v = a.Float("inner-radius")) e.SetInnerRadius(*v);
            if (auto v = a.Float("outer-radius")) e.SetOuterRadius(*v);
            if (auto v = visuals::StringAttribute(a, "sector-color")) e.SetSectorColor(*v);
            if (auto v = visuals::ColorAttribute(a, "highlight-color")) e.SetHighlightColor(*v);
            if (auto v = visuals::ColorAttribute(a, "active-color")) e.SetActiveColor(*v);
            if (auto v = visuals::StringAttribute(a, "sector-angles")) e.SetSectorAngles(*v);
            if (auto v = visuals::StringAttribute(a, "sector-length")) e.SetSectorLength(*v);
        });
}

// ---- properties ----

void RadialTickSegmented::SetStepDeg(float v) {
    // Clamping comes before the comparison, so repeated values below the minimum count as
    // unchanged and cause no repaint.
    v = std::max(v, MIN_STEP);
    if (Approximately(v, _stepDeg)) return;
    _stepDeg = v;
    InvalidateTickCache();
    MarkDirtyRepaint();
}

void RadialTickSegmented::SetTickWidth(float v) {
    v = std::max(v, 0.0f);
    if (Approximately(v, _tickWidth)) return;
    // No cache needs invalidating: Draw passes the width to the batch and the sprites on each
    // paint.
    _tickWidth = v;
    MarkDirtyRepaint();
}

void RadialTickSegmented::SetInnerRadius(float v) {
    v = std::max(v, 0.0f);
    if (Approximately(v, _innerRadius)) return;
    _innerRadius = v;
    // Keeps inner <= outer by moving the other radius along. With an outer radius of 150, setting
    // the inner one to 200 makes both 200; setting the outer one to 180 afterwards makes both 180.
    if (_innerRadius > _outerRadius) _outerRadius = _innerRadius;
    InvalidatePointsCache();
    MarkDirtyRepaint();
}

void RadialTickSegmented::SetOuterRadius(float v) {
    v = std::max(v, 0.0f);
    if (Approximately(v, _outerRadius)) return;
    _outerRadius = v;
    if (_outerRadius < _innerRadius) _innerRadius = _outerRadius;
    InvalidatePointsCache();
    MarkDirtyRepaint();
}

void RadialTickSegmented::SetBaseTickColor(Color c) {
    if (SameColor(c, _baseTickColor)) return;
    // The priority table is left alone, since base ticks go to ticks without an owner and do not
    // compete with sectors.
    _baseTickColor = c;
    MarkDirtyRepaint();
}

void RadialTickSegmented::SetCursorColor(Color c) {
    if (SameColor(c, _cursorColor)) return;
    _cursorColor = c;
    MarkDirtyRepaint();
}

void RadialTickSegmented::SetShowCursor(bool v) {
    if (v == _showCursor) return;
    _showCursor = v;
    MarkDirtyRepaint();
}

void RadialTickSegmented::SetHighlightColor(Color c) {
    if (SameColor(c, _highlightColor)) return;
    _highlightColor = c;
    // Rebuilt because the table is keyed by colour value; without this the new colour would rank
    // as unknown and could lose ticks to ordinary sector colours.
    UpdateColorPriorityCache(nullptr);
    RefreshAllColorTargets();
}

void RadialTickSegmented::SetActiveColor(Color c) {
    if (SameColor(c, _activeColor)) return;
    _activeColor = c;
    UpdateColorPriorityCache(nullptr);
    RefreshAllColorTargets();
}

void RadialTickSegmented::SetSectorColor(const std::string& raw) {
    if (raw == _sectorColorRaw) return;
    _sectorColorRaw = raw;
    const bool changed = ParseSectorColorPattern();
    // The segment palettes hold copies of the colours, in the definitions as well as in the live
    // sectors, so they are rewritten only when a pattern exists and the parsed result differs.
    if (changed && !_segmentFractions.empty()) RefreshSegmentPalettes();
    RefreshAllColorTargets();
}

void RadialTickSegmented::SetSectorAngles(const std::string& raw) {
    if (raw == _sectorAnglesRaw) return;
    _sectorAnglesRaw = raw;
    RebuildFromAttributes();
}

void RadialTickSegmented::SetSectorLength(const std::string& raw) {
    if (raw == _sectorLengthRaw) return;
    _sectorLengthRaw = raw;
    RebuildFromAttributes();
}

// Rounds up so that the ring is closed even when the step does not divide 360: a step of 7 gives
// 51.43, hence 52 ticks, with a last gap of 3 degrees. The result is at least 1, which keeps the
// modulo in WrapIndex valid.
int RadialTickSegmented::TickCount() const {
    const double n = std::ceil(360.0 / std::max(_stepDeg, MIN_STEP));
    if (!std::isfinite(n) || n < 2) return 1;
    return static_cast<int>(n);
}

// Takes a ring angle, snaps it to the nearest tick and repaints just the tick left and the tick
// entered. Moves within the same tick cost nothing. The old tick has to be marked before
// _cursorIndex is overwritten.
void RadialTickSegmented::SetCursor(float ringAngle) {
    const int index = AngleToIndex(ringAngle);
    if (_hasCursor && index == _cursorIndex) return;
    if (_hasCursor) MarkTicksDirty(_cursorIndex, 1);
    _hasCursor = true;
    _cursorIndex = index;
    MarkTicksDirty(_cursorIndex, 1);
}

// The sweep runs from the first tick to the last, so a single tick has a sweep of 0 and relies on
// the margin added in MarkArcDirty for its width.
void RadialTickSegmented::MarkTicksDirty(int first, int count) {
    // Tick i points at the drawing angle 270 + i * step.
    const double from = 270.0 + static_cast<double>(first) * _stepDeg;
    MarkArcDirty(from, std::max(count - 1, 0) * static_cast<double>(_stepDeg));
}

void RadialTickSegmented::MarkArcDirty(double fromDeg, double sweepDeg) {
    // The ticks' ends and their width; the images of the ticks reach a pixel further.
    const double margin = std::max(_tickWidth, MIN_STEP) / 2.0 + 1.0;
    const QRectF box = visuals::ArcBounds(fromDeg, sweepDeg, _innerRadius, _outerRadius);
    // The box is relative to the ring's centre, and the repaint area is in element coordinates.
    MarkDirtyRepaint(box.adjusted(-margin, -margin, margin, margin).translated(ContentRect().center()));
}

// ---- lookups ----

int RadialTickSegmented::WrapIndex(int index) const {
    const int n = TickCount();
    if (n <= 0) return 0;
    int r = index % n;
    // The remainder takes the sign of the index in C++: with 60 ticks, -1 % 60 is -1 and becomes
    // 59.
    return r < 0 ? r + n : r;
}

// Wraps the angle into one turn and rounds to the nearest tick. With a step of 6, an angle of -3
// becomes 357, then 59.5, which rounds to the even 60 and wraps to tick 0.
int RadialTickSegmented::AngleToIndex(float ringAngle) const {
    if (TickCount() <= 0) return 0;
    float a = ringAngle - std::floor(ringAngle / 360.0f) * 360.0f;
    // Rounding in float can push the wrapped value slightly over the edge, for example for a tiny
    // negative angle.
    a = std::clamp(a, 0.0f, 360.0f);
    const double q = a / std::max(_stepDeg, MIN_STEP);
    return WrapIndex(static_cast<int>(RoundHalfEven(q)));
}

// Matches a sector by its centre, not by the arc it covers, and returns the first match or -1. The
// argument is a drawing angle, unlike the ring angles taken by AddSector and SetCursor.
int RadialTickSegmented::FindSectorIndex(float drawingAngle) const {
    if (_sectors.empty()) return -1;
    const float a = MathUtils::NormalizeAngle(drawingAngle);
    for (size_t i = 0; i < _sectors.size(); ++i) {
        float d = MathUtils::NormalizeAngle(a - _sectors[i].CenterDeg);
        // Brings the difference to the shorter way round, so that a centre at 1 and an angle of
        // 359 are 2 degrees apart and not 358.
        if (d > 180.0f) d -= 360.0f;
        if (std::abs(d) <= ANGLE_MATCH_EPSILON) return static_cast<int>(i);
    }
    return -1;
}

int RadialTickSegmented::FindSectorIndexById(int id) const {
    // Ids handed out here start at 1, so zero and below cannot name a sector.
    if (id <= 0) return -1;
    for (size_t i = 0; i < _sectors.size(); ++i) {
        if (_sectors[i].Id == id) return static_cast<int>(i);
    }
    return -1;
}

// ---- colours ----

RadialTickSegmented::Color RadialTickSegmented::ResolveColor(bool active, bool highlighted, bool usesSegments) const {
    if (active) return _activeColor;
    if (highlighted) return _highlightColor;
    if (usesSegments) return TRANSPARENT;
    return _sectorColor;
}

RadialTickSegmented::Color RadialTickSegmented::ResolveColor(const SectorState& s) const {
    return ResolveColor(s.Active, s.Highlighted, s.HasPattern());
}

// Sets the current colour along with the target, so a changed colour attribute shows at once
// instead of fading in. Hidden sectors are left out to keep their faded colour.
void RadialTickSegmented::RefreshAllColorTargets() {
    for (auto& s : _sectors) {
        if (s.Hidden) continue;
        s.TargetColor = ResolveColor(s);
        s.CurrentColor = s.TargetColor;
    }
    MarkDirtyRepaint();
}

// Packs a colour as ARGB bytes to serve as a map key. Colours that round to the same bytes share
// one priority; opaque (1, 0.5, 0) becomes 0xFFFF8000, since 127.5 rounds to the even 128.
uint32_t RadialTickSegmented::PackColor32(const Color& c) {
    auto ch = [](float v) { return static_cast<uint32_t>(RoundHalfEven(std::clamp(v, 0.0f, 1.0f) * 255.0)); };
    return (ch(c.a) << 24) | (ch(c.r) << 16) | (ch(c.g) << 8) | ch(c.b);
}

// Gives each new colour the next higher rank, so colours registered later win ticks from earlier
// ones. A colour that is already known keeps its first rank. The counter stops at 240, which later
// colours then share, so it cannot overflow the byte. Transparent colours are not entered.
void RadialTickSegmented::RegisterPriority(const Color& c, int& counter) {
    if (c.a <= 0) return;
    const uint32_t key = PackColor32(c);
    if (_colorPriorityLookup.count(key)) return;
    _colorPriorityLookup[key] = static_cast<uint8_t>(counter);
    if (counter <= 239) ++counter;
}

// Unlike RegisterPriority, this replaces an existing lower rank, for the case that the highlight
// or active colour also occurs in a palette. A higher rank already entered stays.
void RadialTickSegmented::RegisterOverridePriority(const Color& c, uint8_t priority) {
    if (c.a <= 0) return;
    const uint32_t key = PackColor32(c);
    auto it = _colorPriorityLookup.find(key);
    if (it != _colorPriorityLookup.end() && it->second > priority) return;
    _colorPriorityLookup[key] = priority;
}

// Rebuilds the table from scratch; the order of registration is the ranking. For a palette A, B
// the ranks are 1 and 2, so in a pattern A, B, A the middle segment wins the border tick on both
// sides and the sector stays symmetric. Highlight and active come last because they override ranks
// given before.
void RadialTickSegmented::UpdateColorPriorityCache(const std::vector<Color>* palette) {
    _colorPriorityLookup.clear();
    int counter = 1;
    if (palette) {
        for (const auto& c : *palette) RegisterPriority(c, counter);
    }
    for (const auto& c : _segmentColors) RegisterPriority(c, counter);
    for (const auto& s : _sectors) {
        if (s.HasCustomSegmentColors) {
            for (const auto& c : s.SegmentColors) RegisterPriority(c, counter);
        }
        RegisterPriority(s.CurrentColor, counter);
        RegisterPriority(s.TargetColor, counter);
    }
    RegisterPriority(_sectorColor, counter);
    RegisterOverridePriority(_highlightColor, HIGHLIGHT_PRIORITY);
    RegisterOverridePriority(_activeColor, ACTIVE_PRIORITY);
}

uint8_t RadialTickSegmented::GetColorPriority(const Color& c) {
    if (c.a <= 0) return 0;
    auto it = _colorPriorityLookup.find(PackColor32(c));
    // An unknown colour (mostly one in the middle of an animation) ranks lowest; it is not
    // entered, so the map does not grow while colours move.
    return it != _colorPriorityLookup.end() ? it->second : 1;
}

// Returns exactly one colour per segment. A short palette is continued with its last colour: five
// segments and the source A, B, A give A, B, A, A, A. An empty palette gives the fallback
// throughout.
std::vector<RadialTickSegmented::Color> RadialTickSegmented::BuildSegmentColorArray(const std::vector<Color>& palette,
                                                                                    Color fallback) const {
    std::vector<Color> out(_segmentFractions.size());
    for (size_t i = 0; i < out.size(); ++i) {
        out[i] = palette.empty() ? fallback : palette[std::min(i, palette.size() - 1)];
    }
    return out;
}

// ---- attributes ----

void RadialTickSegmented::ParseSectorLengthPattern() {
    std::vector<float> values;
    for (float v : Libraries::StringUtils::ParseFloatList(_sectorLengthRaw)) {
        if (v > 0) values.push_back(v);
    }
    if (values.size() == 1) {
        _segmentFractions.clear();
        _usingSymmetricPattern = false;
        _sectorLength = _segmentTotalLength = Clamp360(values[0]);
    } else if (values.size() >= 2) {
        const auto mirrored = BuildSymmetricList(values);
        float sum = 0;
        for (float v : mirrored) sum += v;
        _segmentFractions.resize(mirrored.size());
        for (size_t i = 0; i < mirrored.size(); ++i) {
            _segmentFractions[i] = std::clamp(mirrored[i] / std::max(sum, 1e-4f), 0.0f, 1.0f);
        }
        _usingSymmetricPattern = true;
        // Only the total is limited to 360. The fractions come from the unclamped sum, so an
        // oversized pattern keeps its proportions: 200, 100, 200 becomes 0.4, 0.2, 0.4 of a full
        // circle.
        _sectorLength = _segmentTotalLength = Clamp360(sum);
    } else {
        _segmentFractions.clear();
        _usingSymmetricPattern = false;
        _segmentTotalLength = Clamp360(_sectorLength);
    }
}

// Turns the colour text into _sectorColor and, with a pattern, one colour per segment. It depends
// on _segmentFractions, so the lengths have to be parsed first. Returns whether a colour differs
// from before. An empty list leaves _sectorColor as it was but drops the segment colours.
bool RadialTickSegmented::ParseSectorColorPattern() {
    const auto palette = ColorUtils::ParseListFromStr(_sectorColorRaw);
    bool changed = false;
    if (_segmentFractions.empty()) {
        _segmentColors.clear();
        if (!palette.empty()) {
            changed = !SameColor(_sectorColor, palette[0]);
            _sectorColor = palette[0];
        }
    } else if (!palette.empty()) {
        changed = !SameColor(_sectorColor, palette[0]);
        _sectorColor = palette[0];
        // Lengths are mirrored, so a palette of several colours is mirrored as well to keep both
        // halves alike. A single colour needs no mirroring, since the fill repeats it.
        const auto source = _usingSymmetricPattern && palette.size() > 1 ? BuildSymmetricList(palette) : palette;
        auto colors = BuildSegmentColorArray(source, _sectorColor);
        if (!ColorUtils::ArraysEqual(&colors, &_segmentColors)) {
            _segmentColors = std::move(colors);
            changed = true;
        }
    } else if (!_segmentColors.empty()) {
        _segmentColors.clear();
        changed = true;
    }
    // The palette goes in unmirrored and ahead of the rest, so its written order fixes the ranks.
    UpdateColorPriorityCache(&palette);
    return changed;
}

void RadialTickSegmented::RefreshSegmentPalettes() {
    if (_segmentFractions.empty()) {
        UpdateColorPriorityCache(nullptr);
        return;
    }
    const auto palette = BuildSegmentColorArray(_segmentColors, _sectorColor);
    const bool custom = !_segmentColors.empty();
    // Changing the definitions too makes a later Reset bring back the new colours instead of the
    // old ones.
    for (auto& d : _initialDefinitions) {
        d.SegmentColors = palette;
        d.HasCustomSegmentColors = custom;
    }
    for (auto& s : _sectors) {
        // A sector keeps the pattern it was created with; one without a pattern has no use for a
        // palette.
        if (!s.HasPattern()) continue;
        s.SegmentColors = palette;
        s.HasCustomSegmentColors = custom;
    }
    UpdateColorPriorityCache(&palette);
    MarkDirtyRepaint();
}

float RadialTickSegmented::ResolveSectorLength() const {
    return Clamp360(_segmentFractions.empty() ? _sectorLength : _segmentTotalLength);
}

void RadialTickSegmented::AddInitialDefinition(float center, float length) {
    length = Clamp360(length);
    if (length <= 0) return;
    SectorDefinition d;
    // The angle is stored as a drawing angle as it stands, without the 90 degree shift that
    // AddSector applies to ring angles.
    d.CenterDeg = MathUtils::NormalizeAngle(center);
    d.LengthDeg = length;
    d.SegmentFractions = _segmentFractions;
    if (!_segmentFractions.empty()) d.SegmentColors = BuildSegmentColorArray(_segmentColors, _sectorColor);
    d.HasCustomSegmentColors = !_segmentColors.empty();
    _initialDefinitions.push_back(std::move(d));
}

// Recreates the definitions and then the live sectors, which also discards sectors added at run
// time and any hidden or active state. Two or more angles give one sector each. A single angle is
// the start of a full ring of equal sectors.
void RadialTickSegmented::RebuildFromAttributes() {
    // The lengths come first: the colour parser sizes its palette by the fractions, and
    // ResolveSectorLength below reads the total.
    ParseSectorLengthPattern();
    ParseSectorColorPattern();
    _initialDefinitions.clear();
    const auto angles = Libraries::StringUtils::ParseFloatList(_sectorAnglesRaw);
    const float length = ResolveSectorLength();
    if (angles.size() >= 2) {
        for (float a : angles) AddInitialDefinition(a, length);
    } else if (angles.size() == 1) {
        // The count is rounded, so the ring may not close exactly: a length of 30 gives 12
        // sectors, while 50 gives 7.2, hence 7 sectors and 10 degrees left over. The lower bound
        // of 1 guards against a count of zero.
        const long n = std::max(1L, RoundHalfEven(360.0 / std::max(length, 1e-4f)));
        for (long i = 0; i < n; ++i) AddInitialDefinition(angles[0] + static_cast<float>(i) * length, length);
    }
    StopAnimationSchedule();
    _pendingAnimatedReset = false;
    RestoreFromInitialDefinitions(false);
}

// ---- sector operations ----

bool RadialTickSegmented::TryUpdateSector(int index, const SectorUpdater& updater) {
    if (index < 0 || index >= SectorsCount()) return false;
    SectorState copy = _sectors[static_cast<size_t>(index)];
    if (!updater(copy)) return false;
    _sectors[static_cast<size_t>(index)] = std::move(copy);
    return true;
}

// Appends a sector that grows from length 0 and alpha 0 to its targets. The returned index holds
// until a sector with a lower index is erased; the id is what the undo order keeps.
int RadialTickSegmented::AddSector(float ringAngle) {
    const float length = ResolveSectorLength();
    SectorState s;
    Color overlay = _sectorColor;
    if (!_segmentFractions.empty()) {
        s.SegmentColors = BuildSegmentColorArray(_segmentColors, _sectorColor);
        overlay = TRANSPARENT;
    }
    s.Id = _nextSectorId++;
    // Converts a ring angle to a drawing angle: ring 0, the top, becomes -90 and is normalised to
    // 270.
    s.CenterDeg = MathUtils::NormalizeAngle(ringAngle - 90.0f);
    s.LengthDeg = length;
    s.CurrentLength = 0;
    s.TargetLength = length;
    s.CurrentColor = overlay;
    s.CurrentColor.a = 0;
    s.TargetColor = overlay;
    s.IsRuntime = true;
    s.SegmentFractions = _segmentFractions;
    s.HasCustomSegmentColors = !_segmentColors.empty();
    _sectors.push_back(std::move(s));
    _runtimeSectorOrder.push_back(_sectors.back().Id);
    RequestAnimation();
    return SectorsCount() - 1;
}

// Removes the newest run-time sectors, one at least, and returns true if any was removed, even if
// fewer than count were left. Ids that no longer lead to a removable sector are dropped without
// being counted.
bool RadialTickSegmented::UndoLastAddedSector(int count) {
    int n = std::max(count, 1);
    bool any = false;
    while (!_runtimeSectorOrder.empty()) {
        const int id = _runtimeSectorOrder.back();
        const int index = FindSectorIndexById(id);
        // RemoveSector takes a run-time id off the order itself, so the loop advances. The branch
        // below pops ids that would otherwise be met again and again.
        if (index < 0 || _sectors[static_cast<size_t>(index)].Removing || !RemoveSector(index)) {
            if (!_runtimeSectorOrder.empty() && _runtimeSectorOrder.back() == id) _runtimeSectorOrder.pop_back();
            continue;
        }
        if (n <= 1) return true;
        any = true;
        --n;
    }
    return any;
}

// Starts a removal: the sector shrinks and fades but keeps its place in the list until
// StepAnimation completes it, so indices do not shift yet. A hidden sector is not drawn and is
// erased at once. A repeated call on a sector being removed reports success and changes nothing.
bool RadialTickSegmented::RemoveSector(int index) {
    if (index < 0 || index >= SectorsCount()) return false;
    const SectorState& current = _sectors[static_cast<size_t>(index)];
    if (current.Removing) return true;
    if (current.Hidden) {
        CompleteRemoval(index);
        MarkDirtyRepaint();
        return true;
    }
    TryUpdateSector(index, [](SectorState& s) {
        s.Highlighted = s.Active = false;
        s.TargetLength = 0;
        s.Removing = true;
        s.TargetColor = ColorUtils::FadeOut(s.CurrentColor);
        return true;
    });
    if (_activeSectorIndex == index) _activeSectorIndex = -1;
    const SectorState& s = _sectors[static_cast<size_t>(index)];
    // Taken off the order now and not at the end of the animation, so an undo during the shrinking
    // goes on to the next older sector.
    if (s.IsRuntime) std::erase(_runtimeSectorOrder, s.Id);
    RequestAnimation();
    return true;
}

// Erases the sector and repairs what refers to it. The index must be valid, as it is not checked.
// Later sectors move down by one, so if sector 5 is active and sector 2 goes, the active index
// becomes 4.
void RadialTickSegmented::CompleteRemoval(int index) {
    const int id = _sectors[static_cast<size_t>(index)].Id;
    if (id > 0) {
        auto it = std::find(_runtimeSectorOrder.begin(), _runtimeSectorOrder.end(), id);
        if (it != _runtimeSectorOrder.end()) _runtimeSectorOrder.erase(it);
    }
    _sectors.erase(_sectors.begin() + index);
    if (_activeSectorIndex == index) {
        _activeSectorIndex = -1;
    } else if (_activeSectorIndex > index) {
        --_activeSectorIndex;
    }
}

// Clears the flags and sets the targets to zero, but leaves the sector in the list, so other
// indices stay as they are. Returns false if it is already hidden or being removed. The drawing
// passes skip hidden sectors from the next paint on.
bool RadialTickSegmented::HideSector(int index) {
    const bool changed = TryUpdateSector(index, [](SectorState& s) {
        if (s.Hidden || s.Removing) return false;
        s.TargetLength = 0;
        s.Highlighted = s.Active = false;
        s.Hidden = true;
        s.Removing = false;
        s.TargetColor = ColorUtils::FadeOut(s.CurrentColor);
        return true;
    });
    if (!changed) return false;
    if (_activeSectorIndex == index) _activeSectorIndex = -1;
    RequestAnimation();
    return true;
}

void RadialTickSegmented::SetHighlight(int index, bool enabled) {
    const bool changed = TryUpdateSector(index, [&](SectorState& s) {
        if (s.Hidden || s.Removing || s.Highlighted == enabled) return false;
        s.Highlighted = enabled;
        // On an active sector the flag is stored but the colour stays the active one; the
        // highlight shows once the sector is deactivated.
        s.TargetColor = ResolveColor(s);
        return true;
    });
    if (changed) RequestAnimation();
}

// Falls back to the highlight or normal colour as a target and clears the tracked index if it
// pointed here. It does not start the animation; that is up to the caller, which may have more
// changes to make.
bool RadialTickSegmented::DeactivateSector(int index) {
    const bool changed = TryUpdateSector(index, [&](SectorState& s) {
        if (!s.Active) return false;
        s.Active = false;
        s.TargetColor = ResolveColor(s);
        return true;
    });
    if (changed && _activeSectorIndex == index) _activeSectorIndex = -1;
    return changed;
}

void RadialTickSegmented::SetActive(int index, bool enabled) {
    if (index < 0 || index >= SectorsCount() || _sectors[static_cast<size_t>(index)].Removing) return;
    bool changed = false;
    if (enabled) {
        // The previous active sector is released first, so that a single call moves the active
        // state and both colours animate together.
        if (_activeSectorIndex >= 0 && _activeSectorIndex != index) changed |= DeactivateSector(_activeSectorIndex);
        const bool activated = TryUpdateSector(index, [&](SectorState& s) {
            if (s.Active) return false;
            s.Active = true;
            s.TargetColor = ResolveColor(s);
            return true;
        });
        if (activated) _activeSectorIndex = index;
        changed |= activated;
    } else {
        changed = DeactivateSector(index);
    }
    if (changed) RequestAnimation();
}

void RadialTickSegmented::RemoveHighlights() {
    bool changed = false;
    for (int i = 0; i < SectorsCount(); ++i) {
        changed |= TryUpdateSector(i, [&](SectorState& s) {
            if (s.Hidden || s.Removing || !s.Highlighted) return false;
            s.Highlighted = false;
            s.TargetColor = ResolveColor(s);
            return true;
        });
    }
    if (changed) RequestAnimation();
}

void RadialTickSegmented::RemoveActive() {
    bool changed = false;
    if (_activeSectorIndex >= 0) changed |= DeactivateSector(_activeSectorIndex);
    // ApplyState takes the flags and the active index from separate fields, so a sector may be
    // flagged without being the tracked one. This pass clears such flags.
    for (int i = 0; i < SectorsCount(); ++i) {
        changed |= TryUpdateSector(i, [&](SectorState& s) {
            if (s.Hidden || s.Removing || !s.Active) return false;
            s.Active = false;
            s.TargetColor = ResolveColor(s);
            return true;
        });
    }
    if (changed) RequestAnimation();
}

// Without animation the definitions are restored at once. With it there are two phases: the
// present sectors shrink away, and when the list is empty StepAnimation restores the definitions
// and lets them grow. _pendingAnimatedReset links the phases and makes a second call during the
// first one a no-op.
void RadialTickSegmented::Reset(bool animated) {
    if (!animated) {
        StopAnimationSchedule();
        _pendingAnimatedReset = false;
        RestoreFromInitialDefinitions(false);
        return;
    }
    if (_pendingAnimatedReset) return;
    _pendingAnimatedReset = true;
    _activeSectorIndex = -1;
    // Runs backwards because CompleteRemoval erases from the list; the indices still to be visited
    // are not affected.
    for (int i = SectorsCount() - 1; i >= 0; --i) {
        SectorState& s = _sectors[static_cast<size_t>(i)];
        if (s.Removing) continue;
        // Nothing of these sectors is visible, so there is nothing to animate and the second phase
        // need not wait for them.
        if (s.Hidden || std::abs(s.CurrentLength) <= LENGTH_EPSILON) {
            CompleteRemoval(i);
            continue;
        }
        TryUpdateSector(i, [](SectorState& x) {
            x.TargetLength = 0;
            x.Highlighted = x.Active = x.Hidden = false;
            x.Removing = true;
            x.TargetColor = ColorUtils::FadeOut(x.CurrentColor);
            return true;
        });
        if (s.IsRuntime) std::erase(_runtimeSectorOrder, s.Id);
    }
    if (!_sectors.empty()) {
        RequestAnimation();
    } else {
        // Nothing is left to shrink, so no animation step would trigger the second phase. The flag
        // is cleared and the growth starts right here.
        _pendingAnimatedReset = false;
        RestoreFromInitialDefinitions(true);
    }
}

// Replaces the live sectors by fresh ones built from the definitions. Ids restart at 1, which is
// sound because the list and the undo order that used the old ids are emptied first. When
// animated, the sectors begin at length 0 with a faded colour; otherwise current and target values
// are equal.
void RadialTickSegmented::RestoreFromInitialDefinitions(bool animated) {
    _runtimeSectorOrder.clear();
    _sectors.clear();
    _nextSectorId = 1;
    for (const auto& d : _initialDefinitions) {
        const float length = Clamp360(d.LengthDeg);
        if (length <= 0) continue;
        SectorState s;
        s.Id = _nextSectorId++;
        s.CenterDeg = MathUtils::NormalizeAngle(d.CenterDeg);
        s.LengthDeg = s.TargetLength = length;
        s.CurrentLength = animated ? 0 : length;
        const Color overlay = d.SegmentFractions.empty() ? _sectorColor : TRANSPARENT;
        s.TargetColor = overlay;
        s.CurrentColor = animated ? ColorUtils::FadeOut(overlay) : overlay;
        s.SegmentFractions = d.SegmentFractions;
        s.SegmentColors = d.SegmentColors;
        s.HasCustomSegmentColors = d.HasCustomSegmentColors;
        _sectors.push_back(std::move(s));
    }
    _activeSectorIndex = -1;
    if (animated && !_sectors.empty()) {
        RequestAnimation();
    } else {
        MarkDirtyRepaint();
    }
}

// Saves what is needed to rebuild the sectors, not the progress of an animation or the colours
// derived from the flags. Palettes and fractions are saved per sector, since they may differ from
// the element's present attributes.
RadialTickSegmented::State RadialTickSegmented::CaptureState() const {
    State st;
    st.Sectors.reserve(_sectors.size());
    for (const auto& s : _sectors) {
        SectorSnapshot snap;
        snap.Id = s.Id;
        snap.CenterDeg = s.CenterDeg;
        snap.LengthDeg = s.LengthDeg;
        snap.Highlighted = s.Highlighted;
        snap.Active = s.Active;
        snap.Hidden = s.Hidden;
        snap.IsRuntime = s.IsRuntime;
        snap.SegmentFractions = s.SegmentFractions;
        snap.SegmentColors = s.SegmentColors;
        snap.HasCustomSegmentColors = s.HasCustomSegmentColors;
        st.Sectors.push_back(std::move(snap));
    }
    st.RuntimeOrder = _runtimeSectorOrder;
    st.ActiveSectorIndex = _activeSectorIndex;
    st.CursorIndex = _cursorIndex;
    st.HasCursor = _hasCursor;
    return st;
}

// Rebuilds the sectors from a snapshot straight at their final values, ending any running
// animation or pending reset. Overlay colours are worked out anew from the flags, so they follow
// the element's present colours and not those at the time of capture.
void RadialTickSegmented::ApplyState(const State& state) {
    StopAnimationSchedule();
    _pendingAnimatedReset = false;
    _sectors.clear();
    _runtimeSectorOrder.clear();
    _nextSectorId = 1;
    _activeSectorIndex = -1;
    int maxId = 0;
    for (const auto& snap : state.Sectors) {
        const bool visible = !snap.Hidden;
        const bool pattern = !snap.SegmentFractions.empty();
        Color c = ResolveColor(snap.Active && visible, snap.Highlighted && visible, pattern);
        const float length = Clamp360(snap.LengthDeg);
        SectorState s;
        s.Id = snap.Id;
        s.CenterDeg = MathUtils::NormalizeAngle(snap.CenterDeg);
        s.LengthDeg = length;
        if (visible) {
            s.CurrentLength = s.TargetLength = length;
        } else {
            // A hidden sector gets length 0 and alpha 0 for both current and target, the end point
            // HideSector animates to, so nothing is left to move.
            c.a = 0;
            s.CurrentLength = s.TargetLength = 0;
        }
        s.CurrentColor = s.TargetColor = c;
        s.Highlighted = visible && snap.Highlighted;
        s.Active = visible && snap.Active;
        s.Hidden = snap.Hidden;
        s.IsRuntime = snap.IsRuntime;
        s.SegmentFractions = snap.SegmentFractions;
        s.SegmentColors = snap.SegmentColors;
        s.HasCustomSegmentColors = snap.HasCustomSegmentColors;
        maxId = std::max(maxId, snap.Id);
        _sectors.push_back(std::move(s));
    }
    // New ids continue above the highest restored one: after ids 1, 2 and 7 the next is 8, so
    // FindSectorIndexById stays unambiguous for added sectors.
    _nextSectorId = std::max(maxId, 0) + 1;
    if (!state.RuntimeOrder.empty()) {
        for (int id : state.RuntimeOrder) {
            // Ids without a restored sector are left out, so the undo order refers to existing
            // sectors.
            if (FindSectorIndexById(id) >= 0) _runtimeSectorOrder.push_back(id);
        }
    } else {
        // Without a saved order, the position in the list stands in for the order of adding.
        for (const auto& s : _sectors) {
            if (s.IsRuntime) _runtimeSectorOrder.push_back(s.Id);
        }
    }
    if (state.ActiveSectorIndex >= 0 && state.ActiveSectorIndex < SectorsCount()) {
        _activeSectorIndex = state.ActiveSectorIndex;
    }
    // The step may have changed since the capture. With 60 ticks a saved index of 70 becomes 10.
    _cursorIndex = TickCount() > 0 ? WrapIndex(state.CursorIndex) : 0;
    _hasCursor = state.HasCursor;
    // Comes after the sectors are in place, because their own palettes take part in the ranking.
    UpdateColorPriorityCache(nullptr);
    MarkDirtyRepaint();
}

// ---- animation ----

void RadialTickSegmented::RequestAnimation() {
    _animation.Start(*this, [this] { AnimationTick(); });
}

void RadialTickSegmented::AnimationTick() {
    if (!StepAnimation()) StopAnimationSchedule();
}

void RadialTickSegmented::StopAnimationSchedule() {
    _animation.Stop();
    _pendingRemoval.clear();
}

// Advances the sectors by the time since the last step and returns whether another step is needed;
// AnimationTick stops the schedule on false. Lengths and colours have separate durations, hence
// two fractions. A sector is erased only when both its length and its colour have arrived.
bool RadialTickSegmented::StepAnimation() {
    if (_sectors.empty()) return false;
    const double dt = _animation.NextDelta();
    _pendingRemoval.clear();
    const float tL = visuals::StepFraction(dt, LENGTH_ANIM_DURATION);
    const float tC = visuals::StepFraction(dt, COLOR_ANIM_DURATION);
    bool keepGoing = false;
    for (size_t i = 0; i < _sectors.size(); ++i) {
        SectorState s = _sectors[i];
        const float lengthBefore = s.CurrentLength;
        const auto step = visuals::StepSector(s, tL, tC, LENGTH_EPSILON);
        const bool sectorChanged = step.Changed;
        keepGoing = keepGoing || step.Moving;
        const bool removalComplete = s.Removing && std::abs(s.CurrentLength) <= LENGTH_EPSILON &&
                                     std::abs(s.TargetLength) <= LENGTH_EPSILON &&
                                     ColorUtils::Difference(s.CurrentColor, s.TargetColor) <= ColorUtils::COLOR_EPSILON;
        // A sector's state decides the ticks of its own arc only (the ticks it may own, or give up
        // to another sector): the longer of its lengths before and after the step holds them.
        if (sectorChanged || removalComplete) {
            const float length = Clamp360(std::max({lengthBefore, s.CurrentLength, s.LengthDeg}));
            MarkArcDirty(s.CenterDeg - length / 2.0, length);
        }
        _sectors[i] = std::move(s);
        // Erasing inside the loop would shift the sectors still to be visited, so indices are
        // collected here and handled afterwards.
        if (removalComplete) _pendingRemoval.push_back(static_cast<int>(i));
    }
    if (!_pendingRemoval.empty()) {
        std::sort(_pendingRemoval.begin(), _pendingRemoval.end());
        // Goes from the highest index down: erasing 4 before 2 leaves 2 pointing at the right
        // sector, while the other order would not.
        for (auto it = _pendingRemoval.rbegin(); it != _pendingRemoval.rend(); ++it) CompleteRemoval(*it);
    }
    if (_pendingAnimatedReset && _sectors.empty()) {
        _pendingAnimatedReset = false;
        RestoreFromInitialDefinitions(true);
        MarkDirtyRepaint();
        // The restore has just requested an animation. Returning true for a non-empty list keeps
        // AnimationTick from stopping it straight away.
        return keepGoing || !_sectors.empty();
    }
    return keepGoing;
}

// ---- drawing ----

void RadialTickSegmented::EnsureDirCache() {
    const int n = TickCount();
    if (!_dirCacheDirty && static_cast<int>(_dir.size()) == n) return;
    _dir.assign(static_cast<size_t>(n), QPointF());
    _tickAngles.assign(static_cast<size_t>(n), 0.0f);
    const double s = _stepDeg * PI / 180.0;
    const double cs = std::cos(s), sn = std::sin(s);
    double x = 0, y = -1;
    float angle = 270.0f;
    for (int i = 0; i < n; ++i) {
        _dir[static_cast<size_t>(i)] = QPointF(x, y);
        _tickAngles[static_cast<size_t>(i)] = MathUtils::NormalizeAngle(angle);
        const double nx = x * cs - y * sn;
        const double ny = x * sn + y * cs;
        x = nx;
        y = ny;
        angle += _stepDeg;
    }
    _dirCacheDirty = false;
    // The end points are multiples of these vectors, so they are out of date as well.
    _pointsCacheDirty = true;
}

// Scales the directions to both radii, relative to the centre, so moving the element does not
// invalidate them. It reads _dir and therefore has to run after EnsureDirCache.
void RadialTickSegmented::EnsurePointsCache() {
    const int n = TickCount();
    if (!_pointsCacheDirty && static_cast<int>(_innerPts.size()) == n) return;
    _innerPts.resize(static_cast<size_t>(n));
    _outerPts.resize(static_cast<size_t>(n));
    const float inner = std::min(_innerRadius, _outerRadius);
    const float outer = std::max(_innerRadius, _outerRadius);
    for (int i = 0; i < n; ++i) {
        _innerPts[static_cast<size_t>(i)] = _dir[static_cast<size_t>(i)] * inner;
        _outerPts[static_cast<size_t>(i)] = _dir[static_cast<size_t>(i)] * outer;
    }
    _pointsCacheDirty = false;
    // The version is passed to the sprites, which tells them that the end points differ from the
    // ones they were built with.
    ++_geometryVersion;
}

// Lists the ticks between two drawing angles in _tickIndexBuffer, which each call overwrites. Both
// ends are included, so adjoining ranges can share a border tick and DrawTickRange has to settle
// who gets it.
void RadialTickSegmented::CollectTickIndices(float start, float end) {
    _tickIndexBuffer.clear();
    const float span = end - start;
    if (span <= LENGTH_EPSILON) return;
    const int n = TickCount();
    if (span >= FULL_CIRCLE_SPAN) {
        for (int i = 0; i < n; ++i) _tickIndexBuffer.push_back(i);
        return;
    }
    const float a = MathUtils::NormalizeAngle(start);
    const float b = MathUtils::NormalizeAngle(end);
    for (int i = 0; i < n; ++i) {
        const float t = _tickAngles[static_cast<size_t>(i)];
        // After normalising, a range across 0 has its start above its end. From -15 to 15 becomes
        // 345 and 15, and with a step of 6 the ticks at 348, 354, 0, 6 and 12 are inside.
        const bool inside = a <= b ? (t >= a && t <= b) : (t >= a || t <= b);
        if (inside) _tickIndexBuffer.push_back(i);
    }
}

// Takes the ticks of a range for a sector and strokes the ones it got. A free tick is taken in any
// case, an owned one only by a coloured range of strictly higher priority, so on a tie the first
// owner keeps it. With selfOverride a sector may also retake its own ticks regardless of priority.
// A claim records ownership and paints nothing, which leaves a gap in the ring.
void RadialTickSegmented::DrawTickRange(platform::ui::Painter2D& painter, QPointF center, float start, float end,
                                        const Color& color, int sectorIndex, bool selfOverride, bool claim) {
    CollectTickIndices(start, end);
    if (_tickIndexBuffer.empty()) return;
    const bool transparent = color.a <= 0 || claim;
    const uint8_t priority = transparent ? (claim ? TRANSPARENT_CLAIM_PRIORITY : 0) : GetColorPriority(color);
    _batch.Clear();
    for (int tick : _tickIndexBuffer) {
        const auto t = static_cast<size_t>(tick);
        const int owner = _tickOwners[t];
        bool take = owner < 0;
        if (!take) {
            if (selfOverride && owner == sectorIndex) {
                take = true;
            } else if (!transparent) {
                take = _tickOwnerPriorities[t] < priority;
            }
        }
        if (!take) continue;
        _tickOwners[t] = sectorIndex;
        _tickOwnerPriorities[t] = priority;
        // Written on each change of owner, so a coloured range that wins a claimed tick also lifts
        // the mark that suppresses the cursor.
        _transparentTickClaims[t] = claim;
        if (!transparent) _batch.Add(center + _innerPts[t], center + _outerPts[t], tick);
    }
    if (!transparent) _batch.Stroke(painter, visuals::ToQColor(color), _sprites, center);
}

// Splits the sector's present sweep by its fractions and passes each part's start, end and colour
// to fn. With centre 100, sweep 40 and fractions 0.25, 0.5, 0.25 the parts are 80 to 90, 90 to 110
// and 110 to 120. Using the present sweep makes the pattern scale with the sector while it grows
// or shrinks.
template <class Fn>
void RadialTickSegmented::ForEachSegment(const SectorState& s, float sweep, Fn fn) const {
    float start = s.CenterDeg - sweep / 2.0f;
    const size_t n = s.SegmentColors.size();
    for (size_t i = 0; i < s.SegmentFractions.size(); ++i) {
        const float span = std::max(s.SegmentFractions[i], 0.0f) * sweep;
        if (span <= LENGTH_EPSILON) continue;
        const Color c = n > 0 ? s.SegmentColors[std::min(i, n - 1)] : _sectorColor;
        fn(start, start + span, c);
        start += span;
    }
}

// First pass: reserves the ticks under transparent segments and transparent plain sectors. It
// covers all sectors before anything is stroked, because a claim cannot take a tick that already
// has an owner. Coloured ranges must then outrank TRANSPARENT_CLAIM_PRIORITY to get such a tick.
void RadialTickSegmented::ReserveTransparentSegments(platform::ui::Painter2D& painter, QPointF center) {
    for (size_t i = 0; i < _sectors.size(); ++i) {
        const SectorState& s = _sectors[i];
        const float w = Clamp360(s.CurrentLength);
        if (s.Hidden || w <= LENGTH_EPSILON) continue;
        const int index = static_cast<int>(i);
        if (s.HasPattern()) {
            ForEachSegment(s, w, [&](float a, float b, const Color& c) {
                if (c.a <= 0) DrawTickRange(painter, center, a, b, c, index, false, true);
            });
        } else if (s.CurrentColor.a <= 0) {
            DrawTickRange(painter, center, s.CenterDeg - w / 2, s.CenterDeg + w / 2, s.CurrentColor, index, true, true);
        }
    }
}

// Second pass: strokes the coloured parts. Where sectors overlap, the higher colour priority wins
// and a tie goes to the sector earlier in the list.
void RadialTickSegmented::DrawSegmentedSweep(platform::ui::Painter2D& painter, QPointF center) {
    for (size_t i = 0; i < _sectors.size(); ++i) {
        const SectorState& s = _sectors[i];
        const float w = Clamp360(s.CurrentLength);
        if (s.Hidden || w <= LENGTH_EPSILON) continue;
        const int index = static_cast<int>(i);
        if (s.HasPattern()) {
            ForEachSegment(s, w, [&](float a, float b, const Color& c) {
                if (c.a > 0) DrawTickRange(painter, center, a, b, c, index, false, false);
            });
            if (s.CurrentColor.a > 0) {
                // The highlight or active overlay goes over the whole sweep after the segments. It
                // needs selfOverride because a fading colour is usually unknown to the priority
                // table and would lose to the sector's own segments. While partly transparent it
                // lies over the palette colours already stroked.
                DrawTickRange(painter, center, s.CenterDeg - w / 2, s.CenterDeg + w / 2, s.CurrentColor, index, true, false);
            }
        } else {
            DrawTickRange(painter, center, s.CenterDeg - w / 2, s.CenterDeg + w / 2, s.CurrentColor, index, true,
                          s.CurrentColor.a <= 0);
        }
    }
}

void RadialTickSegmented::Draw(platform::ui::Painter2D& painter, QPointF center) {
    if (_outerRadius <= 0) return;
    // The order matters: the direction cache marks the points as outdated, and the points are
    // computed from the directions.
    EnsureDirCache();
    EnsurePointsCache();
    const size_t n = static_cast<size_t>(TickCount());
    // Buffers are reallocated only when the tick count changes; the fills below clear them for
    // each paint, as ownership does not carry over from one paint to the next.
    if (_tickOwners.size() != n) {
        _tickOwners.assign(n, -1);
        _tickOwnerPriorities.assign(n, 0);
        _transparentTickClaims.assign(n, false);
        _tickIndexBuffer.reserve(n);
        _batch.Reserve(n);
    }
    std::fill(_tickOwners.begin(), _tickOwners.end(), -1);
    std::fill(_tickOwnerPriorities.begin(), _tickOwnerPriorities.end(), 0);
    std::fill(_transparentTickClaims.begin(), _transparentTickClaims.end(), false);
    const float width = std::max(_tickWidth, MIN_STEP);
    _batch.SetWidth(width);
    // The sprites are prepared for raster painters only, with the same points and width the
    // strokes use.
    if (visuals::TickSprites::IsRaster(painter.Raw())) {
        _sprites.Ensure(_innerPts, _outerPts, width, center, _geometryVersion);
        _sprites.BeginDraw();
    }
    ReserveTransparentSegments(painter, center);
    DrawSegmentedSweep(painter, center);
    if (_baseTickColor.a > 0) {
        _batch.Clear();
        for (size_t t = 0; t < n; ++t) {
            // Ticks claimed by transparent parts have an owner too, so the base colour does not
            // fill the gaps they are meant to leave.
            if (_tickOwners[t] < 0) _batch.Add(center + _innerPts[t], center + _outerPts[t], static_cast<int>(t));
        }
        _batch.Stroke(painter, visuals::ToQColor(_baseTickColor), _sprites, center);
    }
    if (_showCursor && _hasCursor && _cursorColor.a > 0) {
        // The stored index may stem from a smaller step; wrapping keeps it inside the arrays.
        const auto t = static_cast<size_t>(WrapIndex(_cursorIndex));
        // The cursor is stroked last, on top of the sectors, but stays invisible while it stands
        // on a transparent gap.
        if (!_transparentTickClaims[t]) {
            _batch.Clear();
            _batch.Add(center + _innerPts[t], center + _outerPts[t], static_cast<int>(t));
            _batch.Stroke(painter, visuals::ToQColor(_cursorColor), _sprites, center);
        }
    }
}
