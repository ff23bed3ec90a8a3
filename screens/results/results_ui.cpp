/*
 * Shows one result in two rows, vertical and horizontal, each with graded values and a flat
 * picture of the machines with correction fields for the feet. The values are made at once;
 * pictures and fields follow on a schedule, because they are sized from the laid-out block. A
 * click on a lock leads to Update(), a virtual shift to Refresh(), and both push corrections, lock
 * states and displacement into the two rows. Virtual alignment replaces the shown result by a
 * recomputed one and keeps the original for the way back. Scheduled work on the widget checks
 * _alive first.
 */
#include "screens/results/results_ui.h"

#include <algorithm>

#include "alignment/math/virtual_alignment.h"
#include "alignment/models/measurement_setup.h"
#include "alignment/models/results_measurement.h"
#include "alignment/models/settings.h"
#include "alignment/models/tolerances.h"
#include "platform/core/awaitables.h"
#include "screens/results/virtual_alignment.h"
#include "screens/setup/base_bound_switch.h"
#include "ui/kit/action_button.h"
#include "ui/kit/blurred_overlay.h"

using platform::ui::Element;
using platform::ui::Length;
using platform::ui::Translate;

namespace {

MeasurementSetup* Setup() { return MeasurementSetup::Instance(); }

// Without a setup both feet come back empty, which the callers treat like a base that has not been
// chosen yet.
BaseBound::LockedFeet LockedFeet() {
    auto* setup = Setup();
    return setup ? setup->BaseBound().GetLockedFeet() : BaseBound::LockedFeet{};
}

// The count becomes a vector size, so a negative one is raised to 0 before it could turn into a
// huge unsigned number.
int TotalFeet() {
    auto* setup = Setup();
    return setup ? std::max(0, int(setup->Dimensions().GetTotalFeet())) : 0;
}

// Splits the foot indices: feet below this number belong to the stationary machine, the rest to
// the movable one. With four feet and a length of 2 these are 0, 1 and 2, 3.
int LengthS() {
    auto* setup = Setup();
    return setup ? std::max(0, int(setup->Dimensions().LengthS())) : 0;
}

}  // namespace

ResultsUI::StandPictures ResultsUI::StandPictures::Default() {
    StandPictures p;
    p.VerticalS = platform::ui::Resources::LoadTexture("results/stand-vertical-s");
    p.VerticalM = platform::ui::Resources::LoadTexture("results/stand-vertical-m");
    p.HorizontalS = platform::ui::Resources::LoadTexture("results/stand-horizontal-s");
    p.HorizontalM = platform::ui::Resources::LoadTexture("results/stand-horizontal-m");
    p.VerticalAxisAnchor = 40;
    p.HorizontalAxisAnchor = 50;
    return p;
}

// The movable machine must have exactly two feet, the stationary one two or none. Four feet with
// two stationary pass, and so do two feet with none; six feet with two stationary leave four
// movable ones and fail.
bool ResultsUI::VirtualAlignmentSupported() {
    const int s = LengthS();
    const int m = TotalFeet() - s;
    return (s == 2 || s == 0) && m == 2;
}

