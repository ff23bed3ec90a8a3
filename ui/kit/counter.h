#pragma once
// An integer stepper between a minimum and a maximum, with an optional drop-down of every
// admissible value. A value outside the range is kept pending and applied as soon as the range
// admits it, so that markup and bindings may set value and range in any order.
#include <QString>
#include <functional>
#include <map>

#include "platform/core/event.h"
#include "platform/core/reactive.h"
#include "platform/qt/element.h"
#include "platform/qt/image.h"
#include "platform/qt/scroll_view.h"
#include "platform/qt/text_element.h"
#include "platform/qt/value_element.h"

class Counter : public platform::ui::Element, public platform::ui::INotifyValueChanged<int> {
public:
    static constexpr const char* StyleResource = "Counter";
    static constexpr const char* StyleCounter = "counter";
    static constexpr const char* StyleIcon = "counter__icon";
    static constexpr const char* StyleValue = "counter__value";
    static constexpr const char* StyleName = "counter__name";
    static constexpr const char* StyleControls = "counter__controls";
    static constexpr const char* StyleIncrement = "counter__controls-increment";
    static constexpr const char* StyleDecrement = "counter__controls-decrement";
    static constexpr const char* StyleControlsIcon = "counter__controls-button-icon";
    static constexpr const char* StyleDropdown = "counter__dropdown";
    static constexpr const char* StyleDropdownHidden = "counter__dropdown--hidden";
    static constexpr const char* StyleDropdownScroll = "counter__dropdown-scroll";
    static constexpr const char* StyleDropdownItem = "counter__dropdown-item";
    static constexpr const char* StyleDropdownItemActive = "counter__dropdown-item--active";

    Counter(std::function<void(int)> onChange, int value, int min, int max, int step, const QString& className = {},
            const QString& name = {}, const QString& iconPath = {}, const QString& style = StyleResource);
    // For markup: value 1 in 1..10, step 1, no name, no icon.
    Counter();
    ~Counter() override;

    int Value() const override { return _value; }
    // Calls back and raises ChangeEvent<int> when the value changes (also when a range change
    // moves it); SetValueWithoutNotify does neither.
    void SetValue(int v);
    void SetValueWithoutNotify(const int& v) override;
    int Min() const { return _min; }
    void SetMin(int v);
    int Max() const { return _max; }
    void SetMax(int v);
    int Step() const { return _step; }
    void SetStep(int v);
    const QString& Name() const { return _displayName; }
    void SetName(const QString& name);
    const QString& IconPath() const { return _iconPath; }
    void SetIconPath(const QString& path);
    bool Dropdown() const { return _dropdownEnabled; }
    void SetDropdown(bool enabled);

    // Two-way binding to an observable integer; the action (or the lifetime's end) undoes it.
    static platform::Unsubscribe BindAtom(platform::Lifetime& lifetime, Counter* counter, std::function<int()> getter,
                                          std::function<void(int)> setter);

    static int NormalizeStep(int step);
    static void RegisterMarkup();

    // For tests.
    platform::ui::Button* Increment() const { return _increment; }
    platform::ui::Button* Decrement() const { return _decrement; }
    platform::ui::Label* ValueLabel() const { return _valueLabel; }
    platform::ui::Element* IconElement() const { return _icon; }
    platform::ui::Label* NameLabel() const { return _nameLabel; }
    platform::ui::Element* DropdownContainer() const { return _dropdownContainer; }
    bool IsDropdownOpen() const;
    std::vector<int> DropdownValues() const;
    platform::ui::Element* ActiveDropdownItem() const { return _activeDropdownItem; }
    platform::ui::Element* DropdownItem(int value) const;

private:
    void Refresh();
    void NotifyChange(int previous);
    void ApplyIcon();
    void ApplyName();
    void AfterRangeChange();
    void RebuildDropdownList();
    void UpdateSelection();
    void BuildDropdown();
    void OnValueClick();
    void OpenDropdown();
    void CloseDropdown();
    void RegisterOutsidePointer();
    void UnregisterOutsidePointer();

    platform::ui::Button* _increment = nullptr;
    platform::ui::Button* _decrement = nullptr;
    platform::ui::Label* _valueLabel = nullptr;
    platform::ui::Element* _icon = nullptr;
    platform::ui::Label* _nameLabel = nullptr;
    platform::ui::Element* _dropdownContainer = nullptr;
    platform::ui::ScrollView* _dropdownScroll = nullptr;
    platform::Event<int> OnChange;
    platform::Unsubscribe _unregisterOutsidePointerHandler;
    std::map<int, platform::ui::Element*> _dropdownItems;
    platform::ui::Element* _activeDropdownItem = nullptr;
    int _min = 1;
    int _max = 10;
    int _value = 1;
    int _step = 1;
    QString _displayName;
    QString _iconPath;
    int _pendingValue = 0;
    bool _hasPendingValue = false;
    bool _dropdownEnabled = false;
    bool _silent = false;
};
