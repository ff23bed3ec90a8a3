// Element's lifetime; its other jobs are in element_style.cpp (sheets, inline styles, resolution),
// element_transitions.cpp (transitions and the frame), element_tree.cpp (hierarchy, panel),
// element_events.cpp (listeners, dispatch, pointer), element_layout.cpp (boxes, over the pass in
// platform/core/flex_layout.h) and element_paint.cpp.
#include "platform/qt/element.h"

#include <QCoreApplication>

namespace platform::ui {

Element::Element()
    : _listeners(std::make_shared<std::vector<std::shared_ptr<Listener>>>()),
      _scheduler([this] { UpdateFrameSubscription(); }) {
    for (int i = 0; i < STYLE_PROP_COUNT; ++i) {
        _display[static_cast<size_t>(i)] = DefaultStyleValue(static_cast<StyleProp>(i), TextAlign::UpperLeft);
        _target[static_cast<size_t>(i)] = _display[static_cast<size_t>(i)];
    }
    setProperty("class", QString());
    setProperty("aoDisabled", false);
    // Colours and fonts set by a sheet reach the children, as in CSS.
    static const bool propagation = [] {
        QCoreApplication::setAttribute(Qt::AA_UseStyleSheetPropagationInWidgetStyles, true);
        return true;
    }();
    (void)propagation;
}

Element::~Element() {
    // Children drawn in the overlay live under the panel: they go with their logical parent.
    const auto kids = _children;
    for (Element* c : kids) {
        if (c->_overlay && c->parentWidget() != this) delete c;
    }
    if (_overlay && _logicalParent && parentWidget() != _logicalParent) _logicalParent->ForgetChild(this);
    if (_frameSubscription) {
        auto unsubscribe = std::move(_frameSubscription);
        _frameSubscription = nullptr;
        unsubscribe();
    }
}

}  // namespace platform::ui
