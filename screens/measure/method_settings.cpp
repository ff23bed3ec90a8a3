/*
 * Edits the method settings in an overlay and holds the choice back until it is applied.
 * ApplyState fills the controls and the pending settings together, from the stored settings or
 * from a chosen preset. When the user moves a control, SwitchToCustom rebuilds the pending
 * settings from the controls instead. ApplyChanges saves the pending settings and raises Applied;
 * CancelChanges reloads the stored ones and raises Closed. Show and Hide change just the look, so
 * whoever created the overlay has to display and remove it.
 */
#include "screens/measure/method_settings.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "alignment/models/settings.h"
#include "core/l10n/i18n.h"
#include "platform/qt/text_element.h"
#include "platform/qt/ui_events.h"
#include "ui/kit/action_button.h"
#include "ui/kit/settings_slider.h"
#include "ui/kit/switch.h"

using platform::ui::Element;
using platform::ui::Label;
using platform::ui::Length;
using platform::ui::Translate;

namespace Measurements {

namespace {

// Seconds by slider position, with 0 for off. The values do not rise with the position: 1 is one
// second, 2 is half a second. The descriptions and slider labels follow the same order and must
// change with it.
constexpr std::array<float, 3> PollingValuesByPosition{0.0f, 1.0f, 0.5f};

QString ToQ(const std::string& s) { return QString::fromStdString(s); }

// Whitespace counts as blank, so a translation of spaces falls back like an empty one.
bool IsBlank(const QString& s) { return s.trimmed().isEmpty(); }

const Internationalization::MeasurementMethodSettings& Texts() {
    return Internationalization::I18n::Current().measurement.methodSettings;
}

}  // namespace

QString MethodSettings::ResolvePollingDescription(const QString& description, const QString& fallback) {
    return IsBlank(description) ? fallback : description;
}

QString MethodSettings::ResolvePollingLabel(const QString& label, const QString& fallback) {
    return IsBlank(label) ? fallback : label;
}

// The last field is the badge; only Standard fills it, and CreatePreset leaves the label out when
// it is blank. A value outside the four types throws.
MethodSettings::PresetUiDefinition MethodSettings::CreatePresetUiDefinition(MethodSettingsPresetType type) {
    const auto& t = Texts();
    switch (type) {
        case MethodSettingsPresetType::RealTime:
            return {type, ToQ(t.PresetRealtimeTitle), ToQ(t.PresetRealtimeDescription), {}};
        case MethodSettingsPresetType::Standard:
            return {type, ToQ(t.PresetStandardTitle), ToQ(t.PresetStandardDescription), ToQ(t.PresetRecommended)};
        case MethodSettingsPresetType::Expert:
            return {type, ToQ(t.PresetExpertTitle), ToQ(t.PresetExpertDescription), {}};
        case MethodSettingsPresetType::Custom:
            return {type, ToQ(t.PresetCustomTitle), ToQ(t.PresetCustomDescription), {}};
    }
    throw std::out_of_range("type");
}

MethodSettings::MethodSettings(const QString& styleRes) : CustomElement(styleRes) {
    const auto& t = Texts();
    AddStyleSheet(QString("ActionButton"));
    AddToClassList("screen-content");
    AddToClassList("overlay");
    const QString fallback = ToQ(t.PollingDescription);
    // Order is off, one second, half a second, matching PollingValuesByPosition; a blank text
    // takes the general description.
    _pollingDescriptionsByPosition = {ResolvePollingDescription(ToQ(t.PollingDescriptionOff), fallback),
                                      ResolvePollingDescription(ToQ(t.PollingDescriptionOne), fallback),
                                      ResolvePollingDescription(ToQ(t.PollingDescriptionHalf), fallback)};

    _root = CreateNamedElement("method-settings");
    auto* content = CreateNamedElement("method-settings__content");
    auto* presets = CreateNamedElement("method-settings__presets");
    for (auto type : {MethodSettingsPresetType::RealTime, MethodSettingsPresetType::Standard, MethodSettingsPresetType::Expert}) {
        ::MethodSettings values;
        // With settings present, a preset without values gets no card. Without them the three
        // cards are shown regardless, and choosing one that has no values ends in Custom.
        if (!Models::Settings::Instance() || Models::Settings::TryGetMethodPresetSettings(type, values))
            presets->HierarchyAdd(CreatePreset(CreatePresetUiDefinition(type)));
    }
    presets->HierarchyAdd(CreatePreset(CreatePresetUiDefinition(MethodSettingsPresetType::Custom)));

    auto* controls = CreateNamedElement("method-settings__controls");
    auto* polling = CreateElement(new Element(), {"method-settings__card", "method-settings__polling-card"});
    polling->HierarchyAdd(CreateElement(new Label(ToQ(t.PollingTitle)), {"method-settings__card-title"}));
    _pollingDescriptionLabel = CreateElement(new Label(fallback), {"method-settings__card-description"});
    polling->HierarchyAdd(_pollingDescriptionLabel);
    // The slider works in positions 0 to 2, not seconds; the conversion functions below translate.
    _pollingSlider = new SettingsSlider(0, 2, 1, 1, nullptr, "SettingsSlider");
    _pollingSlider->SetMinLabelText(ToQ(t.PollingOffLabel));
    _pollingSlider->SetStaticValueLabel(ResolvePollingLabel(ToQ(t.PollingCenterLabel), "1 " + ToQ(t.PollingUnit)));
    _pollingSlider->SetMaxLabelText(ResolvePollingLabel(ToQ(t.PollingMaxLabel), "0.5 " + ToQ(t.PollingUnit)));
    polling->HierarchyAdd(_pollingSlider);
    _pollingSlider->OnValueChanged().Subscribe([this](float) {
        // Runs for changes made by ApplyState too, whereas the switch to Custom is kept for those
        // made by the user.
        UpdatePollingDescription();
        if (!_suppressPresetAutoChange) SwitchToCustom();
    });

    auto* switches = CreateElement(new Element(), {"method-settings__card", "method-settings__switches-card"});
    switches->HierarchyAdd(CreateSettingRow(ToQ(t.DataFilterTitle), _dataFilterSwitch));
    switches->HierarchyAdd(CreateNamedElement("method-settings__separator"));
    switches->HierarchyAdd(CreateSettingRow(ToQ(t.DistanceMeterTitle), _distanceSwitch));
    controls->HierarchyAdd(polling);
    controls->HierarchyAdd(switches);
    content->HierarchyAdd(presets);
    content->HierarchyAdd(controls);

    auto* actions = CreateNamedElement("method-settings__actions");
    _cancelButton = new ActionButton([this] { CancelChanges(); }, {}, ActionButton::Color::Transparent, true,
                                     "method-settings__action-cancel", "plus-icon");
    _applyButton = new ActionButton([this] { ApplyChanges(); }, {}, ActionButton::Color::Green, true,
                                    "method-settings__action-apply", "Confirm");
    actions->HierarchyAdd(_cancelButton);
    actions->HierarchyAdd(_applyButton);
    _root->HierarchyAdd(content);
    _root->HierarchyAdd(actions);
    HierarchyAdd(_root);

    RegisterCallback<platform::ui::ClickEvent>([this](platform::ui::ClickEvent& e) {
        // Only the dimmed area itself, not the panel or anything inside it.
        if (e.Target == this) CancelChanges();
    });
    // Comes last because it writes to the slider, both switches and the description label, which
    // must exist by then.
    RefreshFromModel();
}

Element* MethodSettings::CreatePreset(const PresetUiDefinition& d) {
    auto* preset = new platform::ui::Button();
    preset->AddToClassList(StylePreset);
    auto* header = CreateNamedElement("method-settings__preset-header");
    header->HierarchyAdd(CreateElement(new Label(d.Title), {"method-settings__preset-title"}));
    if (!IsBlank(d.Badge)) header->HierarchyAdd(CreateElement(new Label(d.Badge), {"method-settings__preset-badge"}));
    preset->HierarchyAdd(header);
    preset->HierarchyAdd(CreateElement(new Label(d.Description), {"method-settings__preset-description"}));
    for (auto* child : preset->QueryAll<Element>()) {
        // Clicks on the labels then land on the button itself. The test leaves the button pickable
        // should the query return it as well.
        if (child != preset) child->SetPickingMode(platform::ui::PickingMode::Ignore);
    }
    // Copied, since the definition is a temporary that is gone by the time of a click.
    const auto type = d.Type;
    preset->Clicked().Subscribe([this, type] { SelectPreset(type); });
    _presetElements[type] = preset;
    return preset;
}

// Stores the new switch in the caller's member through the reference, as ApplyState and
// BuildSettingsFromControls need it later.
Element* MethodSettings::CreateSettingRow(const QString& caption, Switch*& settingSwitch) {
    auto* row = CreateNamedElement("method-settings__settings-row");
    row->HierarchyAdd(CreateElement(new Label(caption), {"method-settings__card-title"}));
    settingSwitch = new Switch(false, [this](bool) {
        if (!_suppressPresetAutoChange) SwitchToCustom();
    }, {}, Switch::Size::Small, "Switch");
    settingSwitch->AddToClassList("method-settings__toggle-switch");
    row->HierarchyAdd(settingSwitch);
    return row;
}

// Null for a type whose card the constructor left out.
Element* MethodSettings::PresetElement(MethodSettingsPresetType type) const {
    auto it = _presetElements.find(type);
    return it == _presetElements.end() ? nullptr : it->second;
}

void MethodSettings::RefreshFromModel() {
    auto* settings = Models::Settings::Instance();
    // Without a settings object the defaults are shown, so the overlay can still be built.
    const auto current = settings ? settings->CurrentMethodSettings() : Models::Settings::GetDefaultMethodSettings();
    ApplyState(current.Type, current);
}

void MethodSettings::ApplyState(MethodSettingsPresetType presetType, const ::MethodSettings& settings) {
    _pendingPreset = presetType;
    // Keeps the exact interval, not the slider's: 0.3 s shows at position 2 (0.5 s) but is saved
    // as 0.3 unless the user changes a control.
    _pendingSettings = settings;
    // Keeps the stored type equal to the preset shown, whatever the given settings carry.
    _pendingSettings.Type = presetType;
    SetActivePreset(presetType);
    // Setting a control can raise its change handler, which would turn the preset into Custom and
    // rebuild the pending settings while the later switches still hold old values.
    _suppressPresetAutoChange = true;
    _pollingSlider->SetValue(static_cast<float>(GetSliderPositionByPollingValue(settings.PollingIntervalSeconds)));
    _dataFilterSwitch->SetValue(settings.IsDataFilterEnabled);
    _distanceSwitch->SetValue(settings.IsDistanceRangeEnabled);
    _suppressPresetAutoChange = false;
    // Called directly too, in case the slider did not move and reported no change.
    UpdatePollingDescription();
}

void MethodSettings::SelectPreset(MethodSettingsPresetType presetType) {
    ::MethodSettings values;
    if (presetType != MethodSettingsPresetType::Custom && Models::Settings::TryGetMethodPresetSettings(presetType, values)) {
        ApplyState(presetType, values);
        return;
    }
    // Custom has no values of its own: it takes over what the controls show at the moment.
    SwitchToCustom();
}

void MethodSettings::SwitchToCustom() {
    // Must precede the next line, which reads _pendingPreset for the type of the new settings.
    _pendingPreset = MethodSettingsPresetType::Custom;
    _pendingSettings = BuildSettingsFromControls();
    SetActivePreset(MethodSettingsPresetType::Custom);
}

void MethodSettings::SetActivePreset(MethodSettingsPresetType presetType) {
    // Clearing all cards first leaves at most one highlighted, and none if the type has no card.
    for (auto& [type, element] : _presetElements) element->RemoveFromClassList(StylePresetActive);
    if (auto* element = PresetElement(presetType)) element->AddToClassList(StylePresetActive);
}

::MethodSettings MethodSettings::BuildSettingsFromControls() const {
    return ::MethodSettings::Create(_pendingPreset, GetPollingValueBySliderPosition(_pollingSlider->Value()),
                                    _dataFilterSwitch->Value(), _distanceSwitch->Value());
}

void MethodSettings::ApplyChanges() {
    auto* settings = Models::Settings::Instance();
    // With nowhere to save, Applied is not raised and the overlay stays open with the choice
    // intact.
    if (!settings) return;
    settings->SaveCurrentMethodSettings(_pendingSettings);
    Applied.Invoke();
}

void MethodSettings::CancelChanges() {
    // Before Closed, since a handler may give the overlay up; nothing here is touched after the
    // event.
    RefreshFromModel();
    Closed.Invoke();
}

int MethodSettings::PositionIndex(float sliderPosition) {
    const float rounded = std::nearbyint(sliderPosition);  // halves go to the even neighbour
    // 0.5 rounds to 0 and 1.5 to 2; 2.7 rounds to 3 and is limited to 2, so the result can index
    // the three-entry arrays.
    return std::clamp(static_cast<int>(rounded), 0, 2);
}

float MethodSettings::GetPollingValueBySliderPosition(float sliderPosition) {
    return PollingValuesByPosition[static_cast<size_t>(PositionIndex(sliderPosition))];
}

int MethodSettings::GetSliderPositionByPollingValue(float pollingValue) {
    for (int i = 0; i < 3; ++i) {
        const float v = PollingValuesByPosition[static_cast<size_t>(i)];
        // The margin grows with the larger of the two values, so 0.5000001 still matches 0.5. The
        // tiny floor keeps it above zero when both values are zero or nearly so.
        const float tolerance =
            std::max(1e-6f * std::max(std::abs(v), std::abs(pollingValue)), 8 * std::numeric_limits<float>::denorm_min());
        if (std::abs(v - pollingValue) <= tolerance) return i;
    }
    // With no match the nearest value wins. The strict comparison lets the lower position keep a
    // tie: 0.75 is 0.25 away from both 1 and 0.5 and gives position 1, while 0.25 gives position
    // 0, which is off.
    int best = 0;
    for (int i = 1; i < 3; ++i) {
        if (std::abs(PollingValuesByPosition[static_cast<size_t>(i)] - pollingValue) <
            std::abs(PollingValuesByPosition[static_cast<size_t>(best)] - pollingValue))
            best = i;
    }
    return best;
}

void MethodSettings::UpdatePollingDescription() {
    if (!_pollingDescriptionLabel) return;
    // Uses the same rounding as the interval lookup, so between two stops the text matches the
    // value that would be saved.
    _pollingDescriptionLabel->SetText(_pollingDescriptionsByPosition[static_cast<size_t>(PositionIndex(_pollingSlider->Value()))]);
}

void MethodSettings::Show() {
    Style().SetBackgroundColor(OverlayVisibleColor());
    _root->Style().SetTranslate(Translate{Length::Px(0), Length::Px(0)});
    _root->Style().SetOpacity(1);
}

// Moves the panel a full width to the left and makes it transparent, but leaves the overlay in the
// layout; its display style and removal are handled by the owner.
void MethodSettings::Hide() {
    Style().SetBackgroundColor(OverlayHiddenColor());
    _root->Style().SetTranslate(Translate{Length::Percent(-100), Length::Px(0)});
    _root->Style().SetOpacity(0);
}

}  // namespace Measurements
