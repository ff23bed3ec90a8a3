/*
 * Shows and edits the offset and angle of thermal growth for the vertical and horizontal axis,
 * each with a picture of the two machines. Data runs in a circle: the pad confirms a number,
 * OnPadValueConfirmed stores it in the model, and the model's OnChanged runs UpdateFromModel,
 * which refreshes fields, pictures and pad. The one active field decides which value the pad shows
 * and writes. Pictures need a laid-out container, so they are built by delayed attempts that check
 * _alive first.
 */
#include "screens/setup/thermal_growth_ui.h"

#include <QLocale>
#include <QPointer>
#include <cmath>

#include "alignment/math/machine_view.h"
#include "alignment/models/measurement_setup.h"
#include "alignment/models/settings.h"
#include "alignment/models/tolerances.h"
#include "platform/core/awaitables.h"
#include "platform/qt/resources.h"
#include "platform/qt/style_sheet.h"
#include "platform/qt/ui_events.h"
#include "screens/stand/measuring_stand_view.h"
#include "ui/kit/blurred_overlay.h"
#include "ui/kit/digital_pad.h"

using platform::ui::Element;
using platform::ui::Length;

namespace {

// A sheet that does not load is passed over, and the element goes without its styles.
void LoadSheet(Element* e, const char* name) {
    if (auto sheet = platform::ui::StyleSheet::Load(name)) e->AddStyleSheet(sheet);
}

// Rounded to 4 decimals, halves away from zero, in double precision: 0.1 is stored as the double
// nearest to 0.1, not as the widened single-precision value.
double RoundEntry(float value) { return std::round(static_cast<double>(value) * 10000.0) / 10000.0; }

Models::CouplingType CurrentCouplingType() {
    auto* settings = Models::Settings::Instance();
    return settings ? settings->CouplingType() : Models::CouplingType::Standard;
}

// The stand's flat pictures are packed images (":/images/stand/vertical-s.svg"): their textures
// are found by the path under the image folder.
platform::ui::TexturePtr SpriteTexture(const platform::scene3d::Sprite& sprite) {
    // ":/images/stand/vertical-s.svg" becomes "stand/vertical-s": the prefix and the extension are
    // cut off. A path outside the image folder gives no texture.
    QString path = QString::fromStdString(sprite.Image);
    const QString prefix = ":/images/";
    if (!path.startsWith(prefix)) return nullptr;
    path = path.mid(prefix.size());
    if (const int dot = path.lastIndexOf('.'); dot > 0) path.truncate(dot);
    return platform::ui::Resources::LoadTexture(path);
}

// Tells a real layout size from one that is not there yet (zero, NaN or a pixel at most). It also
// rejects the 0 that RoomForPicture returns for "unknown".
bool UsableSize(float size) { return std::isfinite(size) && size > 1.0f; }

}  // namespace

ThermalGrowthUI::ThermalGrowthUI() {
    LoadSheet(this, "ResultsUI");
    LoadSheet(this, "ResultsKitUI");
    LoadSheet(this, StyleResource);
    AddToClassList("results");
    AddToClassList("screen-content");
    AddToClassList(StyleClasses::Root);
    // The panel keeps the pointer: an element that ignores it hides its children (the fields and
    // the keypad) from the window's hit test. Nothing on this screen is tapped in 3D.
    if (auto* setup = MeasurementSetup::Instance()) _thermalGrowth = &setup->ThermalGrowth();
    _vertical = MakeSection(AxisType::Vertical);
    _horizontal = MakeSection(AxisType::Horizontal);
    _horizontal.Root->Style().SetMarginTop(Length::Px(8));
    HierarchyAdd(_vertical.Root);
    HierarchyAdd(_horizontal.Root);
    _digitalPad = new DigitalPad([this](float value) { OnPadValueConfirmed(value); }, "NumPadStyle");
    _digitalPad->AddToClassList(StyleClasses::Pad);
    // The pad's own sheet lays a self-contained pad out in place; here it sits at the right edge.
    _digitalPad->Style().SetPosition(platform::ui::Position::Absolute);
    _digitalPad->Style().SetRight(Length::Px(24));
    _digitalPad->Style().SetBottom(Length::Px(24));
    // The pad starts without this class; Show adds it one frame after the sections have been moved
    // in.
    _digitalPad->RemoveFromClassList(StyleClasses::KeypadEnabled);
    HierarchyAdd(_digitalPad);
    ApplyHiddenStyle();
    RegisterCallback<platform::ui::AttachToPanelEvent>([this](platform::ui::AttachToPanelEvent&) { OnAttach(); });
    RegisterCallback<platform::ui::DetachFromPanelEvent>([this](platform::ui::DetachFromPanelEvent&) { OnDetach(); });
}

