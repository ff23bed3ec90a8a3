/*
 * Shows the GOST and standard tolerances as two tabs in a panel that slides in from the right. A
 * click on a tab head only changes the type in the tolerances model; a reaction to the model then
 * switches the tab, so changes made elsewhere take the same path. Two flags decide whether the
 * panel is in view: whether it has been shown, and whether the tolerance dialog is covering for
 * it. Show starts the reactions, and Hide or the destructor ends them.
 */
#include "screens/setup/tolerances_ui.h"

#include <QPointer>
#include <stdexcept>

#include "core/l10n/i18n.h"
#include "platform/core/awaitables.h"
#include "platform/core/reactive.h"
#include "platform/qt/style_sheet.h"
#include "platform/qt/ui_events.h"
#include "screens/setup/gost_tolerances.h"
#include "screens/setup/standard_tolerances.h"
#include "screens/setup/tolerance_input_dialog_controller.h"

using platform::ui::Element;
using platform::ui::Length;

TolerancesUI::TolerancesUI() {
    if (auto sheet = platform::ui::StyleSheet::Load(StyleResource)) AddStyleSheet(sheet);
    AddToClassList("tolerances");
    auto* tabs = new Element();
    tabs->AddToClassList("tolerances-tabs");
    HierarchyAdd(tabs);
    auto* header = new Element();
    header->AddToClassList("tolerances-tabs__header");
    auto* content = new Element();
    content->AddToClassList("tolerances-tabs__content");
    tabs->HierarchyAdd(header);
    tabs->HierarchyAdd(content);
    const auto& i18n = Internationalization::I18n::Current().tolerances;
    _gost = new GOST();
    _standard = new Standard();
    _gostTab = CreateTab(QString::fromStdString(i18n.GostTab), Models::ToleranceType::GOST, _gost, TabLocation::Left);
    _standardTab = CreateTab(QString::fromStdString(i18n.StandardTab), Models::ToleranceType::Standard, _standard,
                             TabLocation::Right);
    header->HierarchyAdd(_gostTab.first);
    header->HierarchyAdd(_standardTab.first);
    content->HierarchyAdd(_gostTab.second);
    content->HierarchyAdd(_standardTab.second);
    // Starts out of view, so the first Show has a position to move in from.
    SetVisibleStyle(false);
    // The dialog's event is static and outlives the panel, so the subscription is dropped on
    // leaving the tree and taken up again on return.
    RegisterCallback<platform::ui::AttachToPanelEvent>([this](platform::ui::AttachToPanelEvent&) { SubscribeToDialogEvents(); });
    RegisterCallback<platform::ui::DetachFromPanelEvent>([this](platform::ui::DetachFromPanelEvent&) {
        UnsubscribeFromDialogEvents();
    });
}

TolerancesUI::~TolerancesUI() {
    UnsubscribeFromDialogEvents();
    // The reactions hold a plain pointer to this panel and must end with it. After a Hide the list
    // is already empty.
    for (auto& undo : _unBind) undo();
}

TolerancesUI::Tab TolerancesUI::CreateTab(const QString& caption, Models::ToleranceType type, Element* panel,
                                          TabLocation location) {
    auto* head = new platform::ui::Label(caption);
    head->AddToClassList("tolerances-tabs__tab-head");
    if (location != TabLocation::Middle) {
        auto* corner = new Element();
        // The corner piece sits on the side facing the other tab: bottom right for the left head,
        // bottom left for the right one. A middle tab gets none.
        corner->AddToClassList(location == TabLocation::Left ? "union-border-bottom-right" : "union-border-bottom-left");
        // Lets clicks on the corner through to the head beneath.
        corner->SetPickingMode(platform::ui::PickingMode::Ignore);
        head->HierarchyAdd(corner);
    }
    head->RegisterCallback<platform::ui::ClickEvent>([type](platform::ui::ClickEvent&) {
        if (auto* model = Models::Tolerances::Instance()) model->SelectToleranceType(type);
    });
    head->setCursor(Qt::PointingHandCursor);
    auto* wrapper = new Element();
    wrapper->AddToClassList("tolerances-tabs__tab-content");
    if (location == TabLocation::Left) wrapper->Style().SetBorderRadius(0, 20, 0, 0);
    if (location == TabLocation::Right) wrapper->Style().SetBorderRadius(20, 0, 0, 0);
    // Both contents start hidden; UpdateActiveTab displays the chosen one.
    wrapper->Style().SetDisplay(platform::ui::Display::None);
    wrapper->HierarchyAdd(panel);
    return {head, wrapper};
}

