// Widgets put under a window that is already on screen look as those put there before it was
// shown: the window's and their parents' sheet colours reach them, their own rules still win.
#include <gtest/gtest.h>

#include <QScrollBar>
#include <QTest>

#include "platform/core/fake_clock.h"
#include "platform/qt/panel.h"
#include "platform/qt/scroll_view.h"
#include "platform/qt/text_element.h"

using namespace platform::ui;

namespace {

constexpr QColor WINDOW_BACKGROUND(0x12, 0x12, 0x12);

// A window styled as the app's, with a panel filling it.
struct Window {
    QWidget window;
    Panel* panel = nullptr;

    Window() {
        window.setObjectName("app-window");
        window.setStyleSheet("#app-window { background: #121212; }");
        window.resize(300, 200);
    }
    void AddPanel() {
        panel = new Panel();
        panel->AddStyleSheet(StyleSheet::FromText(".card { width: 200px; height: 150px; color: #00ff00; }"
                                                  ".scroller { width: 200px; height: 150px; }"
                                                  ".tall { height: 600px; }"
                                                  ".own { color: #ff0000; }"));
        panel->setParent(&window);
        panel->setGeometry(window.rect());
        panel->show();
    }
    void Show() {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
};

// What the test puts into the panel and looks at.
struct Content {
    Element* holder;
    ScrollView* scroller;
    TextElement* inherited;  // takes its colour from its parent's rule
    TextElement* own;        // has a colour rule of its own
};

// Builds the content into the panel, or, without one, into a holder left out of any window.
Content Build(Panel* panel) {
    Content c;
    c.holder = new Element();
    c.holder->Style().SetFlexGrow(1);
    if (panel) panel->Add(c.holder);
    c.scroller = new ScrollView(ScrollViewMode::Vertical);
    c.scroller->AddToClassList("scroller");
    c.scroller->SetVerticalScrollerVisibility(ScrollerVisibility::AlwaysVisible);
    auto* tall = new Element();
    tall->AddToClassList("tall");
    c.scroller->Add(tall);
    c.holder->Add(c.scroller);
    auto* card = new Element();
    card->AddToClassList("card");
    c.inherited = new TextElement();
    c.inherited->SetText("inherited");
    card->Add(c.inherited);
    c.own = new TextElement();
    c.own->SetText("own");
    c.own->AddToClassList("own");
    card->Add(c.own);
    c.holder->Add(card);
    return c;
}

// Colours as #rrggbb names, which the failure messages show.
struct Seen {
    std::string barWindow;
    std::string barButton;
    std::string barPixel;
    std::string inheritedText;
    std::string ownText;
};

Seen Look(Window& w, const Content& c) {
    w.panel->LayoutNow();
    QScrollBar* bar = c.scroller->Area()->verticalScrollBar();
    const QImage shot = w.window.grab().toImage();
    const QPoint inBar = bar->mapTo(&w.window, QPoint(bar->width() / 2, bar->height() - 30));
    auto name = [](const QColor& color) { return color.name().toStdString(); };
    return {name(bar->palette().color(QPalette::Window)), name(bar->palette().color(QPalette::Button)),
            name(shot.pixelColor(inBar)), name(c.inherited->palette().color(QPalette::WindowText)),
            name(c.own->palette().color(QPalette::WindowText))};
}

enum class When { BeforeShow, PanelAfterShow, ContentAfterShow, ReparentedAfterShow };

// The reference: everything in place before the window is shown.
Seen BuiltBeforeShow() {
    Window w;
    w.AddPanel();
    Content c = Build(w.panel);
    w.Show();
    return Look(w, c);
}

TEST(ShownWindowStyle, WidgetsAddedUnderAShownWindowLookAsThoseAddedBefore) {
    platform::FakeClock clock;
    const Seen reference = BuiltBeforeShow();
    // The reference is the dark window's, not the light default.
    ASSERT_EQ(reference.barWindow, WINDOW_BACKGROUND.name().toStdString());
    ASSERT_EQ(reference.inheritedText, "#00ff00");
    ASSERT_EQ(reference.ownText, "#ff0000");
    ASSERT_LT(QColor(QString::fromStdString(reference.barPixel)).lightness(), 128);

    for (When when : {When::PanelAfterShow, When::ContentAfterShow, When::ReparentedAfterShow}) {
        SCOPED_TRACE(static_cast<int>(when));
        Window w;
        Content c{};
        if (when == When::PanelAfterShow) {
            w.Show();
            w.AddPanel();
            c = Build(w.panel);
        } else if (when == When::ContentAfterShow) {
            w.AddPanel();
            w.Show();
            c = Build(w.panel);
        } else {
            // Built out of the window, then moved in.
            w.AddPanel();
            w.Show();
            c = Build(nullptr);
            w.panel->Add(c.holder);
        }
        const Seen seen = Look(w, c);
        EXPECT_EQ(seen.barWindow, reference.barWindow);
        EXPECT_EQ(seen.barButton, reference.barButton);
        EXPECT_EQ(seen.barPixel, reference.barPixel);
        EXPECT_EQ(seen.inheritedText, reference.inheritedText);
        EXPECT_EQ(seen.ownText, reference.ownText);
    }
}

}  // namespace
