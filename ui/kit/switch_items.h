#pragma once
// A segmented switch of options shown as icons or texts, with a track that slides under the
// active option (one option wide, moved by whole option widths). A tap on another option calls
// back with its index; SetValue never calls back.
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/core/event.h"
#include "platform/qt/element.h"

class SwitchItems : public platform::ui::Element {
public:
    enum class Type : int32_t { Icons = 0, Text = 1 };

    static constexpr const char* StyleResource = "SwitchItems";
    static constexpr const char* StyleSwitchOptions = "switch-items";
    static constexpr const char* StyleOption = "switch-items__option";
    static constexpr const char* StyleOptionActive = "active";
    static constexpr const char* StyleTrack = "switch-items__track";
    static constexpr char IconOptionsSeparator = ',';

    SwitchItems(const std::vector<QString>& iconOptions, std::function<void(uint32_t)> onSwitchValue, uint32_t initialValue,
                const QString& className = {}, Type type = Type::Icons, const QString& style = StyleResource);
    // For markup: one empty option, a call-back that logs, index 0, icons.
    SwitchItems();

    platform::Event<uint32_t>& OnSwitchValue() { return _onSwitchValue; }
    const QString& IconOptions() const { return _iconOptionsCsv; }
    void SetIconOptions(const QString& csv);
    Type SwitchType() const { return _type; }
    void SetSwitchType(Type type);
    uint32_t Value() const { return _value; }
    void SetValue(uint32_t v);

    const std::vector<platform::ui::Element*>& Options() const { return _listOptions; }
    platform::ui::Element* Track() const { return _track; }
    platform::ui::Element* ActiveOption() const { return _activeOption; }

    static void RegisterMarkup();

private:
    void BuildOptions();
    void Tap(uint32_t index);
    void Activate(uint32_t v);
    void SizeTrack();

    platform::ui::Element* _track = nullptr;
    std::vector<platform::ui::Element*> _listOptions;
    platform::ui::Element* _activeOption = nullptr;
    uint32_t _value = 0;
    QString _iconOptionsCsv;
    std::vector<QString> _iconOptions;
    Type _type = Type::Icons;
    platform::Event<uint32_t> _onSwitchValue;
    bool _isBuilt = false;
    platform::Unsubscribe _geometryListener;
};
