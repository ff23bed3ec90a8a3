/*
 * One mutex, held for the whole of each method, guards the deque, so items leave in the order they
 * were added.
 */
#pragma once
// Queue that other threads fill and the main loop drains.
#include <deque>
#include <mutex>
#include <optional>

namespace platform {

template <class T>
class ThreadSafeQueue {
public:
    void Enqueue(T item) {
        std::lock_guard lock(_mutex);
        _items.push_back(std::move(item));
    }
    // Returns false at once when empty, leaving out untouched; testing and taking share one lock,
    // unlike Count followed by a dequeue.
    bool TryDequeue(T& out) {
        std::lock_guard lock(_mutex);
        if (_items.empty()) return false;
        out = std::move(_items.front());
        _items.pop_front();
        return true;
    }
    size_t Count() const {
        std::lock_guard lock(_mutex);
        return _items.size();
    }
    void Clear() {
        std::lock_guard lock(_mutex);
        _items.clear();
    }

private:
    mutable std::mutex _mutex;
    std::deque<T> _items;
};

}  // namespace platform
