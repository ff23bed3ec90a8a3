/*
 * Draws a ring of sectors that grow, shrink and change colour smoothly. Mutators such as SetActive
 * and HideSector only set a sector's flags and targets and then start the animation; Step moves
 * the current length and colour towards those targets, and Draw paints the current values. Hidden
 * sectors stay in the list, so indices handed out earlier remain valid until the list is rebuilt
 * or a state is applied. A separate list of initial definitions is what Reset rebuilds from, and a
 * history of hidden indices serves undo.
 */
#include "ui/visuals/radial_sector.h"

#include <algorithm>
#include <cmath>

#include "core/utils/math_utils.h"
#include "core/utils/string_utils.h"
#include "platform/qt/painter2d.h"

using Libraries::ColorUtils;
using Libraries::MathUtils;
using visuals::Approximately;

namespace {
bool SameColor(const visuals::Color& a, const visuals::Color& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}
// Lengths are clamped, not wrapped, so 360 remains a full turn instead of becoming 0.
float Clamp360(float v) { return std::clamp(v, 0.0f, 360.0f); }
}  // namespace

RadialSector::RadialSector() {
    SetPickingMode(platform::ui::PickingMode::Ignore);
    SetPaintCallback([this](platform::ui::Painter2D& p) { Draw(p, ContentRect().center()); });
}

// The animation callback captures this, so it has to stop before the object goes away.
RadialSector::~RadialSector() { StopAnimation(); }

void RadialSector::RegisterMarkup() {
    platform::ui::Markup::Register<RadialSector>("RadialSector", [](RadialSector& e, const platform::ui::MarkupAttributes& a) {
        if (auto v = a.Float("inner-radius")) e.SetInnerRadius(*v);
        if (auto v = a.Float("outer-radius")) e.SetOuterRadius(*v);
        if (auto v = visuals::ColorAttribute(a, "sector-color")) e.SetSectorColor(*v);
        if (auto v = visuals::ColorAttribute(a, "highlight-color")) e.SetHighlightColor(*v);
        if (auto v = visuals::ColorAttribute(a, "active-color")) e.SetActiveColor(*v);
        if (auto v = visuals::StringAttribute(a, "sector-angles")) e.SetSectorAngles(*v);
        if (auto v = a.Float("sector-length")) e.SetSectorLength(*v);
    });
}

void RadialSector::SetInnerRadius(float v) {
    v = std::max(v, 0.0f);
    if (Approximately(v, _innerRadius)) return;
    _innerRadius = v;
    // Inner stays at or below outer by moving the other radius, so the later call wins: inner 50
    // followed by outer 40 leaves both at 40.
    if (_outerRadius < v) _outerRadius = v;
    MarkDirtyRepaint();
}

void RadialSector::SetOuterRadius(float v) {
    v = std::max(v, 0.0f);
    if (Approximately(v, _outerRadius)) return;
    _outerRadius = v;
    if (_innerRadius > v) _innerRadius = v;
    MarkDirtyRepaint();
}

void RadialSector::SetSectorColor(Color c) {
    if (SameColor(c, _sectorColor)) return;
    _sectorColor = c;
    RecolorVisible();
}
void RadialSector::SetHighlightColor(Color c) {
    if (SameColor(c, _highlightColor)) return;
    _highlightColor = c;
    RecolorVisible();
}
void RadialSector::SetActiveColor(Color c) {
    if (SameColor(c, _activeColor)) return;
    _activeColor = c;
    RecolorVisible();
}

void RadialSector::SetSectorAngles(const std::string& text) {
    if (text == _sectorAngles) return;
    _sectorAngles = text;
    RebuildFromAttributes();
}

void RadialSector::SetSectorLength(float v) {
    v = std::max(v, 0.0f);
    if (Approximately(v, _sectorLength)) return;
    _sectorLength = v;
    RebuildFromAttributes();
}

// Active outranks highlighted, so highlighting an active sector shows only once it is no longer
// active.
RadialSector::Color RadialSector::RuleColor(const SectorState& s) const {
    if (s.Active) return _activeColor;
    if (s.Highlighted) return _highlightColor;
    return _sectorColor;
}

