#pragma once
// The first screen of the alignment scene until the screen state machine takes its place: it
// shows a plain home screen in the UI root (software version, unit link, the units' turn-off) and
// runs the unit command loop for the life of the scene, as the state machine will.
#include "platform/core/task.h"
#include "platform/qt/scene.h"
#include "platform/qt/ui_document.h"
#include "ui/kit/bootstrap.h"

class ActionButton;

class StartScreen : public platform::scene::Component, public IAlignmentStateMachine {
public:
    explicit StartScreen(platform::ui::UIDocument* document) : _document(document) {}

    void EnterInitialState() override;
    bool IsEntered() const { return _entered; }
    platform::ui::Element* ScreenRoot() const { return _screen; }
    ActionButton* TurnOffButton() const { return _turnOff; }

protected:
    void OnDestroy() override;

private:
    platform::Task<void> EnterAndRunCommandLoop();

    platform::ui::UIDocument* _document;
    platform::ui::Element* _screen = nullptr;
    ActionButton* _turnOff = nullptr;
    bool _entered = false;
    bool _loopStarted = false;
};
