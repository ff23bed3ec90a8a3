// The four point methods.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "alignment/measure/devices_rotation_validator.h"
#include "alignment/measure/mirel_angle_method.h"
#include "alignment/measure/mirel_points_method.h"
#include "alignment/measure/mirel_sector_method.h"
#include "alignment/measure/oclock_method.h"

namespace {

MeasurementInfo WithType(MeasurementInfo info, MeasurementMethodType type) {
    info.Type = type;
    return info;
}

}  // namespace

// Minimum and maximum are both three, so the first result comes with the last point. The final
// flag is set once here, and the base StepBack and Clear leave it alone, so it holds for the
// object's whole life.
OclockMethod::OclockMethod() : MeasurementMethod(3, 3, true) {
    _minimalDistanceBetweenTargetSteps = 90.0f;
    SetStartPosition(270);
    _shouldCalculateFinalResult = true;
}

MeasurementInfo OclockMethod::GetMeasurementInfo() const {
    return WithType(MeasurementMethod::GetMeasurementInfo(), MeasurementMethodType::Oclock);
}

// No start position is set, so TargetRotation gives no target and the user chooses the positions.
MirelAngleMethod::MirelAngleMethod() : MeasurementMethodMulti(3, 5, true) { _minimalDistanceBetweenTargetSteps = 20.0f; }

MeasurementInfo MirelAngleMethod::GetMeasurementInfo() const {
    return WithType(MeasurementMethod::GetMeasurementInfo(), MeasurementMethodType::MirelAngle);
}

MirelPointsMethod::MirelPointsMethod() : MeasurementMethodMulti(5, 100, true) {
    _minimalDistanceBetweenTargetSteps = 0.5f;
    _canAutoMeasure = true;
    _autoMeasurementTimeout = 3000;
}

MeasurementInfo MirelPointsMethod::GetMeasurementInfo() const {
    return WithType(MeasurementMethod::GetMeasurementInfo(), MeasurementMethodType::MirelPoints);
}

// The point share is measured against _maxPoints, but quality against QUALITY_POINTS and
// QUALITY_ANGLE. Ten points over 180 degrees give (0.5 + 0.501) / 2, about 0.5. Only the mean is
// capped, so extra points can make up for a short arc.
MeasurementInfo MirelPointsMethod::GetNormalizedMeasurementInfo() const {
    const MeasurementInfo info = GetMeasurementInfo();
    MeasurementInfo normalized;
    normalized.Type = info.Type;
    normalized.PointsCount = std::min(info.PointsCount / static_cast<float>(_maxPoints), 1.0f);
    normalized.Quality = std::min(
        (info.PointsCount / static_cast<float>(QUALITY_POINTS) + info.ArcAngle / static_cast<float>(QUALITY_ANGLE)) / 2.0f,
        1.0f);
    normalized.ArcAngle = 0.0f;
    return normalized;
}

// Five points close together are not enough. The arc is floored to whole degrees, so 39.9 counts
// as 39 and fails.
bool MirelPointsMethod::ShouldCalculateResult() const {
    return static_cast<int>(completedMeasurementSteps.size()) >= _minPoints &&
           CalculateArcAngle(1).first >= MIN_ANGLE_TO_CALCULATE;
}

MirelSectorMethod::MirelSectorMethod() : MeasurementMethodMulti(4, 8, true) {
    _minimalDistanceBetweenTargetSteps = 23.0f;
    _shouldRecommend = true;
    _measuredSectors.reserve(8);
}

// Adding half a sector turns rounding to the nearest centre into plain truncation: 100 becomes
// 122.5, index 2, so E at 90. A border angle goes to the higher sector, 22.5 giving NE.
std::optional<MirelSectorMethod::SectorsPositions> MirelSectorMethod::AngleToSector(std::optional<float> angle) {
    if (!angle) return std::nullopt;
    float a = std::fmod(*angle, 360.0f);
    if (a < 0.0f) a += 360.0f;
    a += SECTOR_LENGTH;
    // Without this wrap 350 would become 372.5 and yield 360, which is no enumerator; it becomes
    // 12.5 and yields N.
    if (a >= 360.0f) a -= 360.0f;
    const int sector = static_cast<int>(a / static_cast<float>(SECTORS_INDEX_MULT)) * SECTORS_INDEX_MULT;
    return static_cast<SectorsPositions>(sector);
}

