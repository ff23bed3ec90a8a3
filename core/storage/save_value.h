#pragma once
// One named value kept in a file of its own in the data folder (the language choice). The stored
// value wins over the default; the default is not written. Every Set notifies and rewrites the
// file, also when the value is unchanged.
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/storage/save_system.h"

namespace Libraries {

template <class T>
class SaveValue {
public:
    using Subscriber = std::function<void(const T& previous, const T& next)>;
    // Subscribe hands back the handle that Unsubscribe takes.
    using SubscriberHandle = std::shared_ptr<Subscriber>;

    SaveValue(std::string name, T defaultValue) : _value(std::move(defaultValue)), _name(std::move(name)) {
        SaveSystem::Initialize();
        T stored{};
        if (SaveSystem::Load<T>(_name).TryPick(stored)) _value = std::move(stored);
    }

    const T& Get() const { return _value; }

    void Set(T value) {
        auto subscribers = _subscribers;
        for (auto& subscriber : subscribers) (*subscriber)(_value, value);
        _value = std::move(value);
        SaveSystem::TrySave(_value, _name);
    }

    SubscriberHandle Subscribe(Subscriber subscriber) {
        auto handle = std::make_shared<Subscriber>(std::move(subscriber));
        _subscribers.push_back(handle);
        return handle;
    }

    // Removes the first occurrence of the handle.
    void Unsubscribe(const SubscriberHandle& handle) {
        auto it = std::find(_subscribers.begin(), _subscribers.end(), handle);
        if (it != _subscribers.end()) _subscribers.erase(it);
    }

    const std::string& Name() const { return _name; }

private:
    T _value;
    std::string _name;
    std::vector<SubscriberHandle> _subscribers;
};

}  // namespace Libraries
