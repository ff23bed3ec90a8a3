#pragma once
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace ArvixOpticAlgorithms {

// Ring of fixed capacity; once full, each addition overwrites the oldest item.
template <class T>
class CircularBuffer {
public:
    explicit CircularBuffer(int32_t capacity) {
        if (capacity < 1) throw std::invalid_argument("CircularBuffer: capacity must be at least 1");
        _buffer.resize(static_cast<size_t>(capacity));
    }

    void Add(const T& item) {
        const int32_t capacity = static_cast<int32_t>(_buffer.size());
        _buffer[static_cast<size_t>(_head)] = item;
        _head = (_head + 1) % capacity;
        if (_count < capacity) ++_count;
    }

    int32_t Count() const { return _count; }

    // The i-th item, oldest first (i below Count()).
    const T& At(int32_t i) const {
        const int32_t capacity = static_cast<int32_t>(_buffer.size());
        return _buffer[static_cast<size_t>((_head + capacity + i - _count) % capacity)];
    }

    // Oldest first.
    std::vector<T> ToArray() const {
        const int32_t capacity = static_cast<int32_t>(_buffer.size());
        std::vector<T> items;
        items.reserve(static_cast<size_t>(_count));
        for (int32_t i = 0; i < _count; ++i) items.push_back(_buffer[static_cast<size_t>((_head + capacity + i - _count) % capacity)]);
        return items;
    }

    // Forgets the items; the slots keep their old values until overwritten.
    void Clear() {
        _head = 0;
        _count = 0;
    }

private:
    std::vector<T> _buffer;
    int32_t _head = 0;
    int32_t _count = 0;
};

}  // namespace ArvixOpticAlgorithms
