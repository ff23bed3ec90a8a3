/*
 * Builds a fixed tree of labels, indicators, bubbles and laser readouts, then keeps it current
 * through one reaction. BindModel reads both units and the target rotation into a single tuple,
 * and a change in it rewrites the readouts together. Show and Hide wrap that binding with a slide
 * and fade. They share one scheduled item, so each cancels the delayed step the other may have
 * left waiting.
 */
#include "ui/visuals/device_measurement_data_ui.h"

#include <tuple>

#include "alignment/measure/devices_rotation_validator.h"
#include "device/units/devices.h"
#include "platform/core/log.h"
#include "platform/qt/markup.h"
#include "platform/qt/style_sheet.h"

using namespace platform::ui;

// The QPointer clears itself when the panel it points to is destroyed, so the destructor need not
// reset it, and destroying an older panel leaves a newer one registered.
QPointer<DeviceMeasurementDataUI> DeviceMeasurementDataUI::_instance;

namespace {

Label* CreateBubble(const QString& letter, const QColor& colour) {
    auto* bubble = new Label(letter);
    bubble->Style().SetBackgroundColor(colour);
    bubble->SetPickingMode(PickingMode::Ignore);
    bubble->AddToClassList(DeviceMeasurementDataUI::StyleNames::BUBBLE_INDICATOR);
    return bubble;
}

}  // namespace

QString DeviceMeasurementDataUI::FormatAngle(double angle) { return QString::number(angle, 'f', 1) + QChar(0x00B0); }

// Any type other than Aom gives the "S" label on the left. The side is set inline, 10 px from the
// edge, to match the angle labels built in the constructor.
Label* DeviceMeasurementDataUI::CreateDeviceLabel(AoDeviceType type) {
    auto* label = new Label(type == AoDeviceType::Aom ? "M" : "S");
    label->AddToClassList(StyleNames::DEVICE_LABEL);
    if (type == AoDeviceType::Aom) {
        label->Style().SetRight(Length::Px(10));
    } else {
        label->Style().SetLeft(Length::Px(10));
    }
    return label;
}

// Leaves the panel unbound: values stay at their initial state until Show or BindModel runs. With
// disableCircleIndicators both indicator pointers stay null, which the reaction checks before it
// uses them.
DeviceMeasurementDataUI::DeviceMeasurementDataUI(bool disableSingleton, bool disableCircleIndicators) {
    SetPickingMode(PickingMode::Ignore);
    AddToClassList(StyleNames::ROOT);
    AddStyleSheet(StyleSheet::Load(STYLE_RESOURCE));
    AddStyleSheet(StyleSheet::Load(LaserPosition::StyleResource));

    auto* position = new Element();
    position->AddToClassList(StyleNames::POSITION_INFO);
    if (!disableCircleIndicators) {
        auto* crosshair = new CrosshairIcon();
        crosshair->AddToClassList("position-info__crosshair");
        position->Add(crosshair);
    }
    position->Add(CreateDeviceLabel(AoDeviceType::Aos));
    position->Add(CreateDeviceLabel(AoDeviceType::Aom));
    if (!disableCircleIndicators) {
        // Both indicators are made in the same pass, so the two pointers are either both set or
        // both null.
        for (auto type : {AoDeviceType::Aos, AoDeviceType::Aom}) {
            auto* indicator = new DeviceIndicatorCircular();
            indicator->SetSize(80);
            indicator->SetType(type);
            indicator->SetTriangleSize(11);
            indicator->SetTriangleOffset(-5);
            indicator->AddToClassList("position-info__indicator");
            position->Add(indicator);
            (type == AoDeviceType::Aos ? _indicatorCircularS : _indicatorCircularM) = indicator;
        }
    }
    _deviceAngleS = new Label(FormatAngle(0));
    _deviceAngleS->Style().SetLeft(Length::Px(10));
    _deviceAngleS->AddToClassList(StyleNames::DEVICE_ANGLE);
    _deviceAngleM = new Label(FormatAngle(0));
    _deviceAngleM->Style().SetRight(Length::Px(10));
    _deviceAngleM->AddToClassList(StyleNames::DEVICE_ANGLE);
    position->Add(_deviceAngleS);
    position->Add(_deviceAngleM);

    _bubbleContainer = new BubbleTrack();
    _bubbleContainer->AddToClassList(StyleNames::BUBBLE);
    _bubbleIndicatorS = CreateBubble("S", DeviceIndicatorCircular::COLOR_S);
    _bubbleIndicatorM = CreateBubble("M", DeviceIndicatorCircular::COLOR_M);
    _bubbleIndicatorM->Style().SetWidth(Length::Px(22));
    _bubbleIndicatorM->Style().SetHeight(Length::Px(22));
    // Minus half of the 22 px width, so the bubble's middle rather than its left edge marks the
    // level.
    _bubbleIndicatorM->Style().SetMarginLeft(Length::Px(-11));
    _bubbleContainer->Add(_bubbleIndicatorS);
    _bubbleContainer->Add(_bubbleIndicatorM);
    position->Add(_bubbleContainer);

    _laserPositionS = new LaserPosition(0.0f, AoDeviceType::Aos, {}, false);
    _laserPositionM = new LaserPosition(0.0f, AoDeviceType::Aom, {}, false);
    Add(position);
    Add(_laserPositionS);
    Add(_laserPositionM);
    // Each later panel built without disableSingleton takes over as the instance.
    if (!disableSingleton) _instance = this;
}

