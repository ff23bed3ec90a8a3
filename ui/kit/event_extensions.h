#pragma once
// One-shot subscriptions: the callback runs at most once, then detaches itself. The returned
// action detaches it early; after the event has fired, or a second time, it does nothing.
#include <functional>
#include <memory>
#include <stdexcept>

#include "platform/core/event.h"

struct EventExtensions {
    static platform::Unsubscribe OnceEventListener(platform::Event<>& event, std::function<void()> callback) {
        if (!callback) throw std::invalid_argument("OnceEventListener needs a callback");
        return Once<>(event, std::move(callback));
    }

    template <class T>
    static platform::Unsubscribe OnceEventListener(platform::Event<T>& event, std::function<void(T)> callback) {
        return Once<T>(event, std::move(callback));
    }

private:
    template <class... Args>
    static platform::Unsubscribe Once(platform::Event<Args...>& event, std::function<void(Args...)> callback) {
        // The closure: the callback and the undo of this very subscription.
        struct Closure {
            std::function<void(Args...)> Callback;
            platform::Unsubscribe Undo;
            bool Done = false;
        };
        auto closure = std::make_shared<Closure>();
        closure->Callback = std::move(callback);
        closure->Undo = event.Subscribe([closure](Args... args) {
            if (closure->Done) return;
            closure->Done = true;
            if (closure->Callback) closure->Callback(args...);
            auto undo = std::move(closure->Undo);
            closure->Undo = nullptr;
            if (undo) undo();
        });
        std::weak_ptr<Closure> weak = closure;
        return [weak] {
            auto c = weak.lock();
            if (!c || c->Done) return;
            c->Done = true;
            auto undo = std::move(c->Undo);
            c->Undo = nullptr;
            if (undo) undo();
        };
    }
};