// Keeps the result twice: _resultMeasurement is overwritten by virtual alignment,
// _originalResultMeasurement is what the page returns to. The first is copied from the parameter
// and the second moved out of it, and members are initialised in the order of their declaration,
// so the header must keep the copy ahead of the move.
ResultsUI::ResultsUI(ResultMeasurement result, MachineViewFn machineView, FeetCorrectionsFn feetCorrections,
                     bool isTurnedAround, bool isSpacerShaft, ActionButton* liveButton,
                     ActionButton* virtualAlignmentButton, const QString& styleRes, StandPictures pictures)
    : CustomElement(styleRes),
      _isTurnedAround(isTurnedAround),
      _isSpacerShaft(isSpacerShaft),
      _pictures(std::move(pictures)),
      getFeetCorrections(std::move(feetCorrections)),
      getMachineViewResult(std::move(machineView)),
      _resultMeasurement(result),
      _originalResultMeasurement(std::move(result)),
      _virtualAlignmentButton(virtualAlignmentButton),
      _liveButton(liveButton) {
    SetPickingMode(platform::ui::PickingMode::Ignore);
    AddStyleSheet(QString(ResultsKitResource));
    if (auto* setup = Setup()) {
        const auto& dims = setup->Dimensions();
        // A zero distance to the movable machine's first foot, or between its feet, leaves nothing
        // to compute corrections from. The flag is read once here; while it is set the fields show
        // 0 and stay disabled.
        _unknownCorrections = dims.GetField(DimensionsFields::CouplingToFirstFootM) == 0 ||
                              dims.GetField(DimensionsFields::BetweenFeetM) == 0;
    }
    // One slot per foot of both machines, whether or not the corrections can be computed now.
    const size_t feet = size_t(TotalFeet());
    _correctionsFields = {FieldArray(feet, nullptr), FieldArray(feet, nullptr)};
    // Must precede InitializeUI(), which builds the value fields with these grades.
    _grades = Evaluate(_resultMeasurement);
    InitializeUI();

    std::weak_ptr<const int> alive = _alive;
    // The pictures wait because their size comes from the resolved layout, which does not exist
    // while the constructor runs.
    Schedule()
        .Execute([this, alive] {
            if (!alive.expired()) CreateStandPictures();
        })
        ->StartingIn(PicturesDelayMs);
    // Fills the fields that CreateStandPictures() makes, so this delay has to be the longer one.
    // Run earlier, the update would find null slots and skip them all.
    Schedule()
        .Execute([this, alive] {
            if (!alive.expired()) Update(std::nullopt, false);
        })
        ->StartingIn(FirstUpdateDelayMs);
}

// A widget without a machine behind it: default results, an empty list of corrections and no side
// bar buttons, so it can be built without the screen.
ResultsUI::ResultsUI()
    : ResultsUI(
          ResultMeasurement{},
          [](const ResultMeasurement&) { return MachineView::Ok({MeasurementResult{}, MeasurementResult{}}); },
          [] { return std::optional<std::vector<FootCorrections>>(std::vector<FootCorrections>{}); }, false, false,
          nullptr, nullptr, StyleResource) {}

ResultsUI::~ResultsUI() = default;

// Without a selected tolerance the grades are default ones; the values themselves are still shown.
ResultsUI::Grades ResultsUI::Evaluate(const ResultMeasurement& result) const {
    auto* tolerances = Models::Tolerances::Instance();
    if (tolerances && tolerances->SelectedTolerance())
        return ResultsMeasurement::EvaluateResult(result, *tolerances->SelectedTolerance());
    return Grades{};
}

void ResultsUI::InitializeUI() {
    AddToClassList("screen-content");
    AddToClassList("results");
    _vertical = new Element();
    _horizontal = new Element();
    for (Element* row : {_vertical, _horizontal}) {
        row->AddToClassList("results__values");
        row->SetPickingMode(platform::ui::PickingMode::Ignore);
    }
    _horizontal->Style().SetMarginTop(Length::Px(8));
    CreateValuesBlockOnce();
    CreateCorrectionsBlocks();
    HierarchyAdd(_vertical);
    HierarchyAdd(_horizontal);
    ApplyHiddenStyle();
}

// Moves the rows down by 200 % instead of removing them, so they keep their place in the layout
// and their blocks can be measured while out of view.
void ResultsUI::ApplyHiddenStyle() {
    for (Element* row : {_vertical, _horizontal}) row->Style().SetTranslate(Translate{Length::Px(0), Length::Percent(200)});
}