const std::vector<float>& MirelSectorMethod::UnmeasurebleZones() {
    // Built on first use and kept for the program's life, so the returned reference stays valid.
    static const std::vector<float> borders = [] {
        std::vector<float> angles;
        for (int i = 0; i < 8; ++i) angles.push_back(static_cast<float>(i * SECTORS_INDEX_MULT) + SECTOR_LENGTH);
        return angles;
    }();
    return borders;
}

void MirelSectorMethod::Initialize() {
    // Must come first: the base removes existing zones and would wipe out the ones added below.
    MeasurementMethod::Initialize();
    if (auto* validator = DevicesRotationValidator::Instance()) {
        validator->AddUnmeasurebleZones(UnmeasurebleZones(), SECTOR_LENGTH);
    }
}

// Sectors left from the previous run would otherwise steer the direction and the recommendation of
// the next.
void MirelSectorMethod::Clear() {
    MeasurementMethodMulti::Clear();
    _measuredSectors.clear();
}

void MirelSectorMethod::AddCompletedMeasurementStep(const MeasurementStep& step) {
    MeasurementMethod::AddCompletedMeasurementStep(step);
    if (auto sector = AngleToSector(static_cast<float>(step.Rotations.second))) {
        // Each sector is kept once, in order of first visit; GetCurrentDirection relies on that
        // order.
        if (std::find(_measuredSectors.begin(), _measuredSectors.end(), *sector) == _measuredSectors.end()) {
            _measuredSectors.push_back(*sector);
        }
    }
    // Taken after the sector is recorded, so the new point already counts.
    _direction = GetCurrentDirection();
    if (static_cast<int>(completedMeasurementSteps.size()) >= _maxPoints) _shouldCalculateFinalResult = true;
}

// Compares the first two distinct sectors instead of raw angles, so several points within one
// sector still give Any. NW then N is (0 - 315 + 360) % 360 = 45, clockwise; opposite sectors give
// 180, counterclockwise.
MeasureDirection MirelSectorMethod::GetCurrentDirection() const {
    if (_measuredSectors.size() < 2) return MeasureDirection::Any;
    const int d = (static_cast<int>(_measuredSectors[1]) - static_cast<int>(_measuredSectors[0]) + 360) % 360;
    return d < 180 ? MeasureDirection::Clockwise : MeasureDirection::Counterclockwise;
}

MeasurementInfo MirelSectorMethod::GetMeasurementInfo() const {
    return WithType(MeasurementMethod::GetMeasurementInfo(), MeasurementMethodType::MirelSector);
}

// Takes the phase in radians. A phase of pi / 2 is 90 degrees and suggests E; if E is already
// measured, the opposite sector W is suggested.
std::optional<int> MirelSectorMethod::CalculateRecommendedSector(double phase) {
    // The fitted sine peaks at the phase; a point near its crest (or trough) pins the amplitude best.
    const float crest = static_cast<float>(phase * 180.0 / std::numbers::pi);
    auto sector = AngleToSector(crest);
    const auto measured = [this](SectorsPositions s) {
        return std::find(_measuredSectors.begin(), _measuredSectors.end(), s) != _measuredSectors.end();
    };
    // The sum may pass 360, as NW gives 495; AngleToSector wraps it to 135, SE.
    if (sector && measured(*sector)) sector = AngleToSector(static_cast<float>(static_cast<int>(*sector) + 180));
    _recommendedSector = sector;
    if (!sector) return std::nullopt;
    return static_cast<int>(*sector);
}
