#pragma once
// Checks a shown window's element tree for what makes a screen unusable at a given size, scale and
// language, from geometry and text metrics (never from pixels):
// - text: a text element's text needs more room than the box it is drawn in, or is cut by an
//   ancestor's box or the window's edge;
// - controls (elements that take a press): partly outside the window or cut by an ancestor, partly
//   covered by another widget that would take the press there, or smaller than the touch minimum;
// - screen shape: the UI root carries exactly the classes of the breakpoints that the screen's
//   aspect ratio reaches;
// - content: what is drawn (texts where their glyphs fall, charts, rings and gauges, icons and
//   pictures, controls, and the 3D view's labels where the live camera shows them) does not lie
//   over other content, except inside one element's own subtree and among the painted layers of
//   one visual; a 3D label lies clear of the opaque cards over the 3D view or wholly under them
//   (then it is hidden); every text, a 3D label's too, is drawn at least the minimum text size
//   high; no card, picture or drawing reaches partly out of the window.
// Content scrolled out of a scroll area's viewport is not a fault, nor is an element that is
// wholly hidden (behind a modal's backdrop, slid out of the window, faded out); a backdrop is the
// designed overlay over the content beneath it.
#include <QRectF>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <vector>

#include "ui/kit/responsive_breakpoints.h"

namespace platform::ui {
class Element;
}

namespace ui_test {

enum class LayoutRule { TextClipped, ControlOutside, ControlCovered, TouchTargetSmall, ScreenShape, ContentOverlap, TextSmall, ContentCut };

const char* LayoutRuleName(LayoutRule rule);

struct LayoutFault {
    LayoutRule Rule;
    // Who it is, readable: its type, name, classes and text, under its nearest named ancestors.
    QString Element;
    QString Detail;
};

struct LayoutCheckOptions {
    int MinTouchPx = 48;
    // Text may need this much more than its box before it counts as cut (rounding of metrics).
    float TextSlackPx = 1.0f;
    // Drawn text (the font's pixel size, or a 3D label's line height on screen) at least this high.
    float MinTextPx = 12.0f;
    // Two pieces of content may share this much of an edge before they count as overlapping
    // (antialiased edges, rounding of metrics).
    int OverlapSlackPx = 2;
    // The 3D views' labels take part (their rectangles from the live camera).
    bool SceneLabels = true;
    // Classes of designed overlays besides those named "modal": what lies beneath them is out
    // of use while they show over it with their backdrop.
    QStringList ModalClasses = {"user-agreement-container"};
    // The shape classes to expect on ShapeRoot for a screen of ScreenPixels; no check when the
    // root is null.
    platform::ui::Element* ShapeRoot = nullptr;
    QSize ScreenPixels;
    std::vector<Breakpoint> Breakpoints = ResponsiveBreakpoints::DefaultBreakpoints();
};

std::vector<LayoutFault> CheckLayout(QWidget& window, const LayoutCheckOptions& options = {});

// Where a walk was when it checked: names every fault of a list.
struct LayoutPlace {
    QString Screen;
    QSize Size;
    int Scale = 1;
    QString Language;
    QString Describe() const;
};

// One line per fault: "<screen> <size> @<scale>x <language>: <rule>: <element>: <detail>".
QString FormatFaults(const LayoutPlace& place, const std::vector<LayoutFault>& faults);

// Readable name of an element for fault lists.
QString DescribeElement(const QWidget* widget);

}  // namespace ui_test
