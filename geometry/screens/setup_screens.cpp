/*
 * Builds the two screens on which the grid's size and its distances are entered. On the setup
 * screen the counters write the lengths to SetupModel, and reactions pass them on to the grid view
 * and enable the side-bar buttons. On the dimensions screen one field is active at a time: a
 * number confirmed on the pad goes to the model and the field, then NextField moves on, or returns
 * to the setup screen once the model reports everything filled.
 */
#include "geometry/screens/setup_screens.h"

#include "core/l10n/i18n.h"
#include "geometry/screens/counter_room.h"
#include "geometry/model/setup_model.h"

namespace Geometry {

namespace {
QString Text(const std::string& s) { return QString::fromStdString(s); }
// The number's shortest text, as the grid's fields show it ("150", "12.5").
QString NumberText(float value) { return QString::number(static_cast<double>(value), 'g', 7); }
}  // namespace

SetupUI::SetupUI() : ScreenUI("SetupUI") {
    AddToClassList("setup");
    auto* container = new platform::ui::Element();
    container->AddToClassList(AXIS_LENGTH_COUNTER);
    container->SetPickingMode(platform::ui::PickingMode::Ignore);
    auto* setup = SetupModel::Instance();
    const auto& texts = Internationalization::I18n::Current().result;
    // Starts from the model's present length, so a rebuilt UI agrees with the grid; without a
    // model it shows 2. The callback looks the model up on each change and keeps no pointer to it.
    _vertical = new Counter(
        [](int v) {
            if (auto* s = SetupModel::Instance()) s->SetVerticalLength(v);
        },
        setup ? setup->VerticalLength() : 2, SetupModel::MIN_LENGTH, SetupModel::MAX_LENGTH, 1, {}, Text(texts.VerticalLbl),
        "buttons/geometry-cube", "Counter");
    _horizontal = new Counter(
        [](int v) {
            if (auto* s = SetupModel::Instance()) s->SetHorizontalLength(v);
        },
        setup ? setup->HorizontalLength() : 2, SetupModel::MIN_LENGTH, SetupModel::MAX_LENGTH, 1, AXIS_LENGTH_HORIZONTAL,
        Text(texts.HorizontalLbl), "buttons/geometry-cube", "Counter");
    _horizontal->Style().SetMarginLeft(platform::ui::Length::Px(100));
    RoomForName(_vertical);
    RoomForName(_horizontal);
    container->Add(_vertical);
    container->Add(_horizontal);
    Add(container);
}

SetupScreen::~SetupScreen() {
    // Two of the subscriptions capture this to reach the buttons, so they must end before the
    // screen does.
    for (auto& undo : _unBind) {
        if (undo) undo();
        undo = nullptr;
    }
}

void SetupScreen::Initialize() {
    const auto& texts = Internationalization::I18n::Current().setup.sideBarSetup;
    _dimensions = new ActionButton([this] { Manager()->SetActive(ScreenType::Dimensions); }, Text(texts.DimensionsBtn),
                                   ActionButton::Color::Blue, true, {}, "Dimensions");
    _measure = new ActionButton([this] { Manager()->SetActive(ScreenType::Measurement); }, Text(texts.MeasureBtn),
                                ActionButton::Color::Blue, true, {}, "Measure");
    _sidebarButtons = {_dimensions, _measure};
    _screenUI.Reset(new SetupUI());
    auto* setup = SetupModel::Instance();
    if (!setup) return;
    _unBind[0] = platform::Autorun(setup->Lifetime(), [setup] {
        // Both lengths are read before the view is looked up, so the run depends on them even
        // while there is no view.
        const int h = setup->HorizontalLength();
        const int v = setup->VerticalLength();
        if (auto* view = IGridView::Instance()) view->SetSize(h, v);
    });
    _unBind[1] = platform::Reaction<int>(
        setup->Lifetime(), [setup] { return setup->HorizontalLength() + setup->VerticalLength(); },
        [this](const int& sum) { _dimensions->SetEnabled(sum >= 3); }, true);
    _unBind[2] = platform::Reaction<bool>(
        setup->Lifetime(), [setup] { return setup->IsDimensionsFilled(); },
        [this](const bool& filled) { _measure->SetEnabled(filled); }, true);
}

void SetupScreen::OnScreenEnter() {
    if (auto* view = IGridView::Instance()) {
        view->SetActiveOrbitCamera(true);
        view->SetActiveDimensionFields(true);
    }
    Screen::OnScreenEnter();
}

void SetupScreen::OnScreenExit() {
    if (auto* view = IGridView::Instance()) {
        view->SetActiveOrbitCamera(false);
        // The manager runs this before the next screen's OnScreenEnter, so when the dimensions
        // screen follows, it can turn the fields on again without having that undone.
        view->SetActiveDimensionFields(false);
    }
    Screen::OnScreenExit();
}

DimensionsUI::DimensionsUI(std::function<void(float)> onConfirm) : ScreenUI("DimensionsUI") {
    AddToClassList("dimensions");
    _digitalPad = new ::DigitalPad(std::move(onConfirm), "styles/NumPadStyle");
    // Shown in place for as long as the screen is.
    _digitalPad->AddToClassList("active");
    Add(_digitalPad);
}

DimensionsScreen::~DimensionsScreen() {
    // Cleared only if it still points here, so a screen initialised later keeps its registration.
    if (_instance == this) _instance = nullptr;
}

void DimensionsScreen::Initialize() {
    _instance = this;
    auto* ui = new DimensionsUI([this](float v) { OnDimensionValueConfirmed(v); });
    _digitalPad = ui->DigitalPad();
    _screenUI.Reset(ui);
    _sidebarButtons = {new ActionButton([this] { Manager()->SetActive(ScreenType::Setup); },
                                        Text(Internationalization::I18n::Current().common.sideBarCommon.BackBtn),
                                        ActionButton::Color::Blue, true, {}, "Back")};
}

void DimensionsScreen::OnScreenEnter() {
    Screen::OnScreenEnter();
    // A field is already set when ActivateField caused the switch, and that choice is kept.
    // Otherwise one is picked here.
    if (_activeField || TryActivateUnfilledOrFirstField()) {
        if (auto* view = IGridView::Instance()) view->SetActiveDimensionFields(true);
    } else {
        Manager()->SetActive(ScreenType::Setup);
    }
}

void DimensionsScreen::OnScreenExit() {
    if (_activeField) _activeField->SetActiveField(false);
    // Forgotten on leaving, so the next entry starts from an unfilled field and not from the last
    // one edited.
    _activeField = nullptr;
    if (auto* view = IGridView::Instance()) view->SetActiveDimensionFields(false);
    Screen::OnScreenExit();
}

void DimensionsScreen::ActivateField(IDimensionField* field) {
    // Null means no field is to be active; the screen itself isn't switched.
    if (!field) {
        if (_activeField) _activeField->SetActiveField(false);
        _activeField = nullptr;
        return;
    }
    if (_activeField && _activeField != field) _activeField->SetActiveField(false);
    _activeField = field;
    field->SetActiveField(true);
    if (_digitalPad) _digitalPad->SetValue(field->Value());
    // Reached from another screen, this brings the dimensions screen up. _activeField is set
    // beforehand so that OnScreenEnter finds it.
    if (Manager() && Manager()->Active() != this) Manager()->SetActive(this);
}

bool DimensionsScreen::TryActivateUnfilledOrFirstField() {
    auto* view = IGridView::Instance();
    auto* setup = SetupModel::Instance();
    if (!view || !setup) return false;
    auto [axis, id] = setup->GetUnFilledDimension();
    IDimensionField* field = view->GetDimensionField(axis, id);
    // When the model's axis and id match no field in the view, the first field there is serves
    // instead, horizontal ones before vertical ones.
    if (!field) field = GetFirstAvailableField();
    if (!field) return false;
    ActivateField(field);
    return true;
}

IDimensionField* DimensionsScreen::GetFirstAvailableField() const {
    auto* view = IGridView::Instance();
    if (!view) return nullptr;
    auto horizontal = view->GetDimensionFields(DimensionAxisType::Horizontal);
    if (!horizontal.empty()) return horizontal.front();
    auto vertical = view->GetDimensionFields(DimensionAxisType::Vertical);
    if (!vertical.empty()) return vertical.front();
    return nullptr;
}

void DimensionsScreen::OnDimensionValueConfirmed(float value) {
    if (!_activeField) return;
    // The model has to get the value first, because NextField asks it whether all dimensions are
    // filled.
    if (auto* setup = SetupModel::Instance()) setup->SetDimensionValue(_activeField->Axis(), _activeField->Id(), value);
    _activeField->SetValue(NumberText(value));
    NextField();
}

void DimensionsScreen::NextField() {
    auto* setup = SetupModel::Instance();
    if (setup && setup->IsDimensionsFilled()) {
        Manager()->SetActive(ScreenType::Setup);
        return;
    }
    if (!_activeField) {
        if (!TryActivateUnfilledOrFirstField()) Manager()->SetActive(ScreenType::Setup);
        return;
    }
    auto* view = IGridView::Instance();
    IDimensionField* candidate = nullptr;
    if (view) {
        const bool horizontal = _activeField->Axis() == DimensionAxisType::Horizontal;
        auto fields = view->GetDimensionFields(_activeField->Axis());
        // Horizontal fields are walked upwards and vertical ones downwards, and each end leads to
        // the other axis. With three horizontal and two vertical fields the order is H0, H1, H2,
        // V1, V0 and H0 again. Filled fields are not skipped. The id serves as an index into the
        // list, so the view must return the fields in id order.
        const int next = horizontal ? _activeField->Id() + 1 : _activeField->Id() - 1;
        if (next >= 0 && next < static_cast<int>(fields.size())) {
            candidate = fields[static_cast<size_t>(next)];
        } else if (horizontal) {
            auto vertical = view->GetDimensionFields(DimensionAxisType::Vertical);
            if (!vertical.empty()) candidate = vertical.back();
        } else {
            auto horizontalFields = view->GetDimensionFields(DimensionAxisType::Horizontal);
            if (!horizontalFields.empty()) candidate = horizontalFields.front();
        }
    }
    // Reached without a candidate when there is no view or the other axis has no fields; a grid
    // with horizontal fields alone thus starts over at its first one.
    if (!candidate) candidate = GetFirstAvailableField();
    if (candidate) {
        ActivateField(candidate);
    } else {
        // No field exists at all, so there is nothing to enter on this screen.
        Manager()->SetActive(ScreenType::Setup);
    }
}

}  // namespace Geometry
