// The layout checker on small windows that break one rule each, and on ones that break none.
#include "tests/support/layout/layout_checker.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/core/fake_clock.h"
#include "platform/qt/painter2d.h"
#include "platform/qt/panel.h"
#include "platform/qt/scroll_view.h"
#include "platform/qt/text_element.h"
#include "platform/qt/view3d/scene_view.h"
#include "platform/scene3d/node.h"
#include "platform/scene3d/scene.h"

using namespace platform::ui;
using ui_test::LayoutFault;
using ui_test::LayoutRule;

namespace {

// One fault that a case must produce. The measured numbers in a fault's Detail are not compared,
// so rewording Detail does not break these cases, while changing how elements are described does.
struct Expected {
    LayoutRule Rule;
    // Matched as a substring, and a description also holds the element's named ancestors, as in
    // "Element#tools > Button#small". Choose a part that no other fault of the same case could
    // contain.
    const char* ElementPart;  // a part of the fault's element description
};

// One window and the full list of faults it must give. The fields are filled by position, so their
// order here matters to the table below. Build3D has a default and comes last, which lets the
// cases without a 3D view leave it out.
struct CheckCase {
    // Also becomes the test's name, with spaces and punctuation turned into underscores. Two cases
    // must therefore differ in a letter or digit.
    const char* Name;
    // Appended to BASE in a single style sheet. Its id rules win over the general 16 px font rule,
    // which the text size case relies on.
    const char* Css;
    // Runs before the panel is shown and laid out, so it sets up elements and has no final
    // geometry to read.
    std::function<void(Panel&)> Build;
    // Complete but in no particular order. An empty list means the window must pass without a
    // single fault.
    std::vector<Expected> Faults;
    // A 3D view under the panel's elements, with what its scene shows.
    std::function<void(platform::scene3d::Scene&)> Build3D = {};
};

// Sets the name that both the "#name" selectors of the case's CSS and the expected element parts
// refer to, then adds the element. It returns the pointer it was given, so a caller can go on to
// add classes.
Element* Put(Element* parent, Element* e, const QString& name) {
    e->SetName(name);
    parent->Add(e);
    return e;
}
// Cases about geometry pass an empty text, so that a cut or covered caption does not add a fault
// of its own. The one half outside the window keeps "Go" and expects both ControlOutside and
// TextClipped.
Button* MakeButton(Element* parent, const QString& name, const QString& text = "Go") {
    // The cast holds because Put hands back the very button created here.
    return static_cast<Button*>(Put(parent, new Button({}, text), name));
}
Label* MakeLabel(Element* parent, const QString& name, const QString& text) {
    return static_cast<Label*>(Put(parent, new Label(text), name));
}
// A chart that fills its box, or a ring of this width round the middle of its box.
Element* MakeDrawing(Element* parent, const QString& name, float ringWidth = 0) {
    auto* e = Put(parent, new Element, name);
    // The size is read when the callback runs, not when the element is made, since layout has not
    // yet given it a box at that point. The element owns no copy of itself here: the callback
    // keeps a plain pointer to it.
    e->SetPaintCallback([e, ringWidth](Painter2D& p) {
        const QRectF r(QPointF(0, 0), e->size());
        p.BeginPath();
        if (ringWidth > 0) {
            p.LineWidth = ringWidth;
            p.StrokeColor = Qt::white;
            // The stroke lies half on each side of the arc, so taking a whole line width off the
            // radius keeps the ring inside its box. In a 200x200 box with width 8 the radius is 92
            // and the line covers 88 to 96 px from the middle.
            p.Arc(r.center(), float(std::min(r.width(), r.height()) / 2 - ringWidth), 0, 360);
            p.Stroke();
        } else {
            // Filling the whole box means that content anywhere over the element lies over drawn
            // pixels, unlike the ring, whose middle stays empty.
            p.MoveTo(r.topLeft());
            p.LineTo(r.topRight());
            p.LineTo(r.bottomRight());
            p.LineTo(r.bottomLeft());
            p.ClosePath();
            p.Fill();
        }
    });
    return e;
}

// A camera at the origin looking down -z, and a label "260" a unit before it: at the middle of a
// 400x300 view, about 34x24 px across 183,138 to 217,162.
void DimensionLabelAhead(platform::scene3d::Scene& scene) {
    auto& eye = scene.CreateNode("eye");
    // The label's rectangle on screen comes from the live camera, so the scene needs a main camera
    // before a check can place the label.
    scene.SetMainCamera(&eye.AddCamera());
    auto& at = scene.CreateNode("dimension");
    at.SetLocalPosition({0, 0, -1});
    auto& label = at.AddTextLabel();
    label.SetText("260");
    label.SetColor({1, 1, 1, 1});
}

// The same label moved right until its last digit lies beyond the view's right edge (at 1 unit
// the view is about 412 px a unit across).
void DimensionLabelAtTheEdge(platform::scene3d::Scene& scene) {
    DimensionLabelAhead(scene);
    // Finds the node by the name given above. 0.47 units are about 194 px, which moves the label's
    // middle from 200 to about 394; at 34 px wide it then reaches from about 377 to 411, past the
    // edge at 400.
    scene.Find("dimension")->SetLocalPosition({0.47f, 0, -1});
}

// The fixed font size keeps text widths comparable between cases. Elements without the "at" class
// stay in the normal flow, so left and top in a case's CSS count on that class being added. The
// trailing space separates these rules from the CSS that follows.
const char* const BASE =
    "* { font-size: 16px; } "
    ".at { position: absolute; } ";

class LayoutCheckerCases : public ::testing::TestWithParam<CheckCase> {};

// Builds the case's window, shows it, lays it out and compares the faults in both directions: none
// missing and none extra.
TEST_P(LayoutCheckerCases, FindsExactlyTheBrokenRules) {
    const auto& c = GetParam();
    platform::FakeClock clock;
    // Declared before the panel, so the panel is destroyed first, while the scene handed to the 3D
    // view still exists.
    platform::scene3d::Scene scene;
    Panel panel;
    panel.resize(400, 300);
    panel.AddStyleSheet(StyleSheet::FromText(QString(BASE) + c.Css));
    c.Build(panel);
    // An empty std::function tests as false, and calling one would throw. Cases without a 3D part
    // therefore get no scene view at all.
    if (c.Build3D) {
        c.Build3D(scene);
        // The check works from geometry and the camera, so the labels can be placed with rendering
        // off.
        platform::view3d::SceneView::CreateUnder(panel, scene, {.AllowRendering = false});
    }
    panel.show();
    // Settles the styles and boxes before the check reads them; the faults would otherwise depend
    // on when a pending layout happens to run.
    panel.LayoutNow();
    const auto faults = ui_test::CheckLayout(panel);
    // Collected up front so that both kinds of failure below can print what was really found.
    QString listed;
    for (const auto& f : faults) listed += QString("  %1: %2: %3\n").arg(ui_test::LayoutRuleName(f.Rule), f.Element, f.Detail);
    // The loop below proves that the expected faults are present, and the equal count proves that
    // there are no others. A wrong count ends the test here, with the full list printed.
    ASSERT_EQ(faults.size(), c.Faults.size()) << c.Name << "\n" << listed.toStdString();
    for (const auto& want : c.Faults) {
        const bool found = std::any_of(faults.begin(), faults.end(), [&](const LayoutFault& f) {
            return f.Rule == want.Rule && f.Element.contains(want.ElementPart);
        });
        EXPECT_TRUE(found) << c.Name << ": no \"" << ui_test::LayoutRuleName(want.Rule) << "\" for " << want.ElementPart
                           << "\n" << listed.toStdString();
    }
}

// Most cases break one rule and keep the rest satisfied, for example with controls of at least
// 48x48 px, so that an extra fault points at a change in the checker. Several come in pairs, one
// on each side of a limit.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, LayoutCheckerCases,
    ::testing::Values(
        CheckCase{"a roomy button and label pass",
                  "#ok { left: 10px; top: 10px; width: 120px; height: 60px; } "
                  "#caption { left: 10px; top: 100px; width: 200px; height: 40px; }",
                  [](Panel& p) {
                      MakeButton(&p, "ok", "OK")->AddToClassList("at");
                      MakeLabel(&p, "caption", "Hello")->AddToClassList("at");
                  },
                  {}},
        CheckCase{"a long label in a narrow box that does not wrap",
                  "#caption { width: 60px; height: 30px; white-space: nowrap; }",
                  [](Panel& p) { MakeLabel(&p, "caption", "A rather long caption"); },
                  {{LayoutRule::TextClipped, "#caption"}}},
        CheckCase{"wrapped lines taller than a fixed box",
                  "#caption { width: 80px; height: 20px; white-space: normal; }",
                  [](Panel& p) { MakeLabel(&p, "caption", "one two three four five six"); },
                  {{LayoutRule::TextClipped, "#caption"}}},
        CheckCase{"wrapped lines in a box that grows with them pass",
                  "#caption { width: 80px; white-space: normal; }",
                  [](Panel& p) { MakeLabel(&p, "caption", "one two three four five six"); },
                  {}},
        CheckCase{"padding leaves too little room for the text",
                  "#ok { width: 120px; height: 60px; padding-left: 50px; padding-right: 50px; white-space: nowrap; }",
                  [](Panel& p) { MakeButton(&p, "ok", "Continue"); },
                  {{LayoutRule::TextClipped, "#ok"}}},
        CheckCase{"a label that fits its own box but sticks out of its parent",
                  ".box { width: 100px; height: 30px; overflow: hidden; } "
                  "#caption { left: 60px; top: 0px; width: 120px; height: 30px; }",
                  [](Panel& p) {
                      // The label's own 120 px box holds its text. It starts at 60 in a parent 100
                      // px wide, so 40 px of it show and the ancestor does the cutting.
                      auto* box = Put(&p, new Element, "box");
                      box->AddToClassList("box");
                      MakeLabel(box, "caption", "Sticks out")->AddToClassList("at");
                  },
                  {{LayoutRule::TextClipped, "#caption"}}},
        CheckCase{"a 30 px button",
                  "#small { width: 30px; height: 30px; }",
                  [](Panel& p) { MakeButton(&p, "small", "x"); },
                  {{LayoutRule::TouchTargetSmall, "#small"}}},
        CheckCase{"a button wide enough but too flat",
                  "#flat { width: 200px; height: 40px; }",
                  [](Panel& p) { MakeButton(&p, "flat", "Flat"); },
                  {{LayoutRule::TouchTargetSmall, "#flat"}}},
        CheckCase{"an element that takes a press through its own handler counts as a control",
                  "#card { width: 40px; height: 40px; }",
                  [](Panel& p) {
                      auto* card = Put(&p, new Element, "card");
                      // An empty handler is enough: having one for clicks is what turns this plain
                      // element into a control, to which the 48 px minimum applies.
                      card->RegisterCallback<ClickEvent>([](ClickEvent&) {});
                  },
                  {{LayoutRule::TouchTargetSmall, "#card"}}},
        CheckCase{"a button half outside the window",
                  "#edge { left: 350px; top: 10px; width: 100px; height: 60px; }",
                  [](Panel& p) { MakeButton(&p, "edge", "Go")->AddToClassList("at"); },
                  {{LayoutRule::ControlOutside, "#edge"}, {LayoutRule::TextClipped, "#edge"}}},
        CheckCase{"a button cut by its container",
                  ".box { width: 100px; height: 100px; } "
                  "#part { left: 50px; top: 10px; width: 100px; height: 60px; }",
                  [](Panel& p) {
                      auto* box = Put(&p, new Element, "box");
                      box->AddToClassList("box");
                      // The button covers 50 to 150 in a box that ends at 100. The box has no
                      // overflow rule, unlike the one in the cut label case, and the part beyond
                      // it still counts as cut.
                      MakeButton(box, "part", "")->AddToClassList("at");
                  },
                  {{LayoutRule::ControlOutside, "#part"}}},
        CheckCase{"one button over another",
                  "#under { left: 10px; top: 10px; width: 100px; height: 60px; } "
                  "#over { left: 60px; top: 10px; width: 100px; height: 60px; }",
                  [](Panel& p) {
                      // The order of adding matters: the later button lies on top. They share 60
                      // to 110, where a press goes to "over", so "under" is the one reported. Two
                      // controls give the covered fault alone, with no content overlap beside it.
                      MakeButton(&p, "under", "")->AddToClassList("at");
                      MakeButton(&p, "over", "")->AddToClassList("at");
                  },
                  {{LayoutRule::ControlCovered, "#under"}}},
        CheckCase{"a label over a button that takes the press there",
                  "#under { left: 10px; top: 10px; width: 100px; height: 60px; } "
                  "#tag { left: 80px; top: 10px; width: 60px; height: 30px; }",
                  [](Panel& p) {
                      MakeButton(&p, "under", "")->AddToClassList("at");
                      // A label takes presses unless told otherwise, so from 80 to 110 it both
                      // blocks the button and lies over it, which gives two faults.
                      MakeLabel(&p, "tag", "Tag")->AddToClassList("at");
                  },
                  {{LayoutRule::ControlCovered, "#under"}, {LayoutRule::ContentOverlap, "#under"}}},
        CheckCase{"a label over a button that lets presses through still lies over it",
                  "#under { left: 10px; top: 10px; width: 100px; height: 60px; } "
                  "#tag { left: 80px; top: 10px; width: 60px; height: 30px; }",
                  [](Panel& p) {
                      MakeButton(&p, "under", "")->AddToClassList("at");
                      MakeLabel(&p, "tag", "Tag")->AddToClassList("at");
                      // With the same geometry as the case before, this removes the covered fault
                      // and leaves the overlap: what can be pressed and what can be read are
                      // judged apart.
                      p.Q<Label>("tag")->SetPickingMode(PickingMode::Ignore);
                  },
                  {{LayoutRule::ContentOverlap, "#under"}}},
        CheckCase{"one text over another",
                  "#a { left: 10px; top: 10px; width: 150px; height: 30px; } "
                  "#b { left: 60px; top: 20px; width: 150px; height: 30px; }",
                  [](Panel& p) {
                      // The boxes share 60 to 160 across and 20 to 40 down, and "Amplitude" is
                      // long enough for its glyphs to run past 60, where the second text begins.
                      MakeLabel(&p, "a", "Amplitude")->AddToClassList("at");
                      MakeLabel(&p, "b", "Phase shift")->AddToClassList("at");
                  },
                  {{LayoutRule::ContentOverlap, "#a"}}},
        CheckCase{"texts whose boxes overlap where no glyph is drawn pass",
                  "#a { left: 10px; top: 10px; width: 200px; height: 30px; } "
                  "#b { left: 120px; top: 10px; width: 100px; height: 30px; }",
                  [](Panel& p) {
                      // The boxes share 120 to 210, but the glyphs of "Left" end well before 120.
                      // This holds the checker to glyph positions instead of element boxes.
                      MakeLabel(&p, "a", "Left")->AddToClassList("at");
                      MakeLabel(&p, "b", "Right")->AddToClassList("at");
                  },
                  {}},
        CheckCase{"a text over a chart beside it",
                  "#chart { left: 10px; top: 10px; width: 200px; height: 120px; } "
                  "#value { left: 150px; top: 100px; width: 120px; height: 30px; }",
                  [](Panel& p) {
                      MakeDrawing(&p, "chart")->AddToClassList("at");
                      MakeLabel(&p, "value", "0.12 mm")->AddToClassList("at");
                  },
                  {{LayoutRule::ContentOverlap, "#chart"}}},
        CheckCase{"a chart's own axis labels and a gauge's painted layers pass",
                  "#chart { left: 10px; top: 10px; width: 200px; height: 120px; } "
                  "#axis { left: 0px; top: 0px; width: 60px; height: 30px; } "
                  ".ring { left: 220px; top: 10px; width: 100px; height: 100px; }",
                  [](Panel& p) {
                      auto* chart = Put(&p, new Element, "chart");
                      chart->AddToClassList("at");
                      // Painting nothing, the callback still marks the element as a drawing. Its
                      // label passes because it lies in the chart's own subtree.
                      chart->SetPaintCallback([](Painter2D&) {});
                      MakeLabel(chart, "axis", "mm")->AddToClassList("at");
                      for (const char* name : {"outer", "inner"}) {
                          // Both rings get the same box, so their lines coincide completely. They
                          // pass as painted layers of one visual, although they are siblings.
                          auto* ring = MakeDrawing(&p, name, 8);
                          ring->AddToClassList("at");
                          ring->AddToClassList("ring");
                      }
                  },
                  {}},
        CheckCase{"a text in a ring's hole passes, one across its line does not",
                  "#ring { left: 10px; top: 10px; width: 200px; height: 200px; } "
                  "#hole { left: 90px; top: 100px; width: 40px; height: 20px; } "
                  "#across { left: 198px; top: 100px; width: 60px; height: 20px; }",
                  [](Panel& p) {
                      // The ring's middle is at 110,110 and its line crosses the right side at
                      // about 198 to 206. The text "12" stays within some 22 px of the middle, far
                      // inside the line, while "3" starts at 198, right on it.
                      MakeDrawing(&p, "ring", 8)->AddToClassList("at");
                      MakeLabel(&p, "hole", "12")->AddToClassList("at");
                      MakeLabel(&p, "across", "3")->AddToClassList("at");
                  },
                  {{LayoutRule::ContentOverlap, "#ring"}}},
        CheckCase{"a button over a chart",
                  "#chart { left: 10px; top: 10px; width: 200px; height: 120px; } "
                  "#back { left: 150px; top: 60px; width: 100px; height: 60px; }",
                  [](Panel& p) {
                      // The chart has no click handler and is no control, so the button over its
                      // part from 150 to 210 gives an overlap and no covered fault.
                      MakeDrawing(&p, "chart")->AddToClassList("at");
                      MakeButton(&p, "back", "")->AddToClassList("at");
                  },
                  {{LayoutRule::ContentOverlap, "#chart"}}},
        CheckCase{"content wholly behind a modal's tinted backdrop is not in use",
                  "#a { left: 10px; top: 10px; width: 150px; height: 30px; } "
                  "#b { left: 60px; top: 20px; width: 150px; height: 30px; } "
                  "#backdrop { left: 0px; top: 0px; width: 400px; height: 300px; background-color: rgba(0, 0, 0, 0.6); } "
                  "#note { left: 100px; top: 100px; width: 200px; height: 40px; }",
                  [](Panel& p) {
                      // The same two labels, at the same places, as in the case of one text over
                      // another. The backdrop alone makes the difference between one fault and
                      // none.
                      MakeLabel(&p, "a", "Amplitude")->AddToClassList("at");
                      MakeLabel(&p, "b", "Phase shift")->AddToClassList("at");
                      auto* backdrop = Put(&p, new Element, "backdrop");
                      backdrop->AddToClassList("at");
                      backdrop->RegisterCallback<ClickEvent>([](ClickEvent&) {});
                      // A child of the backdrop, so it lies over it and remains in use; it has to
                      // pass on its own merits.
                      MakeLabel(backdrop, "note", "Delete the result?")->AddToClassList("at");
                  },
                  {}},
        CheckCase{"a value whose digits run over the unit it holds",
                  "#value { left: 10px; top: 10px; width: 120px; height: 60px; font-size: 40px; } "
                  "#unit { left: 80px; top: 30px; width: 40px; height: 20px; font-size: 14px; }",
                  [](Panel& p) {
                      auto* value = MakeLabel(&p, "value", "-12.345");
                      value->AddToClassList("at");
                      // Keeps the number on one line, which at 40 px is wider than its 120 px box.
                      // That gives TextClipped, and the digits also run past 80, where the unit
                      // starts. The unit being a child does not excuse it: a text may not run over
                      // the text it holds.
                      value->Style().SetWhiteSpace(WhiteSpace::NoWrap);
                      MakeLabel(value, "unit", "mm")->AddToClassList("at");
                  },
                  {{LayoutRule::ContentOverlap, "#value"}, {LayoutRule::TextClipped, "#value"}}},
        CheckCase{"a card reaching out of the window",
                  "#card { left: 300px; top: 10px; width: 200px; height: 60px; background-color: #1E1E1E; } "
                  "#name { width: 40px; height: 30px; }",
                  [](Panel& p) {
                      // The card reaches from 300 to 500 in a window 400 px wide. Its background
                      // makes it something drawn, and the 40 px label at its left stays inside, so
                      // the card alone is at fault.
                      auto* card = Put(&p, new Element, "card");
                      card->AddToClassList("at");
                      MakeLabel(card, "name", "S");
                  },
                  {{LayoutRule::ContentCut, "#card"}}},
        CheckCase{"an 11 px text is too small, 12 px is not",
                  "#tiny { font-size: 11px; } #least { font-size: 12px; }",
                  [](Panel& p) {
                      MakeLabel(&p, "tiny", "mm/100 mm");
                      // The minimum itself passes: only a size below 12 px is a fault.
                      MakeLabel(&p, "least", "mm/100 mm");
                  },
                  {{LayoutRule::TextSmall, "#tiny"}}},
        CheckCase{"a button inside a plain widget that lets presses through cannot be pressed",
                  "",
                  [](Panel& p) {
                      // Qt skips such a widget's children with it (elements pass on only their own).
                      auto* box = new QWidget(&p);
                      box->setObjectName("box");
                      box->setGeometry(0, 0, 200, 100);
                      box->setAttribute(Qt::WA_TransparentForMouseEvents);
                      auto* inner = new Button({}, "");
                      inner->SetName("inner");
                      // The plain widget has no element layout, so the button is given a parent
                      // and a geometry through Qt directly, not through Put and the CSS. At 100x60
                      // it meets the touch minimum.
                      inner->setParent(box);
                      inner->setGeometry(10, 10, 100, 60);
                  },
                  {{LayoutRule::ControlCovered, "#inner"}}},
        CheckCase{"an element that lets presses through leaves its children theirs",
                  ".box { width: 200px; height: 100px; } #inner { width: 100px; height: 60px; }",
                  [](Panel& p) {
                      auto* box = Put(&p, new Element, "box");
                      box->AddToClassList("box");
                      // The counterpart of the plain widget above: here the mode applies to the
                      // box itself, and the button inside still receives its presses.
                      box->SetPickingMode(PickingMode::Ignore);
                      MakeButton(box, "inner", "");
                  },
                  {}},
        CheckCase{"a button wholly behind a modal's backdrop is not in use",
                  "#under { left: 10px; top: 10px; width: 100px; height: 60px; } "
                  "#backdrop { left: 0px; top: 0px; width: 400px; height: 300px; }",
                  [](Panel& p) {
                      MakeButton(&p, "under", "")->AddToClassList("at");
                      // Covers the whole window, so the button is entirely behind it and out of
                      // use. In the case of one button over another the cover was partial, and
                      // that is a fault.
                      auto* backdrop = Put(&p, new Element, "backdrop");
                      backdrop->AddToClassList("at");
                      backdrop->RegisterCallback<ClickEvent>([](ClickEvent&) {});
                  },
                  {}},
        CheckCase{"hidden and faded-out controls are not checked",
                  "#gone { display: none; width: 10px; height: 10px; } "
                  "#faded { opacity: 0; width: 10px; height: 10px; }",
                  [](Panel& p) {
                      // At 10x10 both buttons would break the touch minimum if they were checked,
                      // so an empty result shows that they were skipped.
                      MakeButton(&p, "gone", "");
                      MakeButton(&p, "faded", "");
                  },
                  {}},
        CheckCase{"a 3D label clear of an opaque card passes",
                  "#card { left: 230px; top: 100px; width: 150px; height: 100px; background-color: #1E1E1E; }",
                  [](Panel& p) { Put(&p, new Element, "card")->AddToClassList("at"); },
                  {},
                  DimensionLabelAhead},
        CheckCase{"a 3D label wholly under an opaque card is hidden",
                  "#card { left: 150px; top: 100px; width: 150px; height: 100px; background-color: #1E1E1E; }",
                  [](Panel& p) { Put(&p, new Element, "card")->AddToClassList("at"); },
                  {},
                  DimensionLabelAhead},
        CheckCase{"a 3D label wholly under two cards side by side is hidden",
                  "#left { left: 150px; top: 100px; width: 50px; height: 100px; background-color: #1E1E1E; } "
                  "#right { left: 200px; top: 100px; width: 100px; height: 100px; background-color: #262626; }",
                  [](Panel& p) {
                      // Neither card covers the label alone: the left one takes 183 to 200 and the
                      // right one 200 to 217. The checker has to join them to find the label
                      // wholly hidden.
                      Put(&p, new Element, "left")->AddToClassList("at");
                      Put(&p, new Element, "right")->AddToClassList("at");
                  },
                  {},
                  DimensionLabelAhead},
        CheckCase{"a 3D label half under an opaque card shows beside its edge",
                  "#card { left: 195px; top: 100px; width: 150px; height: 100px; background-color: #1E1E1E; }",
                  [](Panel& p) { Put(&p, new Element, "card")->AddToClassList("at"); },
                  {{LayoutRule::ContentOverlap, "3D label \"260\""}},
                  DimensionLabelAhead},
        CheckCase{"a 3D label half under a card's switch lies over the card and the switch",
                  "#card { left: 150px; top: 145px; width: 200px; height: 100px; background-color: #1E1E1E; } "
                  "#lock { left: 20px; top: 5px; width: 80px; height: 50px; }",
                  [](Panel& p) {
                      // The card starts at 145, so the label, 138 to 162 high, shows 7 px above
                      // it. The switch begins at 170,150 in the window and meets the label's lower
                      // 12 px, which adds a fault of its own.
                      auto* card = Put(&p, new Element, "card");
                      card->AddToClassList("at");
                      MakeButton(card, "lock", "")->AddToClassList("at");
                  },
                  {{LayoutRule::ContentOverlap, "3D label \"260\""}, {LayoutRule::ContentOverlap, "#lock"}},
                  DimensionLabelAhead},
        CheckCase{"a 3D label half under a card in a screen's plain full-size layer shows beside the card",
                  "#screen { left: 0px; top: 0px; width: 400px; height: 300px; } "
                  "#card { left: 195px; top: 100px; width: 150px; height: 100px; background-color: #1E1E1E; }",
                  [](Panel& p) {
                      // The layer fills the window but has no background, so it hides nothing.
                      // Were it taken for a card, the label would count as wholly hidden and the
                      // 12 px showing left of the real card, from 183 to 195, would go unreported.
                      auto* screen = Put(&p, new Element, "screen");
                      screen->AddToClassList("at");
                      Put(screen, new Element, "card")->AddToClassList("at");
                  },
                  {{LayoutRule::ContentOverlap, "3D label \"260\""}},
                  DimensionLabelAhead},
        CheckCase{"a 3D label half under a faded card shows through it",
                  "#card { left: 195px; top: 100px; width: 150px; height: 100px; background-color: #1E1E1E; opacity: 0.5; }",
                  [](Panel& p) { Put(&p, new Element, "card")->AddToClassList("at"); },
                  {},
                  DimensionLabelAhead},
        CheckCase{"a 3D label cut by the view's edge", "", [](Panel&) {}, {{LayoutRule::ContentCut, "3D label \"260\""}},
                  DimensionLabelAtTheEdge},
        CheckCase{"a 3D label beneath a see-through card shows through it",
                  "#card { left: 195px; top: 100px; width: 150px; height: 100px; background-color: rgba(30, 30, 30, 0.5); }",
                  [](Panel& p) { Put(&p, new Element, "card")->AddToClassList("at"); },
                  {},
                  DimensionLabelAhead},
        CheckCase{"buttons scrolled out of a scroll view are not cut",
                  ".list { width: 200px; height: 100px; } "
                  ".row { width: 180px; height: 60px; flex-shrink: 0; }",
                  [](Panel& p) {
                      auto* list = new ScrollView;
                      list->AddToClassList("list");
                      p.Add(list);
                      // Five rows of 60 px stand in a viewport of 100 px, and flex-shrink 0 keeps
                      // them from being squeezed to fit. The second row is cut at the viewport's
                      // edge and the later ones lie beyond it, yet none of them is a fault.
                      for (int i = 0; i < 5; ++i) MakeButton(list, QString("row%1").arg(i), "Row")->AddToClassList("row");
                  },
                  {}}),
    [](const ::testing::TestParamInfo<CheckCase>& info) {
        std::string name;
        // Turns "a 30 px button" into "a_30_px_button", as GoogleTest does not accept spaces in
        // names. The cast matters because isalnum is undefined for negative char values.
        for (const char* c = info.param.Name; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return name;
    });

TEST(LayoutChecker, ScreenShapeClassesFollowTheScreensAspectRatio) {
    platform::FakeClock clock;
    Panel panel;
    panel.resize(200, 100);
    panel.show();
    // Given here instead of taken from the defaults, so that a change of the product's breakpoints
    // leaves this test alone.
    const std::vector<Breakpoint> breakpoints{{"wide", 16.0f / 9.0f}, {"mobile", 1.9f}};
    struct ShapeCase {
        QSize Screen;
        QStringList Classes;
        std::vector<QString> Faulty;  // breakpoint names that must be reported
    };
    // 1280x800 and 2560x1600 are 1.6 and reach neither breakpoint, so a "wide" class there is one
    // too many. 2400x1080 is about 2.22 and reaches both, so whichever class is absent gets
    // reported.
    const ShapeCase cases[] = {
        {{1280, 800}, {}, {}},
        {{1920, 1080}, {"wide"}, {}},  // exactly 16:9 reaches it
        {{1920, 1080}, {}, {"wide"}},
        {{2560, 1600}, {"wide"}, {"wide"}},
        {{2400, 1080}, {"wide"}, {"mobile"}},
        {{2400, 1080}, {"mobile"}, {"wide"}},
    };
    for (const auto& c : cases) {
        // The panel is shared by the cases, so classes left from the one before would count as
        // present.
        panel.ClearClassList();
        for (const auto& cls : c.Classes) panel.AddToClassList(cls);
        ui_test::LayoutCheckOptions options;
        options.ShapeRoot = &panel;
        // The ratio comes from this size and not from the panel, which stays at 200x100
        // throughout.
        options.ScreenPixels = c.Screen;
        options.Breakpoints = breakpoints;
        const auto faults = ui_test::CheckLayout(panel, options);
        // Stops on a differing count, which also keeps the index below within both lists.
        ASSERT_EQ(faults.size(), c.Faulty.size()) << c.Screen.width() << "x" << c.Screen.height() << " "
                                                 << c.Classes.join(",").toStdString();
        for (size_t i = 0; i < faults.size(); ++i) {
            EXPECT_EQ(faults[i].Rule, LayoutRule::ScreenShape);
            // The surrounding quotes are part of the match, so the detail must name the breakpoint
            // exactly.
            EXPECT_TRUE(faults[i].Detail.contains("\"" + c.Faulty[i] + "\"")) << faults[i].Detail.toStdString();
        }
    }
}

TEST(LayoutChecker, AFaultListNamesScreenSizeScaleLanguageAndElement) {
    platform::FakeClock clock;
    Panel panel;
    panel.resize(400, 300);
    panel.AddStyleSheet(StyleSheet::FromText("#small { width: 30px; height: 30px; }"));
    // A named parent, there to show that the description leads with the nearest named ancestor.
    auto* row = new Element;
    row->SetName("tools");
    panel.Add(row);
    auto* small = new Button({}, "x");
    small->SetName("small");
    small->AddToClassList("btn-icon");
    row->Add(small);
    panel.show();
    panel.LayoutNow();
    const auto faults = ui_test::CheckLayout(panel);
    ASSERT_EQ(faults.size(), 1u);
    // The place is filled by position: screen, size, scale, language.
    const QString text = ui_test::FormatFaults({"Settings modal", QSize(1920, 1080), 2, "ko"}, faults);
    // Compared whole, so this fixes the line's format: the place, the rule's readable name, the
    // element with its path, class and text, the measured size against the minimum, and the
    // closing newline.
    EXPECT_EQ(text,
              "Settings modal 1920x1080 @2x ko: touch target small: "
              "Element#tools > Button#small.btn-icon \"x\": 30x30, less than 48x48\n");
}

}  // namespace
