/*
 * Keeps a scrolling list of tolerance cards in step with the tolerance model. Attaching fills the
 * list and starts two reactions, one that rebuilds the cards and one that moves the selection
 * mark; detaching undoes both. Clicks go the other way: a card calls back, this class asks the
 * model to select or remove, and the list follows when a reaction runs.
 */
#include "screens/setup/standard_tolerances.h"

#include <QCollator>
#include <QPointer>
#include <algorithm>

#include "alignment/models/measurement_setup.h"
#include "alignment/models/settings.h"
#include "core/l10n/i18n.h"
#include "platform/core/awaitables.h"
#include "platform/core/reactive.h"
#include "platform/qt/panel.h"
#include "platform/qt/scroll_view.h"
#include "platform/qt/style_sheet.h"
#include "platform/qt/ui_events.h"
#include "screens/setup/standard_tolerance_card.h"
#include "ui/kit/flat_button.h"
#include "ui/kit/modal_confirm.h"
#include "screens/setup/tolerance_input_dialog_controller.h"

using Models::Tolerance;
using Models::Tolerances;

namespace {

// An id outside the standards dictionary counts as user-made, which gives its card the delete menu
// and a place before the built-in ones.
bool IsBuiltIn(const std::string& id) { return Tolerances::STANDARDS_DICTIONARY().count(id) != 0; }

}  // namespace

Standard::Standard() {
    if (auto sheet = platform::ui::StyleSheet::Load(StyleResource)) AddStyleSheet(sheet);
    if (auto sheet = platform::ui::StyleSheet::Load("FlatButton")) AddStyleSheet(sheet);
    AddToClassList("standard");
    _list = new platform::ui::ScrollView(platform::ui::ScrollViewMode::Vertical);
    _list->AddToClassList("standard__list");
    HierarchyAdd(_list);
    auto* fade = new platform::ui::Element();
    fade->AddToClassList("gradient-fade-out");
    // The fade is added after the list, so it has to let the pointer through or it could take
    // clicks meant for the cards.
    fade->SetPickingMode(platform::ui::PickingMode::Ignore);
    HierarchyAdd(fade);
    _addButton = new FlatButton(nullptr, [this] { OnAddToleranceClicked(); }, true, FlatButton::Color::Gray,
                                "standard__add-button", "buttons/plus-icon");
    HierarchyAdd(_addButton);
    RegisterCallback<platform::ui::AttachToPanelEvent>([this](platform::ui::AttachToPanelEvent&) { OnAttach(); });
    RegisterCallback<platform::ui::DetachFromPanelEvent>([this](platform::ui::DetachFromPanelEvent&) { OnDetach(); });
    // Binds at once if a panel is already there; _isBound keeps a later attach event from binding
    // a second time.
    if (GetPanel()) OnAttach();
}

// The reactions capture this, so they must be undone even if no detach event came first.
Standard::~Standard() { OnDetach(); }

std::vector<StandardToleranceCard*> Standard::OrderedCards() const {
    std::vector<StandardToleranceCard*> cards;
    for (auto* child : _list->findChildren<QObject*>()) {
        // The search is recursive and also meets the boxes and labels inside the cards; the cast
        // keeps just the cards.
        if (auto* card = dynamic_cast<StandardToleranceCard*>(child)) cards.push_back(card);
    }
    // findChildren walks in creation order, which is the list order of the last build.
    return cards;
}

void Standard::OnAttach() {
    if (_isBound) return;
    auto* model = Tolerances::Instance();
    auto* setup = MeasurementSetup::Instance();
    auto* settings = Models::Settings::Instance();
    // Without a model _isBound stays false, so the next attach tries again.
    if (!model) return;
    // The unit texts are read once per attach and reused by the rebuilds until the next one.
    _offsetUnits = setup ? QString::fromStdString(setup->FormatUnits()) : QString();
    _fissureUnits = setup && settings ? QString::fromStdString(setup->FormatFissureUnits(settings->UnitType())) : QString();
    UpdateData(*model->Personalized());
    auto& lifetime = model->Lifetime();
    // The watched pair includes the speed although the handler reads only the list: the speed is
    // there to trigger a rebuild.
    _unbinders.push_back(platform::Reaction<std::pair<Tolerances::PersonalizedPtr, float>>(
        lifetime,
        [model] {
            auto* s = MeasurementSetup::Instance();
            return std::pair{model->Personalized(), s ? s->Rpm() : 0.0f};
        },
        [this](const std::pair<Tolerances::PersonalizedPtr, float>& data) { UpdateData(*data.first); }));
    // An empty id stands for no selection and makes UpdateSelection clear the mark.
    _unbinders.push_back(platform::Reaction<std::string>(
        lifetime, [model] { return model->SelectedTolerance() ? model->SelectedTolerance()->Id : std::string(); },
        [this](const std::string& id) { UpdateSelection(id); }));
    _isBound = true;
}

