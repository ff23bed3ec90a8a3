// The developer overlay: its six lines, which handle writes which line, removing a line, and
// presses that pass through it.
#include <gtest/gtest.h>

#include <QPointer>

#include "platform/qt/text_element.h"
#include "tests/platform/qt/ui_fixture.h"
#include "screens/shell/dev_log.h"

using namespace platform::ui;

namespace {

struct DevLogFixture : ui_test::UiFixture {
    // Reads the lines in display order with their markup. The cast is unchecked, so the content
    // may hold nothing but labels.
    QStringList Lines(DevLog& log) {
        QStringList out;
        for (auto* child : log.Content()->Children()) out << static_cast<Label*>(child)->Text();
        return out;
    }
};

TEST_F(DevLogFixture, ShowsTheHeadingsAndEmptyValueLinesAosFirst) {
    DevLog log;
    EXPECT_EQ(DevLog::Instance(), &log);
    EXPECT_EQ(Lines(log), QStringList({"<b>AOS</b> ", "<b>Status</b> ", "<b>MeasureParams</b> ", "<b>AOM</b> ",
                                       "<b>Status</b> ", "<b>MeasureParams</b> "}));
    // Six lines but four handles: the two unit headings are not writable.
    EXPECT_EQ(log.Handles().size(), 4u);
}

TEST_F(DevLogFixture, EachHandleAndEachWriterLineReachesItsOwnLine) {
    struct Case {
        int handle;
        DeviceUnits::DevLogLine line;
        int row;  // among the six lines
    };
    // A handle's row skips the headings at 0 and 3: handles 0 and 1 write rows 1 and 2, handles 2
    // and 3 write rows 4 and 5.
    const Case cases[] = {{0, DeviceUnits::DevLogLine::AosStatus, 1},
                          {1, DeviceUnits::DevLogLine::AosParameter, 2},
                          {2, DeviceUnits::DevLogLine::AomStatus, 4},
                          {3, DeviceUnits::DevLogLine::AomParameter, 5}};
    DevLog log;
    auto writer = DevLog::Writer();
    for (const auto& c : cases) {
        log.Handles()[c.handle].first("by handle");
        // The text must follow the caption directly, so a write replaces the earlier one. With
        // appending, the writer's check below would fail on the leftover "by handle".
        EXPECT_TRUE(Lines(log)[c.row].endsWith("</b> by handle")) << c.handle;
        writer(c.line, "by writer");
        EXPECT_TRUE(Lines(log)[c.row].endsWith("</b> by writer")) << c.handle;
    }
    EXPECT_EQ(DevLog::HandleIndex(AoDeviceType::Aom, LogValues::Status), 2);
    EXPECT_EQ(Lines(log)[0], "<b>AOS</b> ");
    EXPECT_EQ(Lines(log)[3], "<b>AOM</b> ");
}

TEST_F(DevLogFixture, ARemovedLineLetsTheOthersMoveUpAndIgnoresLaterWrites) {
    DevLog log;
    log.Handles()[0].second();
    // The line is deleted through a deferred event, which has to be delivered by hand here before
    // the lines are counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Lines(log).size(), 5);
    EXPECT_EQ(Lines(log)[1], "<b>MeasureParams</b> ");
    // The handle outlives its line: writing to it and removing it a second time must do nothing,
    // and the text must not land in the line that moved up.
    log.Handles()[0].first("gone");
    log.Handles()[0].second();
    for (const auto& line : Lines(log)) EXPECT_FALSE(line.contains("gone"));
}

TEST_F(DevLogFixture, APressReachesTheControlUnderTheOverlay) {
    panel.resize(600, 400);
    int clicks = 0;
    auto* button = new Button([&] { ++clicks; }, "under");
    button->Style().SetWidth(Length::Px(200));
    button->Style().SetHeight(Length::Px(100));
    panel.Add(button);
    // Added after the button, so it lies on top of it.
    auto* log = new DevLog();
    log->Style().SetWidth(Length::Percent(100));
    panel.Add(log);
    panel.LayoutNow();
    // Without an overlap the click would prove nothing. It is sent to a point of the panel, not to
    // the button, so the overlay has the chance to take it.
    ASSERT_TRUE(log->WorldBound().contains(button->WorldBound().center()));
    ClickPanelAt(button->WorldBound().center().toPoint());
    EXPECT_EQ(clicks, 1);
}

}  // namespace
