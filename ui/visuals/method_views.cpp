/*
 * Translates measurement progress and head angles into sector states of ring widgets. Initialize
 * finds a view's widget in the layout, and until that succeeds the other calls return early.
 * UpdateProgress brings the ring in line with the measured points, adding or undoing sectors,
 * while OnHeadsRotation moves the cursor or the active sector. CaptureState and ApplyState carry a
 * ring's look across as a state object that only the matching view accepts. The clock view also
 * keeps labels in step with its ring, whereas the sector view keeps its working data in the view
 * data it is handed.
 */
#include "ui/visuals/method_views.h"

#include <algorithm>

#include "core/utils/math_utils.h"
#include "platform/core/awaitables.h"

using platform::ui::Element;
using platform::ui::Label;
using Sector = MirelSectorMethodViewData::Sector;

namespace {

// The remainder keeps the sign of its operand in C++, hence the second step: -45 becomes 315, and
// 405 becomes 45.
int Norm360(int angle) { return ((angle % 360) + 360) % 360; }

bool Contains(const std::vector<Sector>& list, Sector s) { return std::find(list.begin(), list.end(), s) != list.end(); }

// The enum value itself serves as the angle in degrees, so renumbering the enum would move the
// sectors drawn on the ring.
float AngleOf(Sector s) { return static_cast<float>(static_cast<int>(s)); }

}  // namespace

// ---- clock ----

void ClockMethodView::ClearActiveCache() {
    // With the flag off, the next OnHeadsRotation repaints whatever its values are. Code that
    // changes the ring's active state by another route has to call this, or that repaint may be
    // skipped.
    _hasLastActiveState = false;
    _lastActiveIndex = -1;
    _lastMeasurebleValue = false;
}

void ClockMethodView::ClearLabels() {
    for (Label* label : _clockLabels) {
        if (!label) continue;
        label->RemoveFromClassList(HIDDEN);
        label->RemoveFromClassList(HIGHLIGHTED);
        label->RemoveFromClassList(ACTIVE);
    }
    // No label is hidden any more, so old entries would make a later undo act on the wrong labels.
    _hiddenLabelHistory.clear();
}

// Also removes the class from the other labels. An index that matches none, such as -1 or 3,
// clears it everywhere.
void ClockMethodView::SetLabelClassAlone(int index, const char* cls) {
    for (size_t i = 0; i < _clockLabels.size(); ++i) {
        if (_clockLabels[i]) _clockLabels[i]->EnableInClassList(cls, static_cast<int>(i) == index);
    }
}

void ClockMethodView::Initialize(Element* root) {
    _container = root ? root->Q<Element>("Clock") : nullptr;
    _radialSector = _container ? _container->Q<RadialSector>() : nullptr;
    // The order fixes the meaning of an index: 0 is "9", 1 is "12" and 2 is "3", the order in
    // which points are expected.
    static const char* const NAMES[3] = {"9", "12", "3"};
    for (size_t i = 0; i < 3; ++i) _clockLabels[i] = _container ? _container->Q<Label>(NAMES[i]) : nullptr;
    _hiddenLabelHistory.clear();
    ClearActiveCache();
}

void ClockMethodView::Show(MeasurementMethodViewData& data) {
    if (!_radialSector) return;
    ClearActiveCache();
    // The number of points taken is also the index of the next position, so with no points yet "9"
    // is highlighted.
    _radialSector->SetHighlight(data.PointsCount, true);
    SetLabelClassAlone(data.PointsCount, HIGHLIGHTED);
}

void ClockMethodView::Hide() {
    if (!_radialSector) return;
    ClearLabels();
    ClearActiveCache();
    _radialSector->Reset();
    _radialSector->RemoveHighlights();
    _radialSector->RemoveActive();
}

void ClockMethodView::UpdateProgress(MeasurementMethodViewData& data, MeasurementStage stage, int) {
    if (!_radialSector) return;
    // The wipe comes before the hidden count is read, so the comparison below works on the ring's
    // state after it.
    if (stage == MeasurementStage::PreStart) {
        _radialSector->Reset();
        _radialSector->RemoveHighlights();
        _radialSector->RemoveActive();
        ClearLabels();
        ClearActiveCache();
    }
    const int n = data.PointsCount;
    const int h = _radialSector->HiddenSectorsCount();
    if (n > h) {
        // Label and history follow only if the ring reports the sector as hidden, which keeps the
        // history in line with what an undo can restore.
        if (_radialSector->HideSector(n - 1)) {
            if (Label* label = ClockLabel(n - 1)) {
                label->AddToClassList(HIDDEN);
                label->RemoveFromClassList(HIGHLIGHTED);
                label->RemoveFromClassList(ACTIVE);
            }
            _hiddenLabelHistory.push_back(n - 1);
        }
    } else if (n < h) {
        // Labels return newest first, as many as the ring says it restored. With n = 1 and h = 3,
        // two are requested, and indices 2 and 1 reappear.
        const int restored = _radialSector->UndoLastHiddenSector(h - n);
        for (int i = 0; i < restored && !_hiddenLabelHistory.empty(); ++i) {
            const int index = _hiddenLabelHistory.back();
            _hiddenLabelHistory.pop_back();
            if (Label* label = ClockLabel(index)) label->RemoveFromClassList(HIDDEN);
        }
    }
    _radialSector->RemoveHighlights();
    _radialSector->SetHighlight(n, true);
    // After the third point n is 3, which matches no label, so the highlight disappears from all
    // of them.
    SetLabelClassAlone(n, HIGHLIGHTED);
}

