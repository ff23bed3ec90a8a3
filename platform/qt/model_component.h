#pragma once
// A persistent model as a scene component: the object owns the model, the model's Destroy()
// takes its scene object with it, and the object's end ends the model.
#include <memory>

#include "core/model/reactive_model_behaviour.h"
#include "platform/qt/scene.h"

namespace platform::scene {

class ModelComponent : public Component {
public:
    explicit ModelComponent(std::unique_ptr<Libraries::ReactiveModelBehaviour> model) : _model(std::move(model)) {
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
    void OnDestroy() override {
        if (!_model->IsDestroyed()) {
            _model->SetDestroyHandler({});
            _model->Destroy();
        }
    }

private:
    std::unique_ptr<Libraries::ReactiveModelBehaviour> _model;
};

}  // namespace platform::scene
