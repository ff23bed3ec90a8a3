#pragma once
// Classifies the screen's shape once, when the scene loads: every breakpoint whose aspect ratio
// (width / height) the screen reaches adds its name as a class to the UI root, so that sheets can
// adapt; widgets ask IsMobile when they are built.
#include <QSize>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/qt/element.h"
#include "platform/qt/scene.h"

struct Breakpoint {
    std::string name;
    float aspectRatio = 0;
};

class ResponsiveBreakpoints : public platform::scene::Component {
public:
    // Phones are wider than tablets: 16:9 and beyond counts as wide, 19:10 and beyond as a phone.
    static std::vector<Breakpoint> DefaultBreakpoints() { return {{"wide", 16.0f / 9.0f}, {"mobile", 1.9f}}; }

    explicit ResponsiveBreakpoints(std::vector<Breakpoint> breakpoints = DefaultBreakpoints(),
                                   std::function<QSize()> screenSize = {});
    ~ResponsiveBreakpoints() override;

    static ResponsiveBreakpoints* Instance() { return _instance; }
    const std::map<std::string, bool>& Breakpoints() const { return _reached; }
    bool IsMobile() const { return _isMobile; }

    // What the scene load does, with the root given.
    void Classify(platform::ui::Element* root);

protected:
    void Awake() override;

private:
    static inline ResponsiveBreakpoints* _instance = nullptr;
    std::vector<Breakpoint> _breakpoints;
    std::function<QSize()> _screenSize;
    std::map<std::string, bool> _reached;
    bool _isMobile = false;
};

// Adds the classification to the scene object that carries the UI document.
ResponsiveBreakpoints& InstallResponsiveBreakpoints(platform::scene::SceneObject& uiObject);
