#pragma once
// Multicast event. Subscribe returns the action that undoes the subscription (safe to call twice,
// and after the event is gone). Invoke calls the handlers subscribed when it starts, in order.
#include <functional>
#include <memory>
#include <vector>

namespace platform {

using Unsubscribe = std::function<void()>;

template <class... Args>
class Event {
    struct Handler {
        int id;
        std::function<void(Args...)> fn;
        bool removed = false;
    };
    using List = std::vector<std::shared_ptr<Handler>>;

public:
    Event() : _handlers(std::make_shared<List>()) {}
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    Unsubscribe Subscribe(std::function<void(Args...)> fn) {
        auto h = std::make_shared<Handler>(Handler{_nextId++, std::move(fn)});
        _handlers->push_back(h);
        std::weak_ptr<List> weakList = _handlers;
        std::weak_ptr<Handler> weakHandler = h;
        return [weakList, weakHandler] {
            auto list = weakList.lock();
            auto handler = weakHandler.lock();
            if (!list || !handler) return;
            handler->removed = true;
            std::erase(*list, handler);
        };
    }

    // Subscribes a handler that runs once and then removes itself.
    Unsubscribe SubscribeOnce(std::function<void(Args...)> fn) {
        auto undo = std::make_shared<Unsubscribe>();
        *undo = Subscribe([fn = std::move(fn), undo](Args... args) {
            auto self = *undo;
            self();
            fn(args...);
        });
        return [undo] { (*undo)(); };
    }

    void Invoke(Args... args) const {
        auto snapshot = *_handlers;
        for (auto& h : snapshot) {
            if (!h->removed) h->fn(args...);
        }
    }

    size_t Count() const { return _handlers->size(); }
    void Clear() {
        for (auto& h : *_handlers) h->removed = true;
        _handlers->clear();
    }

private:
    std::shared_ptr<List> _handlers;
    int _nextId = 0;
};

}  // namespace platform