void ClockMethodView::OnHeadsRotation(MeasurementMethodViewData& data, float) {
    if (!_radialSector) return;
    // The angle plays no part here: the picture depends only on the point count and on whether the
    // position can be measured, so unchanged values need no repaint.
    if (_hasLastActiveState && _lastActiveIndex == data.PointsCount && _lastMeasurebleValue == data.IsPositionMeasureble) return;
    _hasLastActiveState = true;
    _lastActiveIndex = data.PointsCount;
    _lastMeasurebleValue = data.IsPositionMeasureble;
    _radialSector->SetActive(data.PointsCount, data.IsPositionMeasureble);
    if (data.IsPositionMeasureble) {
        SetLabelClassAlone(data.PointsCount, ACTIVE);
    } else {
        _radialSector->RemoveActive();
        SetLabelClassAlone(-1, ACTIVE);
    }
}

std::shared_ptr<IMeasurementMethodViewState> ClockMethodView::CaptureState() {
    if (!_radialSector) return nullptr;
    auto state = std::make_shared<ViewState>();
    state->RadialState = _radialSector->CaptureState();
    for (Label* label : _clockLabels) {
        LabelState ls;
        if (label) {
            ls.Hidden = label->ClassListContains(HIDDEN);
            ls.Highlighted = label->ClassListContains(HIGHLIGHTED);
            ls.Active = label->ClassListContains(ACTIVE);
        }
        // A missing label still adds a default entry, so positions in the list keep matching label
        // indices.
        state->LabelStates.push_back(ls);
    }
    // Stored in reverse, newest first, and reversed again by ApplyState: {0, 1} is saved as {1, 0}
    // and comes back as {0, 1}.
    state->HiddenLabelHistory.assign(_hiddenLabelHistory.rbegin(), _hiddenLabelHistory.rend());
    return state;
}

void ClockMethodView::ApplyState(const IMeasurementMethodViewState* state) {
    // The cast gives null for a null state and for one captured by another kind of view, and both
    // are ignored.
    auto* s = dynamic_cast<const ViewState*>(state);
    if (!s || !_radialSector) return;
    _radialSector->ApplyState(s->RadialState);
    const size_t n = std::min(_clockLabels.size(), s->LabelStates.size());
    for (size_t i = 0; i < n; ++i) {
        Label* label = _clockLabels[i].data();
        if (!label) continue;
        label->EnableInClassList(HIDDEN, s->LabelStates[i].Hidden);
        label->EnableInClassList(HIGHLIGHTED, s->LabelStates[i].Highlighted);
        label->EnableInClassList(ACTIVE, s->LabelStates[i].Active);
    }
    _hiddenLabelHistory.assign(s->HiddenLabelHistory.rbegin(), s->HiddenLabelHistory.rend());
    // The restored look may differ from the cached one, so the next rotation has to repaint.
    ClearActiveCache();
}

// ---- angle and points ----

void TickRingMethodView::Initialize(Element* root) { _radial = root ? root->Q<RadialTickSegmented>(ElementName()) : nullptr; }

void TickRingMethodView::Show(MeasurementMethodViewData&) {
    if (_radial) _radial->Reset(true);
}

void TickRingMethodView::Hide() {
    if (_radial) _radial->Reset(true);
}

void TickRingMethodView::Refresh() {
    if (_radial) _radial->Reset(true);
}

// Compares the point count with the sectors on the ring. A higher count adds one sector at the
// latest point's angle, or at 0 if none is given; a lower one undoes the difference, and equal
// counts change nothing.
void TickRingMethodView::UpdateProgress(MeasurementMethodViewData& data, MeasurementStage, int) {
    if (!_radial) return;
    const int n = data.PointsCount;
    const int s = _radial->SectorsCount();
    if (n > s) {
        _radial->AddSector(data.PointAngle.value_or(0.0f));
    } else if (n < s) {
        _radial->UndoLastAddedSector(s - n);
    }
}

