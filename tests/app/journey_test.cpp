// Whole jobs driven through the app's own window by presses, as a user goes through them: the
// demo job from home to live alignment and back, the same job over two emulated units with a
// lost link on the way, and express mode. Every screen passed is pictured (AO_JOURNEY_DIR).
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <numbers>

#include "alignment/measure/measurement.h"
#include "alignment/measure_live/soft_foot.h"
#include "alignment/models/measurement_setup.h"
#include "alignment/models/tolerances.h"
#include "device/units/device.h"
#include "device/units/facade/devices.h"
#include "device/units/facade/mock_devices.h"
#include "screens/home/home_screen.h"
#include "screens/home/home_ui.h"
#include "screens/home/selection_devices.h"
#include "screens/home/user_agreement.h"
#include "screens/measure/measurement_screen.h"
#include "screens/results/live_screen.h"
#include "screens/results/live_ui.h"
#include "alignment/math/foot_corrections.h"
#include "alignment/math/live_alignment.h"
#include "alignment/math/measurement_result_calculation.h"
#include "alignment/measure_live/live_alignment_factory.h"
#include "alignment/models/results_measurement.h"
#include "alignment/models/settings.h"
#include <QApplication>
#include "screens/results/results_screen.h"
#include "screens/stand/heads_view.h"
#include "screens/stand/measuring_stand_view.h"
#include "screens/stand/stand_content.h"
#include "screens/stand/stand_setup.h"
#include "screens/setup/confirm_soft_foot.h"
#include "screens/setup/dimensions_screen.h"
#include "screens/setup/rpm_screen.h"
#include "screens/setup/setup_screen.h"
#include "screens/setup/soft_foot_screen.h"
#include "screens/setup/tolerances_screen.h"
#include "tests/support/app_driver/app_driver.h"
#include "tests/support/layout/layout_checker.h"
#include "ui/kit/action_button.h"
#include "ui/kit/flat_button.h"
#include "ui/kit/side_bar.h"
#include "screens/shell/connection_modal.h"
#include "screens/results/express_service.h"
#include "screens/results/express_setup_screen.h"
#include "screens/setup/dimension_field_tabs_controller.h"
#include "tests/support/ble/emulated_ble_central.h"
#include <functional>
#include "ui/visuals/result_field.h"
#include "screens/results/correction_field.h"
#include "screens/results/results_ui.h"
#include "ui/visuals/result_values.h"
#include "screens/measure/measurement_ui.h"
#include "screens/measure/select_methods.h"
#include "alignment/models/result_measurement.h"
#include <algorithm>
#include <QRegularExpression>
#include <filesystem>
#include "platform/qt/app_host.h"
#include "platform/scene3d/camera_rig.h"
#include "screens/report/report_images.h"
#include "screens/report/web_app.h"
#include "screens/shell/settings_rows.h"

namespace {

using Journey::AppDriver;
using Journey::ByClass;
using Journey::ByName;
using Journey::ByText;

// The job's steps, shared by the journeys; each asserts what the user sees and pictures it.
class JobSteps {
public:
    JobSteps(AppDriver& app, QString prefix) : _app(app), _prefix(std::move(prefix)) {}

    void Shoot(const QString& screen) { _app.Shoot(QString("%1-%2-%3").arg(_prefix).arg(++_shots, 2, 10, QChar('0')).arg(screen)); }

    // Demo on the home screen, past the settings of a new job, into the setup slot.
    void StartDemo() {
        auto* home = _app.Screen<HomeScreen>();
        ASSERT_NE(home, nullptr);
        EXPECT_EQ(home->Panel()->ShownMessageText(), "No Bluetooth adapter found");
        EXPECT_FALSE(home->Panel()->NewButton()->EnabledInHierarchy()) << "a new job needs the units";
        Shoot("home");
        ASSERT_TRUE(_app.Press(ByText("Demo")));
        ContinueSettings();
    }
    void ContinueSettings() {
        auto* home = _app.Screen<HomeScreen>();
        ASSERT_NE(home, nullptr);
        auto* next = home->Panel()->SettingsContinueButton();
        ASSERT_TRUE(_app.WaitUntil([&] { return !_app.WhyNotPressable(next); }, 3000, "the new job's settings"));
        Shoot("settings");
        ASSERT_TRUE(_app.Press(next));
        ASSERT_TRUE(_app.WaitScreen<BasicAlignment::SetupScreen>());
        // The intro clip plays first and keeps the side bar away until it has faded.
        ASSERT_TRUE(_app.WaitUntil([&] { return _app.Shows("Dimensions"); }, 30000, "the setup side bar after the intro"));
        _app.Advance(SideBar::SLIDE_IN_MS + 200);
        Shoot("setup");
    }

    // With both units advertising: each picked from its list, Continue connects them, then a new
    // job.
    void StartWithUnits() {
        auto* home = _app.Screen<HomeScreen>();
        ASSERT_NE(home, nullptr);
        auto* lists = home->Panel()->Selection();
        ASSERT_TRUE(_app.WaitUntil([&] { return !lists->ListS()->Items().empty() && !lists->ListM()->Items().empty(); }, 10000,
                                   "both units in the scan's lists"));
        EXPECT_FALSE(lists->ConnectButton()->EnabledInHierarchy()) << "Continue waits for both units";
        ASSERT_TRUE(_app.Press(lists->ListS()->Items().front()));
        ASSERT_TRUE(_app.Press(lists->ListM()->Items().front()));
        Shoot("home-units");
        ASSERT_TRUE(_app.Press(lists->ConnectButton()));
        ASSERT_TRUE(_app.WaitUntil([&] { return home->Panel()->CurrentStatus() == HomeUI::Status::SUCCESS; }, 60000,
                                   "both units connected"));
        _app.Advance(500);
        EXPECT_TRUE(home->Panel()->NewButton()->EnabledInHierarchy());
        Shoot("home-connected");
        ASSERT_TRUE(_app.Press(home->Panel()->NewButton()));
        ContinueSettings();
    }

    // The app leads through the fields still empty; each is typed on the keypad and confirmed.
    void Dimensions(const std::vector<QString>& values) {
        ASSERT_TRUE(_app.Press(ByText("Dimensions")));
        ASSERT_TRUE(_app.WaitScreen<BasicAlignment::DimensionsScreen>());
        auto* setup = MeasurementSetup::Instance();
        ASSERT_NE(setup, nullptr);
        for (size_t i = 0; i < values.size(); ++i) {
            const auto field = setup->Dimensions().GetFirstUnfilledField();
            ASSERT_TRUE(_app.Type(values[i], false));
            // The keypad shows what was typed, in millimetres.
            EXPECT_TRUE(_app.Shows(values[i])) << values[i].toStdString();
            EXPECT_TRUE(_app.Shows("mm"));
            if (i == 0) Shoot("dimensions");
            ASSERT_TRUE(_app.Press(ByName("Confirm")));
            _app.Advance(300);
            EXPECT_DOUBLE_EQ(setup->Dimensions().GetField(field), values[i].toDouble()) << "field " << static_cast<int>(field);
        }
        // With the last field filled the setup slot comes back, its checks open.
        ASSERT_TRUE(_app.WaitScreen<BasicAlignment::SetupScreen>());
        auto* screen = _app.Screen<BasicAlignment::SetupScreen>();
        EXPECT_TRUE(screen->SoftFootButton()->InnerButton()->isEnabled());
        EXPECT_TRUE(screen->MeasureButton()->InnerButton()->isEnabled());
    }

    // The speed is the stand's label: a tap opens its keypad, confirm leads to the tolerances.
    void Speed(const QString& rpm) {
        ASSERT_TRUE(_app.TapScene(Stand::RPM_FIELD_NAME));
        ASSERT_TRUE(_app.WaitScreen<RpmScreen>());
        EXPECT_TRUE(_app.Shows("rpm"));
        ASSERT_TRUE(_app.Type(rpm, false));
        EXPECT_TRUE(_app.Shows(rpm));
        Shoot("speed");
        ASSERT_TRUE(_app.Press(ByName("Confirm")));
        ASSERT_TRUE(_app.WaitScreen<TolerancesScreen>());
        EXPECT_FLOAT_EQ(MeasurementSetup::Instance()->Rpm(), rpm.toFloat());
        EXPECT_TRUE(_app.Shows(rpm + " rpm")) << "the tolerances are those of the new speed";
    }