// The model subscription captures this, so it has to end here if no detach event ended it. After a
// detach the call does nothing.
ThermalGrowthUI::~ThermalGrowthUI() { OnDetach(); }

// Builds the elements of one axis and returns the section by value. The callbacks therefore
// capture the axis and look the member up with Section(axis); a reference to the local section
// would dangle after the return.
ThermalGrowthUI::AxisSection ThermalGrowthUI::MakeSection(AxisType axis) {
    AxisSection section;
    section.Axis = axis;
    section.Root = new Element();
    section.Root->AddToClassList("results__values");
    section.Values = new ResultValues(0, ResultField::Grade::Bad, 0, ResultField::Grade::Bad, true, CurrentCouplingType(),
                                      axis == AxisType::Vertical ? ResultValues::Axis::Vertical
                                                                 : ResultValues::Axis::Horizontal,
                                      false);
    section.OffsetField = section.Values->FieldTop();
    section.AngleField = section.Values->FieldBottom();
    // The top field holds the offset and the bottom one the angle; a click makes that field the
    // pad's target.
    for (bool offset : {true, false}) {
        auto* field = offset ? section.OffsetField : section.AngleField;
        field->AddToClassList(StyleClasses::ResultField);
        field->RegisterCallback<platform::ui::ClickEvent>([this, axis, offset](platform::ui::ClickEvent& e) {
            e.StopPropagation();
            SetActiveField(Section(axis), offset);
        });
    }
    auto* corrections = new Element();
    corrections->AddToClassList("results__corrections-block");
    corrections->SetPickingMode(platform::ui::PickingMode::Ignore);
    section.StandContainer = new Element();
    section.StandContainer->AddToClassList("results-correction");
    if (axis == AxisType::Horizontal) section.StandContainer->AddToClassList("results-correction--horizontal");
    section.StandContainer->SetPickingMode(platform::ui::PickingMode::Ignore);
    corrections->HierarchyAdd(section.StandContainer);
    section.Root->HierarchyAdd(section.Values);
    section.Root->HierarchyAdd(corrections);
    // The delayed tasks of this class hold a weak pointer to _alive and do nothing once it has
    // expired, since this may be gone when they run.
    std::weak_ptr<const int> alive = _alive;
    Schedule()
        .Execute([this, alive, axis] {
            if (!alive.expired()) EnsureStand(Section(axis));
        })
        ->StartingIn(StandBuildDelayMs);
    return section;
}

void ThermalGrowthUI::ApplyHiddenStyle() {
    // Shifts both sections down out of their place; Show sets the shift back to zero.
    for (auto* root : {_vertical.Root, _horizontal.Root}) root->Style().SetTranslate({Length::Px(0), Length::Percent(200)});
}

void ThermalGrowthUI::OnAttach() {
    // Without a measurement setup at construction there is no model, and the panel stays unbound.
    // An existing subscription means it is already attached.
    if (!_thermalGrowth || _modelSubscription) return;
    _modelSubscription = _thermalGrowth->OnChanged.Subscribe([this] { UpdateFromModel(); });
    // The subscription reports later changes, so the current values have to be fetched once by
    // hand.
    UpdateFromModel();
    EnsureStand(_vertical);
    EnsureStand(_horizontal);
    std::weak_ptr<const int> alive = _alive;
    Schedule()
        .Execute([this, alive] {
            // The vertical offset becomes the first active field. Until then the pad shows 0 in
            // offset units, and a confirmed number is dropped.
            if (!alive.expired()) SetActiveField(_vertical, true);
        })
        ->StartingIn(ActivateDelayMs);
}

