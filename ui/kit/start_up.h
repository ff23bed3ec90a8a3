#pragma once
// The app's start-up as the screens see it: the job models it initialised, and the one shut-down
// of the app. The start-up lives in the app and makes itself current while its scene runs.
#include <vector>

#include "core/model/reactive_model_behaviour.h"
#include "platform/core/task.h"

class IStartUp {
public:
    virtual ~IStartUp() = default;

    // The live persistent models found at start-up, in the order they were initialised.
    virtual std::vector<Libraries::ReactiveModelBehaviour*> Models() const = 0;
    // Turns both units off and quits, once.
    virtual platform::Task<void> ShutDownApplication() = 0;

    static IStartUp* Current() { return _current; }
    static void SetCurrent(IStartUp* startUp) { _current = startUp; }

private:
    static inline IStartUp* _current = nullptr;
};
