/*
 * Builds rows that tie a control to a model value in both directions. A user's change goes out
 * through a setter, and an autorun reads the model and puts its value back into the control. The
 * toggle row is handed its accessors, while the unit and averaging rows look up the settings model
 * themselves and stay without a reaction when there is none.
 */
#include "screens/shell/settings_rows.h"

#include "alignment/models/settings.h"
#include "core/l10n/i18n.h"
#include "core/log.h"

using platform::ui::Button;
using platform::ui::Element;
using platform::ui::Label;

namespace {
constexpr const char* LOG = "screens.shell.settings";

Label* MakeCaption(const QString& text) {
    auto* label = new Label(text);
    label->AddToClassList(SettingsStyles::SettingCaption);
    return label;
}
}  // namespace

ToggleSetting::ToggleSetting(const QString& name, platform::Lifetime& lifetime, std::function<bool()> getter,
                             std::function<void(bool)> setter) {
    AddToClassList(StyleToggleSetting);
    _caption = MakeCaption(name);
    HierarchyAdd(_caption);
    _switch = new Switch(getter(), [setter](bool value) { setter(value); }, {}, Switch::Size::Small, Switch::StyleResource);
    HierarchyAdd(_switch);
    _reaction = platform::Autorun(lifetime, [this, getter] {
        const bool value = getter();
        _switch->SetValue(value);
    });
}

ToggleSetting::~ToggleSetting() {
    // The reaction captures this and writes to the switch, so it has to end before the row is
    // gone.
    if (_reaction) _reaction();
}

VersionSetting::VersionSetting(const QString& version) {
    AddToClassList(StyleVersionSetting);
    _label = new Label(Text(version));
    HierarchyAdd(_label);
}

QString VersionSetting::Text(const QString& version) {
    const QString caption = QString::fromStdString(Internationalization::I18n::Current().settings.SoftwareVersionLbl);
    // The line is rich text, so the version is escaped: a version such as 1<2 becomes 1&lt;2 and
    // is not read as a tag. The caption goes in unescaped.
    return caption + " <font color=\"#FFFFFF\">" + version.toHtmlEscaped() + "</font>";
}

RadioButtonGroup::RadioButtonGroup(const std::vector<QString>& choices, std::function<void(int)> onChoose)
    : _onChoose(std::move(onChoose)) {
    AddToClassList(StyleGroup);
    for (size_t i = 0; i < choices.size(); ++i) {
        const int index = static_cast<int>(i);
        auto* choice = new Button(
            [this, index] {
                // A press on the current choice is ignored. For the other one the mark moves
                // before the call-back, so a model reaction that sets the same index again changes
                // nothing.
                if (index == _value) return;
                SetValue(index);
                if (_onChoose) _onChoose(index);
            },
            choices[i]);
        choice->AddToClassList(StyleChoice);
        _choices.push_back(choice);
        HierarchyAdd(choice);
    }
}

// An index outside the list is stored too and leaves every button unchecked, which is also how the
// group looks before its first value.
void RadioButtonGroup::SetValue(int index) {
    _value = index;
    for (size_t i = 0; i < _choices.size(); ++i) {
        _choices[i]->EnableInClassList(StyleChoiceChecked, static_cast<int>(i) == index);
    }
}

UnitSetting::UnitSetting() : CustomElement(StyleResource) {
    AddToClassList(SettingsStyles::Setting);
    AddToClassList(StyleUnitSetting);
    HierarchyAdd(MakeCaption(QString::fromUtf8("Единицы измерения")));
    _group = new RadioButtonGroup({"mm", "inch"}, [](int index) {
        // The button index is cast straight to the enum, so the order of the choices must follow
        // the enum's numeric values.
        if (auto* settings = Models::Settings::Instance()) settings->SetUnitType(static_cast<Models::Settings::Units>(index));
    });
    HierarchyAdd(_group);
    auto* settings = Models::Settings::Instance();
    if (!settings) {
        Libraries::Log::Warning(LOG, "UnitSetting built without the settings model");
        return;
    }
    _reaction = platform::Autorun(settings->Lifetime(), [this, settings] {
        _group->SetValue(static_cast<int>(settings->UnitType()));
    });
}

UnitSetting::~UnitSetting() {
    if (_reaction) _reaction();
}

MeasureAveragingSetting::MeasureAveragingSetting() : CustomElement(StyleResource) {
    AddToClassList(SettingsStyles::Setting);
    AddToClassList(StyleMeasureAveragingSetting);
    HierarchyAdd(MakeCaption(QString::fromUtf8("Значение усреднения")));
    auto* settings = Models::Settings::Instance();
    // The level doubles as the option index: 0 selects the first option and 3 selects "3". Without
    // a model the row starts at 0.
    const uint32_t initial = settings ? settings->VibrationFilterLevel() : 0;
    _options = new SwitchOptions(
        {QString::fromUtf8("Авто"), "1", "2", "3", "4", "5"},
        [](uint32_t index) {
            if (auto* s = Models::Settings::Instance()) s->SetVibrationFilterLevel(index);
        },
        initial, SwitchOptions::StyleResource);
    HierarchyAdd(_options);
    if (!settings) {
        Libraries::Log::Warning(LOG, "MeasureAveragingSetting built without the settings model");
        return;
    }
    _reaction = platform::Autorun(settings->Lifetime(), [this, settings] {
        _options->SetValue(settings->VibrationFilterLevel());
    });
}

MeasureAveragingSetting::~MeasureAveragingSetting() {
    if (_reaction) _reaction();
}
