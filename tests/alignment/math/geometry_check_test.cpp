// Independent check of the whole pipeline: the laser readings are made by tracing each unit's beam
// through the geometry of two shafts, then the pipeline has to give the geometry back.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "alignment/math/measurement_result_calculation.h"

namespace {

using namespace ArvixOpticAlgorithms;

struct Vec3 {
    double x, y, z;
    Vec3 operator+(const Vec3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    Vec3 operator-(const Vec3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    Vec3 operator*(double k) const { return {x * k, y * k, z * k}; }
    double Dot(const Vec3& o) const { return x * o.x + y * o.y + z * o.z; }
    Vec3 Unit() const { return *this * (1.0 / std::sqrt(Dot(*this))); }
};

// Where the ray from `origin` along `direction` crosses the plane through `point` with `normal`.
Vec3 Hit(const Vec3& origin, const Vec3& direction, const Vec3& point, const Vec3& normal) {
    double t = (point - origin).Dot(normal) / direction.Dot(normal);
    return origin + direction * t;
}

// The train: the stationary shaft is the z axis, z grows towards the movable machine, y is up and
// x points to the three o'clock side. The movable shaft's axis passes the coupling plane at
// (offsetX, offsetY) with slopes (slopeX, slopeY). Lengths in mm.
struct Geometry {
    double betweenUnits, couplingToAom, coupling;
    double offsetX, offsetY, slopeX, slopeY;
    double arcDegrees;  // the turn covered by the readings
};

struct Readings {
    double aom, aos, distance;
};

constexpr double SENSOR = 15.0;   // detector depth inside each unit
constexpr double HEIGHT = 60.0;   // beams and detector centres above their shaft axis

// Both units turn with their shafts to unit angle theta (0 at the top, 90 at three o'clock).
// Each emits its beam parallel to its own shaft; each detector sits SENSOR inside its unit,
// square to its shaft, and reads along its radial direction. The AOS unit faces back along the
// train, so it counts the other way.
Readings Trace(const Geometry& g, double theta) {
    const Vec3 z{0, 0, 1};
    const double zAos = 0, zAom = g.betweenUnits, zCoupling = zAom - g.couplingToAom;
    const Vec3 axisM = Vec3{g.slopeX, g.slopeY, 1}.Unit();
    auto onAxisM = [&](double zz) {
        return Vec3{g.offsetX + g.slopeX * (zz - zCoupling), g.offsetY + g.slopeY * (zz - zCoupling), zz};
    };
    const Vec3 radialS{std::sin(theta), std::cos(theta), 0};
    const Vec3 radialM = (radialS - axisM * radialS.Dot(axisM)).Unit();

    // AOS beam onto the AOM detector.
    Vec3 detectorM = onAxisM(zAom - SENSOR) + radialM * HEIGHT;
    Vec3 spotOnM = Hit(Vec3{0, 0, zAos} + radialS * HEIGHT, z, detectorM, axisM);
    // AOM beam onto the AOS detector.
    Vec3 detectorS = Vec3{0, 0, zAos + SENSOR} + radialS * HEIGHT;
    Vec3 emitterM = onAxisM(zAom) + radialM * HEIGHT;
    Vec3 spotOnS = Hit(emitterM, axisM * -1.0, detectorS, z);

    double distance = std::sqrt((emitterM - (Vec3{0, 0, zAos} + radialS * HEIGHT)).Dot(emitterM - (Vec3{0, 0, zAos} + radialS * HEIGHT)));
    return {(spotOnM - detectorM).Dot(radialM), -(spotOnS - detectorS).Dot(radialS), distance};
}

TEST(GeometryCheck, PipelineGivesBackOffsetsAndAngularities) {
    const Geometry cases[] = {
        {300, 100, 100, -0.08, 0.12, -0.00025, 0.0004, 360},
        {450, 120, 150, 0.50, -0.35, 0.0008, -0.0012, 360},
        {260, 140, 80, 0.02, 0.30, 0.0010, -0.0002, 200},
    };
    const ArvixOpticDevice aom{AoDeviceType::Aom, 1.5f, 0};
    const ArvixOpticDevice aos{AoDeviceType::Aos, -2.0f, 0};
    const double laserNoise = 0.002, angleNoiseDeg = 0.05;

    for (const auto& g : cases) {
        for (bool distanceMeter : {false, true}) {
            SCOPED_TRACE(testing::Message() << "B=" << g.betweenUnits << " arc=" << g.arcDegrees
                                            << " distance meter=" << distanceMeter);
            std::mt19937 random(1234);
            std::normal_distribution<double> laser(0, laserNoise), angle(0, angleNoiseDeg), range(0, 0.4);
            std::uniform_real_distribution<double> where(0, g.arcDegrees);

            auto store = std::make_shared<BothUnitsMeasurementsSoA>();
            store->EstimatedLength = 400;
            store->Allocate();
            // Detector zero points that are not centred go into the shifts.
            const double zeroM = 0.31, zeroS = -0.22;
            for (int i = 0; i < 300; ++i) {
                double deg = 20 + where(random);
                Readings r = Trace(g, deg * M_PI / 180);
                // Each inclinometer reports the angle with its own jitter, as whole raw counts.
                auto m = UnitMeasurement::FromDegrees(aom, deg + angle(random), r.aom + zeroM + laser(random));
                auto s = UnitMeasurement::FromDegrees(aos, deg + angle(random), r.aos + zeroS + laser(random));
                double distance = distanceMeter ? std::round(r.distance + range(random)) : 0;
                store->AddMeasurementStep(m.Cos, s.Cos, m.Sin, s.Sin, m.LaserValue, s.LaserValue, MeasureStatus(),
                                          MeasureStatus(), distance, distance);
            }

            CalculateMeasurementResultParams p;
            p.measurements = store;
            p.equipment.Dimensions = {{g.betweenUnits, g.couplingToAom, 0}, {150, 300}, {150, 300}};
            p.equipment.Coupling = g.coupling;
            p.aom = aom;
            p.aos = aos;
            p.units = Units::Mm;
            p.HasDistanceCheck = distanceMeter;
            auto [result, vectors, distanceVector] = CalculateMeasurementResult(p, 3).Unwrap();
            EXPECT_EQ(distanceVector.has_value(), distanceMeter);

            // Angularity is the gap the slope opens over the coupling diameter.
            const double tolerance = g.arcDegrees < 360 ? 0.006 : 0.003;
            EXPECT_NEAR(result.VerticalOffset, g.offsetY, tolerance);
            EXPECT_NEAR(result.HorizontalOffset, g.offsetX, tolerance);
            EXPECT_NEAR(result.VerticalFissure, g.slopeY * g.coupling, tolerance);
            EXPECT_NEAR(result.HorizontalFissure, g.slopeX * g.coupling, tolerance);
            EXPECT_EQ(result.VerticalFissureSpacerShaft, 0.0);
            EXPECT_NEAR(vectors.first.Shift, zeroM, 0.01);
            EXPECT_NEAR(vectors.second.Shift, zeroS, 0.01);
        }
    }
}

}  // namespace
