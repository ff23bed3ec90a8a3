/*
 * Runs the screen on which grid points are read one at a time or in a single run. Initialize
 * builds the buttons and the panel and ties them to the models; OnScreenEnter and OnScreenExit
 * then bracket each visit with the laser binding, the camera priority and the head. Holding the
 * measure button long enough starts MeasureAll, which walks the unmeasured points. Two
 * cancellation sources keep the phases apart: a release cancels only the hold, while leaving the
 * screen cancels the hold and the run.
 */
#include "geometry/screens/measurement_screen.h"

#include "alignment/models/settings.h"
#include "core/l10n/i18n.h"
#include "geometry/screens/counter_room.h"
#include "device/units/facade/devices.h"
#include "geometry/model/measurement_model.h"
#include "geometry/model/setup_model.h"
#include "platform/core/awaitables.h"
#include "platform/qt/ui_events.h"

namespace Geometry {

namespace {
QString Text(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

MeasurementUI::MeasurementUI(std::function<void()> measure) : ScreenUI("MeasurementUI") {
    AddToClassList("measurement");
    if (auto sheet = Libraries::screen_manager_detail::LoadSheet("DeviceMeasurementDataUI")) AddStyleSheet(sheet);
    if (auto sheet = Libraries::screen_manager_detail::LoadSheet("ActionButton")) AddStyleSheet(sheet);
    const auto& texts = Internationalization::I18n::Current().measurement;
    _laser = new LaserPosition(0.0f, AoDeviceType::Aom, LASER, true);
    _measureBtn = new ActionButton(std::move(measure), Text(texts.MeasureBtn), ActionButton::Color::Green, true, MEASURE,
                                   "Measure", ActionButton::ButtonIconsResources, nullptr, true);
    const auto* settings = Models::Settings::Instance();
    // Without settings the counter starts at level 1.
    const int level = settings ? static_cast<int>(settings->VibrationFilterLevel()) : 1;
    _vibration = new Counter(
        [](int value) {
            // A negative number would wrap to a huge level in the unsigned cast; zero is not
            // passed on either.
            if (value > 0) {
                if (auto* s = Models::Settings::Instance()) s->SetVibrationFilterLevel(static_cast<uint32_t>(value));
            }
        },
        level, 1, 10, 1, VIBRATION_LEVEL, Text(texts.VibrationLevelLbl), "buttons/wave-icon", "Counter");
    RoomForName(_vibration);
    Add(_laser);
    Add(_measureBtn);
    Add(_vibration);
}

MeasurementScreen::~MeasurementScreen() {
    _runCancel.Cancel();
    _holdCancel.Cancel();
    for (auto& undo : _unBind) {
        if (undo) undo();
        undo = nullptr;
    }
    if (_unBindLaser) _unBindLaser();
}

void MeasurementScreen::Initialize() {
    const auto& texts = Internationalization::I18n::Current();
    _back = new ActionButton([this] { Manager()->SetActive(ScreenType::Setup); }, Text(texts.common.sideBarCommon.BackBtn),
                             ActionButton::Color::Blue, true, {}, "Back");
    _result = new ActionButton([this] { Manager()->SetActive(ScreenType::Result); },
                               Text(texts.measurement.sideBarMeasurement.ResultBtn), ActionButton::Color::Blue, false, {},
                               "Result");
    _sidebarButtons = {_back, _result};
    auto* ui = new MeasurementUI([] {
        // The model is looked up at each click, and the reading is started without waiting for it.
        if (auto* m = MeasurementModel::Instance()) platform::Forget(m->Measure(), "geometry reading");
    });
    _screenUI.Reset(ui);

    auto* measurement = MeasurementModel::Instance();
    auto* setup = SetupModel::Instance();
    if (measurement) {
        _unBind[0] = platform::Reaction<float>(
            measurement->Lifetime(), [measurement] { return measurement->MeasuringProgress(); },
            [ui](const float& progress) {
                // Progress 0 means that no reading is under way: the button is then enabled and
                // still, and during a reading it is disabled and turning.
                ui->MeasureBtn()->SetEnabled(progress == 0.0f);
                ui->MeasureBtn()->SetRotation(progress > 0.0f);
            },
            false);
        _unBind[1] = platform::Reaction<std::tuple<GridPoint, int, int>>(
            measurement->Lifetime(),
            [measurement, setup] {
                // The grid lengths are part of the value so that a resize also moves the head: the
                // current point may stay the same while its position in the view changes.
                return std::tuple{measurement->CurrentMeasurementPoint(), setup ? setup->HorizontalLength() : 0,
                                  setup ? setup->VerticalLength() : 0};
            },
            [this](const std::tuple<GridPoint, int, int>& value) { MoveHeadToPoint(std::get<0>(value)); }, false);
        _unBind[2] = platform::Reaction<bool>(
            measurement->Lifetime(), [measurement] { return measurement->IsResultAvailable(); },
            [this](const bool& available) { _result->SetEnabled(available); }, true);
    }

    // The click action alone cannot tell how long the button is held, so press and release are
    // observed separately on the inner button.
    auto* button = ui->MeasureBtn()->InnerButton();
    _pointerHandlers.push_back(
        button->RegisterCallback<platform::ui::PointerDownEvent>([this](auto&) { OnMeasurePressed(); }));
    _pointerHandlers.push_back(
        button->RegisterCallback<platform::ui::PointerUpEvent>([this](auto&) { OnMeasureReleased(); }));
}

void MeasurementScreen::OnScreenEnter() {
    Screen::OnScreenEnter();
    ++_enterCount;
    // A point chosen through ActivateMeasurementPoint is kept; any other entry starts at the first
    // point without a reading.
    if (!_wasSetPoint) {
        if (auto* m = MeasurementModel::Instance()) m->SetFirstUnMeasuredPoint();
    }
    if (_head) _head->SetCameraPriority(2);
    BindLaser();
    // The count identifies this visit, so a delayed show can tell whether it still belongs to it.
    platform::Forget(ShowHeadLater(_enterCount), "geometry head");
}

void MeasurementScreen::OnScreenExit() {
    if (_head) _head->SetCameraPriority(0);
    // The chosen point counts for one visit only; the next plain entry looks for an unmeasured
    // point again.
    _wasSetPoint = false;
    _isDevMeasuring = false;
    // A run belongs to this screen: it stops with it (the reading under way still lands on its point).
    _holdCancel.Cancel();
    // A cancelled source stays cancelled, so both are replaced; a hold or run of the next visit
    // would otherwise end at once.
    _holdCancel = platform::CancellationTokenSource();
    _runCancel.Cancel();
    _runCancel = platform::CancellationTokenSource();
    if (_unBindLaser) {
        _unBindLaser();
        _unBindLaser = nullptr;
    }
    // Makes a head show that is still waiting out of date; it would otherwise bring the head back
    // after HideHead.
    ++_enterCount;
    HideHead();
    Screen::OnScreenExit();
}

void MeasurementScreen::BindLaser() {
    auto* devices = DeviceUnits::Devices::Instance();
    if (!devices) return;
    // The device is picked once per binding: the current one, or the AOM when none is set. A later
    // change of the current device takes effect at the next entry.
    Models::Device* device = devices->CurrentDevice ? devices->CurrentDevice : &devices->AOM();
    auto* ui = UI();
    if (_unBindLaser) _unBindLaser();
    _unBindLaser = platform::Autorun(devices->Lifetime(), [device, ui] {
        // Value and quality are both read inside the autorun, so a change in either one updates
        // the panel.
        const float value = static_cast<float>(device->LaserValue());
        const auto quality = device->LaserQuality();
        ui->Laser()->SetValue(value);
        ui->Laser()->SetQuality(quality);
    });
}

platform::Task<void> MeasurementScreen::ShowHeadLater(int enterCount) {
    auto alive = _alive;
    co_await platform::Delay(SHOW_HEAD_DELAY_MS);
    // Leaving the screen, or leaving and entering again, has changed the count in the meantime,
    // and only the newest visit may show the head.
    if (!*alive || enterCount != _enterCount) co_return;
    ShowHead();
}

void MeasurementScreen::ActivateMeasurementPoint(GridPoint point) {
    // Set before the screen is activated, because OnScreenEnter reads it and would otherwise
    // replace the point with the first unmeasured one.
    _wasSetPoint = true;
    if (auto* m = MeasurementModel::Instance()) m->SetCurrentPoint(point);
    if (Manager()) Manager()->SetActive(this);
}

void MeasurementScreen::MoveHeadToPoint(GridPoint point) {
    if (point.Column < 0 || point.Row < 0 || !_head) return;
    auto* view = IGridView::Instance();
    auto* setup = SetupModel::Instance();
    if (!view) return;
    // A point outside a shrunk grid has no position yet; the move follows the rebuild.
    if (setup && (point.Column >= setup->HorizontalLength() || point.Row >= setup->VerticalLength())) return;
    Vec3 target = view->GetPointPosition(point);
    target.Y += HEAD_HEIGHT;
    // An active head glides to the point, while a hidden one jumps, so that it appears in place
    // when shown.
    _head->MoveTo(target, _head->IsActive());
}

void MeasurementScreen::ShowHead() {
    if (_head) _head->Show();
}

void MeasurementScreen::HideHead() {
    if (_head) _head->Hide();
}

void MeasurementScreen::OnMeasurePressed() {
    // One hold or run at a time: a further press during either of them is ignored.
    if (_isDevMeasuring || IsRunActive()) return;
    _isDevMeasuring = true;
    platform::Forget(HoldThenMeasureAll(_holdCancel.Token()), "measure all");
}

// Ends a hold that is still waiting. A run that has already begun listens to the other source, so
// letting go of the button does not stop it; in that case MeasureAll clears the flag when it
// finishes.
void MeasurementScreen::OnMeasureReleased() {
    _holdCancel.Cancel();
    _holdCancel = platform::CancellationTokenSource();
    if (!IsRunActive()) _isDevMeasuring = false;
}

platform::Task<void> MeasurementScreen::HoldThenMeasureAll(platform::CancellationToken hold) {
    auto alive = _alive;
    try {
        co_await platform::Delay(HOLD_TO_MEASURE_ALL_MS, hold);
    } catch (const platform::OperationCanceledException&) {
        // Released or left before the hold time was over, so no run starts.
        co_return;
    }
    if (!*alive) co_return;
    co_await MeasureAll(_runCancel.Token());
}

// Measures the points that have no value yet, row by row, making each one current first so that
// the reading lands on it and the head follows. The flag for a running run is held through a local
// copy, so it can be reset at the end without reaching through the screen.
platform::Task<void> MeasurementScreen::MeasureAll(platform::CancellationToken run) {
    auto alive = _alive;
    auto active = _runActive;
    *active = true;
    auto* measurement = MeasurementModel::Instance();
    auto* setup = SetupModel::Instance();
    if (measurement && setup) {
        // A reading still running (a short press) finishes first, so that the run's readings
        // stay one at a time.
        if (measurement->MeasuringProgress() > 0) {
            try {
                // Cancelling this wait throws; the exception is swallowed because the loop
                // conditions below see the same token, start no reading and let the flags be
                // reset.
                co_await platform::WaitUntil([measurement] { return measurement->MeasuringProgress() == 0; }, run);
            } catch (const platform::OperationCanceledException&) {
            }
        }
        // The lengths are read anew on each pass, so a grid resized during the run changes where
        // it ends.
        for (int row = 0; row < setup->VerticalLength() && !run.IsCancellationRequested(); ++row) {
            for (int column = 0; column < setup->HorizontalLength() && !run.IsCancellationRequested(); ++column) {
                // Existing readings are kept. In a grid of 3 columns and 2 rows with A1 and A2
                // measured, the run begins at column 2, row 0, which is A3.
                if (measurement->MeasurementPoints()[static_cast<size_t>(row)][static_cast<size_t>(column)]) continue;
                measurement->SetCurrentPoint({column, row});
                // The next point waits for this reading to end. Cancellation is looked at only
                // between readings, so one that has started is completed.
                co_await measurement->Measure();
            }
        }
    }
    *active = false;
    if (*alive) _isDevMeasuring = false;
}

}  // namespace Geometry