    // The highest accuracy class of the speed's table (its offset and angularity shown), then back.
    void Tolerance(const QString& highOffset, const QString& highAngularity) {
        EXPECT_TRUE(_app.Shows("GOST tolerances"));
        EXPECT_TRUE(_app.Shows(highOffset));
        ASSERT_TRUE(_app.Press(ByText(highAngularity)));
        _app.Advance(500);
        EXPECT_EQ(Models::Tolerances::Instance()->SelectedAccuracyGOST(), ToleranceGOST::Accuracy::High);
        Shoot("tolerance");
        ASSERT_TRUE(_app.Press(ByText("Back")));
        ASSERT_TRUE(_app.WaitScreen<BasicAlignment::SetupScreen>());
    }

    // Each of the four feet: its label tapped on the stand, worked on, confirmed; the labels then
    // show the readings.
    void SoftFoot() {
        ASSERT_TRUE(_app.Press(ByText("Soft foot")));
        ASSERT_TRUE(_app.WaitScreen<SoftFootScreen>());
        auto* stand = MeasuringStandView::FindInstance();
        ASSERT_NE(stand, nullptr);
        const auto& labels = stand->Content().FootLabels;
        ASSERT_EQ(labels.size(), 4u);
        ASSERT_TRUE(_app.WaitUntil([&] { return labels[0]->ActiveInHierarchy(); }, 3000, "the foot labels"));
        for (auto* label : labels) EXPECT_EQ(label->GetTextLabel()->Text(), "???") << label->Name();
        Shoot("soft-foot");
        auto* screen = _app.Screen<SoftFootScreen>();
        for (size_t foot = 0; foot < labels.size(); ++foot) {
            ASSERT_TRUE(_app.TapScene(labels[foot])) << "foot " << foot;
            auto* confirm = screen->Confirm()->ConfirmButton();
            ASSERT_TRUE(_app.WaitUntil([&] { return screen->Confirm()->IsActive() && !_app.WhyNotPressable(confirm); },
                                       SoftFootScreen::CONFIRM_DELAY_MS + 2000, "the soft-foot confirm"));
            if (foot == 0) {
                _app.Advance(500);
                Shoot("soft-foot-confirm");
            }
            ASSERT_TRUE(_app.Press(confirm)) << "foot " << foot;
            ASSERT_TRUE(_app.WaitUntil([&] { return labels[(foot + 1) % labels.size()]->ActiveInHierarchy(); }, 3000,
                                       "the labels back after a foot"));
        }
        ASSERT_TRUE(Models::SoftFoot::Instance()->Completed());
        _app.Advance(2000);
        for (auto* label : labels) {
            EXPECT_TRUE(label->ActiveInHierarchy()) << label->Name();
            EXPECT_NE(label->GetTextLabel()->Text(), "???") << label->Name();
        }
        Shoot("soft-foot-done");
        ASSERT_TRUE(_app.Press(ByText("Back")));
        ASSERT_TRUE(_app.WaitScreen<BasicAlignment::SetupScreen>());
    }

    // The emulated units turned on their shafts (the outside world), their lasers following a
    // train out of line; the app reads the angles over the link.
    void TurnEmulatedUnitsTo(double degrees) {
        auto* central = _app.Central();
        ASSERT_NE(central, nullptr);
        const double rad = degrees * std::numbers::pi / 180.0;
        auto& aom = central->Unit(Journey::AOM_ADDRESS);
        auto& aos = central->Unit(Journey::AOS_ADDRESS);
        aom.State.AngleDeg = degrees;
        aos.State.AngleDeg = degrees;
        aom.State.LaserMm = 0.4 * std::cos(rad - 0.3) + 0.1 + _movedMm;
        aos.State.LaserMm = -0.2 * std::cos(rad + 0.5) - 0.05;
        auto near = [degrees](double angle) { return std::abs(std::remainder(angle - degrees, 360.0)) < 1.0; };
        ASSERT_TRUE(_app.WaitUntil(
            [&] { return near(DeviceUnits::Devices::Instance()->AOS().Angle()) && near(DeviceUnits::Devices::Instance()->AOM().Angle()); },
            5000, "the units read at " + std::to_string(degrees)));
    }
    void Turn(double degrees) {
        if (_app.Central()) {
            TurnEmulatedUnitsTo(degrees);
        } else {
            TurnUnitsTo(degrees);
        }
    }

    void TurnUnitsTo(double degrees) { ASSERT_TRUE(_app.TurnUnitsTo(degrees)); }
    void DragHeadsBy(double delta, int steps, int framesPerStep) { ASSERT_TRUE(_app.DragHeadsBy(delta, steps, framesPerStep)); }

    // Until the measurement's action (a point, the final calculation) has ended; the calculation
    // runs on a worker thread and is given real time.
    void SettleMeasurement(const std::string& what) {
        auto* measurement = Models::Measurement::Instance();
        ASSERT_NE(measurement, nullptr);
        const auto action = measurement->CurrentAction();
        ASSERT_TRUE(_app.WaitUntil(
            [&] {
                if (measurement->IsCalculating()) _app.Clock().Loop().WaitForPosted(std::chrono::milliseconds(10000));
                return action.IsCompleted();
            },
            20000, what));
        _app.Advance(300);
    }

    // The clock method: a point at 9, 12 and 3 o'clock, then the result.
    void MeasureOclock() {
        ASSERT_TRUE(_app.Press(ByText("Measure")));
        ASSERT_TRUE(_app.WaitScreen<BasicAlignment::MeasurementScreen>());
        auto* screen = _app.Screen<BasicAlignment::MeasurementScreen>();
        ASSERT_TRUE(_app.WaitUntil([&] { return screen->MeasurementUIScreen() && _app.IsShown(screen->MeasurementUIScreen()->MeasureButton()); },
                                   5000, "the measurement controls"));
        auto* measure = screen->MeasurementUIScreen()->MeasureButton();
        EXPECT_TRUE(_app.Shows("Clock"));
        EXPECT_FALSE(screen->ResultsButton()->InnerButton()->isEnabled()) << "no result before a measurement";
        Shoot("measure");
        const std::pair<double, const char*> points[] = {{270.0, "9"}, {0.0, "12"}, {90.0, "3"}};
        for (const auto& [angle, name] : points) {
            if (_betweenPoints && angle == 0.0) {
                ASSERT_NO_FATAL_FAILURE(_betweenPoints());
            }
            ASSERT_NO_FATAL_FAILURE(Turn(angle));
            auto enabled = _app.WaitUntil([&] { return measure->InnerButton()->isEnabled(); }, 3000,
                                          std::string("Measure at ") + name + " o'clock");
            ASSERT_TRUE(enabled);
            ASSERT_TRUE(_app.Press(measure)) << name;
            ASSERT_NO_FATAL_FAILURE(SettleMeasurement(std::string("the point at ") + name));
            Shoot(QString("measure-%1").arg(name));
        }
        ASSERT_EQ(Models::Measurement::Instance()->Stage(), MeasurementStage::Finished);
        ASSERT_TRUE(_app.WaitUntil([&] { return screen->ResultsButton()->InnerButton()->isEnabled(); }, 5000, "Result to open"));
        Shoot("measure-finished");
    }