// A second call changes nothing. With a spacer shaft the upper field of each plane shows the
// spacer shaft's fissure and its grade in place of the offset; the lower field is the plain
// fissure either way.
void ResultsUI::CreateValuesBlockOnce() {
    if (_valuesVertical) return;
    const auto type = _isSpacerShaft ? Models::CouplingType::SpacerShaft : Models::CouplingType::Standard;
    const auto& r = _resultMeasurement;
    const auto& g = _grades;
    _valuesVertical = new ResultValues(_isSpacerShaft ? r.VerticalFissureSpacerShaft : r.VerticalOffset,
                                       _isSpacerShaft ? g.VerticalFissureSpacerShaft : g.VerticalOffset,
                                       r.VerticalFissure, g.VerticalFissure, true, type, ResultValues::Axis::Vertical,
                                       r.HasThermalGrowth);
    _valuesHorizontal = new ResultValues(_isSpacerShaft ? r.HorizontalFissureSpacerShaft : r.HorizontalOffset,
                                         _isSpacerShaft ? g.HorizontalFissureSpacerShaft : g.HorizontalOffset,
                                         r.HorizontalFissure, g.HorizontalFissure, true, type,
                                         ResultValues::Axis::Horizontal, r.HasThermalGrowth);
    _vertical->HierarchyAdd(_valuesVertical);
    _horizontal->HierarchyAdd(_valuesHorizontal);
}

// Has to choose between offset and spacer shaft fissure exactly as CreateValuesBlockOnce() does,
// or the upper fields would change their meaning at the first update.
void ResultsUI::UpdateValuesUI(const ResultMeasurement& r, const Grades& g) {
    _valuesVertical->FieldTop()->SetValue(_isSpacerShaft ? g.VerticalFissureSpacerShaft : g.VerticalOffset,
                                          _isSpacerShaft ? r.VerticalFissureSpacerShaft : r.VerticalOffset, false);
    _valuesVertical->FieldBottom()->SetValue(g.VerticalFissure, r.VerticalFissure, false);
    _valuesHorizontal->FieldTop()->SetValue(_isSpacerShaft ? g.HorizontalFissureSpacerShaft : g.HorizontalOffset,
                                            _isSpacerShaft ? r.HorizontalFissureSpacerShaft : r.HorizontalOffset,
                                            false);
    _valuesHorizontal->FieldBottom()->SetValue(g.HorizontalFissure, r.HorizontalFissure, false);
}

// The blocks start empty. They grow to fill the rest of the row, and that size is what
// CreateStandPictures() measures later.
void ResultsUI::CreateCorrectionsBlocks() {
    _correctionsBlockVertical = new Element();
    _correctionsBlockHorizontal = new Element();
    for (Element* block : {_correctionsBlockVertical, _correctionsBlockHorizontal}) {
        block->AddToClassList("results__corrections-block");
        block->Style().SetFlexGrow(1);
        block->SetPickingMode(platform::ui::PickingMode::Ignore);
        if (_isTurnedAround) block->AddToClassList("results__corrections-block--turned");
    }
    _vertical->HierarchyAdd(_correctionsBlockVertical);
    _horizontal->HierarchyAdd(_correctionsBlockHorizontal);
}

void ResultsUI::CreateStandPictures() {
    // Both pictures take their limits from the vertical block, so the two planes are drawn to the
    // same scale.
    const float width = _correctionsBlockVertical->Resolved().LayoutWidth();
    const float height = _correctionsBlockVertical->Resolved().LayoutHeight();
    const float maxHeight = 0.7f * height;
    // A machine's correction fields stand side by side under its own 45 % of the picture, which is
    // two machines wide: in a narrow block (a 1024 px window) the machines take more of the width,
    // up to the block's 90 %, so that the fields are not cut.
    const int fieldsS = std::min(LengthS(), int(_correctionsFields.first.size()));
    // The machine with more feet decides the width. Six slots with two stationary feet give max(2,
    // 4) = 4 fields.
    const int fieldsPerMachine = std::max(fieldsS, int(_correctionsFields.first.size()) - fieldsS);
    const float fieldsWidth = float(fieldsPerMachine) * CorrectionFieldWidth;
    // Suppose the fields need 360 px: 360 / 0.9 is 400 px per machine. In a block of 1000 px the
    // range is 350 to 450, so 400 is taken. In one of 800 px it is 280 to 360, so 360 is taken and
    // the two machines fill 90 % of the block.
    const float maxWidth = std::clamp(fieldsWidth / (2 * 0.45f), 0.35f * width, 0.45f * width);
    Element* vertical = CreateStandCorrection(true, maxWidth, maxHeight);
    Element* horizontal = CreateStandCorrection(false, maxWidth, maxHeight);
    // The finished pictures have no parent until the next scheduled step, so they are held by
    // guarded pointers and added if they still exist.
    QPointer<Element> v(vertical), h(horizontal);
    std::weak_ptr<const int> alive = _alive;
    Schedule()
        .Execute([this, alive, v, h] {
            if (alive.expired()) return;
            if (v) _correctionsBlockVertical->HierarchyAdd(v);
            if (h) _correctionsBlockHorizontal->HierarchyAdd(h);
        })
        ->StartingIn(PicturesAddDelayMs);
}

