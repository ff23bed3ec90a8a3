#pragma once
// Routes the platform log into Qt's logging: one logging category per dotted category name, so
// QT_LOGGING_RULES can switch components on and off ("device.link.*.info=false").
namespace platform {

void InstallQtLogSink();
void RemoveQtLogSink();

}  // namespace platform