    void Results() {
        ASSERT_TRUE(_app.Press(ByText("Result")));
        ASSERT_TRUE(_app.WaitScreen<ResultsScreen>());
        auto* screen = _app.Screen<ResultsScreen>();
        ASSERT_NE(screen->Content(), nullptr);
        // The rows slide in.
        _app.Advance(1000);
        EXPECT_TRUE(_app.Shows("Vertical"));
        EXPECT_TRUE(_app.Shows("Horizontal"));
        const QRegularExpression number(R"(^[+-]?\d+\.\d\d$)");
        auto fields = screen->Content()->QueryAll<ResultField>();
        ASSERT_EQ(fields.size(), 4u) << "offset and angularity of each plane";
        const int sideBarRight = SideBar::Instance()->mapTo(&_app.Window(), SideBar::Instance()->rect().topRight()).x();
        int bad = 0;
        for (auto* field : fields) {
            EXPECT_TRUE(_app.IsShown(field));
            EXPECT_TRUE(number.match(field->Text()).hasMatch()) << field->Text().toStdString();
            // Nothing of a value hides under the side bar.
            EXPECT_GT(field->mapTo(&_app.Window(), QPoint(0, 0)).x(), sideBarRight) << field->Text().toStdString();
            bad += field->Status() == EvaluationValueResultMeasurement::Bad;
            EXPECT_TRUE(field->ClassListContains(ResultField::StatusClass(field->Status())));
        }
        // The demo's train is well out of line for the tight tolerance chosen.
        EXPECT_GE(bad, 2);
        // One correction per foot of the movable machine in each plane, signed with two decimals.
        const auto& vertical = screen->Content()->VerticalFields();
        const auto& horizontal = screen->Content()->HorizontalFields();
        ASSERT_FALSE(vertical.empty());
        ASSERT_EQ(vertical.size(), horizontal.size());
        const QRegularExpression correction(R"(^[+-]\d+\.\d\d$)");
        for (const auto* plane : {&vertical, &horizontal}) {
            for (auto* c : *plane) {
                if (!c || !_app.IsShown(c)) continue;
                EXPECT_TRUE(correction.match(c->Text()).hasMatch()) << c->Text().toStdString();
            }
        }
        Shoot("results");
    }

    // The models' own live result for the movable unit's laser moved by liveMm in the plane being
    // aligned and by fixedMm in the other plane (the stationary unit's unmoved), rounded as shown.
    static MeasurementResult ExpectedLive(LiveScreen::Mode plane, double liveMm, double fixedMm) {
        using Calculator = ArvixOpticAlgorithms::LiveAlignment;
        const ResultMeasurement selected = *ResultsMeasurement::Instance()->SelectedResult();
        auto* setup = MeasurementSetup::Instance();
        const auto units = Models::Settings::Instance()->UnitType();
        auto calculator = LiveAlignmentFactory::Create(selected.MeasurementVectors, *setup, units);
        const auto mode = plane == LiveScreen::Mode::Vertical ? Calculator::LiveAlignmentMode::Vertical
                                                              : Calculator::LiveAlignmentMode::Horizontal;
        auto projections = calculator->RecalulateProjections({liveMm, 0.0}, {fixedMm, 0.0}, mode);
        std::stable_sort(projections.begin(), projections.end(), [](const auto& a, const auto& b) {
            return static_cast<int32_t>(a.Position) < static_cast<int32_t>(b.Position);
        });
        MeasurementResult r = ArvixOpticAlgorithms::CalculateMeasurementProjections(projections, setup->ToEquipmentParameters(units), units);
        r.Round(static_cast<int>(Models::Settings::Instance()->ValuesPrecision()));
        return r;
    }

    // The machine moved on its feet: the movable unit's laser reads mm more at every rotation.
    void MoveMachine(double mm) {
        _movedMm += mm;
        if (auto* central = _app.Central()) {
            central->Unit(Journey::AOM_ADDRESS).State.LaserMm += mm;
        } else {
            auto* mocks = DeviceUnits::Devices::Instance()->MockDevices();
            ASSERT_NE(mocks, nullptr);
            mocks->Aom().laserValue += static_cast<float>(mm);
        }
    }

    // Until the live screen has shown two more readings taken after now (the one on its way may
    // be older).
    void LiveReadings(LiveScreen* screen, const std::string& what) {
        const int target = screen->Session().Passes() + 2;
        ASSERT_TRUE(_app.WaitUntil([&] { return screen->Session().Passes() >= target; }, 20000, what));
        _app.Advance(100);
    }

    // What the panel shows is the plane's offset and angularity and its foot corrections of the
    // expected result, and nothing of the other plane.
    void ExpectLiveShows(LiveScreen* screen, LiveScreen::Mode plane, const MeasurementResult& expected) {
        const bool vertical = plane == LiveScreen::Mode::Vertical;
        LiveUI* ui = screen->Widget();
        ASSERT_NE(ui, nullptr);
        const auto& texts = Internationalization::I18n::Current().result;
        EXPECT_EQ(ui->Values()->Title()->Text(), QString::fromStdString(vertical ? texts.VerticalLbl : texts.HorizontalLbl));
        EXPECT_TRUE(_app.IsShown(ui->Values()->FieldTop()));
        const double offset = vertical ? expected.VerticalOffset : expected.HorizontalOffset;
        const double angularity = vertical ? expected.VerticalFissure : expected.HorizontalFissure;
        EXPECT_NEAR(ui->Values()->FieldTop()->Text().toDouble(), offset, 0.011) << ui->Values()->FieldTop()->Text().toStdString();
        EXPECT_NEAR(ui->Values()->FieldBottom()->Text().toDouble(), angularity, 0.011)
            << ui->Values()->FieldBottom()->Text().toStdString();
        // The feet follow the reading shown (rounded as shown: an angularity a hundredth apart moves
        // a far foot by several).
        ASSERT_TRUE(screen->Session().LastLiveResult().has_value());
        const MeasurementResult& shown = *screen->Session().LastLiveResult();
        EXPECT_NEAR(vertical ? shown.VerticalOffset : shown.HorizontalOffset, offset, 0.011);
        std::vector<FootCorrections> feet;
        Libraries::FailurePtr error;
        ASSERT_TRUE(ArvixOpticAlgorithms::CalculateAllFeetCorrections(
                        shown, MeasurementSetup::Instance()->ToEquipmentParameters(Models::Settings::Instance()->UnitType()))
                        .TryPick(feet, error));
        const auto& fields = ui->CorrectionFields();
        int checked = 0;
        for (size_t i = 0; i < fields.size() && i < feet.size(); ++i) {
            if (!fields[i] || !_app.IsShown(fields[i])) continue;
            EXPECT_NEAR(fields[i]->Text().toDouble(), vertical ? feet[i].Vertical : feet[i].Horizontal, 0.0051)
                << "foot " << i << ": " << fields[i]->Text().toStdString();
            // The other plane's correction of a foot is not what is shown.
            const double other = vertical ? feet[i].Horizontal : feet[i].Vertical;
            if (std::abs(other - (vertical ? feet[i].Vertical : feet[i].Horizontal)) > 0.02) {
                EXPECT_GT(std::abs(fields[i]->Text().toDouble() - other), 0.01) << "foot " << i;
            }
            ++checked;
        }
        EXPECT_GE(checked, 2) << "the movable machine's feet";
    }

