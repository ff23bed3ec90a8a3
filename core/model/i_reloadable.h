#pragma once

namespace Libraries {

// A persistent model that can load its state again from its file (after a demo, for one).
class IReloadable {
public:
    virtual ~IReloadable() = default;
    virtual void Reload() = 0;
};

}  // namespace Libraries
