#pragma once
// The unit data panel: both units' angles as numbers and on circular indicators, a level track
// with one bubble per unit (how far each stands from the target rotation), and both laser spot
// positions. It only observes the unit models and the rotation validator; Show binds and slides
// it in, Hide unbinds and slides it out before taking it out of the layout.
#include <QPointer>

#include "device/vocab/ao_device_type.h"
#include "platform/core/reactive.h"
#include "platform/qt/element.h"
#include "platform/qt/element_scheduler.h"
#include "platform/qt/text_element.h"
#include "ui/visuals/bubble_track.h"
#include "ui/visuals/crosshair_icon.h"
#include "ui/visuals/device_indicator_circular.h"
#include "ui/visuals/laser_position.h"

class DeviceMeasurementDataUI : public platform::ui::Element {
public:
    static constexpr const char* STYLE_RESOURCE = "DeviceMeasurementDataUI";
    static constexpr float BUBBLE_DEFAULT_WIDTH = 200.0f;
    static constexpr int SHOW_DELAY_MS = 10;
    static constexpr int HIDE_DELAY_MS = 350;

    struct StyleNames {
        static constexpr const char* ROOT = "root";
        // The angles and the level above the lasers instead of beside them, for a narrow column.
        static constexpr const char* ROOT_STACKED = "root--stacked";
        static constexpr const char* DEVICE_LABEL = "device-label";
        static constexpr const char* POSITION_INFO = "position-info";
        static constexpr const char* DEVICE_ANGLE = "device-angle";
        static constexpr const char* BUBBLE = "bubble";
        static constexpr const char* BUBBLE_INDICATOR = "bubble__indicator";
    };

    // The panel built last without disableSingleton (null once it is gone).
    static DeviceMeasurementDataUI* Instance() { return _instance.data(); }

    DeviceMeasurementDataUI() : DeviceMeasurementDataUI(false, false) {}
    DeviceMeasurementDataUI(bool disableSingleton, bool disableCircleIndicators);
    ~DeviceMeasurementDataUI() override;

    void Show();
    void Hide();
    // Follows the unit models and the rotation validator until UnBindModel (a second call
    // replaces the first binding).
    void BindModel();
    void UnBindModel();
    bool IsBound() const { return static_cast<bool>(_unBind); }

    // One decimal, a point whatever the language, then the degree sign: 12.36 -> "12.4°".
    static QString FormatAngle(double angle);
    // "S" (left) or, for Aom, "M" (right), with the device-label class.
    static platform::ui::Label* CreateDeviceLabel(AoDeviceType type);

    platform::ui::Label* AngleS() const { return _deviceAngleS; }
    platform::ui::Label* AngleM() const { return _deviceAngleM; }
    DeviceIndicatorCircular* IndicatorS() const { return _indicatorCircularS; }
    DeviceIndicatorCircular* IndicatorM() const { return _indicatorCircularM; }
    platform::ui::Label* BubbleS() const { return _bubbleIndicatorS; }
    platform::ui::Label* BubbleM() const { return _bubbleIndicatorM; }
    BubbleTrack* Track() const { return _bubbleContainer; }
    LaserPosition* LaserS() const { return _laserPositionS; }
    LaserPosition* LaserM() const { return _laserPositionM; }

    static void RegisterMarkup();

private:
    static QPointer<DeviceMeasurementDataUI> _instance;

    platform::ui::Label* _deviceAngleS = nullptr;
    platform::ui::Label* _deviceAngleM = nullptr;
    DeviceIndicatorCircular* _indicatorCircularS = nullptr;
    DeviceIndicatorCircular* _indicatorCircularM = nullptr;
    platform::ui::Label* _bubbleIndicatorS = nullptr;
    platform::ui::Label* _bubbleIndicatorM = nullptr;
    BubbleTrack* _bubbleContainer = nullptr;
    float _bubbleMaxOffset = BUBBLE_DEFAULT_WIDTH / 2.0f;
    LaserPosition* _laserPositionS = nullptr;
    LaserPosition* _laserPositionM = nullptr;
    platform::Unsubscribe _unBind;
    platform::ui::ScheduledItemPtr _apperanceSchedule;
};
