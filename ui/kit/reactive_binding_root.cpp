/*
 * Ties a markup subtree to a published model as the element moves between panels. A panel change
 * drops the old bindings and calls TryBind, which binds at once or starts a repeating schedule
 * that calls it again until the key resolves. _model doubles as the bound flag.
 */
#include "ui/kit/reactive_binding_root.h"

#include "platform/qt/markup.h"
#include "ui/kit/reactive_model_registry.h"

ReactiveBindingRoot::ReactiveBindingRoot() = default;

ReactiveBindingRoot::~ReactiveBindingRoot() { Unbind(); }

void ReactiveBindingRoot::OnPanelChanged() {
    // Another panel publishes other models: what was bound goes, and the new panel is asked.
    Unbind();
    if (GetPanel()) TryBind();
}

void ReactiveBindingRoot::TryBind() {
    // Once bound, a key changed through SetModelKey has no effect until Unbind clears _model.
    if (_model) return;
    BindingModel model;
    if (ReactiveModelRegistry::TryGetForElement(this, _modelKey.toStdString(), model)) {
        if (_bindSchedule) {
            _bindSchedule->Pause();
            _bindSchedule.reset();
        }
        _model = model;
        ReactiveBinder::BindTree(this, _model, _unbinders);
        return;
    }
    // A failed retry finds the schedule already set and does not start a second one.
    if (!_bindSchedule && GetPanel()) {
        _bindSchedule = Schedule().Execute([this] { TryBind(); });
        _bindSchedule->StartingIn(RETRY_INTERVAL_MS).Every(RETRY_INTERVAL_MS);
    }
}

void ReactiveBindingRoot::Unbind() {
    if (_bindSchedule) {
        _bindSchedule->Pause();
        _bindSchedule.reset();
    }
    // Moved out first, so an undo that leads back into Unbind finds an empty list.
    auto unbinders = std::move(_unbinders);
    _unbinders.clear();
    for (auto& undo : unbinders) {
        if (undo) undo();
    }
    _model = BindingModel();
}

void ReactiveBindingRoot::RegisterMarkup() {
    platform::ui::Markup::Register<ReactiveBindingRoot>(
        "ReactiveBindingRoot", [](ReactiveBindingRoot& root, const platform::ui::MarkupAttributes& a) {
            if (auto key = a.String("model")) root.SetModelKey(*key);
        });
}