void Standard::OnDetach() {
    for (auto& undo : _unbinders) undo();
    _unbinders.clear();
    // The cards themselves stay in the list; the next attach replaces them through UpdateData.
    _selectedCard = nullptr;
    _isBound = false;
}

void Standard::UpdateData(const Tolerances::PersonalizedList& personalized) {
    auto* model = Tolerances::Instance();
    const std::string selectedId = model && model->SelectedTolerance() ? model->SelectedTolerance()->Id : std::string();
    // Must be cleared before the cards are deleted, because UpdateSelection below would otherwise
    // unmark a deleted card.
    _selectedCard = nullptr;
    for (auto& [id, card] : _cards) delete card;
    _cards.clear();
    std::vector<Tolerance> all(personalized.begin(), personalized.end());
    all.insert(all.end(), Tolerances::STANDARDS().begin(), Tolerances::STANDARDS().end());
    // The selected tolerance is group 0, user-made ones 1, built-in ones 2. A selected built-in
    // band therefore comes before the user's own, whatever its speed.
    const auto group = [&selectedId](const Tolerance& t) { return t.Id == selectedId ? 0 : IsBuiltIn(t.Id) ? 2 : 1; };
    QCollator collator;
    // Within a group the lower MinRpm wins, and equal speeds go by name in locale order. Full ties
    // keep their input order, as the sort is stable.
    std::stable_sort(all.begin(), all.end(), [&](const Tolerance& a, const Tolerance& b) {
        if (group(a) != group(b)) return group(a) < group(b);
        if (a.MinRpm != b.MinRpm) return a.MinRpm < b.MinRpm;
        return collator.compare(QString::fromStdString(a.Name), QString::fromStdString(b.Name)) < 0;
    });
    for (const auto& tolerance : all) {
        auto* card = new StandardToleranceCard(
            tolerance, !IsBuiltIn(tolerance.Id), _offsetUnits, _fissureUnits,
            [this](const Tolerance& t) { OnCardSelected(t); }, [this](const Tolerance& t) { OnCardRemoveRequested(t); });
        _cards[tolerance.Id] = card;
        _list->Add(card);
    }
    UpdateSelection(selectedId);
}

// Moves the mark without sorting again, so a newly chosen card goes to the top at the next
// rebuild. An id without a card leaves nothing marked.
void Standard::UpdateSelection(const std::string& id) {
    if (_selectedCard) _selectedCard->SetSelected(false);
    _selectedCard = nullptr;
    if (id.empty()) return;
    auto it = _cards.find(id);
    if (it == _cards.end()) return;
    it->second->SetSelected(true);
    _selectedCard = it->second;
}

void Standard::OnCardSelected(const Tolerance& tolerance) {
    if (auto* model = Tolerances::Instance()) model->SelectStandardTolerance(tolerance.Id);
}

void Standard::OnCardRemoveRequested(const Tolerance& tolerance) {
    // The confirmation is shown on the panel, so there must be one.
    if (tolerance.Id.empty() || !GetPanel()) return;
    platform::Forget(RemoveAfterConfirm(tolerance), "tolerance delete");
}

// Takes a copy, because the card that owns the original may be deleted by a rebuild while the
// dialog is open.
platform::Task<void> Standard::RemoveAfterConfirm(Tolerance tolerance) {
    QPointer<Standard> self(this);
    const auto& i18n = Internationalization::I18n::Current();
    // Named arguments: g++ 12 destroys temporaries inside a co_await expression twice.
    const QString message = QString::fromStdString(i18n.tolerances.DeleteToleranceModalMsg);
    const ModalConfirm::ButtonData confirm{QString::fromStdString(i18n.common.DeleteBtn), FlatButton::Color::Red};
    const ModalConfirm::ButtonData cancel{QString::fromStdString(i18n.common.CancelBtn), FlatButton::Color::Gray};
    const ModalConfirm::Icon icon = QString("common/delete-basket-icon");
    auto shown = ModalConfirm::Show(GetPanel(), message, confirm, cancel, icon);
    const bool confirmed = co_await shown;
    if (!confirmed) co_return;
    if (auto* model = Tolerances::Instance()) model->Remove(tolerance.Id);
}

void Standard::OnAddToleranceClicked() {
    if (auto* dialog = ToleranceInputDialogController::Instance()) dialog->Show();
}
