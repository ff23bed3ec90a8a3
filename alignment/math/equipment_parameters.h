#pragma once
#include <cstdint>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "alignment/math/coupling_type.h"

// The machine geometry handed to the mathematics, in the job's length unit.
struct EquipmentParameters {
    // Item1: [0] between the two units, [1] coupling to the movable unit, [2] spacer shaft (0 when
    // not in use). Item2: feet of the movable machine, from the coupling to its nearest foot and
    // then foot to foot. Item3: the same for the stationary machine.
    std::tuple<std::vector<double>, std::vector<double>, std::vector<double>> Dimensions;
    double Coupling = 0.0;
    Models::CouplingType CouplingType = Models::CouplingType::Standard;
    // The two locked feet as indices into the feet order of the train; either may be absent.
    std::pair<std::optional<int32_t>, std::optional<int32_t>> Locked;
    // Thermal growth to compensate: vertical offset, vertical angle, horizontal offset, horizontal angle.
    std::tuple<double, double, double, double> Thermal{0.0, 0.0, 0.0, 0.0};
    double DistanceRecalculationCoefficient = 1.0;

    bool HasThermal() const {
        return std::get<0>(Thermal) != 0.0 || std::get<1>(Thermal) != 0.0 || std::get<2>(Thermal) != 0.0 ||
               std::get<3>(Thermal) != 0.0;
    }
};
