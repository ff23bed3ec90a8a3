/*
 * Builds the row of tab buttons and restyles it as values change. CreateTabs turns each dimension
 * into a button and keeps it in Tabs, where UpdateTabs later finds it by position to set its
 * marks. FadeIn and FadeOut switch the row's active class and work as awaitable steps.
 */
#include "ui/kit/dimension_field_tabs.h"

#include <QPointer>

#include "core/log.h"
#include "platform/core/awaitables.h"

DimensionFieldTabs::DimensionFieldTabs(const std::vector<double>& dimensions, std::function<void(int)> onSwitchTab,
                                       const QString& styleRes)
    : CustomElement(styleRes) {
    AddToClassList(StyleRow);
    CreateTabs(dimensions, std::move(onSwitchTab));
}

DimensionFieldTabs::DimensionFieldTabs()
    : DimensionFieldTabs(std::vector<double>(4, 0.0), [](int) {
          Libraries::Log::Warning("ui.kit.dimension_field_tabs", "handler for tab switch is not installed");
      }) {}

void DimensionFieldTabs::CreateTabs(const std::vector<double>& dimensions, std::function<void(int)> onSwitchTab) {
    for (size_t i = 0; i < dimensions.size(); ++i) {
        // The callback gets the zero-based index while the label counts from one: the third tab
        // shows "3" and reports 2.
        const int index = static_cast<int>(i);
        auto* tab = new platform::ui::Button({}, QString::number(index + 1));
        tab->AddToClassList(StyleButton);
        tab->RegisterCallback<platform::ui::ClickEvent>([onSwitchTab, index](platform::ui::ClickEvent&) {
            if (onSwitchTab) onSwitchTab(index);
        });
        Tabs.push_back(tab);
        HierarchyAdd(tab);
    }
}

void DimensionFieldTabs::UpdateTabs(const std::vector<double>& dimensions, int activeTab) {
    for (size_t i = 0; i < Tabs.size(); ++i) {
        // A value of 0.0 counts as not entered, and tabs beyond the end of a shorter list lose
        // their filled mark.
        const bool filled = i < dimensions.size() && dimensions[i] != 0.0;
        Tabs[i]->EnableInClassList(StyleButtonFilled, filled);
        Tabs[i]->EnableInClassList(StyleButtonActive, static_cast<int>(i) == activeTab);
    }
}

platform::Task<void> DimensionFieldTabs::FadeIn() {
    // The row may be deleted during the delay, so it is checked again before use.
    QPointer<DimensionFieldTabs> self(this);
    co_await platform::Delay(FadeInDelayMs);
    if (self) self->AddToClassList(StyleRowActive);
}

platform::Task<void> DimensionFieldTabs::FadeOut() {
    RemoveFromClassList(StyleRowActive);
    // The class goes at once; the task only waits out FadeOutMs and touches no member.
    return platform::Spawn([]() -> platform::Task<void> { co_await platform::Delay(FadeOutMs); });
}
