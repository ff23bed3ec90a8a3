#pragma once
// A persistent model as a scene component: the object owns the model, the model's Destroy()
// takes its scene object with it, and the object's end ends the model.
#include <memory>

#include "core/model/reactive_model_behaviour.h"
#include "platform/qt/scene.h"

namespace platform::scene {

class ModelComponent : public Component {
public:
    // survivesSceneLoad: the object goes on living when another scene loads (the unit model).
    explicit ModelComponent(std::unique_ptr<Libraries::ReactiveModelBehaviour> model, bool survivesSceneLoad = false)
        : _model(std::move(model)), _survives(survivesSceneLoad) {
        _model->SetDestroyHandler([this] { Object().Destroy(); });
    }
    ~ModelComponent() override {
        if (_model && !_model->IsDestroyed()) {
            _model->SetDestroyHandler({});
            _model->Destroy();
        }
    }

    Libraries::ReactiveModelBehaviour& Model() const { return *_model; }
    template <class T>
    T* As() const {
        return dynamic_cast<T*>(_model.get());
    }

protected:
    void Awake() override {
        if (_survives) Object().DontDestroyOnLoad();
    }
    void OnDestroy() override {
        if (!_model->IsDestroyed()) {
            _model->SetDestroyHandler({});
            _model->Destroy();
        }
    }

private:
    std::unique_ptr<Libraries::ReactiveModelBehaviour> _model;
    bool _survives;
};

}  // namespace platform::scene
