#pragma once
// An element held by an object that is no widget (a screen, a controller) for as long as that
// object lives: it goes with its holder, or earlier through Reset(). The element may sit in a
// parent's tree meanwhile; whichever goes first, the element is deleted once: a parent that
// deletes it leaves this empty, and deleting it here takes it out of its parent's tree first.
//
// An element that is handed on to a parent for good needs none of this: Qt's parent owns it.
#include <QPointer>
#include <utility>

namespace platform::ui {

template <class T>
class OwnedElement {
public:
    OwnedElement() = default;
    explicit OwnedElement(T* element) : _element(element) {}
    ~OwnedElement() { Reset(); }

    OwnedElement(const OwnedElement&) = delete;
    OwnedElement& operator=(const OwnedElement&) = delete;
    OwnedElement(OwnedElement&& other) noexcept : _element(other.Release()) {}
    OwnedElement& operator=(OwnedElement&& other) noexcept {
        if (this != &other) Reset(other.Release());
        return *this;
    }

    // Deletes the element held now (if it still exists) and holds the given one.
    void Reset(T* element = nullptr) {
        T* old = _element.data();
        if (old && old != element) {
            if constexpr (requires { old->RemoveFromHierarchy(); }) old->RemoveFromHierarchy();
            delete old;
        }
        _element = element;
    }
    // Gives the element up without deleting it (the caller or a parent owns it from now on).
    T* Release() {
        T* element = _element.data();
        _element.clear();
        return element;
    }

    // For a holder's own teardown: an element that sits in a tree is left to go with that tree,
    // one that does not is deleted now.
    void ResetUnlessAttached() {
        if (_element && _element->parentWidget()) {
            _element.clear();
        } else {
            Reset();
        }
    }

    T* Get() const { return _element.data(); }
    T* operator->() const { return _element.data(); }
    operator T*() const { return _element.data(); }
    explicit operator bool() const { return !_element.isNull(); }

private:
    QPointer<T> _element;
};

}  // namespace platform::ui
