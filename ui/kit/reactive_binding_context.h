#pragma once
// A scene component that publishes models for one UI document: while it is enabled its entries
// are registered under the document's panel (a blank key registers a model under its type's short
// and full names), and disabling it withdraws exactly those registrations.
//
//     ui.AddComponent<ReactiveBindingContext>(std::vector<ReactiveBindingContext::Entry>{
//         {"", BindingModel::Of(*Models::Settings::Instance())}});
#include <string>
#include <utility>
#include <vector>

#include "platform/qt/scene.h"
#include "platform/qt/ui_document.h"
#include "ui/kit/reactive_binder.h"

class ReactiveBindingContext : public platform::scene::Component {
public:
    struct Entry {
        std::string Key;
        BindingModel Model;
    };

    // Without a document, the document of the same scene object is used.
    explicit ReactiveBindingContext(std::vector<Entry> models = {}, platform::ui::UIDocument* document = nullptr);

    void Register(const BindingModel& model);
    void Register(const std::string& key, const BindingModel& model);
    const std::vector<std::pair<std::string, BindingModel>>& Registered() const { return _registered; }

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    void EnsureRoot();
    void RegisterSerialized();
    void RegisterDefaultKeys(const BindingModel& model);
    void RegisterKey(const std::string& key, const BindingModel& model);
    void UnregisterAll();

    platform::ui::UIDocument* _uiDocument;
    std::vector<Entry> _models;
    platform::ui::Element* _root = nullptr;
    std::vector<std::pair<std::string, BindingModel>> _registered;
};
