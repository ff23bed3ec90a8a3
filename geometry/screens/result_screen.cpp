/*
 * Ties the result screen to ResultModel. Initialize builds the side-bar buttons and the icon
 * switch, then subscribes to the model, so a new result, new base points or a changed mode reach
 * the visualiser, the grid view and the button colours through reactions. Enter runs as a
 * coroutine on entry and shows the visualiser only if a result came out and the screen is still
 * active. OnScreenExit sets the grid view back.
 */
#include "geometry/screens/result_screen.h"

#include "core/l10n/i18n.h"
#include "geometry/model/result_model.h"
#include "geometry/views/flatness_view.h"

namespace Geometry {

namespace {
QString Text(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

ResultUI::ResultUI(std::function<void(ResultVisualizerType)> changeVisualizer) : ScreenUI("ResultUI") {
    AddToClassList("result");
    _switch = new SwitchItems(
        {"buttons/charts-icon", "buttons/flatness-icon"},
        [changeVisualizer = std::move(changeVisualizer)](uint32_t value) {
            // The switch's value is cast straight to the enumeration, and the reaction in
            // Initialize casts the other way, so the options must stay in step with the numbers of
            // ResultVisualizerType.
            if (changeVisualizer) changeVisualizer(static_cast<ResultVisualizerType>(value));
        },
        0, "switch-options", SwitchItems::Type::Icons, "SwitchItems");
    // Both icon options whole inside the switch's width.
    for (auto* option : _switch->Options()) option->Style().SetWidth(platform::ui::Length::Px(96));
    // A row of its own centres the switch (its own sheet aligns it to the start).
    auto* row = new platform::ui::Element();
    row->AddToClassList("result__switch-row");
    row->SetPickingMode(platform::ui::PickingMode::Ignore);
    row->Add(_switch);
    Add(row);
}

ResultScreen::~ResultScreen() {
    *_alive = false;
    // Two of the reactions capture this, so a model change after destruction would run on a dead
    // screen if they were not undone. The slots are empty when Initialize found no model.
    for (auto& undo : _unBind) {
        if (undo) undo();
        undo = nullptr;
    }
}

void ResultScreen::Initialize() {
    if (_resultVisualizer) _resultVisualizer->Initialize();
    const auto& i18n = Internationalization::I18n::Current();
    _back = new ActionButton(
        [this] {
            if (Manager()) Manager()->SetActive(ScreenType::Measurement);
        },
        Text(i18n.common.sideBarCommon.BackBtn), ActionButton::Color::Blue, true, {}, "Back");
    _basePoints = new ActionButton(
        [] {
            if (auto* r = ResultModel::Instance()) r->ToggleBasePointSelectionMode();
        },
        Text(i18n.result.sideBarResult.BasePointsBtn), ActionButton::Color::Blue, true, {}, "edit-icon");
    _autoBase = new ActionButton(
        [] {
            if (auto* r = ResultModel::Instance()) r->RecalculateWithAutoBase();
        },
        Text(i18n.result.sideBarResult.AutoBaseBtn), ActionButton::Color::Blue, true, {}, "restart-icon-btn");
    // The manager takes ownership of the buttons in this list once Initialize returns, so a button
    // left out of it would have no owner.
    _sidebarButtons = {_back, _basePoints, _autoBase};
    _screenUI.Reset(new ResultUI([this](ResultVisualizerType type) { OnVisualizerChosen(type); }));

    auto* result = ResultModel::Instance();
    if (!result) return;
    _unBind[0] = platform::Reaction<ResultModel::ResultPtr>(
        result->Lifetime(), [result] { return result->Result(); },
        [this](const ResultModel::ResultPtr& r) {
            // A null result is passed over, so the visualiser keeps its last figures until a new
            // result arrives.
            if (r && _resultVisualizer) _resultVisualizer->Apply(r->Residuals, r->Max);
        },
        false);
    _unBind[1] = platform::Reaction<std::vector<int>>(
        result->Lifetime(), [result] { return result->BasePointIndices(); },
        [](const std::vector<int>& indices) {
            if (auto* view = FlatnessView::Instance()) view->SetBasePointHighlights(indices);
        },
        true);
    _unBind[2] = platform::Reaction<std::pair<bool, bool>>(
        result->Lifetime(), [result] { return std::pair{result->IsBasePointSelectionMode(), result->IsManualBaseApplied()}; },
        [this](const std::pair<bool, bool>& state) {
            const auto& texts = Internationalization::I18n::Current().result.sideBarResult;
            _basePoints->ChangeColor(state.first ? ActionButton::Color::Green : ActionButton::Color::Blue);
            // The caption is the same in both states; only the colour shows whether selection mode
            // is on.
            _basePoints->SetText(Text(texts.BasePointsBtn));
            _autoBase->ChangeColor(state.second ? ActionButton::Color::Orange : ActionButton::Color::Blue);
            if (state.first && _resultVisualizer) {
                _resultVisualizer->ChangeVisualizer(ResultVisualizerType::HeightColumn);
                // The switch has to follow the forced change, or its icon would disagree with the
                // visualiser shown. Should SetValue report back through OnVisualizerChosen, that
                // just picks the columns again and leaves selection mode on.
                if (UI() && UI()->Switch()) UI()->Switch()->SetValue(static_cast<uint32_t>(ResultVisualizerType::HeightColumn));
            }
        },
        true);
}

void ResultScreen::OnVisualizerChosen(ResultVisualizerType type) {
    // Base points are chosen on the columns.
    if (type == ResultVisualizerType::SurfaceChart) {
        if (auto* r = ResultModel::Instance()) r->SetBasePointSelectionMode(false);
    }
    if (_resultVisualizer) _resultVisualizer->ChangeVisualizer(type);
}

void ResultScreen::OnScreenEnter() {
    // The base puts up the UI and the buttons first, so the user can already go back while the
    // calculation runs.
    Screen::OnScreenEnter();
    _entry = Enter();
    platform::Forget(_entry, "geometry result entry");
}

platform::Task<void> ResultScreen::Enter() {
    // The copy keeps the flag readable after the wait even if the screen is gone by then. That is
    // why !*alive is tested first below: the tests after it read members.
    auto alive = _alive;
    auto* result = ResultModel::Instance();
    if (!result) co_return;
    const bool available = co_await result->CalculateResultForCurrentMeasurements();
    // If the user left during the calculation, OnScreenExit has already restored the grid; going
    // on would flatten it again under another screen.
    if (!*alive || !available || !Manager() || !Manager()->IsActive(ScreenType::Result)) co_return;
    if (auto* view = FlatnessView::Instance()) {
        view->SetActiveOrbitCamera(false);
        view->SetTransparent(true);
        view->SetBasePointHighlights(result->BasePointIndices());
    }
    if (_resultVisualizer) _resultVisualizer->Show();
}

void ResultScreen::OnScreenExit() {
    if (auto* r = ResultModel::Instance()) r->SetBasePointSelectionMode(false);
    if (_resultVisualizer) _resultVisualizer->Hide();
    if (auto* view = FlatnessView::Instance()) {
        // These run even when Enter stopped early, so they set the normal state outright and don't
        // depend on what Enter did.
        view->SetActiveOrbitCamera(true);
        view->SetTransparent(false);
        view->SetBasePointHighlights(std::vector<int>{});
    }
    Screen::OnScreenExit();
}

}  // namespace Geometry
