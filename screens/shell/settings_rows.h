#pragma once
// The rows of the settings modal: a captioned switch bound to a model flag, the version line, and
// the two rows that markup can add (length unit and measurement averaging). Each row's reaction
// ends with the model's lifetime or with the row, whichever comes first.
#include <QString>
#include <functional>
#include <vector>

#include "platform/core/reactive.h"
#include "platform/qt/element.h"
#include "platform/qt/text_element.h"
#include "ui/kit/custom_element.h"
#include "ui/kit/switch.h"
#include "ui/kit/switch_options.h"

namespace SettingsStyles {
inline constexpr const char* Setting = "settings-modal-setting";
inline constexpr const char* SettingCaption = "settings-modal-setting__caption";
}  // namespace SettingsStyles

class ToggleSetting : public platform::ui::Element {
public:
    static constexpr const char* StyleToggleSetting = "toggle-setting";

    ToggleSetting(const QString& name, platform::Lifetime& lifetime, std::function<bool()> getter,
                  std::function<void(bool)> setter);
    ~ToggleSetting() override;

    platform::ui::Label* Caption() const { return _caption; }
    Switch* SwitchControl() const { return _switch; }

private:
    platform::ui::Label* _caption;
    Switch* _switch;
    platform::Unsubscribe _reaction;
};

class VersionSetting : public platform::ui::Element {
public:
    static constexpr const char* StyleVersionSetting = "version-setting";

    explicit VersionSetting(const QString& version);
    platform::ui::Label* Line() const { return _label; }
    // The caption followed by the version in white.
    static QString Text(const QString& version);

private:
    platform::ui::Label* _label;
};

// Two exclusive choices shown side by side; a press on the other one calls back with its index.
class RadioButtonGroup : public platform::ui::Element {
public:
    static constexpr const char* StyleGroup = "radio-button-group";
    static constexpr const char* StyleChoice = "radio-button-group__choice";
    static constexpr const char* StyleChoiceChecked = "radio-button-group__choice--checked";

    RadioButtonGroup(const std::vector<QString>& choices, std::function<void(int)> onChoose);
    int Value() const { return _value; }
    // Without a call-back.
    void SetValue(int index);
    const std::vector<platform::ui::Button*>& Choices() const { return _choices; }

private:
    std::vector<platform::ui::Button*> _choices;
    std::function<void(int)> _onChoose;
    int _value = -1;
};

class UnitSetting : public CustomElement {
public:
    static constexpr const char* StyleResource = "SettingsModal";
    static constexpr const char* StyleUnitSetting = "unit-setting";

    UnitSetting();
    ~UnitSetting() override;
    RadioButtonGroup* Group() const { return _group; }

private:
    RadioButtonGroup* _group;
    platform::Unsubscribe _reaction;
};

class MeasureAveragingSetting : public CustomElement {
public:
    static constexpr const char* StyleResource = "SettingsModal";
    static constexpr const char* StyleMeasureAveragingSetting = "measure-averaging-setting";

    MeasureAveragingSetting();
    ~MeasureAveragingSetting() override;
    SwitchOptions* Options() const { return _options; }

private:
    SwitchOptions* _options;
    platform::Unsubscribe _reaction;
};
