#pragma once
// A unit reply that fails the length or checksum test.
#include <string>

#include "core/failure.h"

namespace DeviceLink {

class DeviceServiceError : public Libraries::Failure {
public:
    static constexpr const char* NAME = "DeviceService";
    DeviceServiceError(std::string message, Libraries::FailureType type) : Failure(NAME, std::move(message), type) {}
};

}  // namespace DeviceLink
