/*
 * Drives the rotation guard with hand-set device angles and checks when it enters and leaves the
 * guidance view. The guard is given only the view; angles reach it through the device models, and
 * its target and accuracy show up in the validator, so all of these have to exist together. Each
 * test activates the guard, moves the units and then reads three records: the view's journal, the
 * enter and exit counters, and the validator's settings. Nothing runs a loop in between, so the
 * guard has to react within the angle setters themselves.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "alignment/measure/devices_rotation_validator.h"
#include "alignment/measure/validate_target_devices_rotation.h"
#include "device/units/devices.h"

namespace {

class RecordingView : public ValidateTargetDevicesRotation::View {
public:
    // Keeps the calls in the order they arrive, so a test can compare the sequence of view changes
    // and not only the final state.
    std::vector<std::string> Journal;
    int CameraPriority = 0;
    void BindHeadsToDevices() override { Journal.push_back("bind"); }
    void UnBindHeadsToDevices() override { Journal.push_back("unbind"); }
    void SetTransparentMotor(bool transparent) override { Journal.push_back(transparent ? "motor clear" : "motor solid"); }
    void SetMeasurementCameraPriority(int priority) override {
        CameraPriority = priority;
        Journal.push_back("camera " + std::to_string(priority));
    }
    void ShowPointerHeads() override { Journal.push_back("pointers on"); }
    void HidePointerHeads() override { Journal.push_back("pointers off"); }
};

class TargetRotationGuardTest : public ::testing::Test {
protected:
    void SetUp() override {
        devices.Initialize();
        validator.Initialize();
    }
    // The two units turn one after the other, so the guard can see a mixed pair in between: going
    // from (1, 2) to (30, 30) passes through (30, 2). The counters must still show one entry for
    // such a move.
    void SetAngles(float aos, float aom) {
        devices.AOS().SetAngle(aos);
        devices.AOM().SetAngle(aom);
    }
    // As the soft-foot screen does.
    void ActivateSoftFoot() {
        guard.Activate(0, 10, true, true, false, [this] { ++enters; }, [this] { ++exits; });
    }

    Devices devices;
    DevicesRotationValidator validator;
    RecordingView view;
    // Declared after the view, devices and validator, so it is destroyed before them.
    ValidateTargetDevicesRotation guard{&view};
    int enters = 0;
    int exits = 0;
};

TEST_F(TargetRotationGuardTest, OnTargetAtActivationLeavesTheViewAndHoldsTheBoundary) {
    SetAngles(2, 2.5f);
    ActivateSoftFoot();
    EXPECT_TRUE(guard.IsActivated());
    EXPECT_FALSE(guard.IsEntered());
    EXPECT_TRUE(view.Journal.empty());
    EXPECT_FLOAT_EQ(validator.Accuracy(), 10.0f);
    guard.Deactivate();
    // The exit action is paired with an entry: units at 2 and 2.5 degrees are inside the boundary
    // of 10, so there is nothing to leave.
    EXPECT_EQ(exits, 0) << "never entered";
    EXPECT_FLOAT_EQ(validator.Accuracy(), DevicesRotationValidator::ACCURACY_DISABLED);
    guard.Deactivate();
    EXPECT_FALSE(guard.IsActivated());
}

TEST_F(TargetRotationGuardTest, OffTargetEntersTheGuidanceViewUntilBothUnitsAreBackAndParallel) {
    SetAngles(40, 40);
    ActivateSoftFoot();
    EXPECT_TRUE(guard.IsEntered());
    EXPECT_EQ(enters, 1);
    EXPECT_EQ(view.Journal, (std::vector<std::string>{"bind", "motor clear", "camera 5", "pointers on"}));
    EXPECT_EQ(view.CameraPriority, ValidateTargetDevicesRotation::GUIDANCE_CAMERA_PRIORITY);

    SetAngles(1, 4);  // on target but 3 degrees apart
    EXPECT_TRUE(guard.IsEntered());
    // Now 1 degree apart and both within 10 of the target, which is parallel enough to leave; 3
    // degrees apart was not.
    SetAngles(1, 2);
    EXPECT_FALSE(guard.IsEntered());
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(view.CameraPriority, 0);
    EXPECT_FLOAT_EQ(validator.Accuracy(), 10.0f);
    EXPECT_EQ(std::vector<std::string>(view.Journal.end() - 4, view.Journal.end()),
              (std::vector<std::string>{"camera 0", "unbind", "motor solid", "pointers off"}));

    SetAngles(30, 30);
    EXPECT_TRUE(guard.IsEntered());
    guard.Deactivate();
    EXPECT_FALSE(guard.IsEntered());
    EXPECT_EQ(exits, 2) << "the exit action runs once more when deactivated while entered";
    SetAngles(60, 60);
    EXPECT_EQ(enters, 2) << "no reaction after deactivation";
}

TEST_F(TargetRotationGuardTest, AUnitBetweenTheBoundaryAndTheEnteringAccuracyDoesNotFlip) {
    // 20 degrees lies inside the entering accuracy (35) but outside the soft-foot boundary (10).
    SetAngles(40, 40);
    ActivateSoftFoot();
    ASSERT_TRUE(guard.IsEntered());
    SetAngles(20, 20);
    EXPECT_TRUE(guard.IsEntered()) << "20 degrees off is still off target for a boundary of 10";
    EXPECT_EQ(exits, 0);
    EXPECT_EQ(enters, 1);
    SetAngles(9, 9);
    EXPECT_FALSE(guard.IsEntered());
    SetAngles(8, 8.5f);
    EXPECT_FALSE(guard.IsEntered());
    EXPECT_EQ(enters, 1);
    EXPECT_EQ(exits, 1);
}

TEST_F(TargetRotationGuardTest, ASecondActivationEndsTheFirst) {
    SetAngles(40, 40);
    ActivateSoftFoot();
    int liveExits = 0;
    // Target 90 with accuracy 35 leaves units at 40 degrees 50 off, so this activation enters at
    // once, with no enter action to call.
    guard.Activate(90, 35, true, false, true, nullptr, [&] { ++liveExits; });
    EXPECT_EQ(exits, 1) << "the first activation's exit ran";
    EXPECT_FLOAT_EQ(validator.TargetRotation(), 90.0f);
    EXPECT_TRUE(validator.IsTwoDimensional());
    // The opposite angle counts in two dimensions.
    SetAngles(268, 269);
    // The opposite of 90 is 270, so 268 and 269 are 2 and 1 degrees off.
    EXPECT_FALSE(guard.IsEntered());
    EXPECT_EQ(liveExits, 1);
}

}  // namespace
