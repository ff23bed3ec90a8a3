/*
 * Connects members of a model to elements by textual paths. Bind resolves the path to an accessor,
 * finds out how the element shows and reports a value, and starts a reaction that copies the
 * member into the element; a writable member also gets a listener for the way back. BindTree does
 * this for a whole subtree and collects the undo actions. Each connection is a shared state that
 * ends through its undo or with its element, whichever comes first. The accessor cache, the
 * warning list and the binding count are shared by the whole process and have no lock, so calls
 * belong on one thread.
 */
#include "ui/kit/reactive_binder.h"

#include <cxxabi.h>

#include <QPointer>
#include <cstdlib>
#include <map>
#include <set>

#include "core/log.h"
#include "platform/qt/text_element.h"
#include "platform/qt/value_element.h"
#include "ui/kit/reactive_binding_root.h"

using platform::Unsubscribe;
using platform::ui::Element;

// Keeps two readable names for a type. Models::List<Core::Item> becomes "Models.List<Core::Item>"
// in full and "List<Core::Item>" in short. When demangling fails, the raw name is used.
void BindingModel::SetNames(const char* mangled) {
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : mangled;
    // __cxa_demangle allocates with malloc, so free and not delete; the text has been copied, and
    // free accepts null.
    std::free(demangled);
    // Models::Settings -> "Models.Settings" and "Settings" (template arguments left as they are).
    const auto templateStart = name.find('<');
    // Cut off before the search for separators, or the last "::" might be one inside the template
    // arguments.
    const std::string head = name.substr(0, templateStart);
    const std::string tail = templateStart == std::string::npos ? std::string() : name.substr(templateStart);
    std::string dotted;
    for (size_t i = 0; i < head.size(); ++i) {
        if (head.compare(i, 2, "::") == 0) {
            dotted += '.';
            // Steps over the second colon of the pair.
            ++i;
        } else {
            dotted += head[i];
        }
    }
    const auto lastDot = dotted.rfind('.');
    _shortName = (lastDot == std::string::npos ? dotted : dotted.substr(lastDot + 1)) + tail;
    _fullName = dotted + tail;
}

// The flag turns false when the lifetime ends. The callback holds it weakly, so a lifetime that
// outlasts the model does not keep the flag, and the callback then finds nothing to do.
void BindingModel::WatchLifetime() {
    _alive = std::make_shared<bool>(true);
    std::weak_ptr<bool> alive = _alive;
    _lifetime->Register([alive] {
        if (auto a = alive.lock()) *a = false;
    });
}

namespace {

const char* const LOG_CATEGORY = "ui.kit.binding";

// Goes up with each new BindingState and down once, in Release or, without a release, in the
// destructor.
int g_liveBindings = 0;

std::map<std::string, std::shared_ptr<const Binding::BindingAccessor>>& AccessorCache() {
    static std::map<std::string, std::shared_ptr<const Binding::BindingAccessor>> cache;
    return cache;
}

std::shared_ptr<const Binding::BindingAccessor> TryGetAccessor(const BindingModel& model, const std::string& path,
                                                               Binding::ResolveError& error) {
    // The type is part of the key because the same path can lead to different members on different
    // models.
    const std::string key = std::string(model.Type().name()) + ":" + path;
    auto& cache = AccessorCache();
    if (auto it = cache.find(key); it != cache.end()) {
        error = Binding::ResolveError::None;
        return it->second;
    }
    auto accessor = model.Resolve(path, error);
    // Failures are not cached: a bad path is resolved again each time, which gives the caller its
    // error anew.
    if (accessor) cache.emplace(key, accessor);
    return accessor;
}

// One binding: its reaction, its change listener and its watch of the element's end. The watch
// owns it, so a binding lives while its element does unless its undo ends it first.
struct BindingState : std::enable_shared_from_this<BindingState> {
    QPointer<Element> Target;
    Unsubscribe StopReaction;
    Unsubscribe RemoveListener;
    QMetaObject::Connection DestroyedWatch;
    bool Released = false;

