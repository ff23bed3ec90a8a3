#pragma once
// The turned-around view of the alignment scene: the machine train seen from the other side. A
// toggle tells every component that turns with the view to turn, one per frame, and keeps the
// side-bar button disabled until the turns have had time to play. Nothing is saved: a reloaded
// scene starts not turned around.
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/task.h"

class ViewSettings {
public:
    // The turns take this long after the last one started, ms.
    static constexpr int TURN_DURATION_MS = 900;

    // A scene component that draws itself turned around on request.
    class RotationAround {
    public:
        virtual ~RotationAround() = default;
        // Not awaited by the view.
        virtual platform::Task<void> TurnAround(bool isTurnedAround) = 0;
    };

    // What the view uses of the side-bar button that toggles it.
    class ITurnAroundButton {
    public:
        virtual ~ITurnAroundButton() = default;
        virtual void SetEnabled(bool enabled) = 0;
    };

    ViewSettings() = default;
    ~ViewSettings();
    ViewSettings(const ViewSettings&) = delete;
    ViewSettings& operator=(const ViewSettings&) = delete;

    static ViewSettings* Instance() { return _instance; }

    // When the scene loads, with every turning component of the scene, inactive ones included
    // (the scene keeps them alive as long as this view). A second view destroys its own scene
    // object and answers false.
    bool OnSceneLoaded(std::vector<RotationAround*> rotatables);
    void SetDestroyHandler(std::function<void()> destroySceneObject) { _destroySceneObject = std::move(destroySceneObject); }

    bool IsTurnedAround() const { return _isTurnedAround; }
    ITurnAroundButton* TurnAroundButton() const { return _turnAroundButton; }
    void SetTurnAroundButton(ITurnAroundButton* button) { _turnAroundButton = button; }

    // Flips the view and turns the components; callers start it without waiting.
    platform::Task<void> ToggleTurnAround();

private:
    static ViewSettings* _instance;

    std::vector<RotationAround*> _rotatables;
    ITurnAroundButton* _turnAroundButton = nullptr;
    bool _isTurnedAround = false;
    std::function<void()> _destroySceneObject;
    std::shared_ptr<const int> _alive = std::make_shared<const int>(0);
};