    // Live alignment from the heads at 3 o'clock: the horizontal plane follows the machine moved;
    // after the position check the vertical plane, with the heads turned to 12, shows its own
    // values and follows the machine in turn; the last reading is filed as a control result
    // before the report opens.
    void Live() {
        ASSERT_TRUE(_app.Press(ByText("Live alignment")));
        ASSERT_TRUE(_app.WaitScreen<LiveScreen>());
        auto* screen = _app.Screen<LiveScreen>();
        ASSERT_NE(screen->Session().LiveCommand(), nullptr);
        ASSERT_EQ(screen->Session().LiveCommand()->Position(), LiveScreen::Mode::Horizontal) << "the heads stand at 3 o'clock";
        _app.Advance(1000);
        // At rest the live reading is the measured result.
        ASSERT_NO_FATAL_FAILURE(LiveReadings(screen, "the first live readings"));
        ASSERT_NO_FATAL_FAILURE(ExpectLiveShows(screen, LiveScreen::Mode::Horizontal, ExpectedLive(LiveScreen::Mode::Horizontal, 0.0, 0.0)));
        Shoot("live");
        auto* stand = MeasuringStandView::FindInstance();
        ASSERT_NE(stand, nullptr);

        const double horizontalMm = 0.2;
        ASSERT_NO_FATAL_FAILURE(MoveMachine(horizontalMm));
        ASSERT_NO_FATAL_FAILURE(LiveReadings(screen, "the readings of the moved machine"));
        const MeasurementResult horizontal = ExpectedLive(LiveScreen::Mode::Horizontal, horizontalMm, 0.0);
        ASSERT_NO_FATAL_FAILURE(ExpectLiveShows(screen, LiveScreen::Mode::Horizontal, horizontal));
        _app.Advance(1000);
        const auto movedM = stand->Content().MPart->LocalPosition();
        Shoot("live-horizontal-moved");

        // The other plane, once the check has found the units steady.
        const auto& texts = Internationalization::I18n::Current();
        ASSERT_TRUE(_app.Press(screen->Widget()->VerticalBtn()));
        ASSERT_TRUE(_app.WaitUntil([&] { return _app.Shows(QString::fromStdString(texts.live.SuccessfulChecking)); }, 10000,
                                   "the position check to pass"));
        Shoot("live-check");
        ASSERT_TRUE(_app.Press(ByText(QString::fromStdString(texts.common.ContinueBtn))));
        // The view turns to the vertical plane; the heads are taken there.
        _app.Advance(300);
        ASSERT_TRUE(_app.WaitUntil([&] { return !stand->CameraControl().Rig()->IsBlending(); }, 5000, "the vertical live view"));
        EXPECT_EQ(stand->CameraControl().ActiveCameraType(), MeasuringStandView::Cameras::Type::LiveVertical);
        _app.Advance(500);
        Shoot("live-vertical-off");
        ASSERT_NO_FATAL_FAILURE(Turn(0.0));
        ASSERT_TRUE(_app.WaitUntil([&] { return _app.IsShown(screen->Widget()->Values()->FieldTop()); }, 5000,
                                   "the values back at 12 o'clock"));
        ASSERT_EQ(screen->Session().LiveCommand()->Position(), LiveScreen::Mode::Vertical);
        ASSERT_NO_FATAL_FAILURE(LiveReadings(screen, "the vertical plane's readings"));
        // At 12 o'clock the laser moved on the horizontal plane reads as much higher.
        ASSERT_NO_FATAL_FAILURE(ExpectLiveShows(screen, LiveScreen::Mode::Vertical,
                                                ExpectedLive(LiveScreen::Mode::Vertical, horizontalMm, horizontalMm)));
        const double verticalMm = -0.3;
        ASSERT_NO_FATAL_FAILURE(MoveMachine(verticalMm));
        ASSERT_NO_FATAL_FAILURE(LiveReadings(screen, "the vertical readings of the moved machine"));
        ASSERT_NO_FATAL_FAILURE(ExpectLiveShows(screen, LiveScreen::Mode::Vertical,
                                                ExpectedLive(LiveScreen::Mode::Vertical, horizontalMm + verticalMm, horizontalMm)));
        _app.Advance(1000);
        // The machine picture follows the vertical plane's reading (a train far out of line may
        // already stand at the picture's limit in the horizontal one).
        const auto verticalM = stand->Content().MPart->LocalPosition();
        EXPECT_GT(std::sqrt((verticalM - movedM).SquaredLength()), 1e-4f) << "moved on in the vertical plane";
        Shoot("live-vertical-moved");

        // Report asks to file the last reading; Yes files it as a control result.
        ASSERT_TRUE(screen->Session().LastLiveResult().has_value());
        const MeasurementResult filed = *screen->Session().LastLiveResult();
        // The side bar's Report, not the step bar's.
        ASSERT_EQ(screen->SidebarButtons().size(), 3u);
        ASSERT_TRUE(_app.Press(screen->SidebarButtons()[1]));
        ASSERT_TRUE(_app.WaitUntil([&] { return _app.Shows(QString::fromStdString(texts.live.LiveToControl)); }, 3000,
                                   "the question to file the live result"));
        Shoot("live-report-question");
        ASSERT_TRUE(_app.Press(ByText(QString::fromStdString(texts.common.Yes))));
        auto* results = ResultsMeasurement::Instance();
        ASSERT_TRUE(results->SelectedResultControl().has_value());
        EXPECT_EQ(results->SelectedResultControl()->Info->Type, MeasurementMethodType::LiveAlignment);
        EXPECT_FLOAT_EQ(results->SelectedResultControl()->VerticalOffset, float(filed.VerticalOffset));
        auto* web = WebApp::Instance();
        ASSERT_TRUE(_app.WaitUntil([&] { return web->View() != nullptr; }, 5000, "the report page"));
        web->Hide();
        // Left, the page takes its engine view with it: its renderer and memory go too.
        ASSERT_TRUE(_app.WaitUntil([&] { return web->View() == nullptr; }, 5000, "the report page to close"));
        for (QWidget* w : QApplication::allWidgets()) EXPECT_FALSE(w->inherits("QWebEngineView")) << "a web view outlived the page";
        _app.Advance(500);
    }

    // Every Report button in the app, shown or not.
    static int ReportButtons() {
        const QString caption = QString::fromStdString(Internationalization::I18n::Current().common.sideBarCommon.ReportBtn);
        int n = 0;
        for (QWidget* w : QApplication::allWidgets()) {
            auto* button = dynamic_cast<ActionButton*>(w);
            n += button && button->Text() == caption;
        }
        return n;
    }

    // From live alignment to a control measurement: the measurement screen's side bar ends with
    // the report page's one Report button, the results screen shows the same one, and visits
    // make no new ones.
    void ControlPhase() {
        const auto& texts = Internationalization::I18n::Current();
        auto* live = _app.Screen<LiveScreen>();
        ASSERT_NE(live, nullptr);
        // The side bar's Measure, not the step bar's.
        ASSERT_EQ(live->SidebarButtons().back()->Text(), QString::fromStdString(texts.setup.sideBarSetup.MeasureBtn));
        ASSERT_TRUE(_app.Press(live->SidebarButtons().back()));
        ASSERT_TRUE(_app.WaitScreen<BasicAlignment::MeasurementScreen>());
        EXPECT_FALSE(ResultsMeasurement::Instance()->IsPrimary());
        auto* shared = WebApp::Instance()->GetReportButton();
        auto* measure = _app.Screen<BasicAlignment::MeasurementScreen>();
        ASSERT_EQ(measure->SidebarButtons().size(), 4u);
        EXPECT_EQ(measure->SidebarButtons().back(), shared);
        ASSERT_TRUE(_app.WaitUntil([&] { return _app.IsShown(shared); }, 3000, "the Report button in the side bar"));
        Shoot("control-measure");
        const int buttons = ReportButtons();
        for (int visit = 0; visit < 2; ++visit) {
            ASSERT_TRUE(_app.Press(measure->ResultsButton()));
            ASSERT_TRUE(_app.WaitScreen<ResultsScreen>());
            EXPECT_EQ(_app.Screen<ResultsScreen>()->SidebarButtons().back(), shared);
            ASSERT_TRUE(_app.WaitUntil([&] { return _app.IsShown(shared); }, 3000, "the results screen's Report button"));
            ASSERT_TRUE(_app.Press(_app.Screen<ResultsScreen>()->SidebarButtons().front()));
            ASSERT_TRUE(_app.WaitScreen<BasicAlignment::MeasurementScreen>());
        }
        EXPECT_EQ(ReportButtons(), buttons) << "a visit makes no Report button of its own";
    }

    // The train every full job uses: the dimensions, the speed, the own tolerance and the soft foot.
    void StandardSetup() {
        ASSERT_NO_FATAL_FAILURE(Dimensions({"250", "400"}));
        ASSERT_NO_FATAL_FAILURE(Speed("3000"));
        ASSERT_NO_FATAL_FAILURE(Tolerance("0.06", "0.03"));
        ASSERT_NO_FATAL_FAILURE(SoftFoot());
    }

