#pragma once
// Models published for the element tree of one UI document, by text key. The registration root is
// the document's panel, which is also the top of the tree that its elements are attached to, so an
// element finds the models of the document it is shown in. Keys are trimmed and compared exactly.
#include <string>

#include "platform/qt/element.h"
#include "ui/kit/reactive_binder.h"

class ReactiveModelRegistry {
public:
    // Ignored without a root or a model, or with a blank key; replaces a model under the same key.
    static void Register(const platform::ui::Element* root, const std::string& key, const BindingModel& model);
    // Under the type's short name and its full name ("Settings", "Models.Settings").
    static void Register(const platform::ui::Element* root, const BindingModel& model);
    // Removes the key only while it still maps to this very model.
    static void Unregister(const platform::ui::Element* root, const std::string& key, const BindingModel& model);
    static bool TryGet(const platform::ui::Element* root, const std::string& key, BindingModel& model);
    // Through the panel the element is attached to.
    static bool TryGetForElement(const platform::ui::Element* element, const std::string& key, BindingModel& model);
    static void Clear(const platform::ui::Element* root);

    static bool IsBlank(const std::string& key);
    static std::string Trim(const std::string& key);
};
