#pragma once
// Four to eight points, one per 45-degree sector, never on a sector border; recommends where the
// next point goes.
#include <optional>
#include <vector>

#include "alignment/measure/measurement_method.h"

class MirelSectorMethod : public MeasurementMethodMulti {
public:
    // The sector's centre in degrees.
    enum class SectorsPositions : int32_t { N = 0, NE = 45, E = 90, SE = 135, S = 180, SW = 225, W = 270, NW = 315 };

    static constexpr int SECTORS_INDEX_MULT = 45;
    static constexpr float SECTOR_LENGTH = 22.5f;

    MirelSectorMethod();
    MeasurementMethodType Type() const override { return MeasurementMethodType::MirelSector; }

    static std::optional<SectorsPositions> AngleToSector(std::optional<float> angle);
    // The sector borders 22.5, 67.5, ..., 337.5 degrees.
    static const std::vector<float>& UnmeasurebleZones();

    void Initialize() override;
    void Clear() override;
    std::optional<int> CalculateRecommendedSector(double phase) override;
    MeasureDirection GetCurrentDirection() const override;
    MeasurementInfo GetMeasurementInfo() const override;

    const std::vector<SectorsPositions>& MeasuredSectors() const { return _measuredSectors; }
    std::optional<SectorsPositions> RecommendedSector() const { return _recommendedSector; }

protected:
    void AddCompletedMeasurementStep(const MeasurementStep& step) override;

private:
    std::vector<SectorsPositions> _measuredSectors;
    std::optional<SectorsPositions> _recommendedSector;
};