void RadialSector::RecolorVisible() {
    for (auto& s : _sectors) {
        // A hidden sector may still be fading out in its own colour, and a rule colour would make
        // it visible again.
        if (s.Hidden) continue;
        // Setting current and target together applies the new colour at once and ends any blend in
        // progress.
        s.CurrentColor = s.TargetColor = RuleColor(s);
    }
    MarkDirtyRepaint();
}

// Matches a sector's centre within a small tolerance, not the area it covers. The first match
// wins, and hidden sectors are included.
int RadialSector::FindSectorIndex(float angleDeg) const {
    if (_sectors.empty()) return -1;
    const float a = MathUtils::NormalizeAngle(angleDeg);
    for (size_t i = 0; i < _sectors.size(); ++i) {
        float d = MathUtils::NormalizeAngle(a - _sectors[i].CenterDeg);
        // Takes the short way round, so 359 against a centre of 1 differs by -2, not 358.
        if (d > 180.0f) d -= 360.0f;
        if (std::abs(d) <= ANGLE_MATCH_EPSILON) return static_cast<int>(i);
    }
    return -1;
}

// Two or more angles are taken as the sector centres themselves. With one angle or none, the ring
// is filled with evenly spaced sectors from that start, or from 0. The rebuild ends in a restore,
// so active, highlighted and hidden states are lost.
void RadialSector::RebuildFromAttributes() {
    _initialDefinitions.clear();
    const auto angles = Libraries::StringUtils::ParseFloatList(_sectorAngles);
    const float length = Clamp360(_sectorLength);
    if (angles.size() >= 2) {
        if (length > 0) {
            for (float a : angles) _initialDefinitions.push_back({MathUtils::NormalizeAngle(a), length});
        }
    } else if (length > 0) {
        const float start = angles.empty() ? 0.0f : angles[0];
        // Start 10 and length 90 give 4 sectors centred at 10, 100, 190 and 280. The count is
        // rounded to a whole number and is at least 1.
        const long count = std::max(1L, visuals::RoundHalfEven(360.0 / std::max(length, 0.0001f)));
        for (long i = 0; i < count; ++i) {
            _initialDefinitions.push_back({MathUtils::NormalizeAngle(start + static_cast<float>(i) * length), length});
        }
    }
    RestoreFromInitialDefinitions();
}

void RadialSector::RestoreFromInitialDefinitions() {
    // The animation works on the list that is about to be replaced, so it is stopped first; the
    // new sectors start at their full size.
    StopAnimation();
    _sectors.clear();
    for (const auto& d : _initialDefinitions) {
        const float length = Clamp360(d.LengthDeg);
        // A definition without length yields no sector, so positions in the two lists can differ.
        if (length <= 0) continue;
        SectorState s;
        s.CenterDeg = MathUtils::NormalizeAngle(d.CenterDeg);
        s.LengthDeg = s.CurrentLength = s.TargetLength = length;
        s.CurrentColor = s.TargetColor = _sectorColor;
        _sectors.push_back(s);
    }
    _activeSectorIndex = -1;
    // The history holds indices into the old list and would be meaningless for the new one.
    _hiddenHistory.clear();
    MarkDirtyRepaint();
}

void RadialSector::Reset() { RestoreFromInitialDefinitions(); }

void RadialSector::SetHighlight(int index, bool enabled) {
    if (index < 0 || index >= static_cast<int>(_sectors.size())) return;
    auto& s = _sectors[static_cast<size_t>(index)];
    if (s.Hidden || s.Highlighted == enabled) return;
    s.Highlighted = enabled;
    s.TargetColor = RuleColor(s);
    StartAnimation();
}

// The flag is cleared before the colour is chosen, so a highlighted sector falls back to the
// highlight colour and others to the plain one.
void RadialSector::Unactivate(SectorState& s) {
    s.Active = false;
    s.TargetColor = RuleColor(s);
}