// Builds one plane: the picture, the movable machine's fields and, where feet can be locked, the
// stationary machine's fields. The field groups are children of the picture, so their percentages
// refer to its width and they move with it.
Element* ResultsUI::CreateStandCorrection(bool isVertical, float maxWidth, float maxHeight) {
    auto* setup = Setup();
    const bool bolts = _pictures.HasFootBolts;
    const bool customisation = setup && setup->BaseBound().CustomizationEnabled;
    auto* container = new Element();
    container->AddToClassList("results-correction");
    if (!isVertical) container->AddToClassList("results-correction--horizontal");
    container->SetPickingMode(platform::ui::PickingMode::Ignore);

    auto* picture = new MeasuringStandDisplacementUI(
        isVertical ? _pictures.VerticalS : _pictures.HorizontalS, isVertical ? _pictures.VerticalM : _pictures.HorizontalM,
        maxWidth, maxHeight, isVertical ? _pictures.VerticalAxisAnchor : _pictures.HorizontalAxisAnchor, isVertical,
        isVertical ? _grades.Vertical : _grades.Horizontal, false);
    (isVertical ? _standDisplacementVertical : _standDisplacementHorizontal) = picture;

    // When this is false no stationary fields are made. Their slots stay null, and
    // UpdateCorrectionsFields() passes over them.
    const bool locking = bolts && customisation;
    FieldArray& storage = isVertical ? _correctionsFields.first : _correctionsFields.second;
    // Limited to the slots made in the constructor, since the setup may have changed before this
    // scheduled call. With four slots and a length of 6 this gives 4, and the movable machine gets
    // 0 fields rather than a negative count.
    const int lengthS = std::min(LengthS(), int(storage.size()));
    Element* movable = CreateFieldsStandCorrection(storage, lengthS, int(storage.size()) - lengthS, locking);
    // Each machine's fields under its own half of the picture.
    movable->Style().SetLeft(Length::Percent(lengthS > 0 ? 55 : 0));
    Element* stationary = nullptr;
    if (locking) {
        stationary = CreateFieldsStandCorrection(storage, 0, lengthS, true);
        stationary->AddToClassList("results-corrections__fields--s");
        // Children are clipped to their parent here: the group stays inside the picture.
        stationary->Style().SetRight(Length::Percent(55));
        stationary->Style().SetLeft(Length::Px(0));
        // Also serves as a switch: UpdateStandDisplacement() moves the stationary drawing of a
        // plane just where this entry is set.
        _standS[isVertical ? 0 : 1] = picture->StandS();
    }
    for (Element* part : {picture->StandS(), picture->SpacerShaft(), picture->StandM()}) {
        // A part may be absent, such as the spacer shaft, which UpdateStandDisplacement() tests
        // for null as well.
        if (!part) continue;
        if (isVertical) {
            part->Style().SetTop(Length::Percent(-10));
        } else if (_isTurnedAround) {
            part->Style().SetBottom(Length::Percent(-22));
        } else {
            part->Style().SetTop(Length::Percent(-22));
        }
    }
    // The picture goes in first and the field groups after it as its children, the movable group
    // before the stationary one.
    container->HierarchyAdd(picture);
    picture->HierarchyAdd(movable);
    if (stationary) picture->HierarchyAdd(stationary);
    // Without the choice of locked feet, the stationary machine offers to turn it on.
    if (!customisation && bolts && !_unknownCorrections && picture->StandS()) AddBaseBoundActivation(picture, isVertical);
    return container;
}

