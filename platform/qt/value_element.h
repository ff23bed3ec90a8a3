#pragma once
// An element with a value that the user edits (a text field, a counter, a toggle). A change by the
// user raises ChangeEvent<T> with the element as its target; SetValueWithoutNotify sets the value
// without one, so that a binding can show a model value without writing it back.
namespace platform::ui {

template <class T>
class INotifyValueChanged {
public:
    virtual ~INotifyValueChanged() = default;
    virtual T Value() const = 0;
    virtual void SetValueWithoutNotify(const T& value) = 0;
};

}  // namespace platform::ui
