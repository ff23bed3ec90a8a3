#pragma once
// What a caller reads once the command loop has run a command and handed it back.
#include "core/ao_result.h"

namespace DeviceLink {

template <class TResult, class E = Libraries::Failure>
class ICommandWithResult {
public:
    virtual ~ICommandWithResult() = default;
    virtual Libraries::AOResult<TResult, E> GetCommandResult() = 0;
};

}  // namespace DeviceLink
