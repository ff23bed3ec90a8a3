#pragma once
// The closing panel of an express job, shown over the measurement once results exist: the report
// button and the button that goes on into a normal alignment with the same job.
#include <functional>

#include "platform/qt/element.h"

class ActionButton;
class FlatButton;

class ControlEndExpress : public platform::ui::Element {
public:
    static constexpr const char* StyleResource = "ControlEndExpress";
    static constexpr const char* StyleRoot = "root";
    static constexpr const char* StyleReport = "report";
    static constexpr const char* StyleAlignment = "alignment";
    static constexpr const char* StyleVisible = "visible";
    static constexpr int ShowDelayMs = 10;
    static constexpr int RemoveDelayMs = 300;

    // onAlignment: the alignment button's action.
    explicit ControlEndExpress(std::function<void()> onAlignment);

    void Show();
    // Fades out and leaves the tree; only while shown and attached.
    void Hide();

    bool IsVisible() const { return ClassListContains(StyleVisible); }
    ActionButton* ReportButton() const { return _report; }
    FlatButton* AlignmentButton() const { return _alignment; }

private:
    void CancelRemoval();

    ActionButton* _report = nullptr;
    FlatButton* _alignment = nullptr;
    platform::ui::ScheduledItemPtr _showHandle;
    platform::ui::ScheduledItemPtr _removeFromHierarchyHandle;
};
