/*
 * Publishes a component's models in ReactiveModelRegistry under the root element of its UI
 * document, and keeps a list of the published pairs so that disabling can withdraw them. Enabling
 * finds the root first, then registers the constructor's entries. Both Register overloads can add
 * further models, and they end in the same RegisterKey.
 */
#include "ui/kit/reactive_binding_context.h"

#include "ui/kit/reactive_model_registry.h"

ReactiveBindingContext::ReactiveBindingContext(std::vector<Entry> models, platform::ui::UIDocument* document)
    : _uiDocument(document), _models(std::move(models)) {}

void ReactiveBindingContext::Awake() {
    if (!_uiDocument) _uiDocument = Object().GetComponent<platform::ui::UIDocument>();
}

void ReactiveBindingContext::OnEnable() {
    EnsureRoot();
    RegisterSerialized();
}

void ReactiveBindingContext::OnDisable() { UnregisterAll(); }

void ReactiveBindingContext::EnsureRoot() {
    // Looked up once and kept, so that registering and withdrawing address the same root in the
    // registry.
    if (!_root && _uiDocument) _root = _uiDocument->RootVisualElement();
}

void ReactiveBindingContext::RegisterSerialized() {
    // Without a root nothing is recorded either, so a later enable can try again.
    if (!_root || !_registered.empty() || _models.empty()) return;
    for (const auto& entry : _models) {
        if (!entry.Model) continue;
        if (ReactiveModelRegistry::IsBlank(entry.Key)) {
            RegisterDefaultKeys(entry.Model);
        } else {
            RegisterKey(entry.Key, entry.Model);
        }
    }
}

void ReactiveBindingContext::Register(const BindingModel& model) {
    if (!model) return;
    EnsureRoot();
    if (_root) RegisterDefaultKeys(model);
}

void ReactiveBindingContext::Register(const std::string& key, const BindingModel& model) {
    if (!model) return;
    EnsureRoot();
    if (_root) RegisterKey(key, model);
}

void ReactiveBindingContext::RegisterDefaultKeys(const BindingModel& model) {
    RegisterKey(model.ShortName(), model);
    if (!model.FullName().empty()) RegisterKey(model.FullName(), model);
}

void ReactiveBindingContext::RegisterKey(const std::string& key, const BindingModel& model) {
    if (ReactiveModelRegistry::IsBlank(key)) return;
    const std::string trimmed = ReactiveModelRegistry::Trim(key);
    ReactiveModelRegistry::Register(_root, trimmed, model);
    // The model is kept with its key because Unregister compares it: a key that another model has
    // since taken over is left alone.
    _registered.emplace_back(trimmed, model);
}

void ReactiveBindingContext::UnregisterAll() {
    if (!_root || _registered.empty()) return;
    for (const auto& [key, model] : _registered) ReactiveModelRegistry::Unregister(_root, key, model);
    _registered.clear();
}