// Reached when customisation is off, and so when no stationary lock fields exist. The group can
// therefore take over their place and their style class without covering anything.
void ResultsUI::AddBaseBoundActivation(Element* picture, bool isVertical) {
    // Under the stationary machine, where its lock fields stand once the choice is on: the
    // stationary drawing clips what lies outside it, so the foot cannot hang below it.
    auto* group = new Element();
    group->AddToClassList("results-corrections__fields");
    group->AddToClassList("results-corrections__fields--s");
    group->AddToClassList(StyleBaseBoundActivation);
    group->SetPickingMode(platform::ui::PickingMode::Ignore);
    group->Style().SetRight(Length::Percent(55));
    group->Style().SetLeft(Length::Px(0));
    group->Style().SetJustifyContent(platform::ui::Justify::Center);
    auto* button = new BaseBoundSwitch::ActivationButton();
    // The turned horizontal picture is drawn upside down: so is its foot.
    if (!isVertical && _isTurnedAround) button->Style().SetScale(platform::ui::Scale{1, -1});
    group->HierarchyAdd(button);
    (isVertical ? _activationButtons[0] : _activationButtons[1]) = button;
    picture->HierarchyAdd(group);
}

// Makes fields for feet startIndex to startIndex + count - 1 and stores each under its foot index.
// The index is not checked, so the caller must keep the range within storage.
Element* ResultsUI::CreateFieldsStandCorrection(FieldArray& storage, int startIndex, int count, bool locking) {
    auto* group = new Element();
    group->AddToClassList("results-corrections__fields");
    group->SetPickingMode(platform::ui::PickingMode::Ignore);
    // The plane is recognised by the address of the array. The caller must pass the member itself;
    // a copy would be taken for the horizontal plane.
    const bool isVertical = &storage == &_correctionsFields.first;
    for (int i = 0; i < count; ++i) {
        const int foot = startIndex + i;
        auto* field = new CorrectionField(0.0f);
        field->AddToClassList(isVertical ? "results-correction-field--vertical" : "results-correction-field--horizontal");
        storage[size_t(foot)] = field;
        group->HierarchyAdd(field);
        // Without locking the field is for reading, so it lets the pointer through and gets no
        // click handler.
        if (!locking) {
            field->SetPickingMode(platform::ui::PickingMode::Ignore);
            continue;
        }
        QPointer<CorrectionField> self(field);
        field->RegisterCallback<platform::ui::ClickEvent>([this, self, foot](platform::ui::ClickEvent&) {
            // Locks are frozen during virtual alignment: the shifts are subtracted from
            // corrections that depend on the locked feet, and a new pair of feet would change
            // those numbers under the shifts already entered.
            if (!self || _activeVirtualAlignment) return;
            auto* setup = Setup();
            if (!setup) return;
            // A lock belongs to the foot, not to the plane, so a click in one row goes through
            // Update(), which refreshes the fields of both rows.
            if (setup->BaseBound().SetLockedFoot(foot, !self->IsLocked())) Update(std::nullopt, false);
        });
    }
    return group;
}

void ResultsUI::SetButtonsEnabled(bool enabled) {
    // The buttons belong to the screen and are deleted when it rebuilds its side bar, hence the
    // guarded pointers and the null check.
    for (ActionButton* b : {_liveButton.data(), _virtualAlignmentButton.data()}) {
        // The qualified name calls the element's own SetEnabled without virtual dispatch, so a
        // version declared by ActionButton is bypassed.
        if (b) b->platform::ui::Element::SetEnabled(enabled);
    }
    // Virtual alignment needs machines of two feet each.
    if (_virtualAlignmentButton && !VirtualAlignmentSupported()) _virtualAlignmentButton->platform::ui::Element::SetEnabled(false);
}

// Brings fields, pictures and buttons in line with the locked feet. Without two locked feet the
// buttons are disabled and the pictures keep their last position. The grades, and with them the
// colours of the evaluation lines, are not touched here; callers that change the result do that
// themselves.
void ResultsUI::Update(std::optional<std::vector<FootCorrections>> corrections, bool applyVirtualShifts) {
    const auto [first, second] = LockedFeet();
    // The flag counts when no corrections are passed: it then chooses between the measured
    // corrections and those reduced by the virtual shifts. Corrections that are passed in are used
    // as they are.
    if (!corrections) corrections = applyVirtualShifts ? BuildCombinedFeetCorrections(true) : getFeetCorrections();
    const bool valid = first.has_value() && second.has_value();
    UpdateCorrectionsFields(first, second, valid, corrections);
    if (valid) {
        UpdateStandDisplacement();
        SetButtonsEnabled(true);
    } else {
        SetButtonsEnabled(false);
    }
}

