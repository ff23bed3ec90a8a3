/*
 * Implements the two-way text field binding and the end-of-lifetime flag that the debounced
 * reaction checks. In the binding, a change callback carries edits to the setter and a reaction
 * carries the getter's value to the field.
 */
#include "ui/kit/reactive_utilities.h"

using platform::ui::TextField;

std::shared_ptr<bool> ReactiveUtilities::LifetimeFlag(platform::Lifetime& lifetime) {
    auto ended = std::make_shared<bool>(false);
    std::weak_ptr<bool> weak = ended;
    // The lifetime gets only a weak reference, so the flag is freed with its last user even if the
    // lifetime goes on.
    lifetime.Register([weak] {
        if (auto e = weak.lock()) *e = true;
    });
    return ended;
}

platform::Unsubscribe ReactiveUtilities::BindTextField(platform::Lifetime& lifetime, TextField* field,
                                                       std::function<QString()> getter,
                                                       std::function<void(QString)> setter, bool fireImmediately) {
    if (!field) return [] {};
    QPointer<TextField> target(field);
    auto removeListener = field->RegisterCallback<platform::ui::ChangeEvent<QString>>(
        [field, setter](platform::ui::ChangeEvent<QString>& e) {
            if (e.Target != field) return;
            if (setter) setter(e.NewValue);
        });
    auto stopReaction = platform::Reaction<QString>(
        lifetime, getter,
        [target](const QString& text) {
            // Setting without notification keeps this update from coming back through the callback
            // above as a user's edit.
            if (target && target->Value() != text) target->SetValueWithoutNotify(text);
        },
        fireImmediately);
    // Untracked, so a caller that is itself inside a reaction does not come to depend on what the
    // getter reads.
    if (fireImmediately && setter && getter) setter(platform::Untracked([&] { return getter(); }));
    // The field's end ends the reaction that fed it.
    auto released = std::make_shared<bool>(false);
    // Shared by the undo and the field's destruction; the flag lets whichever comes first do the
    // work.
    auto release = [released, stopReaction, removeListener] {
        if (*released) return;
        *released = true;
        stopReaction();
        removeListener();
    };
    auto watch = std::make_shared<QMetaObject::Connection>(QObject::connect(field, &QObject::destroyed, release));
    return [release, watch] {
        QObject::disconnect(*watch);
        release();
    };
}