void TickRingMethodView::OnHeadsRotation(MeasurementMethodViewData&, float angle) {
    if (_radial) _radial->SetCursor(angle);
}

std::shared_ptr<IMeasurementMethodViewState> TickRingMethodView::CaptureState() {
    if (!_radial) return nullptr;
    // The subclass picks the concrete type, which later tells OwnsState which method the state
    // came from.
    auto state = NewState();
    state->RadialState = _radial->CaptureState();
    return state;
}

void TickRingMethodView::ApplyState(const IMeasurementMethodViewState* state) {
    // This check has to precede the static_cast below, because the angle and points states share a
    // base and would otherwise be interchangeable.
    if (!_radial || !OwnsState(state)) return;
    _radial->ApplyState(static_cast<const ViewState*>(state)->RadialState);
}

// ---- continuous ----

void MirelSpinMethodView::Initialize(Element* root) { _tickSweep = root ? root->Q<RadialTickSweep>("MirelSpin") : nullptr; }

void MirelSpinMethodView::Hide() {
    // The result of ResetFill goes to Forget, so nothing in this view acts on its completion.
    if (_tickSweep) platform::Forget(_tickSweep->ResetFill(0.7f, 32), "sweep ring reset");
}

void MirelSpinMethodView::Refresh() {
    if (_tickSweep) platform::Forget(_tickSweep->ResetFill(0.7f, 32), "sweep ring reset");
}

void MirelSpinMethodView::OnHeadsRotation(MeasurementMethodViewData&, float angle) {
    if (!_tickSweep) return;
    auto* measurement = Models::Measurement::Instance();
    // The sweep fills only while measuring, but the cursor follows the heads in every stage.
    // Without a measurement instance only the cursor moves.
    if (measurement && measurement->Stage() == MeasurementStage::Measuring) _tickSweep->Fill(angle);
    _tickSweep->SetCursor(angle);
}

std::shared_ptr<IMeasurementMethodViewState> MirelSpinMethodView::CaptureState() {
    if (!_tickSweep) return nullptr;
    auto state = std::make_shared<ViewState>();
    state->SweepState = _tickSweep->CaptureState();
    return state;
}

void MirelSpinMethodView::ApplyState(const IMeasurementMethodViewState* state) {
    auto* s = dynamic_cast<const ViewState*>(state);
    if (!s || !_tickSweep) return;
    _tickSweep->ApplyState(s->SweepState);
}

// ---- sectors ----

int MirelSectorMethodView::OffsetSector(int sector, int offset) { return Norm360(sector + 45 * offset); }

// Proposes a third sector 45 degrees beyond the second. Examples are 45, 90 to 135; 90, 45 to 0;
// 270, 315 to 0; and 315, 0 to 45.
int MirelSectorMethodView::ResolveNextAfterTwo(int first, int second) {
    // Starting at 0 needs its own case, since 0 then 315 is a step backwards although the number
    // rises; it gives 270, while 0 then 45 gives 90.
    if (first == 0) return second == 45 ? 90 : Norm360(second - 45);
    if (first <= second) return second > 314 ? 0 : Norm360(second + 45);
    return second <= 0 ? 45 : Norm360(second - 45);
}

// The variants are stored as indices, so they are turned back into angles first: 7 is 315 degrees.
// They are also cleared in the caller's data.
void MirelSectorMethodView::RemoveSecondPointHighlights(RadialSector& ring, MirelSectorMethodViewData& data) {
    if (data.SecondPointVariants.first) ring.SetHighlight(static_cast<float>(IndexToAngle(*data.SecondPointVariants.first)), false);
    if (data.SecondPointVariants.second) ring.SetHighlight(static_cast<float>(IndexToAngle(*data.SecondPointVariants.second)), false);
    data.SecondPointVariants = {};
}

void MirelSectorMethodView::Initialize(Element* root) { _radial = root ? root->Q<RadialSector>("MirelSector") : nullptr; }

void MirelSectorMethodView::Hide() {
    if (_radial) _radial->Reset();
}

