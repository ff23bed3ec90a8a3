#pragma once
// What a method's ring shows of the measurement in progress: the points taken, the angle of the
// latest one, whether the movable unit may take one now, and for the sector method the sectors
// measured, hovered and recommended. The measurement model owns the object of the current method;
// the measurement screen fills it before every call into the overlay.
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "alignment/measure/measurement_method.h"
#include "alignment/measure/mirel_sector_method.h"
#include "alignment/models/measurement_method_type.h"

class NotSupportedException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class InvalidCastException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class MeasurementMethodViewData {
public:
    virtual ~MeasurementMethodViewData() = default;

    int PointsCount = 0;
    std::optional<float> PointAngle;
    bool RemoveMeasure = false;
    bool IsPositionMeasureble = false;
    MeasureDirection Direction = MeasureDirection::None;

    virtual MeasurementMethodType Type() const = 0;
    virtual void Clear();
    // The simple class name, for the cast failure text.
    virtual const char* ClassName() const = 0;

    // Throws NotSupportedException for a type outside the five methods.
    static std::shared_ptr<MeasurementMethodViewData> Create(MeasurementMethodType type);

    template <class T, class Configure>
    static T& Cast(MeasurementMethodViewData* data, Configure configure) {
        if (auto* t = dynamic_cast<T*>(data)) {
            configure(*t);
            return *t;
        }
        throw InvalidCastException(std::string("Expected ") + T::CLASS_NAME + " but received " +
                                   (data ? data->ClassName() : "null") + ".");
    }
    template <class T>
    static T& Cast(MeasurementMethodViewData* data) {
        return Cast<T>(data, [](T&) {});
    }

protected:
    explicit MeasurementMethodViewData(int pointsCount) : PointsCount(pointsCount) {}
};

class ClockMethodViewData : public MeasurementMethodViewData {
public:
    static constexpr const char* CLASS_NAME = "ClockMethodViewData";
    explicit ClockMethodViewData(int pointsCount = 0) : MeasurementMethodViewData(pointsCount) {}
    MeasurementMethodType Type() const override { return MeasurementMethodType::Oclock; }
    const char* ClassName() const override { return CLASS_NAME; }
};

class MirelAngleMethodViewData : public MeasurementMethodViewData {
public:
    static constexpr const char* CLASS_NAME = "MirelAngleMethodViewData";
    explicit MirelAngleMethodViewData(int pointsCount = 0) : MeasurementMethodViewData(pointsCount) {}
    MeasurementMethodType Type() const override { return MeasurementMethodType::MirelAngle; }
    const char* ClassName() const override { return CLASS_NAME; }
};

class MirelPointsMethodViewData : public MeasurementMethodViewData {
public:
    static constexpr const char* CLASS_NAME = "MirelPointsMethodViewData";
    MirelPointsMethodViewData() : MeasurementMethodViewData(0) {}
    MeasurementMethodType Type() const override { return MeasurementMethodType::MirelPoints; }
    const char* ClassName() const override { return CLASS_NAME; }
};

class MirelSpinMethodViewData : public MeasurementMethodViewData {
public:
    static constexpr const char* CLASS_NAME = "MirelSpinMethodViewData";
    MirelSpinMethodViewData() : MeasurementMethodViewData(0) {}
    MeasurementMethodType Type() const override { return MeasurementMethodType::MirelSpin; }
    const char* ClassName() const override { return CLASS_NAME; }
};

class MirelSectorMethodViewData : public MeasurementMethodViewData {
public:
    using Sector = MirelSectorMethod::SectorsPositions;
    static constexpr const char* CLASS_NAME = "MirelSectorMethodViewData";
    static constexpr int MaxSectorsCount = 8;
    static constexpr int SectorAngleStep = 45;

    explicit MirelSectorMethodViewData(int pointsCount = 0) : MeasurementMethodViewData(pointsCount) {
        MeasuredSectors.reserve(MaxSectorsCount);
    }
    MeasurementMethodType Type() const override { return MeasurementMethodType::MirelSector; }
    const char* ClassName() const override { return CLASS_NAME; }
    void Clear() override;

    std::optional<Sector> CurrentSector;
    std::optional<Sector> HoveredSector;
    std::optional<Sector> RecommendedSector;
    std::optional<Sector> PrevRecommendedSector;
    std::vector<Sector> MeasuredSectors;
    std::pair<std::optional<int>, std::optional<int>> SecondPointVariants;

    // The sector of the latest point (unless it was taken back) and the recommendation for the
    // next one, which the method gives from the third point on.
    static void FillWithCurrentData(MirelSectorMethodViewData& data, MeasurementMethod& method,
                                    std::optional<float> angle, double phase, int pointsCount);
};

const char* ToName(MeasurementMethodType type);