void ThermalGrowthUI::OnDetach() {
    if (!_modelSubscription) return;
    // The member is emptied before the undo runs, so a nested call finds nothing left to undo. The
    // explicit null is needed because a moved-from function object need not be empty.
    auto undo = std::move(_modelSubscription);
    _modelSubscription = nullptr;
    undo();
}

// Two decimals with a plus sign on positive values: 1.234 gives "+1.23" and -1.234 gives "-1.23".
// The test is made on the rounded text, so 0.004 and -0.004 both give "0.00" without a sign.
QString ThermalGrowthUI::FormatValue(double value) {
    const QString text = QLocale::c().toString(value, 'f', 2);
    if (text == "0.00" || text == "-0.00") return "0.00";
    return value > 0 ? "+" + text : text;
}

void ThermalGrowthUI::UpdateFromModel() {
    if (!_thermalGrowth) return;
    const auto type = CurrentCouplingType();
    const std::pair<double, double> values[] = {{_thermalGrowth->VerticalOffset(), _thermalGrowth->VerticalAngle()},
                                                {_thermalGrowth->HorizontalOffset(), _thermalGrowth->HorizontalAngle()}};
    // Runs parallel to the values above, vertical first; both arrays must keep the same order.
    AxisSection* sections[] = {&_vertical, &_horizontal};
    for (int i = 0; i < 2; ++i) {
        auto& section = *sections[i];
        // The coupling type is read again on every refresh, as the sections were built with the
        // one set at construction.
        section.Values->ChangeCouplingType(type);
        for (auto [field, value] : {std::pair{section.OffsetField, values[i].first},
                                    std::pair{section.AngleField, values[i].second}}) {
            field->SetValue(ResultField::Grade::Bad, static_cast<float>(value), false);
            // Comes after SetValue so that the signed text, made from the unrounded double, is the
            // one that stays.
            field->SetText(FormatValue(value));
        }
    }
    EnsureStand(_vertical);
    EnsureStand(_horizontal);
    const auto view = MachineViewResult(*_thermalGrowth);
    // Without a view the pictures keep their last displacement, while the fields and the pad are
    // still refreshed.
    if (view) {
        std::weak_ptr<const int> alive = _alive;
        const MeasurementResult shown = *view;
        Schedule()
            .Execute([this, alive, shown] {
                if (alive.expired()) return;
                // Kept so that BuildStand can apply it to a picture made later; UpdateStand skips
                // a section that has none yet.
                _shownResult = shown;
                UpdateStand(_vertical, shown.VerticalFissure, shown.VerticalOffset);
                UpdateStand(_horizontal, shown.HorizontalFissure, shown.HorizontalOffset);
            })
            ->StartingIn(StandUpdateDelayMs);
    }
    UpdatePad();
}

