#pragma once
// The soft-foot check of the movable machine's four feet: the user picks a foot label in 3D,
// works on that foot while the movable unit's reading is watched, and confirms; once all four
// readings are known the foot with the largest one of at least 0.06 gets the correction plate.
// The rotation guard holds both units at 0 degrees meanwhile.
#include <QPointer>
#include <memory>
#include <optional>
#include <vector>

#include "alignment/measure/validate_target_devices_rotation.h"
#include "alignment/measure_live/soft_foot.h"
#include "platform/core/cancellation.h"
#include "platform/core/event.h"
#include "platform/qt/owned_element.h"
#include "screens/flow/screen.h"

#include "screens/setup/confirm_soft_foot.h"
#include "ui/kit/action_button.h"

class SoftFootScreen : public BasicAlignment::Screen {
public:
    static constexpr int GUARD_TARGET = 0;
    static constexpr int GUARD_BOUNDARY = 10;
    static constexpr int ANGLE_QUERY_MS = 100;
    static constexpr int VIEWS_DELAY_MS = 500;
    static constexpr int LABELS_DELAY_MS = 700;
    static constexpr int CONFIRM_DELAY_MS = 2000;
    static constexpr float PLATES_DELAY_SECONDS = 2.0f;

    SoftFootScreen(BasicAlignment::ScreenManager* ctx, ValidateTargetDevicesRotation* guard);
    ~SoftFootScreen() override;

    // Scene reference: where Back leads.
    void SetSetupScreen(BasicAlignment::Screen* screen) { _setupScreen = screen; }

    platform::Task<void> EnterState() override;
    void ExitState() override;
    void UpdateState() override { HandleClickFootCorrection(); }

    // The plate of the readings: none everywhere but at the first largest reading of at least
    // the minimum correction.
    static std::vector<std::optional<float>> FindCorrectionPlates(const Models::SoftFoot::FeetList& feet);

    ConfirmSoftFoot* Confirm() const { return _confirmSoftFoot; }
    ActionButton* BackButton() const { return _backButton; }

private:
    void HandleClickFootCorrection();
    void BindModel();
    void OnActiveFootChanged(std::optional<int> previous, std::optional<int> active);
    platform::Task<void> AnimateSceneOnEnter(platform::CancellationToken token);

    BasicAlignment::Screen* _setupScreen = nullptr;
    ValidateTargetDevicesRotation* _guard;
    platform::ui::OwnedElement<ConfirmSoftFoot> _confirmSoftFoot;
    platform::ui::OwnedElement<ActionButton> _backButton;
    std::vector<platform::Unsubscribe> _unBindModel;
    std::unique_ptr<platform::CancellationTokenSource> _animateSceneOnEnter;
    bool _entered = false;
};