// Works in order: apply the added or removed sector, clear outdated hints, redraw the ring if
// needed, then highlight what to measure next. View data of another type is ignored.
void MirelSectorMethodView::UpdateProgress(MeasurementMethodViewData& base, MeasurementStage, int) {
    auto* data = dynamic_cast<MirelSectorMethodViewData*>(&base);
    if (!_radial || !data) return;
    RadialSector& ring = *_radial.data();
    bool redraw = data->PointsCount == 0;
    if (data->CurrentSector) {
        const Sector c = *data->CurrentSector;
        auto& measured = data->MeasuredSectors;
        if (data->RemoveMeasure) {
            auto it = std::find(measured.begin(), measured.end(), c);
            // Removal prefers the current sector; if it was never measured, the latest one goes
            // instead.
            if (it != measured.end()) {
                measured.erase(it);
            } else if (!measured.empty()) {
                measured.pop_back();
            }
            ring.SetActive(AngleOf(c), false);
            data->HoveredSector.reset();
            // A removed sector has to become visible again, which is done by rebuilding the ring
            // from the remaining list.
            redraw = true;
        } else if (!Contains(measured, c)) {
            measured.push_back(c);
            ring.SetActive(AngleOf(c), false);
            data->HoveredSector.reset();
            if (data->PointsCount == 0) {
                redraw = true;
            } else {
                ring.HideSector(AngleOf(c));
                redraw = false;
            }
        }
    }
    // The two neighbour hints belong to the state with exactly one point. After 90 they sit at 45
    // and 135, and both must go once a second sector is measured.
    if ((data->SecondPointVariants.first || data->SecondPointVariants.second) && data->MeasuredSectors.size() != 1) {
        RemoveSecondPointHighlights(ring, *data);
    }
    if (redraw) {
        data->HoveredSector.reset();
        ring.Reset();
        ring.RemoveHighlights();
        ring.RemoveActive();
        // The reset must come first, as the measured sectors are then hidden again from the list.
        for (Sector s : data->MeasuredSectors) ring.HideSector(AngleOf(s));
    } else if (data->PrevRecommendedSector &&
               (!data->RecommendedSector || *data->RecommendedSector != *data->PrevRecommendedSector)) {
        ring.SetHighlight(AngleOf(*data->PrevRecommendedSector), false);
    }
    data->SecondPointVariants = {};
    const auto& measured = data->MeasuredSectors;
    // A recommendation that is still unmeasured takes precedence over the neighbour hints, but
    // only once a first point exists. The early return keeps the two kinds from being shown
    // together.
    if (!measured.empty() && data->RecommendedSector && !Contains(measured, *data->RecommendedSector)) {
        ring.SetHighlight(AngleOf(*data->RecommendedSector), true);
        data->PrevRecommendedSector = data->RecommendedSector;
        return;
    }
    if (measured.size() == 2) {
        const int next = ResolveNextAfterTwo(static_cast<int>(measured[0]), static_cast<int>(measured[1]));
        // A proposal that is already measured gets no highlight.
        if (!Contains(measured, static_cast<Sector>(next))) ring.SetHighlight(static_cast<float>(next), true);
    } else if (measured.size() == 1) {
        const int s = static_cast<int>(measured[0]);
        const int lower = OffsetSector(s, -1);
        const int upper = OffsetSector(s, 1);
        ring.SetHighlight(static_cast<float>(lower), true);
        ring.SetHighlight(static_cast<float>(upper), true);
        // For a first point at 0 the neighbours are 315 and 45, remembered as indices 7 and 1 so
        // that a later update can clear them.
        data->SecondPointVariants = {SectorToIndex(lower), SectorToIndex(upper)};
    }
    data->PrevRecommendedSector = data->RecommendedSector;
}

void MirelSectorMethodView::OnHeadsRotation(MeasurementMethodViewData& base, float angle) {
    auto* data = dynamic_cast<MirelSectorMethodViewData*>(&base);
    if (!_radial || !data) return;
    const auto s = MirelSectorMethod::AngleToSector(angle);
    // An angle without a sector also counts as a change, so the old sector is switched off in that
    // case too.
    if (data->HoveredSector && data->HoveredSector != s) _radial->SetActive(AngleOf(*data->HoveredSector), false);
    // Measured sectors are left out here because they are already hidden on the ring.
    if (data->IsPositionMeasureble && s && !Contains(data->MeasuredSectors, *s)) {
        data->HoveredSector = s;
        _radial->SetActive(AngleOf(*s), true);
        return;
    }
    if (data->HoveredSector) {
        _radial->SetActive(AngleOf(*data->HoveredSector), false);
        data->HoveredSector.reset();
    }
    if (!data->IsPositionMeasureble) _radial->RemoveActive();
}

std::shared_ptr<IMeasurementMethodViewState> MirelSectorMethodView::CaptureState() {
    if (!_radial) return nullptr;
    auto state = std::make_shared<ViewState>();
    // Only the ring is captured. The measured sectors and the hover live in the view data, so
    // restoring a state does not bring those back.
    state->RadialState = _radial->CaptureState();
    return state;
}

void MirelSectorMethodView::ApplyState(const IMeasurementMethodViewState* state) {
    auto* s = dynamic_cast<const ViewState*>(state);
    if (!s || !_radial) return;
    _radial->ApplyState(s->RadialState);
}
