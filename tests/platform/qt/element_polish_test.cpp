// Out of a panel an element reads its sheets only when needed: a tree built or taken apart there
// is read once, when it is attached, and a value read before then is the sheets' one all the same.
#include <gtest/gtest.h>

#include <QApplication>
#include <QProxyStyle>
#include <QStyleFactory>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/core/fake_clock.h"
#include "platform/qt/panel.h"
#include "platform/qt/text_element.h"

using namespace platform::ui;

namespace {

// Counts the polishes of each widget: Qt's style sheet style hands each one to the
// application's style first.
class CountingStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    using QProxyStyle::polish;
    void polish(QWidget* w) override {
        ++_counts[w];
        QProxyStyle::polish(w);
    }
    int Count(const QWidget* w) const {
        auto it = _counts.find(w);
        return it == _counts.end() ? 0 : it->second;
    }
    void Reset() { _counts.clear(); }

private:
    std::map<const QWidget*, int> _counts;
};

constexpr const char* SHEET =
        ".box { width: 40px; height: 10px; padding-left: 4px; color: #00ff00; --accent: #111111; }"
        ".box--wide { width: 90px; --accent: #222222; }"
        ".box--gone { display: none; }"
        ".dark .box { color: #ff0000; }"
        ".in-panel .box { width: 70px; font-size: 30px; }";

// A panel that is never shown (Qt polishes a shown widget on its own), styled by SHEET, its root
// carrying the class the panel-only rules ask for.
struct Polish : ::testing::Test {
    platform::FakeClock clock;
    CountingStyle* style = nullptr;
    QString previousStyle;
    Panel panel;

    void SetUp() override {
        previousStyle = QApplication::style()->name();
        style = new CountingStyle(QStyleFactory::create(previousStyle));
        QApplication::setStyle(style);  // the application owns it from now on
        panel.resize(400, 300);
        panel.AddToClassList("in-panel");
        panel.AddStyleSheet(StyleSheet::FromText(SHEET));
        style->Reset();
    }
    void TearDown() override { QApplication::setStyle(QStyleFactory::create(previousStyle)); }

    // A detached root that carries the sheet too, as a document root does before it is attached.
    static Element* MakeRoot() {
        auto* root = new Element();
        root->AddStyleSheet(StyleSheet::FromText(SHEET));
        return root;
    }
};

TEST_F(Polish, ValuesReadOutOfAPanelAreTheSheetsOnes) {
    std::unique_ptr<Element> root(MakeRoot());
    auto* holder = new Element();
    root->Add(holder);
    auto* box = new Element();
    box->AddToClassList("box");
    holder->Add(box);
    auto* other = new Element();
    other->AddToClassList("box");
    holder->Add(other);

    struct Read {
        const char* What;
        std::function<void()> Change;
        Length Width;
        QColor Color;
        QString Accent;
        int HolderHeight;  // the measure of the holder, 10 px per box it shows
    };
    const std::vector<Read> reads = {
            {"as built", [] {}, Length::Px(40), QColor(0, 255, 0), "#111111", 20},
            {"own class added", [&] { box->AddToClassList("box--wide"); }, Length::Px(90), QColor(0, 255, 0), "#222222", 20},
            {"ancestor's class added", [&] { root->AddToClassList("dark"); }, Length::Px(90), QColor(255, 0, 0), "#222222", 20},
            {"own class removed", [&] { box->RemoveFromClassList("box--wide"); }, Length::Px(40), QColor(255, 0, 0), "#111111", 20},
            {"sibling hidden by a class", [&] { other->AddToClassList("box--gone"); }, Length::Px(40), QColor(255, 0, 0), "#111111", 10},
            {"moved under another parent", [&] { root->Add(box); }, Length::Px(40), QColor(255, 0, 0), "#111111", 0},
    };
    for (const auto& r : reads) {
        SCOPED_TRACE(r.What);
        r.Change();
        EXPECT_EQ(box->Resolved().Width(), r.Width);
        EXPECT_EQ(box->Resolved().Color(), r.Color);
        EXPECT_EQ(box->CustomStyle("--accent").value_or(""), r.Accent);
        EXPECT_EQ(box->Resolved().ContentBox().left(), 4.0);
        // The parent's measure reads its children's sheets too.
        EXPECT_EQ(holder->sizeHint().height(), r.HolderHeight);
    }
    EXPECT_FALSE(box->IsAttached());
}