void RadialSector::SetActive(int index, bool enabled) {
    const int count = static_cast<int>(_sectors.size());
    if (index < 0 || index >= count) return;
    auto& s = _sectors[static_cast<size_t>(index)];
    if (enabled) {
        if (index == _activeSectorIndex) return;
        bool changed = false;
        // At most one sector is tracked as active, so the previous one is released before the new
        // one is set.
        if (_activeSectorIndex >= 0 && _activeSectorIndex < count && _sectors[static_cast<size_t>(_activeSectorIndex)].Active) {
            Unactivate(_sectors[static_cast<size_t>(_activeSectorIndex)]);
            changed = true;
        }
        // The flag can already be set on an untracked sector, for instance after ApplyState with a
        // different ActiveIndex. Then only the index moves.
        if (s.Active) {
            _activeSectorIndex = index;
        } else {
            s.Active = true;
            s.TargetColor = RuleColor(s);
            _activeSectorIndex = index;
            changed = true;
        }
        if (changed) StartAnimation();
    } else {
        if (index == _activeSectorIndex) _activeSectorIndex = -1;
        if (s.Active) {
            Unactivate(s);
            StartAnimation();
        }
    }
}

void RadialSector::RemoveHighlights() {
    bool changed = false;
    for (auto& s : _sectors) {
        if (s.Hidden || !s.Highlighted) continue;
        s.Highlighted = false;
        s.TargetColor = RuleColor(s);
        changed = true;
    }
    if (changed) StartAnimation();
}

void RadialSector::RemoveActive() {
    bool changed = false;
    if (_activeSectorIndex >= 0 && _activeSectorIndex < static_cast<int>(_sectors.size())) {
        auto& s = _sectors[static_cast<size_t>(_activeSectorIndex)];
        if (s.Active) {
            Unactivate(s);
            changed = true;
        }
    }
    // Catches sectors whose flag is set although the index does not point at them, as an applied
    // state may contain.
    for (auto& s : _sectors) {
        if (s.Hidden || !s.Active) continue;
        Unactivate(s);
        changed = true;
    }
    _activeSectorIndex = -1;
    if (changed) StartAnimation();
}

// Marks the sector hidden at once, while its image goes on shrinking and fading. Returns false for
// a bad index or a sector that is already hidden.
bool RadialSector::HideSector(int index) {
    if (index < 0 || index >= static_cast<int>(_sectors.size())) return false;
    auto& s = _sectors[static_cast<size_t>(index)];
    if (s.Hidden) return false;
    s.TargetLength = 0;
    // Fades from the colour on screen, which may be in the middle of a blend, so nothing jumps.
    s.TargetColor = ColorUtils::FadeOut(s.CurrentColor);
    s.Highlighted = s.Active = false;
    s.Hidden = true;
    _hiddenHistory.push_back(index);
    if (_activeSectorIndex == index) _activeSectorIndex = -1;
    StartAnimation();
    return true;
}

// Brings sectors back in reverse order of hiding and returns how many really came back. An entry
// that is skipped still uses up one of the count.
int RadialSector::UndoLastHiddenSector(int count) {
    if (count < 1) return 0;
    int restored = 0;
    for (int i = 0; i < count && !_hiddenHistory.empty(); ++i) {
        const int index = _hiddenHistory.back();
        _hiddenHistory.pop_back();
        if (index < 0 || index >= static_cast<int>(_sectors.size())) continue;
        auto& s = _sectors[static_cast<size_t>(index)];
        if (!s.Hidden) continue;
        s.Hidden = false;
        s.TargetLength = s.LengthDeg;
        // Hiding cleared both flags, so the plain colour is the right one to return to.
        s.TargetColor = _sectorColor;
        ++restored;
    }
    if (restored > 0) StartAnimation();
    return restored;
}

int RadialSector::AddSector(float centerDeg) {
    SectorState s;
    s.CenterDeg = MathUtils::NormalizeAngle(centerDeg);
    s.LengthDeg = s.TargetLength = Clamp360(_sectorLength);
    // Starting at zero length and faded out makes the new sector grow into place.
    s.CurrentLength = 0;
    s.CurrentColor = ColorUtils::FadeOut(_sectorColor);
    s.TargetColor = _sectorColor;
    _sectors.push_back(s);
    // Recording the definition as well means Reset keeps the added sector.
    _initialDefinitions.push_back({s.CenterDeg, s.LengthDeg});
    StartAnimation();
    return static_cast<int>(_sectors.size()) - 1;
}

