/*
 * Gives a test a fresh 400 by 300 panel and helpers to style it, fill it, read it back and click
 * it. SetUp shows the panel before the test body runs. The reading and clicking helpers lay the
 * panel out first, so they see the latest styles and elements.
 */
#pragma once
// A panel shown off screen, with the frame loop on a fake clock.
#include <gtest/gtest.h>

#include <QImage>
#include <QTest>

#include "platform/core/fake_clock.h"
#include "platform/qt/element.h"
#include "platform/qt/panel.h"

namespace ui_test {

struct UiFixture : ::testing::Test {
    platform::FakeClock clock;
    platform::ui::Panel panel;

    void SetUp() override {
        panel.resize(400, 300);
        panel.show();
    }
    void Use(const QString& css) { panel.AddStyleSheet(platform::ui::StyleSheet::FromText(css)); }
    template <class T = platform::ui::Element>
    T* Make(const QString& cls = {}, platform::ui::Element* parent = nullptr) {
        auto* e = new T();
        if (!cls.isEmpty()) e->AddToClassList(cls);
        (parent ? parent : &panel)->Add(e);
        return e;
    }
    QImage Grab() {
        panel.LayoutNow();
        return panel.grab().toImage();
    }
    QRectF Box(platform::ui::Element* e) {
        panel.LayoutNow();
        return e->WorldBound();
    }
    void Click(platform::ui::Element* e, QPoint local = QPoint(-1, -1)) {
        panel.LayoutNow();
        // A negative x, as in the default argument, means the centre of the element.
        if (local.x() < 0) local = e->rect().center();
        QTest::mouseClick(e, Qt::LeftButton, {}, local);
    }
    void ClickPanelAt(QPoint world) {
        panel.LayoutNow();
        QWidget* w = panel.childAt(world);
        // childAt gives null over bare panel, so the panel itself takes the click.
        if (!w) w = &panel;
        QTest::mouseClick(w, Qt::LeftButton, {}, w->mapFrom(&panel, world));
    }
};

}  // namespace ui_test
