/*
 * Keeps one process-wide pointer to the installed service, which is borrowed and never deleted
 * here.
 */
#include "device/link/i_connection_service.h"

namespace DeviceLink {

namespace {
IConnectionService* g_current = nullptr;
}

IConnectionService* IConnectionService::Current() { return g_current; }

IConnectionService* IConnectionService::SetCurrent(IConnectionService* service) {
    auto* previous = g_current;
    g_current = service;
    return previous;
}

}  // namespace DeviceLink
