#pragma once
// A stepper without a value: a caption between a minus and a plus button that only reports the
// presses (OnPlus, OnMinus, and OnChanged with +1 or -1). It shares the counter's sheet.
#include <QObject>
#include <QString>
#include <functional>

#include "platform/core/event.h"
#include "platform/qt/element.h"
#include "platform/qt/text_element.h"

class CounterFlat : public platform::ui::Element {
    // A type of its own in sheets (`CounterFlat .counter__name`): it shares the counter's classes.
    Q_OBJECT
public:
    static constexpr const char* StyleResource = "Counter";
    static constexpr const char* StyleCounter = "counter";
    static constexpr const char* StyleName = "counter__name";
    static constexpr const char* StyleControls = "counter__controls";
    static constexpr const char* StyleIncrement = "counter__controls-increment";
    static constexpr const char* StyleDecrement = "counter__controls-decrement";
    static constexpr const char* StyleControlsIcon = "counter__controls-button-icon";

    CounterFlat(std::function<void()> onPlusClick, std::function<void()> onMinusClick, const QString& caption,
                const QString& className = {}, const QString& style = StyleResource);
    CounterFlat();

    bool Enabled() const { return _enabled; }
    void SetEnabled(bool enabled);
    const QString& Caption() const { return _caption; }
    void SetCaption(const QString& caption);

    platform::Event<> OnPlus;
    platform::Event<> OnMinus;
    platform::Event<int> OnChanged;

    platform::ui::Button* Increment() const { return _increment; }
    platform::ui::Button* Decrement() const { return _decrement; }
    platform::ui::Label* NameLabel() const { return _nameLabel; }

    static void RegisterMarkup();

private:
    void ApplyCaption();

    platform::ui::Button* _increment = nullptr;
    platform::ui::Button* _decrement = nullptr;
    platform::ui::Label* _nameLabel = nullptr;
    QString _caption;
    bool _enabled = true;
};
