/*
 * Ends model components and switches their mode; both ways of ending expire the alive token before
 * disposing the lifetime, so cleanup code already sees the instance as absent.
 */
#include "core/model/reactive_model_behaviour.h"

#include "core/model/i_reloadable.h"

namespace Libraries {

ReactiveModelBehaviour::~ReactiveModelBehaviour() {
    _alive.reset();
    _lifetime->Dispose();
}

void ReactiveModelBehaviour::Destroy() {
    // Makes a second call harmless: the handler runs at most once.
    if (IsDestroyed()) return;
    _alive.reset();
    _lifetime->Dispose();
    // The handler may delete this component: nothing may touch members after it.
    auto destroy = std::move(_destroySceneObject);
    if (destroy) destroy();
}

void SwitchModelMode(const std::vector<ReactiveModelBehaviour*>& models, ModelMode mode) {
    for (auto* model : models) {
        if (model == nullptr || model->IsDestroyed()) continue;
        model->SetModelMode(mode);
        if (mode != ModelMode::Normal) continue;
        // Reloading follows SetModelMode so that the model reads its state under the new mode.
        if (auto* reloadable = dynamic_cast<IReloadable*>(model)) reloadable->Reload();
    }
}

}  // namespace Libraries