void ResultsUI::UpdateCorrectionsFields(std::optional<int32_t> first, std::optional<int32_t> second, bool valid,
                                        std::optional<std::vector<FootCorrections>> corrections) {
    // Asks once more when two feet are locked but no corrections came. If there are still none,
    // the numbers stay as they were while the lock and enabled states are still updated.
    if (!corrections && valid) corrections = getFeetCorrections();
    const auto& vertical = _correctionsFields.first;
    const auto& horizontal = _correctionsFields.second;
    for (size_t i = 0; i < vertical.size() && i < horizontal.size(); ++i) {
        CorrectionField* v = vertical[i];
        CorrectionField* h = horizontal[i];
        // Null before the pictures are made, and for stationary feet when locking is off.
        if (!v || !h) continue;
        const bool locked = (first && *first == int32_t(i)) || (second && *second == int32_t(i));
        v->SetLocked(locked);
        h->SetLocked(locked);
        if (corrections && i < corrections->size()) {
            v->SetValue(double(float((*corrections)[i].Vertical)), false);
            h->SetValue(double(float((*corrections)[i].Horizontal)), _isTurnedAround);
        }
        // With one locked foot, that foot's fields alone are enabled; with two, all of them are.
        v->SetEnabled(valid || locked);
        h->SetEnabled(valid || locked);
        // Has to come last, as it overrides the values and the enabled state set above. The lock
        // marks remain.
        if (_unknownCorrections) {
            v->SetValue(0, false);
            h->SetValue(0, false);
            v->SetEnabled(false);
            h->SetEnabled(false);
        }
    }
}

// Places the drawings from _resultMeasurement, which during virtual alignment is the recomputed
// result, so the pictures follow the shifts. If the pictures are not made yet, or the machine view
// is an error, nothing moves.
void ResultsUI::UpdateStandDisplacement() {
    if (!getMachineViewResult || !_standDisplacementVertical || !_standDisplacementHorizontal) return;
    const MachineView view = getMachineViewResult(_resultMeasurement);
    std::pair<MeasurementResult, MeasurementResult> factors;
    Libraries::FailurePtr error;
    if (!view.TryPick(factors, error)) return;
    // The pair holds the movable machine first and the stationary one second.
    const auto& main = factors.first;
    const auto& stationary = factors.second;
    // The same two limits go into all the calls below, so the parts of both pictures are displaced
    // on one scale.
    const float d = LimitDistanceOffset;
    const float a = LimitAngleFissure;
    _standDisplacementVertical->ApplyDisplacement(float(main.VerticalFissure), float(main.VerticalOffset), true, true,
                                                  _isSpacerShaft, d, a);
    _standDisplacementHorizontal->ApplyDisplacement(float(main.HorizontalFissure), float(main.HorizontalOffset), true,
                                                    false, _isSpacerShaft, d, a);
    if (_standS[0])
        _standDisplacementVertical->ApplyDisplacementToStandS(float(stationary.VerticalFissure),
                                                              float(stationary.VerticalOffset), d, a);
    if (_standS[1])
        _standDisplacementHorizontal->ApplyDisplacementToStandS(float(stationary.HorizontalFissure),
                                                                float(stationary.HorizontalOffset), d, a);
    // The spacer shaft gets an angle but no offset, which is what the empty second argument says.
    if (_standDisplacementVertical->SpacerShaft())
        _standDisplacementVertical->ApplyDisplacementToSpacerShaft(float(main.VerticalFissureSpacerShaft),
                                                                   std::nullopt, d, a);
    if (_standDisplacementHorizontal->SpacerShaft())
        _standDisplacementHorizontal->ApplyDisplacementToSpacerShaft(float(main.HorizontalFissureSpacerShaft),
                                                                     std::nullopt, d, a);
}

