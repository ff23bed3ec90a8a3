#pragma once
// The web engine's page view lives in a module of its own, loaded the first time a page is
// opened: an app that links the engine pays for loading it and for the shared OpenGL context it
// asks for before its first picture, though only the report and manual pages use it.
#include "platform/qt/web/page_view.h"

namespace platform::web {

// What the module uses of its host (it links only Qt).
struct WebEngineModuleHost {
    enum class Level { Info, Warning };
    void (*Log)(Level level, const char* category, const char* text);
};

// The module's one entry: a new page view under parent, owned by the caller.
using CreateWebEnginePageViewFunction = PageView* (*)(QWidget* parent, const WebEngineModuleHost* host);
inline constexpr const char* WEB_ENGINE_MODULE_ENTRY = "ao_create_web_engine_page_view";

// Loads the module once (later calls return the first outcome); null, with the reason logged,
// when it cannot be loaded.
CreateWebEnginePageViewFunction LoadWebEngineModule();

}  // namespace platform::web
