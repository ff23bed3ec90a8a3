#pragma once
// The opaque panels the setup screens lay over the stand's 3D view, in the view's pixels: the side
// bar, the top bar's steps and unit monitors, the keypads, the tolerance dialog and the thermal
// growth's value cards. The stand's setup cameras are framed in what they leave free.
#include "screens/stand/field_framing.h"

class QWidget;

namespace platform::ui {
class Element;
}

// view: the 3D view's widget; root: the screens' document root. Only shown panels count.
Stand::ViewCovers SetupViewCovers(const QWidget& view, platform::scene3d::Vec2 viewport, platform::ui::Element& root);
