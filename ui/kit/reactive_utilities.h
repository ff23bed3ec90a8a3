#pragma once
// Small helpers over the reactive values for code that binds by hand: a text field bound both
// ways to a getter and a setter, reactions that deliver only the last of a quick run of values
// (debounced) or at most one value per period (throttled), and a list whose readers re-run when
// it changes. Main loop only; the waits go through the frame loop.
#include <QPointer>
#include <QString>
#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/core/awaitables.h"
#include "platform/core/frame_loop.h"
#include "platform/core/reactive.h"
#include "platform/qt/text_field.h"

class ReactiveUtilities {
public:
    // The field shows getter() and follows it (without a change event, and only when its text
    // differs); each edit goes to setter. With fireImmediately the field is filled at once and the
    // setter gets the getter's value once. The action undoes both directions; deleting the field
    // or ending the lifetime ends them too.
    static platform::Unsubscribe BindTextField(platform::Lifetime& lifetime, platform::ui::TextField* field,
                                               std::function<QString()> getter, std::function<void(QString)> setter,
                                               bool fireImmediately);

    // Of a quick run of values only the last reaches the effect, ms after it came (the first value
    // too waits ms).
    template <class T>
    static platform::Unsubscribe ReactionDebounced(platform::Lifetime& lifetime, std::function<T()> data,
                                                   std::function<void(const T&)> effect, int ms) {
        auto counter = std::make_shared<int32_t>(INT32_MIN);
        auto ended = LifetimeFlag(lifetime);
        return platform::Autorun(lifetime, [data = std::move(data), effect, ms, counter, ended] {
            T value = data();
            // Wraps like the 32-bit counter it stands for.
            *counter = static_cast<int32_t>(static_cast<uint32_t>(*counter) + 1u);
            const int32_t mine = *counter;
            platform::Forget(DeliverAfter<T>(ms, std::move(value), [counter, mine, ended, effect](const T& v) {
                if (*counter != mine || *ended || !effect) return;
                effect(v);
            }), "debounced reaction");
        });
    }

    // Leading edge: a value is delivered at once when the period since the last delivered one has
    // passed; values inside the period are dropped.
    template <class T>
    static platform::Unsubscribe ReactionThrottled(platform::Lifetime& lifetime, std::function<T()> data,
                                                   std::function<void(const T&)> effect, int ms) {
        auto nextAllowed = std::make_shared<double>(0.0);
        const double period = ms * 0.001;
        return platform::Autorun(lifetime, [data = std::move(data), effect = std::move(effect), period, nextAllowed] {
            T value = data();
            const double now = platform::FrameLoop::Current().TimeSeconds();
            if (now < *nextAllowed) return;
            *nextAllowed = now + period;
            platform::Untracked([&] {
                if (effect) effect(value);
            });
        });
    }

private:
    static std::shared_ptr<bool> LifetimeFlag(platform::Lifetime& lifetime);

    template <class T>
    static platform::Task<void> DeliverAfter(int ms, T value, std::function<void(const T&)> deliver) {
        co_await platform::Delay(ms);
        deliver(value);
    }
};

// A list in one observable value: Count, the indexer and iteration are tracked reads; Add,
// RemoveAt, Clear and a Remove that removed something change the list in place and notify.
template <class T>
class AtomList {
public:
    int Count() const { return static_cast<int>(Items().size()); }
    const T& operator[](int index) const { return Items().at(static_cast<size_t>(index)); }
    typename std::vector<T>::const_iterator begin() const { return Items().begin(); }
    typename std::vector<T>::const_iterator end() const { return Items().end(); }

    void Add(T item) {
        _items.push_back(std::move(item));
        _changed.Set(_changed.Peek() + 1);
    }
    bool Remove(const T& item) {
        for (auto it = _items.begin(); it != _items.end(); ++it) {
            if (*it == item) {
                _items.erase(it);
                _changed.Set(_changed.Peek() + 1);
                return true;
            }
        }
        return false;
    }
    void RemoveAt(int index) {
        _items.erase(_items.begin() + index);
        _changed.Set(_changed.Peek() + 1);
    }
    void Clear() {
        _items.clear();
        _changed.Set(_changed.Peek() + 1);
    }

private:
    const std::vector<T>& Items() const {
        _changed.Get();
        return _items;
    }
    // The list changes in place, so a version number stands for it in the observable value.
    std::vector<T> _items;
    platform::Observable<uint64_t> _changed{0};
};
