#pragma once
// Array whose capacity is fixed when it is made, with a count of filled slots at its front.
// Appending never grows it: an append that does not fit is refused and changes nothing.
#include <cstdint>
#include <stdexcept>
#include <tuple>
#include <vector>

namespace Libraries {

class AOArrayIndexError : public std::out_of_range {
public:
    using std::out_of_range::out_of_range;
};

template <class T>
class AOArray {
public:
    explicit AOArray(int32_t cap = 0) : _innerArray(cap > 0 ? static_cast<size_t>(cap) : 0) {}

    int32_t Count() const { return _count; }
    int32_t Capacity() const { return static_cast<int32_t>(_innerArray.size()); }

    bool Add(const T& val) {
        if (_count + 1 > Capacity()) return false;
        _innerArray[static_cast<size_t>(_count)] = val;
        ++_count;
        return true;
    }

    bool AddRange(const T* values, int32_t length) {
        if (length < 0 || static_cast<int64_t>(_count) + length > Capacity()) return false;
        for (int32_t i = 0; i < length; ++i) _innerArray[static_cast<size_t>(_count + i)] = values[i];
        _count += length;
        return true;
    }
    bool AddRange(const std::vector<T>& values) {
        return AddRange(values.data(), static_cast<int32_t>(values.size()));
    }

    // The slots, unchecked: the first Count() of them are filled.
    const T* Data() const { return _innerArray.data(); }

    const T& operator[](int32_t idx) const {
        if (idx < 0) throw std::out_of_range("Index was outside the bounds of the array.");
        if (idx >= _count) throw AOArrayIndexError("[AOArray]: Trying to access undefined index value.");
        return _innerArray[static_cast<size_t>(idx)];
    }

    // Write access; a write at or beyond Count extends Count to cover it so reads stay within filled slots.
    void Set(int32_t idx, const T& value) {
        if (idx < 0 || idx >= Capacity()) throw AOArrayIndexError("[AOArray]: Index out of range.");
        _innerArray[static_cast<size_t>(idx)] = value;
        if (idx >= _count) _count = idx + 1;
    }

    void RemoveLast() {
        if (_count == 0) return;
        --_count;
        _innerArray[static_cast<size_t>(_count)] = T{};
    }

    void Clear() { _count = 0; }

    // The store itself, all Capacity slots.
    std::vector<T>& AsArrayCapacity() { return _innerArray; }
    const std::vector<T>& AsArrayCapacity() const { return _innerArray; }

    void ClearAndResize(int32_t cap) {
        _innerArray.assign(cap > 0 ? static_cast<size_t>(cap) : 0, T{});
        _count = 0;
    }

    void Resize(int32_t cap) { _innerArray.resize(cap > 0 ? static_cast<size_t>(cap) : 0, T{}); }

    void FillFromList(const std::vector<T>& list) {
        _innerArray = list;
        _count = static_cast<int32_t>(list.size());
    }

    std::vector<T> AsArrayCount() const {
        return std::vector<T>(_innerArray.begin(), _innerArray.begin() + _count);
    }

    std::tuple<std::vector<T>&, int32_t, int32_t> GetArrayData() { return {_innerArray, _count, Capacity()}; }

    std::vector<T> ToList() const { return _innerArray; }

    // Copy of the elements in [start, end).
    std::vector<T> Range(int32_t start, int32_t end) const {
        if (start < 0 || end < start || start > _count || end > _count)
            throw AOArrayIndexError("[AOArray]: Range Indexes out of array range.");
        return std::vector<T>(_innerArray.begin() + start, _innerArray.begin() + end);
    }

private:
    std::vector<T> _innerArray;
    int32_t _count = 0;
};

}  // namespace Libraries