    // Home leads to the setup slot first, and from there to the home screen.
    void Home() {
        ASSERT_TRUE(_app.Press(ByText("Home")));
        ASSERT_TRUE(_app.WaitScreen<BasicAlignment::SetupScreen>());
        ASSERT_TRUE(_app.Press(ByText("Home")));
        ASSERT_TRUE(_app.WaitScreen<HomeScreen>());
        Shoot("home-again");
    }

    // Runs between the first and the second point of the clock measurement.
    void BetweenPoints(std::function<void()> step) { _betweenPoints = std::move(step); }

private:
    std::function<void()> _betweenPoints;
    // How far the machine has been moved (the movable unit's laser), mm.
    double _movedMm = 0.0;
    AppDriver& _app;
    QString _prefix;
    int _shots = 0;
};

// The driver presses only what a user could: the agreement covers the home screen's buttons and
// keeps its accept off until read.
TEST(Journey, PressesRefuseWhatIsCoveredDisabledOrHidden) {
    AppDriver app;
    ASSERT_TRUE(app.Start());
    auto* home = app.Screen<HomeScreen>();
    ASSERT_NE(home, nullptr);
    ASSERT_NE(home->Agreement(), nullptr);
    auto covered = app.WhyNotPressable(home->Panel()->RestartConnectionButton());
    ASSERT_TRUE(covered.has_value());
    EXPECT_NE(covered->find("is covered by"), std::string::npos) << *covered;
    auto disabled = app.WhyNotPressable(home->Agreement()->AcceptButton());
    ASSERT_TRUE(disabled.has_value());
    EXPECT_NE(disabled->find("is disabled"), std::string::npos) << *disabled;
    EXPECT_FALSE(app.Press(ByText("Accept"), 200));
    EXPECT_FALSE(app.Press(ByText("No such caption"), 100));
    ASSERT_TRUE(app.AcceptAgreement());
    EXPECT_FALSE(app.WhyNotPressable(home->Panel()->RestartConnectionButton()).has_value());
    // The settings of a new job are not shown until Demo is pressed.
    auto hidden = app.WhyNotPressable(home->Panel()->SettingsContinueButton());
    ASSERT_TRUE(hidden.has_value());
    EXPECT_NE(hidden->find("is hidden"), std::string::npos) << *hidden;
    EXPECT_TRUE(app.Shows("Demo"));
}

TEST(Journey, StartsAtTheSizeScaleAndLanguageAsked) {
    Journey::AppOptions options;
    options.WindowSize = QSize(1920, 1080);
    options.Scale = Journey::ProcessScale();
    options.Language = Internationalization::I18n::Languages::Russian;
    AppDriver app(options);
    ASSERT_TRUE(app.Start());
    ASSERT_TRUE(app.AcceptAgreement());
    EXPECT_EQ(Internationalization::I18n::Language().Get(), Internationalization::I18n::Languages::Russian);
    EXPECT_TRUE(app.Shows("Русский"));
    EXPECT_FALSE(app.Shows("English"));
    const QImage shot = app.Shoot("start-ru-1920x1080");
    EXPECT_EQ(shot.size(), QSize(1920, 1080) * options.Scale);
}

TEST(Journey, DemoJobFromHomeThroughLiveAlignmentAndBack) {
    AppDriver app;
    JobSteps job(app, "demo");
    ASSERT_TRUE(app.Start());
    job.Shoot("agreement");
    ASSERT_TRUE(app.AcceptAgreement());
    ASSERT_NO_FATAL_FAILURE(job.StartDemo());
    ASSERT_NO_FATAL_FAILURE(job.StandardSetup());
    ASSERT_NO_FATAL_FAILURE(job.MeasureOclock());
    ASSERT_NO_FATAL_FAILURE(job.Results());
    ASSERT_NO_FATAL_FAILURE(job.Live());
    ASSERT_NO_FATAL_FAILURE(job.ControlPhase());
    ASSERT_NO_FATAL_FAILURE(job.Home());
    // A demo job gives the job no date: the report stays with the results.
    EXPECT_FALSE(app.Screen<HomeScreen>()->Panel()->ReportButton()->EnabledInHierarchy());
}

// The smallest window the app promises: the results' correction fields stand whole under their
// machines and the side bar's Home stays in the window.
TEST(Journey, TheResultsFitTheSmallestWindow) {
    AppDriver app({.WindowSize = QSize(1024, 768)});
    JobSteps job(app, "small");
    ASSERT_TRUE(app.Start());
    ASSERT_TRUE(app.AcceptAgreement());
    ASSERT_NO_FATAL_FAILURE(job.StartDemo());
    ASSERT_NO_FATAL_FAILURE(job.StandardSetup());
    ASSERT_NO_FATAL_FAILURE(job.MeasureOclock());
    ASSERT_NO_FATAL_FAILURE(job.Results());
    ASSERT_TRUE(app.WaitSideBarInPlace());
    for (auto* panel : app.Window().findChildren<platform::ui::Panel*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (panel->isVisible()) panel->LayoutNow();
    }
    for (const auto& fault : ui_test::CheckLayout(app.Window())) {
        ADD_FAILURE() << fault.Element.toStdString() << ": " << fault.Detail.toStdString();
    }
}

// The same job over two emulated units behind the in-process central and the real link. Between
// two points of the measurement the AOM unit goes out of range: the connection-lost modal covers
// the screen, reconnecting fails while the unit stays away, Retry once it is back recovers the
// link and the measurement goes on to its result.
TEST(Journey, UnitsJobRecoversFromALostLinkThroughTheConnectionModal) {
    Journey::AppOptions options;
    options.Units = Journey::Radio::EmulatedUnits;
    AppDriver app(options);
    // Each unit sees the other's beam at a good light level.
    for (const char* address : {Journey::AOM_ADDRESS, Journey::AOS_ADDRESS}) app.Central()->Unit(address).State.LevelPerAccumulationTime = 170.0;
    JobSteps job(app, "units");
    ASSERT_TRUE(app.Start());
    ASSERT_TRUE(app.AcceptAgreement());
    ASSERT_NO_FATAL_FAILURE(job.StartWithUnits());
    ASSERT_NO_FATAL_FAILURE(job.StandardSetup());
    job.BetweenPoints([&] {
        auto* central = app.Central();
        central->SetConnectable(Journey::AOM_ADDRESS, false);
        central->DropLink(Journey::AOM_ADDRESS);
        platform::ui::Element* modal = nullptr;
        ASSERT_TRUE(app.WaitUntil(
            [&] {
                modal = app.FindVisible(ByClass(ConnectionModal::StyleConnectionModal));
                return modal && static_cast<ConnectionModal*>(modal)->IsShowing();
            },
            10000, "the connection-lost modal"));
        auto* lost = static_cast<ConnectionModal*>(modal);
        EXPECT_EQ(lost->CurrentStage(), ConnectionModal::Stage::Connecting);
        app.Advance(ConnectionModal::FADE_OUT_MS);
        job.Shoot("link-lost");
        // While the unit stays away the reconnection fails and Retry is offered.
        ASSERT_TRUE(app.WaitUntil([&] { return lost->CurrentStage() == ConnectionModal::Stage::Failed; }, 60000,
                                  "the reconnection to fail"));
        ASSERT_TRUE(app.WaitUntil([&] { return !app.WhyNotPressable(lost->RetryButton()); }, 3000, "Retry"));
        EXPECT_TRUE(app.IsShown(lost->HomeButton()));
        job.Shoot("link-failed");
        // Back in range: Retry brings the link back and the modal goes.
        central->SetConnectable(Journey::AOM_ADDRESS, true);
        central->Advertise(Journey::AOM_ADDRESS);
        ASSERT_TRUE(app.Press(lost->RetryButton()));
        ASSERT_TRUE(app.WaitUntil([&] { return !app.FindVisible(ByClass(ConnectionModal::StyleConnectionModal)); }, 60000,
                                  "the modal to go after Retry"));
        ASSERT_TRUE(central->IsLinked(Journey::AOM_ADDRESS));
        ASSERT_TRUE(app.WaitScreen<BasicAlignment::MeasurementScreen>());
        job.Shoot("link-back");
    });
    ASSERT_NO_FATAL_FAILURE(job.MeasureOclock());
    ASSERT_NO_FATAL_FAILURE(job.Results());
    ASSERT_NO_FATAL_FAILURE(job.Live());
    ASSERT_NO_FATAL_FAILURE(job.Home());
    // The job has a date and a result: home offers its report.
    EXPECT_TRUE(app.Screen<HomeScreen>()->Panel()->ReportButton()->EnabledInHierarchy());
}

// The report's pictures of the machine train, as the screens ask for them: the setup picture on
// an entry of the setup screen whose filled setup differs from the last picture's, the stand
// pictures each time the home screen's settings apply a coupling type.
class ReportPictures : public ::testing::Test {
protected:
    using Images = Report::ReportImages;