void TolerancesUI::Show() {
    if (_isVisible) return;
    _isVisible = true;
    // Harmless when the attach event has already subscribed, since a second call returns early.
    SubscribeToDialogEvents();
    QPointer<TolerancesUI> self(this);
    Schedule()
        .Execute([self] {
            // The state is read when the timer fires, not when it is set. A Hide or an opened
            // dialog in the meantime therefore keeps the panel out of view.
            if (self) self->ApplyVisibility();
        })
        ->StartingIn(ShowDelayMs);
    auto* model = Models::Tolerances::Instance();
    // Without a model the panel still appears, but nothing drives its tabs.
    if (!model) return;
    _unBind.push_back(platform::Reaction<Models::ToleranceType>(
        model->Lifetime(), [model] { return model->SelectedToleranceType(); },
        [this](const Models::ToleranceType& type) { UpdateActiveTab(type); }));
    _unBind.push_back(platform::Reaction<ToleranceGOST::Accuracy>(
        model->Lifetime(), [model] { return model->SelectedAccuracyGOST(); },
        [this](const ToleranceGOST::Accuracy& accuracy) { _gost->SetAccuracy(accuracy); }));
}

platform::Task<void> TolerancesUI::Hide(bool hideDialog) {
    if (!_isVisible) co_return;
    // Both flags are cleared before the dialog is asked to close, so the dialog's closing event
    // finds nothing to restore and can't bring the panel back.
    _isVisible = false;
    _isHiddenByDialog = false;
    if (hideDialog) {
        if (auto* dialog = ToleranceInputDialogController::Instance()) dialog->Hide();
    }
    SetVisibleStyle(false);
    for (auto& undo : _unBind) undo();
    // Emptied so that the destructor doesn't undo the same reactions again, and a later Show
    // starts with a fresh list.
    _unBind.clear();
    // Gives the slide time to finish; the caller removes the panel from the tree after awaiting
    // this.
    co_await platform::Delay(HideMs);
}

void TolerancesUI::UpdateActiveTab(Models::ToleranceType type) {
    if (type != Models::ToleranceType::Standard && type != Models::ToleranceType::GOST) {
        // Thrown before anything changes, so the former tab stays active.
        throw std::out_of_range("selectedType");
    }
    // Null until the first choice, when there is no former tab to put away.
    if (_activeTab) {
        _activeTab->first->RemoveFromClassList(StyleHeadActive);
        _activeTab->second->Style().SetDisplay(platform::ui::Display::None);
    }
    _activeTab = type == Models::ToleranceType::GOST ? &_gostTab : &_standardTab;
    _activeTab->first->AddToClassList(StyleHeadActive);
    _activeTab->second->Style().SetDisplay(platform::ui::Display::Flex);
}

void TolerancesUI::SetVisibleStyle(bool visible) {
    // Hidden means moved 550 px to the right and fully transparent; the panel keeps its place in
    // the tree.
    Style().SetTranslate({Length::Px(visible ? 0.0f : 550.0f), Length::Px(0)});
    Style().SetOpacity(visible ? 1.0f : 0.0f);
}

void TolerancesUI::ApplyVisibility() { SetVisibleStyle(_isVisible && !_isHiddenByDialog); }

void TolerancesUI::SubscribeToDialogEvents() {
    // The stored undo doubles as the sign of being subscribed, which keeps it to one subscription
    // however often attach and Show call this.
    if (_dialogSubscription) return;
    _dialogSubscription = ToleranceInputDialogController::DialogVisibilityChanged().Subscribe(
        [this](bool visible) { OnDialogVisibilityChanged(visible); });
}

void TolerancesUI::UnsubscribeFromDialogEvents() {
    if (!_dialogSubscription) return;
    auto undo = std::move(_dialogSubscription);
    // Set to null explicitly, since a moved-from callback need not be empty, and done before the
    // undo runs so that the member already reads as unsubscribed.
    _dialogSubscription = nullptr;
    undo();
}

void TolerancesUI::OnDialogVisibilityChanged(bool dialogVisible) {
    // Only a panel in use gives way to the dialog, and the flag records that it did. Closing the
    // dialog brings back just such a panel; one hidden by Hide stays hidden.
    if (dialogVisible && _isVisible && !_isHiddenByDialog) {
        _isHiddenByDialog = true;
        SetVisibleStyle(false);
    } else if (!dialogVisible && _isHiddenByDialog) {
        _isHiddenByDialog = false;
        ApplyVisibility();
    }
}