RadialSector::State RadialSector::CaptureState() const {
    State st;
    for (const auto& s : _sectors) st.Sectors.push_back({s.CenterDeg, s.LengthDeg, s.Highlighted, s.Active, s.Hidden});
    st.ActiveIndex = _activeSectorIndex;
    // The snapshot lists the newest hidden sector first, while the member keeps it last. Hiding 2
    // and then 5 is stored as 2, 5 and captured as 5, 2; ApplyState reverses it again.
    st.HiddenHistory.assign(_hiddenHistory.rbegin(), _hiddenHistory.rend());
    return st;
}

// Replaces everything without animating: each sector lands directly on its final length and
// colour. The snapshot also becomes the layout that Reset returns to, with its hidden sectors
// shown.
void RadialSector::ApplyState(const State& state) {
    StopAnimation();
    _sectors.clear();
    _initialDefinitions.clear();
    _hiddenHistory.clear();
    _activeSectorIndex = -1;
    if (state.Sectors.empty()) {
        MarkDirtyRepaint();
        return;
    }
    for (const auto& snap : state.Sectors) {
        SectorState s;
        s.CenterDeg = MathUtils::NormalizeAngle(snap.CenterDeg);
        s.LengthDeg = Clamp360(snap.LengthDeg);
        _initialDefinitions.push_back({s.CenterDeg, s.LengthDeg});
        s.Hidden = snap.Hidden;
        // Hidden overrides both flags, in line with what HideSector does.
        s.Active = !snap.Hidden && snap.Active;
        s.Highlighted = !snap.Hidden && snap.Highlighted;
        Color c = RuleColor(s);
        if (s.Hidden) {
            // Zero alpha and zero length give a later undo the same starting point as a finished
            // hide.
            c.a = 0;
            s.CurrentLength = s.TargetLength = 0;
        } else {
            s.CurrentLength = s.TargetLength = s.LengthDeg;
        }
        s.CurrentColor = s.TargetColor = c;
        _sectors.push_back(s);
    }
    const int count = static_cast<int>(_sectors.size());
    // An index out of range leaves no sector tracked.
    if (state.ActiveIndex >= 0 && state.ActiveIndex < count) _activeSectorIndex = state.ActiveIndex;
    for (auto it = state.HiddenHistory.rbegin(); it != state.HiddenHistory.rend(); ++it) {
        if (*it >= 0 && *it < count) _hiddenHistory.push_back(*it);
    }
    MarkDirtyRepaint();
}

void RadialSector::StartAnimation() {
    _animation.Start(*this, [this] {
        if (!Step()) StopAnimation();
    });
}

void RadialSector::StopAnimation() { _animation.Stop(); }

bool RadialSector::Step() {
    if (_sectors.empty()) return false;
    const double dt = _animation.NextDelta();
    const float tL = visuals::StepFraction(dt, LENGTH_ANIM_DURATION);
    const float tC = visuals::StepFraction(dt, COLOR_ANIM_DURATION);
    bool moving = false;
    for (auto& s : _sectors) {
        // StepSector changes the current length, so the old one must be read first for the dirty
        // area.
        const float lengthBefore = s.CurrentLength;
        const auto step = visuals::StepSector(s, tL, tC, LENGTH_EPSILON);
        moving = moving || step.Moving;
        // Only the wedges that changed are repainted, not the whole ring.
        if (step.Changed) MarkSectorDirty(s, lengthBefore);
    }
    return moving;
}

void RadialSector::MarkSectorDirty(const SectorState& s, float lengthBefore) {
    // The sector is drawn from its centre out to either side: the longer of its lengths before and
    // after the step holds every pixel the step changed.
    const float length = Clamp360(std::max(lengthBefore, s.CurrentLength));
    if (length <= 0) return;
    const double from = s.CenterDeg - length / 2.0 - 90.0;
    // The bounds are relative to the ring's centre, so they are moved to the centre of the
    // content.
    MarkDirtyRepaint(WedgeBounds(from, length).translated(ContentRect().center()));
}

