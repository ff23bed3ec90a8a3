/*
 * Declares the settings overlay as an element that keeps a working copy, a pending preset and a
 * pending settings value, beside the controls that show it. The host opens and closes it through
 * Show and Hide, can reload it with RefreshFromModel, and learns the outcome from the Closed and
 * Applied events. The static helpers convert between slider positions, polling values and display
 * texts without needing an instance.
 */
#pragma once
// The overlay in which the settings of the continuous method are edited: four presets, the polling
// interval on a three-step slider and the data-filter and distance-meter switches. Edits stay
// pending until Apply stores them in the settings model; Cancel or a tap on the dimmed area throws
// them away. Moving a control by hand turns the pending preset into Custom.
#include <QColor>
#include <QString>
#include <array>
#include <map>

#include "alignment/models/method_settings.h"
#include "platform/core/event.h"
#include "ui/kit/custom_element.h"

class ActionButton;
class SettingsSlider;
class Switch;

namespace platform::ui {
class Label;
}

namespace Measurements {

// Shares its name with the global settings type of the alignment models. Inside this class the
// bare name means the overlay, so the stored data has to be written as ::MethodSettings.
class MethodSettings : public CustomElement {
public:
    static constexpr const char* StyleResource = "MethodSettings";
    static constexpr int APPEARANCE_DELAY_MS = 320;
    // Both overlay colours are black and differ in alpha alone, 0.45 against 0, so going from one
    // to the other dims the background without a shift in hue.
    static QColor OverlayVisibleColor() { return QColor::fromRgbF(0, 0, 0, 0.45f); }
    static QColor OverlayHiddenColor() { return QColor::fromRgbF(0, 0, 0, 0); }
    static constexpr const char* StylePreset = "method-settings__preset";
    static constexpr const char* StylePresetActive = "method-settings__preset--active";

    struct PresetUiDefinition {
        MethodSettingsPresetType Type;
        QString Title;
        QString Description;
        QString Badge;
    };

    explicit MethodSettings(const QString& styleRes = StyleResource);

    void Show();
    void Hide();
    void RefreshFromModel();

    platform::Event<> Closed;
    platform::Event<> Applied;

    // For the host and tests.
    MethodSettingsPresetType PendingPreset() const { return _pendingPreset; }
    // Returns a reference to the live working copy. Take a copy to compare the values before and
    // after an edit.
    const ::MethodSettings& PendingSettings() const { return _pendingSettings; }
    platform::ui::Element* PresetElement(MethodSettingsPresetType type) const;
    platform::ui::Element* Panel() const { return _root; }
    SettingsSlider* PollingSlider() const { return _pollingSlider; }
    Switch* DataFilterSwitch() const { return _dataFilterSwitch; }
    Switch* DistanceSwitch() const { return _distanceSwitch; }
    platform::ui::Label* PollingDescriptionLabel() const { return _pollingDescriptionLabel; }
    ActionButton* CancelButton() const { return _cancelButton; }
    ActionButton* ApplyButton() const { return _applyButton; }

    static PresetUiDefinition CreatePresetUiDefinition(MethodSettingsPresetType type);
    static int GetSliderPositionByPollingValue(float pollingValue);
    static float GetPollingValueBySliderPosition(float sliderPosition);
    static QString ResolvePollingDescription(const QString& description, const QString& fallback);
    static QString ResolvePollingLabel(const QString& label, const QString& fallback);

private:
    platform::ui::Element* CreatePreset(const PresetUiDefinition& definition);
    // The switch pointer is passed by reference, so one method can build both rows and fill a
    // different member each time.
    platform::ui::Element* CreateSettingRow(const QString& caption, Switch*& settingSwitch);
    void SelectPreset(MethodSettingsPresetType presetType);
    void SwitchToCustom();
    void ApplyState(MethodSettingsPresetType presetType, const ::MethodSettings& settings);
    void SetActivePreset(MethodSettingsPresetType presetType);
    ::MethodSettings BuildSettingsFromControls() const;
    void ApplyChanges();
    void CancelChanges();
    void UpdatePollingDescription();
    // Turns the slider's float position into a whole index; the description array it has to fit
    // has three entries, 0 to 2.
    static int PositionIndex(float sliderPosition);

    platform::ui::Element* _root = nullptr;
    SettingsSlider* _pollingSlider = nullptr;
    Switch* _dataFilterSwitch = nullptr;
    Switch* _distanceSwitch = nullptr;
    platform::ui::Label* _pollingDescriptionLabel = nullptr;
    ActionButton* _cancelButton = nullptr;
    ActionButton* _applyButton = nullptr;
    std::array<QString, 3> _pollingDescriptionsByPosition;
    std::map<MethodSettingsPresetType, platform::ui::Element*> _presetElements;
    MethodSettingsPresetType _pendingPreset = MethodSettingsPresetType::Custom;
    ::MethodSettings _pendingSettings;
    // Keeps apart the two ways a control can move: by hand, which makes the preset Custom, and
    // from code while a preset is put into the controls, which must not.
    bool _suppressPresetAutoChange = false;
};

}  // namespace Measurements
