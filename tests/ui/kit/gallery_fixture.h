// Fixture of the widget gallery: a dark screen with captioned rows; Shoot() settles the
// transitions, grabs the panel and writes the picture to $AO_GALLERY_DIR when it is set.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <cstdlib>

#include "platform/qt/text_element.h"
#include "tests/platform/qt/ui_fixture.h"

namespace ui_test {

using namespace platform::ui;

struct Gallery : ui_test::UiFixture {
    void SetUp() override {
        UiFixture::SetUp();
        panel.resize(1100, 640);
        Use(".screen { flex-grow: 1; padding: 32px; background-color: #121212; }"
            ".row { flex-direction: row; align-items: center; margin-bottom: 24px; }"
            ".gap { margin-right: 24px; }"
            ".caption { font-size: 14px; color: #ABABAB; margin-bottom: 8px; }");
        screen = new Element();
        screen->AddToClassList("screen");
        panel.Add(screen);
    }
    // The caption goes into the screen before the row, so it stands above it; the row comes back
    // empty for Put to fill.
    Element* Row(const QString& title) {
        auto* caption = new Label(title);
        caption->AddToClassList("caption");
        screen->Add(caption);
        auto* row = new Element();
        row->AddToClassList("row");
        screen->Add(row);
        return row;
    }
    template <class T>
    T* Put(Element* row, T* e) {
        e->AddToClassList("gap");
        row->Add(e);
        return e;
    }
    // The clock moves before the grab, so a change made just before this call is pictured after
    // its transition. Without AO_GALLERY_DIR nothing is written, and the picture is still returned
    // for the pixel checks.
    QImage Shoot(const char* name) {
        clock.Advance(1000);  // transitions settle
        QImage img = Grab();
        if (const char* dir = std::getenv("AO_GALLERY_DIR")) {
            QDir().mkpath(dir);
            img.save(QString("%1/%2.png").arg(dir, name));
        }
        return img;
    }
    // Each channel may differ by at most 11, and alpha is not compared. #262626 and #1E1E1E differ
    // by 8 per channel, so they count as near.
    static bool Near(QColor a, QColor b) {
        return std::abs(a.red() - b.red()) < 12 && std::abs(a.green() - b.green()) < 12 && std::abs(a.blue() - b.blue()) < 12;
    }
    // The offset counts from the top left corner of the element's box, with fractions cut off; it
    // is not limited to the size of the box.
    QColor At(const QImage& img, Element* e, QPoint offset) {
        const QRectF box = e->WorldBound();
        return img.pixelColor(static_cast<int>(box.left()) + offset.x(), static_cast<int>(box.top()) + offset.y());
    }
    Element* screen = nullptr;
};

}  // namespace ui_test