// The reaction captures this and hangs on the lifetime of the units, which can outlast the panel,
// so it must be stopped before the labels it writes to are gone.
DeviceMeasurementDataUI::~DeviceMeasurementDataUI() { UnBindModel(); }

void DeviceMeasurementDataUI::BindModel() {
    UnBindModel();
    Devices* devices = Devices::Instance();
    DevicesRotationValidator* validator = DevicesRotationValidator::Instance();
    // Any earlier binding has already been dropped at this point, so IsBound is false after this
    // return.
    if (!devices || !validator) {
        platform::Log::Warning("ui.visuals.data-panel",
                               "no unit models or rotation validator: the panel stays unbound");
        return;
    }
    using Observed = std::tuple<MeasurementQuality, MeasurementQuality, double, double, double, double, float>;
    Models::Device* s = &devices->AOS();
    Models::Device* m = &devices->AOM();
    _unBind = platform::Reaction<Observed>(
        devices->Lifetime(),
        [s, m, validator] {
            // The target rotation is read here only to be observed: the bubble levels depend on
            // it, so a new target must rerun the effect even when neither unit has moved.
            return Observed{s->LaserQuality(), m->LaserQuality(),          s->LaserValue(), m->LaserValue(), s->Angle(),
                            m->Angle(),        validator->TargetRotation()};
        },
        [this, validator](const Observed& v) {
            const auto& [qualityS, qualityM, laserS, laserM, angleS, angleM, target] = v;
            (void)target;
            _laserPositionS->SetQuality(qualityS);
            _laserPositionM->SetQuality(qualityM);
            _laserPositionS->SetValue(static_cast<float>(laserS));
            _laserPositionM->SetValue(static_cast<float>(laserM));
            _deviceAngleS->SetText(FormatAngle(angleS));
            _deviceAngleM->SetText(FormatAngle(angleM));
            if (_indicatorCircularS && _indicatorCircularM) {
                _indicatorCircularS->SetAngle(static_cast<float>(angleS));
                _indicatorCircularM->SetAngle(static_cast<float>(angleM));
            }
            const auto [levelS, levelM] =
                validator->GetBubbleLevels(static_cast<float>(angleS), static_cast<float>(angleM));
            // Levels are scaled by half the default track width, 200 / 2 = 100 px: a level of 0.5
            // puts the bubble 50 px right of its rest place, -0.5 puts it 50 px left.
            _bubbleIndicatorS->Style().SetTranslate(Translate{Length::Px(levelS * _bubbleMaxOffset), Length::Px(0)});
            _bubbleIndicatorM->Style().SetTranslate(Translate{Length::Px(levelM * _bubbleMaxOffset), Length::Px(0)});
        });
}

void DeviceMeasurementDataUI::UnBindModel() {
    if (!_unBind) return;
    // The member is emptied before the call, so IsBound is already false while the action runs and
    // a nested call returns at once.
    auto unBind = std::move(_unBind);
    _unBind = nullptr;
    unBind();
}

void DeviceMeasurementDataUI::Show() {
    BindModel();
    // A Hide still waiting to switch the display off must be cancelled, or a panel reopened within
    // 350 ms would vanish again.
    if (_apperanceSchedule) {
        _apperanceSchedule->Pause();
        _apperanceSchedule.reset();
    }
    Style().SetDisplay(Display::Flex);
    // Position and opacity change a moment after the display is switched on, so the panel is back
    // in the layout before it starts to slide in.
    _apperanceSchedule = Schedule().Execute([this] {
        Style().SetTranslate(Translate{Length::Px(0), Length::Px(0)});
        Style().SetOpacity(1.0f);
        _apperanceSchedule.reset();
    });
    _apperanceSchedule->StartingIn(SHOW_DELAY_MS);
}

void DeviceMeasurementDataUI::Hide() {
    UnBindModel();
    if (_apperanceSchedule) {
        _apperanceSchedule->Pause();
        _apperanceSchedule.reset();
    }
    Style().SetTranslate(Translate{Length::Px(0), Length::Px(-200)});
    Style().SetOpacity(0.0f);
    // The panel leaves the layout only after 350 ms, which gives the slide up and the fade time to
    // be seen.
    _apperanceSchedule = Schedule().Execute([this] { Style().SetDisplay(Display::None); });
    _apperanceSchedule->StartingIn(HIDE_DELAY_MS);
}

void DeviceMeasurementDataUI::RegisterMarkup() { Markup::Register<DeviceMeasurementDataUI>("DeviceMeasurementDataUI"); }