// Kept apart from Update() because a changed lock leaves the grades as they are; it is called
// where a result has been graded anew. Pictures that are not made yet are skipped.
void ResultsUI::UpdateEvaluationLines(const Grades& grades) {
    if (_standDisplacementVertical) _standDisplacementVertical->UpdateEvaluationLinesColor(grades.Vertical);
    if (_standDisplacementHorizontal) _standDisplacementHorizontal->UpdateEvaluationLinesColor(grades.Horizontal);
}

// Starts the overlay's blur without waiting for it, brings the rows to their place and completes
// after ShowDelay.
platform::Task<void> ResultsUI::Show() {
    if (auto* overlay = BlurredOverlay::Instance()) platform::Forget(overlay->Show("Measurement"), "blur show");
    for (Element* row : {_vertical, _horizontal}) row->Style().SetTranslate(Translate{Length::Px(0), Length::Px(0)});
    co_await platform::Delay(ShowDelay);
}

// The widget must stay alive until this completes, because the rows and the virtual panel are
// still leaving during the delay. The screen does this by holding it in its own hide task.
platform::Task<void> ResultsUI::Hide() {
    if (auto* overlay = BlurredOverlay::Instance()) platform::Forget(overlay->Hide(), "blur hide");
    ApplyHiddenStyle();
    if (_virtualAlignment) _virtualAlignment->Hide();
    co_await platform::Delay(HideDelay);
}

// Virtual alignment.

void ResultsUI::ToggleVirtualAlignment() {
    // Switched before anything else, since the click handlers and the panel's callback read the
    // flag.
    _activeVirtualAlignment = !_activeVirtualAlignment;
    if (_activeVirtualAlignment) {
        std::weak_ptr<const int> alive = _alive;
        // The panel is handed the field arrays as they are now, so the fields must have been made
        // before. Its callback checks _alive, as the scheduled steps do.
        _virtualAlignment = new VirtualAlignment(
            _correctionsFields.first, _correctionsFields.second,
            [this, alive](int index, bool isVertical, double value) {
                if (!alive.expired()) OnVirtualAlignmentFieldChanged(index, isVertical, value);
            },
            _isTurnedAround);
        _virtualAlignment->KeepInSight({_valuesVertical, _valuesHorizontal});
        // Sizes the shifts on the first use. Switching off sets them back to zero, so a later
        // opening starts from zero too.
        if (_correctionVirtualShifts.first.empty() && _correctionVirtualShifts.second.empty())
            _correctionVirtualShifts = {std::vector<double>(_correctionsFields.first.size(), 0.0),
                                        std::vector<double>(_correctionsFields.second.size(), 0.0)};
        HierarchyAdd(_virtualAlignment);
        // With all shifts at zero the combined corrections equal the measured ones, while the
        // shown values already come from the inverse calculation instead of the stored result.
        Refresh(true);
        return;
    }
    if (_virtualAlignment) {
        _virtualAlignment->Hide();
        // The panel is removed after a pause that leaves time for its hide. A local guarded
        // pointer carries it, because the member is cleared right away and may hold a new panel
        // before the pause ends.
        QPointer<Element> panel(_virtualAlignment);
        Schedule()
            .Execute([panel] {
                if (panel) panel->deleteLater();
            })
            ->StartingIn(VirtualPanelRemoveMs);
        _virtualAlignment = nullptr;
    }
    // The way back: the result and the shifts are restored first, since the grades, the values and
    // Update() below all read them. The False flag makes Update() take the measured corrections.
    _resultMeasurement = _originalResultMeasurement;
    _correctionVirtualShifts = {std::vector<double>(_correctionsFields.first.size(), 0.0),
                                std::vector<double>(_correctionsFields.second.size(), 0.0)};
    _grades = Evaluate(_resultMeasurement);
    UpdateValuesUI(_resultMeasurement, _grades);
    Update(std::nullopt, false);
    UpdateEvaluationLines(_grades);
}

