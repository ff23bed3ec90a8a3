#pragma once
// Two pieces of the alignment scene that carry no behaviour of their own.
#include "platform/qt/scene.h"
#include "ui/kit/ui_controller.h"

class LimitsPanel : public platform::scene::Component {};

class LimitsPanelController : public UIController {
public:
    void Initialize() override {}
};
