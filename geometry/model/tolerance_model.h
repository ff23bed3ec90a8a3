/*
 * Holds the tolerance in use as a shared, observable pointer, reached through Instance() once
 * Initialize has registered the object.
 */
#pragma once
#include <memory>

#include "core/model/reactive_model_behaviour.h"
#include "geometry/model/tolerance.h"
#include "platform/core/reactive.h"

namespace Geometry {

class ToleranceModel : public Libraries::ReactiveModelBehaviour {
public:
    static ToleranceModel* Instance() { return _instance.Get(); }
    void Initialize() override { _instance.Set(this); }

    const std::shared_ptr<Tolerance>& Current() const { return _current.Get(); }
    // Notifies only for a different object.
    void SetCurrent(std::shared_ptr<Tolerance> value) { _current.Set(std::move(value)); }

private:
    static inline Libraries::ModelInstance<ToleranceModel> _instance;
    // Starts with a default Tolerance (0.3 and 1.0), so Current() has an object before the first
    // SetCurrent.
    platform::Observable<std::shared_ptr<Tolerance>> _current{std::make_shared<Tolerance>()};
};

}  // namespace Geometry