// Treats the growth values as a measurement result and calculates how the machines would stand
// with it. Gives nothing without a setup or a selected tolerance, or when the calculation fails.
std::optional<MeasurementResult> ThermalGrowthUI::MachineViewResult(const ThermalGrowth& growth) {
    auto* setup = MeasurementSetup::Instance();
    auto* settings = Models::Settings::Instance();
    auto* tolerances = Models::Tolerances::Instance();
    if (!setup || !tolerances || !tolerances->SelectedTolerance()) return std::nullopt;
    EquipmentParameters parameters =
        setup->ToEquipmentParameters(settings ? settings->UnitType() : ArvixOpticAlgorithms::Units::Mm);
    // The names refer to the members of the local parameters, so the changes below reach the
    // calculation but not the setup.
    auto& [distances, feetM, feetS] = parameters.Dimensions;
    (void)feetS;
    // A missing distance becomes 0.0 and so counts as not entered in the next test.
    if (distances.size() < 2) distances.resize(2, 0.0);
    // One zero is enough to replace both distances and the first two M feet, which keeps the
    // preview sizes a matching set: with distances of 120 and 0, the 120 is dropped too.
    if (distances[0] == 0.0 || distances[1] == 0.0) {
        distances[0] = PreviewBetweenUnits;
        distances[1] = PreviewCouplingToM;
        if (feetM.size() < 2) feetM.resize(2, 0.0);
        feetM[0] = PreviewCouplingToFootM;
        feetM[1] = PreviewBetweenFeetM;
    }
    MeasurementResult result;
    result.VerticalOffset = growth.VerticalOffset();
    result.VerticalFissure = growth.VerticalAngle();
    result.HorizontalOffset = growth.HorizontalOffset();
    result.HorizontalFissure = growth.HorizontalAngle();
    const auto& tolerance = *tolerances->SelectedTolerance();
    const ArvixOpticAlgorithms::AcceptableLimits limits{tolerance.AcceptableOffset, tolerance.AcceptableFissure()};
    std::pair<MeasurementResult, MeasurementResult> view;
    Libraries::FailurePtr error;
    if (!ArvixOpticAlgorithms::CalculateMachineViewResult(result, parameters, limits).TryPick(view, error)) {
        return std::nullopt;
    }
    return view.first;
}

// Can be called at any time: it returns at once if the section has its picture, and otherwise
// builds it or tries again later.
void ThermalGrowthUI::EnsureStand(AxisSection& section) {
    if (!section.StandContainer || section.Stand) return;
    const QRectF rect = section.StandContainer->LayoutRect();
    const bool sized = UsableSize(static_cast<float>(rect.width())) && UsableSize(static_cast<float>(rect.height()));
    // After MaxStandInitAttempts the picture is built even without a usable size. The counter is
    // shared by all callers: OnAttach calls this directly and through UpdateFromModel, so one
    // attach can use up two attempts per section.
    if (!sized && section.StandInitAttempts < MaxStandInitAttempts) {
        ++section.StandInitAttempts;
        std::weak_ptr<const int> alive = _alive;
        const AxisType axis = section.Axis;
        Schedule()
            .Execute([this, alive, axis] {
                if (!alive.expired()) EnsureStand(Section(axis));
            })
            ->StartingIn(StandRetryMs);
        return;
    }
    BuildStand(section);
}

// Adds up the widths set in the children's styles, which are there before any layout, so a picture
// can be measured before it is added. A child without a set width counts as 0, and the numbers are
// taken as pixels.
float ThermalGrowthUI::PictureWidth(const MeasuringStandDisplacementUI& picture) {
    float width = 0;
    for (auto* part : picture.HierarchyChildren()) width += part->Style().Width().value_or(Length::Px(0)).Value;
    return width;
}

// Measures from the left edge of the corrections block to the right edge of the section's content:
// a block at 560 and a content edge at 900 leave 340. Returns 0 if the container does not sit in a
// block directly under the root.
float ThermalGrowthUI::RoomForPicture(const AxisSection& section) {
    if (!section.Root || !section.StandContainer) return 0;
    Element* block = section.StandContainer->Parent();
    if (!block || block->Parent() != section.Root) return 0;
    return static_cast<float>(section.Root->Resolved().ContentBox().right() - block->LayoutRect().left());
}

