#pragma once
// What the connection flow drives of the connection-lost modal. The modal itself is a UI element
// (above this layer), so the UI hands the flow a factory that builds one.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/core/task.h"

namespace DeviceUnits {

class IConnectionModal {
public:
    enum class Stage : int32_t { Connecting = 0, Failed = 1 };

    virtual ~IConnectionModal() = default;
    // The connection flow counts the modal's users itself (every lost link is one until it is
    // back), so that it acts the same with or without a modal: it calls FadeIn when the first
    // user comes and FadeOut when the last one leaves. A modal that counts its own users sees
    // one of each.
    // One more user; shows the modal for the first one.
    virtual void FadeIn() = 0;
    // One user less; true only when this call hid the modal.
    virtual platform::Task<bool> FadeOut() = 0;
    virtual void SetStage(Stage stage, bool force) = 0;
};

using ConnectionModalPtr = std::shared_ptr<IConnectionModal>;
// Builds a modal with its Retry and Home actions and its style resource.
using ConnectionModalFactory =
    std::function<ConnectionModalPtr(std::function<void()> onRetry, std::function<void()> onHome, std::string styleRes)>;

}  // namespace DeviceUnits
