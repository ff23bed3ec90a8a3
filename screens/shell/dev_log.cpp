/*
 * Builds the overlay's lines once and routes measurement text to them. The constructor adds a
 * heading and the value lines for each unit and stores the value lines' handles in the order that
 * HandleIndex computes, so that loop and the formula must change together. The writer finds the
 * current overlay at each write, so it can be installed before one exists and stays valid after
 * one is deleted.
 */
#include "screens/shell/dev_log.h"

#include "alignment/measure/measurement.h"
#include "platform/qt/style_sheet.h"
#include "platform/qt/text_element.h"

using platform::ui::Element;
using platform::ui::Label;
using platform::ui::Length;

namespace {
QString LineText(const QString& title, const QString& text) { return "<b>" + title + "</b> " + text; }
}  // namespace

DevLog::DevLog() {
    // The newest overlay becomes the one that the writers reach.
    _instance = this;
    AddToClassList("screen-content");
    if (auto sheet = platform::ui::StyleSheet::Load("DevLog")) AddStyleSheet(sheet);
    Style().SetPosition(platform::ui::Position::Absolute);
    Style().SetLeft(Length::Px(0));
    Style().SetTop(Length::Px(0));
    Style().SetHeight(Length::Percent(100));
    // Presses reach the controls under the overlay, through its lines too.
    SetPickingMode(platform::ui::PickingMode::Ignore);

    _content = new Element();
    _content->Style().SetPaddingLeft(Length::Px(CONTENT_PADDING_PX));
    _content->Style().SetPaddingRight(Length::Px(CONTENT_PADDING_PX));
    _content->SetPickingMode(platform::ui::PickingMode::Ignore);
    HierarchyAdd(_content);

    _handles.reserve(LOG_VALUES_COUNT * 2);
    for (const char* unit : {"AOS", "AOM"}) {
        // The heading's handle is dropped on purpose: only value lines are stored, four in all, so
        // headings do not shift the indexes.
        Add(unit);
        for (int v = 0; v < LOG_VALUES_COUNT; ++v) _handles.push_back(Add(LogValueName(static_cast<LogValues>(v))));
    }
}

const char* DevLog::LogValueName(LogValues value) {
    switch (value) {
        case LogValues::Status: return "Status";
        case LogValues::MeasureParams: return "MeasureParams";
    }
    return "";
}

// Each unit takes a block of two handles. AOM MeasureParams gives 1 * 2 + 1 = 3, and AOS Status
// gives 0. A new value needs a larger LOG_VALUES_COUNT as well as a name.
int DevLog::HandleIndex(AoDeviceType unit, LogValues value) {
    const int position = unit == AoDeviceType::Aom ? 1 : 0;
    return position * LOG_VALUES_COUNT + static_cast<int>(value);
}

DevLog::Handle DevLog::Add(const QString& title, const QString& text) {
    auto* line = new Label(LineText(title, text));
    line->AddToClassList("dev-log__line");
    line->Style().SetWhiteSpace(platform::ui::WhiteSpace::Normal);
    line->Style().SetFontSize(LINE_FONT_SIZE_PX);
    line->Style().SetBackgroundColor(QColor(255, 255, 255));
    line->Style().SetWidth(Length::Percent(100));
    line->SetPickingMode(platform::ui::PickingMode::Ignore);
    _content->Add(line);
    // Both functions hold the line weakly, so a stored handle may still be called after its line
    // was removed or deleted; it then does nothing.
    QPointer<Label> weak(line);
    return {[weak, title](const QString& newText) {
                if (weak && weak->Parent()) weak->SetText(LineText(title, newText));
            },
            [weak] {
                if (!weak) return;
                weak->RemoveFromHierarchy();
                // Once out of the hierarchy the line has to be deleted explicitly; deleteLater
                // does that from the event loop.
                weak->deleteLater();
            }};
}

DeviceUnits::DevLogWriter DevLog::Writer() {
    return [](DeviceUnits::DevLogLine line, const std::string& text) {
        DevLog* log = Instance();
        if (!log) return;
        int index = 0;
        switch (line) {
            case DeviceUnits::DevLogLine::AosStatus: index = HandleIndex(AoDeviceType::Aos, LogValues::Status); break;
            case DeviceUnits::DevLogLine::AosParameter: index = HandleIndex(AoDeviceType::Aos, LogValues::MeasureParams); break;
            case DeviceUnits::DevLogLine::AomStatus: index = HandleIndex(AoDeviceType::Aom, LogValues::Status); break;
            case DeviceUnits::DevLogLine::AomParameter: index = HandleIndex(AoDeviceType::Aom, LogValues::MeasureParams); break;
        }
        log->Handles()[static_cast<size_t>(index)].first(QString::fromStdString(text));
    };
}

void InstallDevLog(Models::Measurement* measurement) {
    // Only this writer needs a measurement; the continuous run's writer is set through a static
    // call even when the pointer is null.
    if (measurement) measurement->SetDevLog(DevLog::Writer());
    DeviceUnits::DevicesService::MeasureContinuousCommand::SetDevLog(DevLog::Writer());
}
