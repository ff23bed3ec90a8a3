/*
 * Compares the screen's width-to-height ratio with a list of breakpoints, puts the name of each
 * one reached on the UI root as a class and records the outcome for later queries. Awake runs this
 * on the document's root, or without a root, in which case only the results are recorded.
 */
#include "ui/kit/responsive_breakpoints.h"

#include <QGuiApplication>
#include <QScreen>

#include "core/log.h"
#include "platform/qt/ui_document.h"

ResponsiveBreakpoints::ResponsiveBreakpoints(std::vector<Breakpoint> breakpoints, std::function<QSize()> screenSize)
    : _breakpoints(std::move(breakpoints)), _screenSize(std::move(screenSize)) {
    if (!_screenSize) {
        _screenSize = [] {
            QScreen* screen = QGuiApplication::primaryScreen();
            if (!screen) return QSize();
            // From Qt's device-independent size to physical pixels: 1280x720 at a ratio of 1.5
            // gives 1920x1080.
            return screen->size() * screen->devicePixelRatio();
        };
    }
}

ResponsiveBreakpoints::~ResponsiveBreakpoints() {
    // Classify on another instance may have taken the pointer over, so only its current holder
    // clears it.
    if (_instance == this) _instance = nullptr;
}

void ResponsiveBreakpoints::Awake() {
    auto* document = Object().GetComponent<platform::ui::UIDocument>();
    Classify(document ? document->RootVisualElement() : nullptr);
}

void ResponsiveBreakpoints::Classify(platform::ui::Element* root) {
    _instance = this;
    _reached.clear();
    _isMobile = false;
    const QSize size = _screenSize();
    // Guards the division below; the empty QSize() of a missing screen has height -1.
    if (size.height() <= 0) {
        Libraries::Log::Warning("ui.kit.breakpoints", "No screen size: no breakpoint is reached");
        for (const auto& b : _breakpoints) _reached[b.name] = false;
        return;
    }
    const float ratio = static_cast<float>(size.width()) / static_cast<float>(size.height());
    // Breakpoints are tested independently: with the defaults, 2400x1080 (2.22) reaches both,
    // 1920x1080 (1.78) only "wide".
    for (const auto& b : _breakpoints) {
        const bool reached = ratio >= b.aspectRatio;
        if (reached && root) root->AddToClassList(QString::fromStdString(b.name));
        _reached[b.name] = reached;
        if (b.name == "mobile" && reached) _isMobile = true;
    }
}

ResponsiveBreakpoints& InstallResponsiveBreakpoints(platform::scene::SceneObject& uiObject) {
    return uiObject.AddComponent<ResponsiveBreakpoints>();
}