void ThermalGrowthUI::BuildStand(AxisSection& section) {
    auto* view = MeasuringStandView::FindInstance();
    // Without the stand view there are no sprites or anchors to use. Stand stays null, so a later
    // EnsureStand tries again.
    if (!view) return;
    const bool vertical = section.Axis == AxisType::Vertical;
    const float anchor = vertical ? view->VerticalAxisAnchor : view->HorizontalAxisAnchor;
    auto build = [&](float maxSize) {
        return new MeasuringStandDisplacementUI(
            SpriteTexture(vertical ? view->VerticalSpriteS : view->HorizontalSpriteS),
            SpriteTexture(vertical ? view->VerticalSpriteM : view->HorizontalSpriteM), maxSize, maxSize, anchor, vertical,
            MeasuringStandDisplacementUI::Grade::Excellent, true);
    };
    // The first picture is made at full size to learn its width.
    auto* picture = build(PictureMaxSize);
    // Both machines and what lies between them must fit beside the values, up to the plane's
    // right edge: the block would grow past it and be cut there.
    const float width = PictureWidth(*picture);
    const float room = RoomForPicture(section);
    // An unknown room leaves the picture at full size.
    if (UsableSize(room) && width > room) {
        delete picture;
        // Scales the size limit by the missing room: 500 wide with 400 of room gives 0.8 of
        // PictureMaxSize. The first picture was not yet in the tree, so it could simply be
        // deleted.
        picture = build(PictureMaxSize * room / width);
    }
    auto* running = new Element();
    running->AddToClassList(StyleClasses::RunningLine);
    running->SetPickingMode(platform::ui::PickingMode::Ignore);
    auto* offline = new Element();
    offline->AddToClassList(StyleClasses::OfflineLine);
    offline->SetPickingMode(platform::ui::PickingMode::Ignore);
    for (auto* line : {running, offline}) {
        // An anchor of 0 counts as not set: the vertical lines then take the default height, and
        // the horizontal ones keep the position from their sheet.
        if (anchor != 0.0f) {
            line->Style().SetTop(Length::Percent(anchor));
        } else if (vertical) {
            line->Style().SetTop(Length::Percent(MeasuringStandDisplacementUI::DefaultVerticalLineTopPercent));
        }
    }
    // The running line is placed in percent of the picture's height: exactly the machines' box.
    if (auto* s = picture->StandS(); s && s->Style().Height()) picture->Style().SetHeight(*s->Style().Height());
    picture->Style().SetPaddingTop(Length::Px(0));
    picture->Style().SetPaddingBottom(Length::Px(0));
    picture->HierarchyAdd(running);
    // As a child of StandM the offline line follows each move of that element, while the running
    // line stays fixed to the picture.
    if (picture->StandM()) picture->StandM()->HierarchyAdd(offline);
    else picture->HierarchyAdd(offline);
    // Walks over a copy of the child list, because removing a child changes the original.
    for (auto* child : std::vector<Element*>(section.StandContainer->HierarchyChildren())) {
        child->RemoveFromHierarchy();
        delete child;
    }
    section.StandContainer->HierarchyAdd(picture);
    section.Stand = picture;
    section.StandInitAttempts = 0;
    // A picture finished after the last model update catches up here with the stored result.
    if (_shownResult) {
        UpdateStand(section, vertical ? _shownResult->VerticalFissure : _shownResult->HorizontalFissure,
                    vertical ? _shownResult->VerticalOffset : _shownResult->HorizontalOffset);
    }
}

void ThermalGrowthUI::UpdateStand(AxisSection& section, double fissureFactor, double offsetFactor) {
    if (!section.Stand) return;
    // The angle goes first and the offset second, the reverse of the pairs in UpdateFromModel.
    section.Stand->ApplyDisplacement(static_cast<float>(fissureFactor), static_cast<float>(offsetFactor), true,
                                     section.Axis == AxisType::Vertical,
                                     CurrentCouplingType() == Models::CouplingType::SpacerShaft, LimitDistanceOffset,
                                     LimitAngleFissure);
}

