#pragma once
// A UI root with a side bar, on the fake frame clock, and the intro under test.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTimer>
#include <memory>

#include "tests/platform/qt/ui_fixture.h"
#include "ui/intro/quillmark_video_preview.h"
#include "ui/kit/side_bar.h"

namespace intro_test {

struct IntroFixture : ui_test::UiFixture {
    void SetUp() override {
        UiFixture::SetUp();
        panel.resize(800, 450);
        bar = new SideBar();
        panel.Add(bar);
    }
    void TearDown() override { preview.reset(); }
    void Make(int screenWidth) {
        preview = std::make_unique<QuillmarkVideoPreview>(&panel, [screenWidth] { return screenWidth; });
        preview->Install();
    }
    // The side bar's inline translation in percent of its width (0 when none is set).
    float SideBarShift() {
        auto t = bar->Style().GetTranslate();
        return t ? t->X.Value : 0.0f;
    }
    // Runs the frame loop as the app's host does, one frame per 16 ms timer tick, handling the
    // media backend's events in between, until pred holds or the real-time budget is spent.
    bool RunFramesUntil(const std::function<bool()>& pred, int budgetMs) {
        QTimer frames;
        QElapsedTimer spent;
        spent.start();
        QObject::connect(&frames, &QTimer::timeout, [&] { clock.Tick(); });
        frames.start(16);
        while (!pred() && spent.elapsed() < budgetMs) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        return pred();
    }
    SideBar* bar = nullptr;
    std::unique_ptr<QuillmarkVideoPreview> preview;
};

}  // namespace intro_test