// Goes along the outer edge, back along the inner edge and closes. With centre 90 and length 40,
// start is -20: the outer arc runs from Qt angle 20 to -20, and the inner one returns from -20 to
// 20.
void RadialSector::BuildPath(QPainterPath& path, QPointF center, float centerDeg, float length) const {
    const float inner = std::min(_innerRadius, _outerRadius);
    const QRectF outerBox(center.x() - _outerRadius, center.y() - _outerRadius, 2.0 * _outerRadius, 2.0 * _outerRadius);
    const QRectF innerBox(center.x() - inner, center.y() - inner, 2.0 * inner, 2.0 * inner);
    // Drawing angles: ring angle - 90; Qt counts counter-clockwise, hence the signs.
    const double start = centerDeg - length / 2.0 - 90.0;
    path.clear();
    path.setFillRule(Qt::WindingFill);
    path.arcMoveTo(outerBox, -start);
    path.arcTo(outerBox, -start, -length);
    path.arcTo(innerBox, -(start + length), length);
    path.closeSubpath();
}

QRectF RadialSector::WedgeBounds(double fromDeg, double sweepDeg) const {
    return visuals::ArcBounds(fromDeg, sweepDeg, _innerRadius, _outerRadius);
}

void RadialSector::Draw(platform::ui::Painter2D& painter, QPointF center) {
    if (_sectors.empty() || _outerRadius <= 0) return;
    QPainter& raw = painter.Raw();
    const bool raster = visuals::TickSprites::IsRaster(raw);
    if (raster) {
        // The shapes at full length change only with the sectors' places, lengths and radii.
        uint64_t key = static_cast<uint64_t>(_sectors.size());
        for (const auto& s : _sectors) {
            key = key * 1000003u + static_cast<uint64_t>(std::lround(s.CenterDeg * 100)) * 31u +
                  static_cast<uint64_t>(std::lround(s.LengthDeg * 100));
        }
        key = key * 1000003u + static_cast<uint64_t>(std::lround(_innerRadius * 100)) * 7u +
              static_cast<uint64_t>(std::lround(_outerRadius * 100));
        if (key != _builtVersion) {
            _builtVersion = key;
            // The changed number is passed to EnsureShapes along with the shapes, to mark them as
            // a new set.
            ++_shapesVersion;
            _shapes.resize(_sectors.size());
            for (size_t i = 0; i < _sectors.size(); ++i) {
                // Shapes are built around the origin and placed at the centre when drawn.
                BuildPath(_shapes[i], QPointF(0, 0), _sectors[i].CenterDeg, std::clamp(_sectors[i].LengthDeg, 0.0f, 360.0f));
            }
        }
        _sprites.EnsureShapes(_shapes, center, _shapesVersion);
        _sprites.BeginDraw();
    }
    for (size_t i = 0; i < _sectors.size(); ++i) {
        const auto& s = _sectors[i];
        if (s.CurrentLength <= LENGTH_EPSILON || s.CurrentColor.a <= 0) continue;
        const float len = Clamp360(s.CurrentLength);
        const QColor color = visuals::ToQColor(s.CurrentColor);
        // A sector at its full length can use its ready image, whatever its colour.
        if (raster && std::abs(len - Clamp360(s.LengthDeg)) <= LENGTH_EPSILON) {
            _one[0] = static_cast<int>(i);
            _sprites.Draw(raw, center, _one, 1, color);
            continue;
        }
        if (raster && len < Clamp360(s.LengthDeg)) {
            // Growing or shrinking: the full sector's image cut to the current length, instead
            // of rasterising a new antialiased shape every frame.
            const double from = s.CenterDeg - len / 2.0 - 90.0;
            _sprites.DrawWedge(raw, center, static_cast<int>(i), color, from, len, WedgeBounds(from, len));
            continue;
        }
        // Painters that are not raster get the exact path, built for the current length.
        BuildPath(_path, center, s.CenterDeg, len);
        raw.fillPath(_path, color);
    }
}
