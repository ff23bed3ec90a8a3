/*
 * Registers one view per scene and turns its components around, spread over frames. OnSceneLoaded
 * supplies the components that ToggleTurnAround later walks through.
 */
#include "alignment/measure_live/view_settings.h"

#include "platform/core/awaitables.h"

ViewSettings* ViewSettings::_instance = nullptr;

ViewSettings::~ViewSettings() {
    // A refused second view must not unregister the first when it is destroyed.
    if (_instance == this) _instance = nullptr;
}

bool ViewSettings::OnSceneLoaded(std::vector<RotationAround*> rotatables) {
    if (_instance != nullptr && _instance != this) {
        // The handler may destroy this view, so no member is touched after it.
        if (_destroySceneObject) _destroySceneObject();
        return false;
    }
    _instance = this;
    _rotatables = std::move(rotatables);
    return true;
}

platform::Task<void> ViewSettings::ToggleTurnAround() {
    // The scene may go (a language change reloads it) while the turns play.
    const std::weak_ptr<const void> alive = _alive;
    _isTurnedAround = !_isTurnedAround;
    const bool turned = _isTurnedAround;
    if (_turnAroundButton) _turnAroundButton->SetEnabled(false);
    // A copy, because the member can be replaced or destroyed while the loop is suspended.
    const std::vector<RotationAround*> rotatables = _rotatables;
    for (RotationAround* rotatable : rotatables) {
        platform::Forget(rotatable->TurnAround(turned), "RotationAround.TurnAround");
        co_await platform::NextFrame();
        if (alive.expired()) co_return;
    }
    // With three components, three frames pass first and then these 900 ms.
    co_await platform::Delay(TURN_DURATION_MS);
    if (alive.expired()) co_return;
    if (_turnAroundButton) _turnAroundButton->SetEnabled(true);
}
