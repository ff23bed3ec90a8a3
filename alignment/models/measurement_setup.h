#pragma once
// The machine train of the current job: dimensions and entry layout, locked feet, coupling
// diameter, speed, thermal growth and the units' accumulation times. Kept in the file
// "measurement_setup" and reset by every new alignment job. Packs itself into the
// EquipmentParameters that the mathematics takes.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "alignment/math/arvix_optic_algorithms.h"
#include "alignment/math/equipment_parameters.h"
#include "alignment/models/base_bound.h"
#include "alignment/models/dimensions.h"
#include "alignment/models/setup_dto.h"
#include "alignment/models/thermal_growth.h"
#include "core/model/i_reloadable.h"
#include "core/model/reactive_model_behaviour.h"
#include "core/storage/fields.h"
#include "core/storage/persistent_memory_repository.h"
#include "platform/core/reactive.h"

class MeasurementSetup : public Libraries::ReactiveModelBehaviour, public Libraries::IReloadable {
public:
    using Units = ArvixOpticAlgorithms::Units;
    // (AOM, AOS).
    using AccumulationTimes = std::pair<uint32_t, uint32_t>;

    // Below this (the single-precision 0.01, widened) no coupling diameter is given.
    static constexpr double MIN_COUPLING = static_cast<double>(0.01f);

    MeasurementSetup();
    ~MeasurementSetup() override;

    static MeasurementSetup* Instance() { return _instance.Get(); }

    void Initialize() override;
    bool ClearAndReload() override;
    void SetModelMode(Libraries::ModelMode mode) override;
    void Reload() override { LoadDataFromFile(); }

    void LoadDataFromFile();
    void SetDataFromDto(const SetupDto& dto);
    SetupDto ToDto() const;
    void Save();
    // IsFilled from the dimensions; saves when it changed. Returns whether it changed.
    bool CheckAndSaveFilled();

    Models::Dimensions& Dimensions() const { return *_dimensions.Get(); }
    double Coupling() const { return _coupling.Get(); }
    void SetCoupling(double value) { _coupling.Set(value); }
    float Rpm() const { return _rpm.Get(); }
    void SetRpm(float value) { _rpm.Set(value); }
    ::BaseBound& BaseBound() { return *_baseBound; }
    const ::BaseBound& BaseBound() const { return *_baseBound; }
    // Not observable; a change is saved at once, also while IsRecalculated stays set.
    const AccumulationTimes& AccumulationTime() const { return _accumulationTime; }
    void SetAccumulationTime(AccumulationTimes value);
    bool IsRecalculated() const { return _isRecalculated.Get(); }
    void SetIsRecalculated(bool value) { _isRecalculated.Set(value); }
    ::ThermalGrowth& ThermalGrowth() { return *_thermalGrowth; }
    const ::ThermalGrowth& ThermalGrowth() const { return *_thermalGrowth; }
    bool IsFilled() const { return _isFilled.Get(); }
    Libraries::ModelMode Mode() const { return _repository.Mode; }

    // Switches the choice of locked feet (and the stationary machine's fields) on or off; without
    // an argument it flips. Returns the new state.
    bool ToggleCustomizationBaseBound(std::optional<bool> enabled = std::nullopt);
    void SetFeetCount(MachineType machine, int32_t count);
    void AddStableMachineDimensions(int32_t footCount) { SetFeetCount(MachineType::S, footCount); }
    void RemoveStableMachineDimensions() { SetFeetCount(MachineType::S, 0); }

    // The arrays are copies: the record goes to a worker thread while the user may edit.
    EquipmentParameters ToEquipmentParameters(Units units);

    // An angularity limit given per 100 mm (per inch) scaled to the coupling diameter of the live
    // setup, in the unit system of the live settings.
    static double RecalcFissure(float fissure);
    static double RecalcFissure(float fissure, Units units, double coupling);
    // The coupling diameter, or 100 (mm) / 1 (inch) when none is given.
    double FissureDivider(Units units) const;

    std::string FormatCoupling() const;
    // The translated length-unit label: millimetres, or mils for any other unit.
    std::string FormatUnits() const;
    // The translated angularity-unit label: per 100 mm (per inch), or per the coupling diameter
    // followed by its value. Throws std::logic_error for a unit system it has no label for.
    std::string FormatFissureUnits(Units units) const;

    // The corrections of the free feet, in foot order. allCorrections lists every foot of the
    // train, stationary machine first; footLocked replaces the locked feet of the setup.
    template <class Correction>
    std::vector<Correction> GetAvailableCorrections(const std::vector<Correction>& allCorrections,
                                                    std::optional<::BaseBound::LockedFeet> footLocked = std::nullopt) {
        if (Dimensions().LengthS() == 0) return allCorrections;
        const ::BaseBound::LockedFeet locked = footLocked ? *footLocked : BaseBound().GetLockedFeet();
        const auto isLocked = [&locked](int32_t i) {
            return (locked.first && *locked.first == i) || (locked.second && *locked.second == i);
        };
        const size_t lockedCount = (locked.first ? 1 : 0) + (locked.second ? 1 : 0);
        const size_t wanted = allCorrections.size() > lockedCount ? allCorrections.size() - lockedCount : 0;
        std::vector<Correction> free;
        free.reserve(wanted);
        for (size_t i = 0; i < allCorrections.size() && free.size() < wanted; ++i) {
            if (!isLocked(static_cast<int32_t>(i))) free.push_back(allCorrections[i]);
        }
        return free;
    }

    // One flag per foot of both machines: true when free, false when locked.
    std::vector<bool> GetAllFeetState();

private:
    void SaveRecord(const SetupDto& dto);
    void Subscribe();

    static Libraries::ModelInstance<MeasurementSetup> _instance;

    Libraries::PersistentMemoryRepository<SetupDto> _repository{SetupDto{}, Libraries::ModelMode::Normal};
    platform::Observable<std::shared_ptr<Models::Dimensions>> _dimensions;
    platform::Observable<double> _coupling{0.0};
    platform::Observable<float> _rpm{1500.0f};
    std::unique_ptr<::BaseBound> _baseBound;
    AccumulationTimes _accumulationTime{1, 1};
    platform::Observable<bool> _isRecalculated{false};
    std::unique_ptr<::ThermalGrowth> _thermalGrowth;
    platform::Observable<bool> _isFilled{false};
    // While a record is applied, saves wait: a save in the middle would write a mix of the old
    // state and the new one.
    bool _applying = false;
    bool _savePending = false;

public:
    // The observable values with a plain setter, by name, for bindings.
    AO_NAMED_FIELDS((Coupling, _coupling), (Rpm, _rpm))
};