    void SetUp() override {
        // The data folder is the process's: an earlier journey's pictures go first.
        for (const char* name : {Images::SETUP_IMAGE, Images::HORIZONTAL_IMAGE, Images::VERTICAL_IMAGE}) Remove(name);
        ASSERT_TRUE(app.Start());
        ASSERT_TRUE(app.AcceptAgreement());
    }

    std::filesystem::path File(const char* name) { return app.Host().DataFolder() / name; }
    void Remove(const char* name) { std::filesystem::remove(File(name)); }
    QSize SizeOf(const char* name) { return QImage(QString::fromStdString(File(name).string())).size(); }
    static Images& Pictures() { return WebApp::Instance()->Images(); }

    // Until the setup screen's entry is done, its picture task (if any) over and the camera at rest.
    void SettleSetup() {
        ASSERT_TRUE(app.WaitScreen<BasicAlignment::SetupScreen>());
        auto* stand = MeasuringStandView::FindInstance();
        ASSERT_NE(stand, nullptr);
        auto* rig = stand->CameraControl().Rig();
        ASSERT_NE(rig, nullptr);
        ASSERT_TRUE(app.WaitUntil([&] { return !Pictures().IsTakingSetupImage() && !rig->IsBlending(); }, 10000,
                                  "the setup picture and the camera blend"));
    }

    // From the setup screen home.
    void Home() {
        ASSERT_TRUE(app.Press(ByText("Home")));
        ASSERT_TRUE(app.WaitScreen<HomeScreen>());
    }

    // On the home screen: Demo, then the coupling type of that choice in the job's settings.
    void ChooseCoupling(int choice) {
        auto* home = app.Screen<HomeScreen>();
        ASSERT_NE(home, nullptr);
        ASSERT_TRUE(app.Press(home->Panel()->DemoButton()));
        auto* group = home->Panel()->CouplingTypeGroup();
        ASSERT_NE(group, nullptr);
        ASSERT_EQ(group->Choices().size(), 2u) << "the stand has feet: both coupling types are offered";
        ASSERT_TRUE(app.Press(group->Choices()[choice]));
    }