void ThermalGrowthUI::SetActiveField(AxisSection& section, bool isOffset) {
    ResultField* target = isOffset ? section.OffsetField : section.AngleField;
    // A tap on the field that is already active leaves the pad alone, so UpdatePad does not
    // replace a number being typed.
    if (target == _activeField) return;
    if (_activeField) _activeField->RemoveFromClassList(StyleClasses::ResultFieldActive);
    _activeField = target;
    if (_activeField) _activeField->AddToClassList(StyleClasses::ResultFieldActive);
    // The axis and the offset flag must change together with _activeField: ActiveValue and
    // OnPadValueConfirmed choose the model value by them.
    _activeAxis = target ? section.Axis : AxisType::Vertical;
    _activeIsOffset = target ? isOffset : true;
    UpdatePad();
}

double ThermalGrowthUI::ActiveValue() const {
    if (!_thermalGrowth) return 0.0;
    if (_activeAxis == AxisType::Vertical) {
        return _activeIsOffset ? _thermalGrowth->VerticalOffset() : _thermalGrowth->VerticalAngle();
    }
    return _activeIsOffset ? _thermalGrowth->HorizontalOffset() : _thermalGrowth->HorizontalAngle();
}

void ThermalGrowthUI::UpdatePad() {
    auto* setup = MeasurementSetup::Instance();
    auto* settings = Models::Settings::Instance();
    // With no active field the pad shows the offset units.
    const bool offset = !_activeField || _activeIsOffset;
    if (setup) {
        const auto units = settings ? settings->UnitType() : ArvixOpticAlgorithms::Units::Mm;
        _digitalPad->UnitsLabel->SetText(
            QString::fromStdString(offset ? setup->FormatUnits() : setup->FormatFissureUnits(units)));
    }
    const double value = _activeField ? ActiveValue() : 0.0;
    // An exact zero is shown as a plain "0"; 0.5 gives "+0.50", and a tiny value such as 0.001
    // gives "0.00".
    _digitalPad->SetValue(value == 0.0 ? QString("0") : FormatValue(value));
}

void ThermalGrowthUI::OnPadValueConfirmed(float value) {
    if (!_activeField || !_thermalGrowth) return;
    // The pad delivers a float: 0.1f widens to about 0.1000000015, times 10000 rounds to 1000, and
    // the model gets 0.1. Nothing is refreshed here, that is left to the model's OnChanged.
    const double stored = RoundEntry(value);
    if (_activeAxis == AxisType::Vertical) {
        if (_activeIsOffset) {
            _thermalGrowth->SetVerticalOffset(stored);
        } else {
            _thermalGrowth->SetVerticalAngle(stored);
        }
    } else if (_activeIsOffset) {
        _thermalGrowth->SetHorizontalOffset(stored);
    } else {
        _thermalGrowth->SetHorizontalAngle(stored);
    }
}

void ThermalGrowthUI::Show() {
    // The task can outlive the panel while it waits for the overlay, so it holds a guarded pointer
    // and tests it after each wait.
    QPointer<ThermalGrowthUI> self(this);
    platform::Forget(platform::Spawn([self]() -> platform::Task<void> {
                         if (auto* overlay = BlurredOverlay::Instance()) {
                             auto shown = overlay->Show("ThermalGrowth");
                             co_await shown;
                         }
                         if (!self) co_return;
                         for (auto* root : {self->_vertical.Root, self->_horizontal.Root}) {
                             root->Style().SetTranslate({Length::Px(0), Length::Px(0)});
                         }
                         co_await platform::NextFrame();
                         if (self) self->_digitalPad->AddToClassList(StyleClasses::KeypadEnabled);
                     }),
                     "thermal growth show");
}

// The style changes are made before the return; the task itself just waits out HideDelay. It
// captures nothing of the panel, which may thus be destroyed meanwhile. A caller should await it
// before removing the panel, or the panel goes before the delay is over.
platform::Task<void> ThermalGrowthUI::Hide() {
    if (auto* overlay = BlurredOverlay::Instance()) platform::Forget(overlay->Hide(), "overlay hide");
    ApplyHiddenStyle();
    _digitalPad->RemoveFromClassList(StyleClasses::KeypadEnabled);
    return platform::Spawn([]() -> platform::Task<void> { co_await platform::Delay(HideDelay); });
}
