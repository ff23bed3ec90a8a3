/*
 * Holds the published models in one map for the whole process, from root element to trimmed key to
 * model. The first registration on a root creates its inner map, and the root's destruction drops
 * it. An element's lookup goes through its panel to TryGet. There is no locking, so calls have to
 * stay on one thread.
 */
#include "ui/kit/reactive_model_registry.h"

#include <map>

#include "platform/qt/panel.h"

namespace {

using Models = std::map<std::string, BindingModel>;

// The map is built on the first call, so it is ready even for code that runs during static
// initialisation.
std::map<const platform::ui::Element*, Models>& Contexts() {
    static std::map<const platform::ui::Element*, Models> contexts;
    return contexts;
}

}  // namespace

bool ReactiveModelRegistry::IsBlank(const std::string& key) { return key.find_first_not_of(" \t\r\n") == std::string::npos; }

std::string ReactiveModelRegistry::Trim(const std::string& key) {
    const auto first = key.find_first_not_of(" \t\r\n");
    // For a blank key, substr below would start at npos and throw.
    if (first == std::string::npos) return {};
    const auto last = key.find_last_not_of(" \t\r\n");
    return key.substr(first, last - first + 1);
}

void ReactiveModelRegistry::Register(const platform::ui::Element* root, const std::string& key, const BindingModel& model) {
    if (!root || !model || IsBlank(key)) return;
    auto [it, inserted] = Contexts().try_emplace(root);
    // Connected only when the inner map is created: ten keys on one root give one handler, not
    // ten.
    if (inserted) {
        // A new element at the same address must not find the models of a deleted one.
        QObject::connect(root, &QObject::destroyed, [root] { Contexts().erase(root); });
    }
    it->second[Trim(key)] = model;
}

void ReactiveModelRegistry::Register(const platform::ui::Element* root, const BindingModel& model) {
    if (!model) return;
    Register(root, model.ShortName(), model);
    if (!model.FullName().empty()) Register(root, model.FullName(), model);
}

void ReactiveModelRegistry::Unregister(const platform::ui::Element* root, const std::string& key, const BindingModel& model) {
    if (!root || !model || IsBlank(key)) return;
    auto it = Contexts().find(root);
    if (it == Contexts().end()) return;
    auto entry = it->second.find(Trim(key));
    // If a second model has replaced the first under "Settings" and the first is then withdrawn,
    // SameModel fails and the second stays. The inner map remains even when its last key goes,
    // which keeps the handler above from being connected again.
    if (entry != it->second.end() && entry->second.SameModel(model)) it->second.erase(entry);
}

bool ReactiveModelRegistry::TryGet(const platform::ui::Element* root, const std::string& key, BindingModel& model) {
    // Reset up front, so a failed lookup cannot leave the caller with the model it passed in.
    model = BindingModel();
    if (!root || IsBlank(key)) return false;
    auto it = Contexts().find(root);
    if (it == Contexts().end()) return false;
    auto entry = it->second.find(Trim(key));
    if (entry == it->second.end()) return false;
    model = entry->second;
    return true;
}

bool ReactiveModelRegistry::TryGetForElement(const platform::ui::Element* element, const std::string& key,
                                             BindingModel& model) {
    model = BindingModel();
    if (!element || !element->GetPanel()) return false;
    return TryGet(element->GetPanel(), key, model);
}

void ReactiveModelRegistry::Clear(const platform::ui::Element* root) { Contexts().erase(root); }
