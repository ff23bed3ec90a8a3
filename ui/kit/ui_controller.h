#pragma once
// Base of the scene's UI controllers: components that own one widget tree of a UI document and
// are initialised once by the start-up, after every model exists.
#include "platform/qt/scene.h"

class UIController : public platform::scene::Component {
public:
    virtual void Initialize() = 0;
};
