#pragma once
// A row of numbered tabs, one per dimension the machine setup asks for: filled ones and the one
// being edited are marked, and a tap jumps to that dimension.
#include <functional>
#include <vector>

#include "platform/core/task.h"
#include "platform/qt/text_element.h"
#include "ui/kit/custom_element.h"

class DimensionFieldTabs : public CustomElement {
public:
    static constexpr const char* StyleResource = "styles/DimensionFieldTabsStyle";
    static constexpr const char* StyleRow = "dimension-field-tabs";
    static constexpr const char* StyleRowActive = "dimension-field-tabs--active";
    static constexpr const char* StyleButton = "dimension-field-tabs__button";
    static constexpr const char* StyleButtonFilled = "dimension-field-tabs__button--filled";
    static constexpr const char* StyleButtonActive = "dimension-field-tabs__button--active";
    static constexpr int FadeInDelayMs = 50;
    static constexpr int FadeOutMs = 310;

    DimensionFieldTabs(const std::vector<double>& dimensions, std::function<void(int)> onSwitchTab,
                       const QString& styleRes = StyleResource);
    // For markup: four empty tabs whose taps only log a warning.
    DimensionFieldTabs();

    void CreateTabs(const std::vector<double>& dimensions, std::function<void(int)> onSwitchTab);
    // activeTab -1 leaves every tab inactive.
    void UpdateTabs(const std::vector<double>& dimensions, int activeTab);
    platform::Task<void> FadeIn();
    platform::Task<void> FadeOut();

    std::vector<platform::ui::Button*> Tabs;
};
