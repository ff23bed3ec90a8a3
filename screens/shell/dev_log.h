#pragma once
// The developer overlay: a full-screen column of raw measurement values, one heading per unit and
// one line per logged value. Writers never build lines; they keep the fixed handles, each of which
// replaces the text of one line. Presses pass through it to the UI below.
#include <QPointer>
#include <QString>
#include <functional>
#include <utility>
#include <vector>

#include "device/units/facade/measure_continuous_command.h"
#include "device/vocab/ao_device_type.h"
#include "platform/qt/element.h"

enum class LogValues : int { Status = 0, MeasureParams = 1 };
inline constexpr int LOG_VALUES_COUNT = 2;

class DevLog : public platform::ui::Element {
public:
    // Sets the line's text (after its bold title); removes the line.
    using Handle = std::pair<std::function<void(const QString&)>, std::function<void()>>;

    static constexpr float CONTENT_PADDING_PX = 143;
    static constexpr float LINE_FONT_SIZE_PX = 24;

    DevLog();

    static DevLog* Instance() { return _instance; }
    static const char* LogValueName(LogValues value);
    // Index of a unit's value among the handles: AOS is unit 0, AOM unit 1.
    static int HandleIndex(AoDeviceType unit, LogValues value);

    Handle Add(const QString& title, const QString& text = {});
    const std::vector<Handle>& Handles() const { return _handles; }
    platform::ui::Element* Content() const { return _content; }

    // The writer the measurement and the continuous run take: its lines go to the overlay that
    // is Instance when a line is written (nothing while there is none).
    static DeviceUnits::DevLogWriter Writer();

private:
    static inline QPointer<DevLog> _instance;
    platform::ui::Element* _content = nullptr;
    std::vector<Handle> _handles;
};

namespace Models {
class Measurement;
}
// Hands the overlay's writer to its two writers: the measurement in progress and the continuous run.
void InstallDevLog(Models::Measurement* measurement);