void ResultsUI::OnVirtualAlignmentFieldChanged(int index, bool isVertical, double value) {
    // Drops a late callback from a panel that is already on its way out.
    if (!_activeVirtualAlignment || !_virtualAlignment) return;
    if (index < 0 || index >= int(_correctionsFields.first.size())) return;
    auto& shifts = isVertical ? _correctionVirtualShifts.first : _correctionVirtualShifts.second;
    if (size_t(index) >= shifts.size()) shifts.resize(size_t(index) + 1, 0.0);
    // The value replaces the earlier shift of this foot and is not added to it: 0.3 followed by
    // 0.5 gives 0.5.
    shifts[size_t(index)] = value;
    Refresh(true);
}

// Recomputes the result that would remain after the shifts and shows it everywhere. It starts from
// the measured corrections each time, so repeated calls do not pile up.
void ResultsUI::Refresh(bool applyVirtual) {
    const auto [first, second] = LockedFeet();
    // Without two locked feet there are no corrections to start from; the plain update then sets
    // the fields and disables the buttons.
    if (!first || !second) {
        Update(std::nullopt, false);
        return;
    }
    auto* setup = Setup();
    const auto* settings = Models::Settings::Instance();
    if (!setup || !settings) return;
    const EquipmentParameters equipment = setup->ToEquipmentParameters(settings->UnitType());
    const auto measured = getFeetCorrections();
    if (!measured) return;
    // The feet the inverse works on: each machine's two feet, the stationary machine's first.
    std::vector<FootCorrections> base;
    std::vector<FootCorrections> moves;
    // Both lists get the same length and the same order, so entry i is the same foot in each. A
    // foot without a shift counts as moved by 0.
    const size_t count = std::min(measured->size(), _correctionsFields.first.size());
    for (size_t i = 0; i < count; ++i) {
        base.push_back((*measured)[i]);
        const double v = i < _correctionVirtualShifts.first.size() ? _correctionVirtualShifts.first[i] : 0.0;
        const double h = i < _correctionVirtualShifts.second.size() ? _correctionVirtualShifts.second[i] : 0.0;
        moves.push_back(FootCorrections{v, h});
    }
    const auto inverse = ArvixOpticAlgorithms::InvertMeasurementResultFromFeetCorrectionsOriginal(base, moves, equipment);
    MeasurementResult remaining;
    Libraries::FailurePtr error;
    // A failed inverse leaves the previous result on the screen; the shift just entered is kept
    // and counts at the next change.
    if (!inverse.TryPick(remaining, error)) return;
    // Must be set before the calls below: Update() places the pictures from this member, and the
    // grades are taken from it.
    _resultMeasurement = ResultMeasurement::FromMeasurementResult(remaining, false, {}, false);
    _grades = Evaluate(_resultMeasurement);
    const auto corrections = BuildCombinedFeetCorrections(applyVirtual);
    UpdateValuesUI(_resultMeasurement, _grades);
    Update(corrections, applyVirtual);
    // Needed here because Update() does not recolour the lines.
    UpdateEvaluationLines(_grades);
}

// Gives what is still to be corrected at each foot: the measured correction minus the shift. A
// measured 0.50 with a shift of 0.20 leaves 0.30, and a shift of 0.60 leaves -0.10, past the
// target. Without corrections, with the flag off or with no shifts at all, the measured value is
// returned unchanged, which may be none.
std::optional<std::vector<FootCorrections>> ResultsUI::BuildCombinedFeetCorrections(bool applyVirtual) const {
    auto measured = getFeetCorrections ? getFeetCorrections() : std::nullopt;
    if (!measured || !applyVirtual ||
        (_correctionVirtualShifts.first.empty() && _correctionVirtualShifts.second.empty()))
        return measured;
    std::vector<FootCorrections> combined(measured->size());
    for (size_t i = 0; i < measured->size(); ++i) {
        const double v = i < _correctionVirtualShifts.first.size() ? _correctionVirtualShifts.first[i] : 0.0;
        const double h = i < _correctionVirtualShifts.second.size() ? _correctionVirtualShifts.second[i] : 0.0;
        combined[i] = FootCorrections{(*measured)[i].Vertical - v, (*measured)[i].Horizontal - h};
    }
    return combined;
}