    AppDriver app;
    JobSteps job{app, "pictures"};
};

TEST_F(ReportPictures, TheSetupPictureOncePerSetupAndTheStandPicturesPerCouplingType) {
    // 1000 wide at the window's shape (1000 / 1.6 = 625 high), cropped to 800 x 562.
    const QSize setupSize(800, 562);
    // Two 800 x 400 machine pictures at a fifth of their size; the spacer shaft's 256 x 212 between.
    const QSize standard(160 + 160, 80), spacer(160 + 51 + 160, 80);

    // The home panel applies the stored coupling type when it is built.
    ASSERT_TRUE(app.WaitUntil([&] { return std::filesystem::exists(File(Images::VERTICAL_IMAGE)); }, 2000,
                              "the stand pictures of the home screen's coupling type"));
    EXPECT_EQ(SizeOf(Images::HORIZONTAL_IMAGE), standard);
    EXPECT_EQ(SizeOf(Images::VERTICAL_IMAGE), standard);

    ASSERT_NO_FATAL_FAILURE(job.StartDemo());
    ASSERT_NO_FATAL_FAILURE(SettleSetup());
    EXPECT_FALSE(std::filesystem::exists(File(Images::SETUP_IMAGE))) << "no picture of an unfilled setup";
    ASSERT_NO_FATAL_FAILURE(job.Dimensions({"250", "400"}));
    ASSERT_NO_FATAL_FAILURE(SettleSetup());
    ASSERT_TRUE(std::filesystem::exists(File(Images::SETUP_IMAGE))) << "the filled setup's entry takes its picture";
    const QImage picture(QString::fromStdString(File(Images::SETUP_IMAGE).string()));
    EXPECT_EQ(picture.size(), setupSize);
    // The machine train in it, not an empty frame: its colours vary.
    int distinct = 0;
    const QColor corner = picture.pixelColor(0, 0);
    for (int y = 0; y < picture.height(); y += 20) {
        for (int x = 0; x < picture.width(); x += 20) {
            const QColor c = picture.pixelColor(x, y);
            distinct += std::abs(c.red() - corner.red()) + std::abs(c.green() - corner.green()) + std::abs(c.blue() - corner.blue()) > 60;
        }
    }
    EXPECT_GT(distinct, 50) << "the setup picture shows the stand";
    // The camera is sent back from the side view.
    auto* stand = MeasuringStandView::FindInstance();
    EXPECT_NE(stand->CameraControl().SetupOrbit().Value(), 0.0f);
    const auto fingerprint = Pictures().SetupImageHash();
    ASSERT_TRUE(fingerprint);

    // The same setup entered again: no new picture.
    Remove(Images::SETUP_IMAGE);
    ASSERT_TRUE(app.Press(ByText("Dimensions")));
    ASSERT_TRUE(app.WaitScreen<BasicAlignment::DimensionsScreen>());
    ASSERT_TRUE(app.Press(ByText("Back")));
    ASSERT_NO_FATAL_FAILURE(SettleSetup());
    EXPECT_FALSE(std::filesystem::exists(File(Images::SETUP_IMAGE))) << "an unchanged setup is pictured once";
    EXPECT_EQ(Pictures().SetupImageHash(), fingerprint);

    // A spacer shaft chosen at home: the stand shows it and its pictures put it between the machines.
    ASSERT_NO_FATAL_FAILURE(Home());
    Remove(Images::HORIZONTAL_IMAGE);
    Remove(Images::VERTICAL_IMAGE);
    ASSERT_NO_FATAL_FAILURE(ChooseCoupling(1));
    ASSERT_TRUE(app.WaitUntil([&] { return std::filesystem::exists(File(Images::VERTICAL_IMAGE)); }, 2000,
                              "the stand pictures after the coupling change"));
    EXPECT_EQ(SizeOf(Images::HORIZONTAL_IMAGE), spacer);
    EXPECT_EQ(SizeOf(Images::VERTICAL_IMAGE), spacer);
    ASSERT_NE(stand->Content().SpacerShaft, nullptr);
    EXPECT_TRUE(stand->Content().SpacerShaft->ActiveInHierarchy()) << "the 3D stand follows the coupling type";

    // The next entry: the spacer shaft's length is asked for (the demo job starts from its own
    // distances again); once the setup is filled it is pictured anew.
    Remove(Images::SETUP_IMAGE);
    ASSERT_NO_FATAL_FAILURE(job.ContinueSettings());
    ASSERT_NO_FATAL_FAILURE(SettleSetup());
    EXPECT_FALSE(std::filesystem::exists(File(Images::SETUP_IMAGE))) << "the spacer shaft's length is still missing";
    ASSERT_TRUE(app.Press(ByText("Dimensions")));
    ASSERT_TRUE(app.WaitScreen<BasicAlignment::DimensionsScreen>());
    for (int field = 0; field < 5 && !app.Screen<BasicAlignment::SetupScreen>(); ++field) {
        ASSERT_TRUE(app.Type("40"));
        app.Advance(400);
    }
    ASSERT_NO_FATAL_FAILURE(SettleSetup());
    EXPECT_TRUE(std::filesystem::exists(File(Images::SETUP_IMAGE))) << "the new coupling's setup is pictured";
    ASSERT_TRUE(Pictures().SetupImageHash());
    EXPECT_TRUE(Pictures().SetupImageHash()->ends_with("-SpacerShaft")) << *Pictures().SetupImageHash();

    // Back to the standard coupling: the stand and its pictures drop the spacer shaft.
    ASSERT_NO_FATAL_FAILURE(Home());
    ASSERT_NO_FATAL_FAILURE(ChooseCoupling(0));
    ASSERT_TRUE(app.WaitUntil([&] { return SizeOf(Images::VERTICAL_IMAGE) == standard; }, 2000,
                              "the standard stand pictures again"));
    EXPECT_EQ(SizeOf(Images::HORIZONTAL_IMAGE), standard);
    EXPECT_FALSE(stand->Content().SpacerShaft->ActiveInHierarchy());
}

// Express mode from home: the short setup of the two distances, the measurement and its result.
TEST(Journey, ExpressModeFromHomeToTheResults) {
    AppDriver app;
    JobSteps job(app, "express");
    ASSERT_TRUE(app.Start());
    ASSERT_TRUE(app.AcceptAgreement());
    job.Shoot("home");
    ASSERT_TRUE(app.Press(ByText("Express")));
    ASSERT_TRUE(app.WaitScreen<ExpressSetupScreen>(10000));
    ASSERT_TRUE(ExpressService::IsEnabled());
    ASSERT_TRUE(app.WaitUntil([&] { return app.IsShown(app.Screen<ExpressSetupScreen>()->Continue()); }, 30000, "express Continue"));
    app.Advance(500);
    // The short path keeps only the distances between the units (the demo's own) and Continue.
    EXPECT_FALSE(app.Shows("Dimensions"));
    EXPECT_FALSE(app.Shows("Soft foot"));
    job.Shoot("setup");
    // A tap on the distance between the units opens its keypad with one tab per express field.
    auto* stand = MeasuringStandView::FindInstance();
    ASSERT_NE(stand, nullptr);
    ASSERT_TRUE(app.TapScene(stand->SetupControl().GetDimensionFieldByName(DimensionsFields::BetweenUnits)->Root()));
    ASSERT_TRUE(app.WaitScreen<BasicAlignment::DimensionsScreen>());
    auto* tabs = DimensionFieldTabsController::Instance();
    ASSERT_NE(tabs, nullptr);
    ASSERT_TRUE(app.WaitUntil([&] { return tabs->Tabs() && app.IsShown(tabs->Tabs()); }, 3000, "the dimension tabs"));
    EXPECT_EQ(tabs->Tabs()->Tabs.size(), 2u) << "the two express distances";
    job.Shoot("dimensions");
    ASSERT_TRUE(app.Press(ExpressService::Instance().BackButton()));
    ASSERT_TRUE(app.WaitScreen<ExpressSetupScreen>());
    ASSERT_TRUE(app.WaitUntil([&] { return app.IsShown(app.Screen<ExpressSetupScreen>()->Continue()); }, 5000, "express Continue again"));
    ASSERT_TRUE(app.Press(app.Screen<ExpressSetupScreen>()->Continue()));
    ASSERT_TRUE(app.WaitScreen<BasicAlignment::MeasurementScreen>());
    auto* screen = app.Screen<BasicAlignment::MeasurementScreen>();
    ASSERT_TRUE(app.WaitUntil([&] { return screen->MeasurementUIScreen() && app.IsShown(screen->MeasurementUIScreen()->MeasureButton()); },
                              5000, "the measurement controls"));
    EXPECT_TRUE(Models::Measurement::Instance()->CurrentMethodInstance().IsContinuous()) << "express measures continuously";
    job.Shoot("measure");
    // A continuous recording: Measure, the units swept from 9 over 12 to 3 o'clock, Stop.
    ASSERT_NO_FATAL_FAILURE(job.TurnUnitsTo(270.0));
    auto* ui = screen->MeasurementUIScreen();
    ASSERT_TRUE(app.WaitUntil([&] { return ui->MeasureButton()->InnerButton()->isEnabled(); }, 3000, "Measure at the sweep's start"));
    ASSERT_TRUE(app.Press(ui->MeasureButton()));
    ASSERT_TRUE(app.WaitUntil([&] { return app.IsShown(ui->StopButton()); }, 3000, "Stop during the recording"));
    for (double angle : {315.0, 0.0, 45.0, 90.0}) ASSERT_NO_FATAL_FAILURE(job.TurnUnitsTo(angle));
    job.Shoot("measure-recording");
    ASSERT_TRUE(app.Press(ui->StopButton()));
    ASSERT_NO_FATAL_FAILURE(job.SettleMeasurement("the recording's result"));
    ASSERT_TRUE(app.WaitUntil([] { return Models::Measurement::Instance()->Stage() == MeasurementStage::Finished; }, 10000,
                              "the express measurement to finish"));
    job.Shoot("measure-finished");
    ASSERT_NO_FATAL_FAILURE(job.Results());
    EXPECT_TRUE(ExpressService::IsEnabled()) << "express mode lasts until home";
}

// The heads dragged one full turn in about two seconds: the units are asked for their state once
// a second, and the recording still holds the whole turn, so the result is the demo's own sines.
TEST(Journey, ExpressRecordingOfAQuickFullTurnGivesTheResult) {
    AppDriver app;
    JobSteps job(app, "express-full-turn");
    ASSERT_TRUE(app.Start());
    ASSERT_TRUE(app.AcceptAgreement());
    ASSERT_TRUE(app.Press(ByText("Express")));
    ASSERT_TRUE(app.WaitScreen<ExpressSetupScreen>(10000));
    ASSERT_TRUE(app.WaitUntil([&] { return app.IsShown(app.Screen<ExpressSetupScreen>()->Continue()); }, 30000, "express Continue"));
    ASSERT_TRUE(app.Press(app.Screen<ExpressSetupScreen>()->Continue()));
    ASSERT_TRUE(app.WaitScreen<BasicAlignment::MeasurementScreen>());
    auto* screen = app.Screen<BasicAlignment::MeasurementScreen>();
    ASSERT_TRUE(app.WaitUntil([&] { return screen->MeasurementUIScreen() && app.IsShown(screen->MeasurementUIScreen()->MeasureButton()); },
                              5000, "the measurement controls"));
    auto* ui = screen->MeasurementUIScreen();
    ASSERT_NO_FATAL_FAILURE(job.TurnUnitsTo(0.0));
    ASSERT_TRUE(app.WaitUntil([&] { return ui->MeasureButton()->InnerButton()->isEnabled(); }, 3000, "Measure at the turn's start"));
    ASSERT_TRUE(app.Press(ui->MeasureButton()));
    ASSERT_TRUE(app.WaitUntil([&] { return app.IsShown(ui->StopButton()); }, 3000, "Stop during the recording"));
    const int64_t started = app.Clock().NowMs();
    ASSERT_NO_FATAL_FAILURE(job.DragHeadsBy(360.0, 24, 5));
    EXPECT_LT(app.Clock().NowMs() - started, 2500) << "a quick turn";
    ASSERT_TRUE(app.Press(ui->StopButton()));
    ASSERT_NO_FATAL_FAILURE(job.SettleMeasurement("the recording's result"));
    auto* measurement = Models::Measurement::Instance();
    ASSERT_EQ(measurement->Stage(), MeasurementStage::Finished);
    ASSERT_TRUE(app.WaitUntil([&] { return screen->ResultsButton()->InnerButton()->isEnabled(); }, 5000, "Result to open"));
    // Each demo unit reads sin(rotation + phase) * amplitude + offset, on the detector's 14 mm centre.
    auto expectSineOf = [](const MeasurementVector& fitted, const DeviceUnits::MockDevice& unit) {
        EXPECT_NEAR(fitted.Amplitude, unit.amplitude, 0.01);
        const double phase = (90.0 - unit.phase) * std::numbers::pi / 180.0;
        EXPECT_NEAR(std::remainder(fitted.Phase - phase, 2 * std::numbers::pi), 0.0, 0.03);
        EXPECT_NEAR(fitted.Shift, unit.laserValue + 14.0, 0.01);
    };
    auto* mocks = DeviceUnits::Devices::Instance()->MockDevices();
    ASSERT_NE(mocks, nullptr);
    const auto& vectors = measurement->ResultPreview().MeasurementVectors;
    expectSineOf(vectors.first, mocks->Aom());
    expectSineOf(vectors.second, mocks->Aos());
    job.Shoot("finished");
}

// The point methods besides the clock, each taken to its result through the window: the clock's
// three points first give the reference, then the method is picked in the measurement screen's
// row, the units are turned to the method's points, Measure is pressed at each, and the result
// screen opens. The same train measured two ways gives the same offsets and angularities.
struct MethodJourney {
    const char* Name;
    MeasurementMethodType Method;
    Journey::Radio Units;
    // Where Measure is pressed, in turn (AOM degrees).
    std::vector<double> Points;
    // Whether the last point makes the result final (else it is the preliminary one).
    bool Final;
    // The largest difference from the clock's result: mm for an offset, mm per 100 mm for an
    // angularity. Both results are rounded to hundredths; the demo units add noise, the emulated
    // ones none.
    double Tolerance;
};

void PrintTo(const MethodJourney& j, std::ostream* os) { *os << j.Name; }

class MethodJourneys : public ::testing::TestWithParam<MethodJourney> {};

TEST_P(MethodJourneys, MeasureToTheResultAgreeingWithTheClock) {
    const auto& param = GetParam();
    Journey::AppOptions options;
    options.Units = param.Units;
    AppDriver app(options);
    if (app.Central()) {
        for (const char* address : {Journey::AOM_ADDRESS, Journey::AOS_ADDRESS}) app.Central()->Unit(address).State.LevelPerAccumulationTime = 170.0;
    }
    JobSteps job(app, QString("method-") + param.Name);
    ASSERT_TRUE(app.Start());
    ASSERT_TRUE(app.AcceptAgreement());
    if (app.Central()) {
        ASSERT_NO_FATAL_FAILURE(job.StartWithUnits());
    } else {
        ASSERT_NO_FATAL_FAILURE(job.StartDemo());
    }
    ASSERT_NO_FATAL_FAILURE(job.Dimensions({"250", "400"}));
    ASSERT_NO_FATAL_FAILURE(job.MeasureOclock());
    auto* measurement = Models::Measurement::Instance();
    const ResultMeasurement clock = measurement->ResultPreview();
    ASSERT_TRUE(clock.HasValue());

    auto* screen = app.Screen<BasicAlignment::MeasurementScreen>();
    ASSERT_NE(screen, nullptr);
    auto* ui = screen->MeasurementUIScreen();
    auto* pick = ui->MethodRow()->MethodButton(param.Method);
    ASSERT_NE(pick, nullptr);
    ASSERT_TRUE(app.Press(pick));
    ASSERT_TRUE(app.WaitUntil([&] { return measurement->CurrentMethod() == param.Method; }, 2000, "the method picked"));
    app.Advance(500);
    EXPECT_TRUE(pick->ClassListContains(SelectMethods::StyleMethodActive));
    EXPECT_TRUE(measurement->CompletedMeasurementSteps()->empty()) << "a new method starts without points";
    EXPECT_NE(measurement->Stage(), MeasurementStage::Finished);
    job.Shoot("picked");

    auto* measure = ui->MeasureButton();
    for (size_t i = 0; i < param.Points.size(); ++i) {
        const double angle = param.Points[i];
        ASSERT_NO_FATAL_FAILURE(job.Turn(angle));
        ASSERT_TRUE(app.WaitUntil([&] { return measure->InnerButton()->isEnabled() && measurement->IsRotationValid(); }, 3000,
                                  "Measure at " + std::to_string(angle)));
        ASSERT_TRUE(app.Press(measure)) << angle;
        ASSERT_NO_FATAL_FAILURE(job.SettleMeasurement("the point at " + std::to_string(angle)));
        ASSERT_EQ(measurement->CompletedMeasurementSteps()->size(), i + 1) << "the point at " << angle;
        // The units' own angle is the step's: the point lies where the user turned them.
        EXPECT_LT(std::abs(std::remainder(measurement->CompletedMeasurementSteps()->back().Rotations.second - angle, 360.0)), 2.0);
    }
    EXPECT_EQ(measurement->Stage() == MeasurementStage::Finished, param.Final);
    ASSERT_TRUE(app.WaitUntil([&] { return screen->ResultsButton()->InnerButton()->isEnabled(); }, 5000, "Result to open"));
    const ResultMeasurement result = measurement->ResultPreview();
    ASSERT_TRUE(result.HasValue());
    ASSERT_TRUE(result.Info.has_value());
    EXPECT_EQ(result.Info->Type, param.Method);
    job.Shoot("finished");

    const std::pair<const char*, float ResultMeasurement::*> values[] = {
        {"vertical offset", &ResultMeasurement::VerticalOffset},
        {"horizontal offset", &ResultMeasurement::HorizontalOffset},
        {"vertical angularity", &ResultMeasurement::VerticalFissure},
        {"horizontal angularity", &ResultMeasurement::HorizontalFissure},
    };
    for (const auto& [what, member] : values) {
        EXPECT_NEAR(result.*member, clock.*member, param.Tolerance) << what;
    }

    ASSERT_TRUE(app.Press(ByText("Result")));
    ASSERT_TRUE(app.WaitScreen<ResultsScreen>());
    app.Advance(1000);
    auto* content = app.Screen<ResultsScreen>()->Content();
    ASSERT_NE(content, nullptr);
    const std::pair<ResultField*, float> shown[] = {
        {content->ValuesVertical()->FieldTop(), result.VerticalOffset},
        {content->ValuesVertical()->FieldBottom(), result.VerticalFissure},
        {content->ValuesHorizontal()->FieldTop(), result.HorizontalOffset},
        {content->ValuesHorizontal()->FieldBottom(), result.HorizontalFissure},
    };
    for (const auto& [field, value] : shown) {
        EXPECT_TRUE(app.IsShown(field));
        EXPECT_EQ(field->Text(), ResultField::Print(value)) << "the screen shows the method's result";
    }
    job.Shoot("results");
}

INSTANTIATE_TEST_SUITE_P(
    Journey, MethodJourneys,
    ::testing::Values(
        // Five points, each more than the blocked 20 degrees from the others.
        MethodJourney{"angle", MeasurementMethodType::MirelAngle, Journey::Radio::None, {90, 120, 150, 180, 210}, true, 0.02},
        // One point in the middle of each of the eight sectors, the whole turn round.
        MethodJourney{"sector", MeasurementMethodType::MirelSector, Journey::Radio::None,
                      {135, 180, 225, 270, 315, 0, 45, 90}, true, 0.02},
        // Six points over a 50 degree arc: past the five points and the 40 degrees a result needs.
        MethodJourney{"points", MeasurementMethodType::MirelPoints, Journey::Radio::None, {90, 100, 110, 120, 130, 140}, false, 0.03},
        MethodJourney{"angle-units", MeasurementMethodType::MirelAngle, Journey::Radio::EmulatedUnits, {90, 120, 150, 180, 210}, true,
                      0.015}),
    [](const ::testing::TestParamInfo<MethodJourney>& info) {
        std::string name = info.param.Name;
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

}  // namespace

int main(int argc, char** argv) { return Journey::RunAll(argc, argv); }