TEST_F(Polish, RulesThatNeedThePanelApplyOnlyWhileInIt) {
    auto* holder = new Element();
    auto* box = new Element();
    box->AddToClassList("box");
    holder->Add(box);
    EXPECT_EQ(box->Resolved().Width(), Length::Auto());  // no sheet reaches it yet

    panel.Add(holder);
    EXPECT_EQ(box->Resolved().Width(), Length::Px(70));
    EXPECT_EQ(box->font().pixelSize(), 30);

    holder->RemoveFromHierarchy();
    EXPECT_EQ(box->Resolved().Width(), Length::Auto());
    std::unique_ptr<Element> root(MakeRoot());
    root->Add(holder);
    EXPECT_EQ(box->Resolved().Width(), Length::Px(40));
    EXPECT_NE(box->font().pixelSize(), 30);
}

// Shown or hidden as the sheets say once they are read, though the class came while detached.
TEST_F(Polish, ADisplayGivenByAClassOutOfAPanelHidesTheElementOnceRead) {
    auto* holder = new Element();
    auto* box = new Element();
    box->AddToClassList("box");
    holder->Add(box);
    box->AddToClassList("box--gone");
    panel.Add(holder);
    EXPECT_TRUE(box->isHidden());
    box->RemoveFromClassList("box--gone");
    EXPECT_FALSE(box->isHidden());

    // Out of the panel, under a root that carries the sheet.
    std::unique_ptr<Element> root(MakeRoot());
    root->Add(holder);
    box->AddToClassList("box--gone");
    EXPECT_EQ(box->Resolved().GetDisplay(), platform::ui::Display::None);
    EXPECT_TRUE(box->isHidden());
}

TEST_F(Polish, AttachHandlersSeeTheSheetsOfThePanel) {
    auto* holder = new Element();
    auto* label = new Label("x");
    label->AddToClassList("box");
    holder->Add(label);
    int seenPx = -1;
    float seenWidth = -1;
    holder->RegisterCallback<AttachToPanelEvent>([&](AttachToPanelEvent&) {
        seenPx = label->font().pixelSize();
        seenWidth = label->Resolved().Width().Value;
    });
    panel.Add(holder);
    EXPECT_EQ(seenPx, 30);
    EXPECT_EQ(seenWidth, 70.0f);
}

// A tree built bottom up out of a panel, with classes toggled at every level, costs each element
// one polish when attached, however deep it is; taking it out and deleting it cost none.
TEST_F(Polish, ATreeBuiltOutOfAPanelIsPolishedOnceOnAttach) {
    for (int depth : {1, 4}) {
        SCOPED_TRACE(depth);
        std::vector<Element*> chain;
        Element* top = nullptr;
        for (int level = 0; level < depth; ++level) {
            auto* e = new Element();
            e->AddToClassList("box");
            e->AddToClassList("box--wide");
            if (top) e->Add(top);
            e->RemoveFromClassList("box--wide");
            e->ToggleInClassList("dark");
            top = e;
            chain.push_back(e);
        }
        auto* field = new Element();
        field->AddToClassList("box");
        top->Add(field);
        chain.push_back(field);
        for (auto* e : chain) EXPECT_EQ(style->Count(e), 0);

        panel.Add(top);
        for (auto* e : chain) EXPECT_EQ(style->Count(e), 1);
        EXPECT_EQ(field->Resolved().Width(), Length::Px(70));

        style->Reset();
        top->RemoveFromHierarchy();
        for (auto* e : chain) EXPECT_EQ(style->Count(e), 0);
        delete top;
    }
}

// On screen without a panel nothing waits for a read: the change shows at once.
TEST_F(Polish, AnElementOnScreenOutOfAPanelIsPolishedAtOnce) {
    QWidget window;
    window.resize(100, 100);
    auto* e = new Element();
    e->setParent(&window);
    window.show();
    style->Reset();
    e->AddToClassList("box");
    EXPECT_EQ(style->Count(e), 1);
    e->setParent(nullptr);  // out of the window, out of sight: marked only
    e->AddToClassList("box--wide");
    EXPECT_EQ(style->Count(e), 1);
    delete e;
}

// Reading one element of a marked tree reads it and its ancestors, not the rest.
TEST_F(Polish, AReadPolishesTheElementAndItsAncestorsOnly) {
    std::unique_ptr<Element> root(MakeRoot());
    auto* holder = new Element();
    root->Add(holder);
    auto* box = new Element();
    box->AddToClassList("box");
    holder->Add(box);
    auto* sibling = new Element();
    sibling->AddToClassList("box");
    holder->Add(sibling);
    root->AddToClassList("dark");

    EXPECT_EQ(box->Resolved().Color(), QColor(255, 0, 0));
    for (const Element* e : {root.get(), holder, box}) EXPECT_EQ(style->Count(e), 1);
    EXPECT_EQ(style->Count(sibling), 0);
    // Read once, nothing more to read.
    EXPECT_EQ(box->Resolved().Color(), QColor(255, 0, 0));
    EXPECT_EQ(style->Count(box), 1);
}

}  // namespace
