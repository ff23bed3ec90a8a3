#pragma once
// Binding of elements to reactive models by a dotted path of field names.
//
// How to bind. A model is bindable through its field description: the AO_FIELDS or
// AO_NAMED_FIELDS list of core/storage/fields.h, the same list that gives records their JSON keys
// (a path "Dimensions.Coupling" follows the names of those lists, into nested records, through
// Observable, Computed, pointer and optional members). From code, bind one element and keep the
// undo:
//
//     auto undo = ReactiveBinder::Bind(*label, BindingModel::Of(*MeasurementSetup::Instance()), "Rpm");
//
// An element that shows a value (INotifyValueChanged<T>: text field, counter, toggle) shows the
// member converted to T and, when the member can be written, writes the user's changes back;
// any other text element shows the member as invariant text (or through the given format). From
// markup, publish the model with a ReactiveBindingContext on the UI document and wrap the
// elements in a root that names it:
//
//     <ReactiveBindingRoot model="MeasurementSetup">
//       <Label binding-path="Rpm"/>
//     </ReactiveBindingRoot>
//
// A binding ends when its undo runs, when its element is deleted, or when the model's lifetime
// ends, whichever comes first; the undo may run any number of times, also after the others. A
// path that names nothing writes one warning per distinct text for the run and binds nothing.
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "platform/core/reactive.h"
#include "platform/qt/element.h"
#include "ui/kit/binding_accessor.h"

// A model as the binder sees it: the object, how paths resolve on its type, its names and the
// lifetime its reactions live on. Copies refer to the same model.
class BindingModel {
public:
    BindingModel() = default;

    template <Libraries::Fields::Described T>
    static BindingModel Of(T& model, platform::Lifetime& lifetime) {
        BindingModel m;
        m._object = &model;
        m._type = std::type_index(typeid(T));
        m._resolve = &Binding::CreateAccessor<T>;
        m.SetNames(typeid(T).name());
        m._lifetime = &lifetime;
        m.WatchLifetime();
        return m;
    }
    // A model that owns its lifetime (the scene's models).
    template <Libraries::Fields::Described T>
        requires requires(T& t) {
            { t.Lifetime() } -> std::same_as<platform::Lifetime&>;
        }
    static BindingModel Of(T& model) {
        return Of(model, model.Lifetime());
    }

    explicit operator bool() const { return _object != nullptr; }
    bool IsAlive() const { return _alive && *_alive; }
    void* Object() const { return _object; }
    std::type_index Type() const { return _type; }
    // "Settings" and "Models.Settings" for Models::Settings.
    const std::string& ShortName() const { return _shortName; }
    const std::string& FullName() const { return _fullName; }
    platform::Lifetime* Lifetime() const { return _lifetime; }
    bool SameModel(const BindingModel& other) const { return _object == other._object && _type == other._type; }

    std::shared_ptr<const Binding::BindingAccessor> Resolve(const std::string& path, Binding::ResolveError& error) const {
        return _resolve(path, error);
    }

private:
    using Resolver = std::shared_ptr<const Binding::BindingAccessor> (*)(const std::string&, Binding::ResolveError&);
    void SetNames(const char* mangled);
    void WatchLifetime();

    void* _object = nullptr;
    std::type_index _type = std::type_index(typeid(void));
    Resolver _resolve = nullptr;
    std::string _shortName;
    std::string _fullName;
    platform::Lifetime* _lifetime = nullptr;
    std::shared_ptr<bool> _alive;
};

class ReactiveBinder {
public:
    // Text shown by a text element; the default is Binding::FormatValue.
    using Format = std::function<QString(const Binding::BoundValue&)>;

    // Binds the element to the path (trimmed) of the model. Returns the undo; an empty path, an
    // element with nothing to show, a dead model or a path that names nothing bind nothing and
    // give an undo that does nothing.
    static platform::Unsubscribe Bind(platform::ui::Element& element, const BindingModel& model, const QString& path,
                                      Format format = {});
    // Binds the root and every element below it that has a binding path, except the subtrees of
    // nested binding roots; appends each undo.
    static void BindTree(platform::ui::Element* root, const BindingModel& model, std::vector<platform::Unsubscribe>& unbinders);

    // Writes the warning to the log the first time this exact text occurs in the run.
    static void WarnOnce(const std::string& message);
    // Bindings made and not yet ended (diagnostics and tests).
    static int LiveBindings();
};