    BindingState() { ++g_liveBindings; }
    ~BindingState() {
        if (!Released) --g_liveBindings;
    }
    void Release() {
        if (Released) return;
        // Disconnecting can drop the handler that holds the last strong reference. Without this
        // one the state could be destroyed in the middle of its own method.
        auto keep = shared_from_this();
        // Set before the undo actions run, so a Release that they trigger returns at once.
        Released = true;
        --g_liveBindings;
        QObject::disconnect(DestroyedWatch);
        // The member is emptied before the call, so the action cannot be run from here a second
        // time.
        if (StopReaction) std::exchange(StopReaction, nullptr)();
        if (RemoveListener) std::exchange(RemoveListener, nullptr)();
    }
};

QString ToQString(const Binding::BoundValue& value) { return QString::fromStdString(Binding::FormatValue(value)); }

// A text element value takes any bound value in its formatted form; for other types the conversion
// can fail, and the result says so.
template <class T>
bool ToElementValue(const Binding::BoundValue& value, T& out) {
    if constexpr (std::is_same_v<T, QString>) {
        out = ToQString(value);
        return true;
    } else {
        return Binding::TryConvert(value, out);
    }
}

template <class T>
Binding::BoundValue FromElementValue(const T& value) {
    if constexpr (std::is_same_v<T, QString>) {
        return value.toStdString();
    } else {
        return Binding::ToBound(value);
    }
}

// How the element shows a value and reports the user's changes, for the value types elements have.
struct ElementSide {
    std::function<void(const Binding::BoundValue&)> Apply;
    // Left empty for an element that merely shows text, which makes its binding one-way.
    std::function<Unsubscribe(std::function<void(const Binding::BoundValue&)>)> Listen;
};

// Returns false when the element does not hold a value of type T, so that SideOf can try the next
// type. The raw valueElement is the same object as target, whose null check therefore covers it.
template <class T>
bool TryValueSide(Element& element, ElementSide& side) {
    auto* valueElement = dynamic_cast<platform::ui::INotifyValueChanged<T>*>(&element);
    if (!valueElement) return false;
    QPointer<Element> target(&element);
    side.Apply = [target, valueElement](const Binding::BoundValue& value) {
        if (!target) return;
        T converted{};
        // A model value that the element cannot take leaves the element as it was.
        if (ToElementValue(value, converted)) valueElement->SetValueWithoutNotify(converted);
    };
    side.Listen = [target](std::function<void(const Binding::BoundValue&)> write) -> Unsubscribe {
        if (!target) return {};
        Element* self = target.data();
        return target->RegisterCallback<platform::ui::ChangeEvent<T>>([self, write](platform::ui::ChangeEvent<T>& e) {
            // Changes of a value element inside this one are not this element's value.
            if (e.Target != self) return;
            write(FromElementValue(e.NewValue));
        });
    };
    return true;
}

// The first type that fits wins, and value elements come before plain text. The format applies to
// text elements alone. An element that fits neither leaves Apply empty, which Bind takes as
// nothing to bind.
ElementSide SideOf(Element& element, const ReactiveBinder::Format& format) {
    ElementSide side;
    if (TryValueSide<QString>(element, side) || TryValueSide<int>(element, side) || TryValueSide<bool>(element, side) ||
        TryValueSide<float>(element, side) || TryValueSide<double>(element, side)) {
        return side;
    }
    if (auto* text = dynamic_cast<platform::ui::TextElement*>(&element)) {
        QPointer<platform::ui::TextElement> target(text);
        side.Apply = [target, format](const Binding::BoundValue& value) {
            if (target) target->SetText(format ? format(value) : ToQString(value));
        };
    }
    return side;
}

}  // namespace

// The result can be called in every case: where nothing was bound it is an action that does
// nothing.
Unsubscribe ReactiveBinder::Bind(Element& element, const BindingModel& model, const QString& rawPath, Format format) {
    const std::string path = rawPath.trimmed().toStdString();
    if (path.empty() || !model || !model.IsAlive()) return [] {};
    Binding::ResolveError error = Binding::ResolveError::None;
    auto accessor = TryGetAccessor(model, path, error);
    if (!accessor) {
        if (error == Binding::ResolveError::NotBindable) {
            WarnOnce("ReactiveBinder: Binding path '" + path + "' on " + model.ShortName() +
                     " ends at a member that an element cannot show.");
        } else {
            WarnOnce("ReactiveBinder: Binding path '" + path + "' not found on " + model.ShortName() + ".");
        }
        return [] {};
    }
    ElementSide side = SideOf(element, format);
    if (!side.Apply) return [] {};

    auto state = std::make_shared<BindingState>();
    state->Target = &element;
    void* object = model.Object();
    // The reaction and the listener are held by the state through their undo actions, so they
    // refer back to it weakly; a strong reference could form a cycle that keeps the state alive.
    std::weak_ptr<BindingState> weak = state;
    state->StopReaction = platform::Autorun(*model.Lifetime(), [weak, accessor, object, apply = side.Apply] {
        auto s = weak.lock();
        if (!s || s->Released || !s->Target) return;
        Binding::BoundValue value = accessor->Get(object);
        // The read above makes the member a dependency of the reaction. Showing the value is
        // untracked, so observables read by the element or the format do not rerun it.
        platform::Untracked([&] { apply(value); });
    });
    if (accessor->CanWrite() && side.Listen) {
        // A copy, since the listener outlives the caller's reference. It is asked whether the
        // model still lives before its object is touched, as the element may report a change after
        // the model's end.
        BindingModel target = model;
        state->RemoveListener = side.Listen([weak, accessor, target](const Binding::BoundValue& value) {
            auto s = weak.lock();
            if (!s || s->Released || !target.IsAlive()) return;
            // A value that does not convert to the member's type is not written.
            accessor->Set(target.Object(), value);
        });
    }
    // The element's end ends the binding, so no reaction outlives the element it fed.
    state->DestroyedWatch = QObject::connect(&element, &QObject::destroyed, [state] { state->Release(); });
    // Holds the state weakly, so calling it twice or after the element's end does nothing.
    return [weak] {
        if (auto s = weak.lock()) s->Release();
    };
}

// Binds an element before its children. Unusable paths add an action too, so the size of unbinders
// is not the number of live bindings. The nested root check covers children alone: a
// ReactiveBindingRoot passed as root is itself bound.
void ReactiveBinder::BindTree(Element* root, const BindingModel& model, std::vector<Unsubscribe>& unbinders) {
    if (!root || !model) return;
    if (!root->BindingPath().trimmed().isEmpty()) unbinders.push_back(Bind(*root, model, root->BindingPath()));
    for (Element* child : root->HierarchyChildren()) {
        // A nested root binds its own subtree to its own model.
        if (dynamic_cast<ReactiveBindingRoot*>(child)) continue;
        BindTree(child, model, unbinders);
    }
}

void ReactiveBinder::WarnOnce(const std::string& message) {
    static std::set<std::string> written;
    // insert reports false for a text already written, so a hundred rows with the same bad path
    // log one warning.
    if (!written.insert(message).second) return;
    Libraries::Log::Warning(LOG_CATEGORY, message);
}

int ReactiveBinder::LiveBindings() { return g_liveBindings; }
