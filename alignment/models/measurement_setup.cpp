/*
 * Keeps the machine train's state in step with its stored record and packs it for the calculation.
 * SetDataFromDto spreads a record over the members, and ToDto reads them back for each save. Once
 * Initialize has run, edits to the observable values, dimensions, locked feet or thermal growth
 * lead to SaveRecord, which holds writes back while a record is being applied.
 */
#include "alignment/models/measurement_setup.h"

#include <algorithm>
#include <cmath>

#include "alignment/models/number_text.h"
#include "alignment/models/settings.h"

Libraries::ModelInstance<MeasurementSetup> MeasurementSetup::_instance;

namespace {

Models::Settings::Units SettingsUnits() {
    const auto* settings = Models::Settings::Instance();
    return settings ? settings->UnitType() : Models::Settings::Units::Mm;
}

// The reference length that an angularity value is given over, used when no coupling diameter is
// known.
double Divider(ArvixOpticAlgorithms::Units units) { return units == ArvixOpticAlgorithms::Units::Mm ? 100.0 : 1.0; }

// A damaged file may hold a non-finite diameter: that is no diameter either.
bool IsGivenCoupling(double coupling) { return std::isfinite(coupling) && coupling >= MeasurementSetup::MIN_COUPLING; }

}  // namespace

MeasurementSetup::MeasurementSetup()
    : _dimensions(std::make_shared<Models::Dimensions>()),
      _baseBound(std::make_unique<::BaseBound>()),
      _thermalGrowth(std::make_unique<::ThermalGrowth>()) {}

MeasurementSetup::~MeasurementSetup() {
    // The reaction and the subscriptions read this model's members: they go first.
    Lifetime().Dispose();
}

void MeasurementSetup::Initialize() {
    if (!GuardSingleton(_instance)) return;
    _instance.Set(this);
    _repository = Libraries::PersistentMemoryRepository<SetupDto>(SetupDto{}, Libraries::ModelMode::Normal);
    // The record is applied before the autorun and the subscriptions exist, so this first load
    // does not set them off.
    LoadDataFromFile();
    _instance.Set(this);
    // ToDto reads the coupling, the speed and the recalculated flag through Get, which ties the
    // autorun to them. Accumulation times are a plain member, so their setter has to save by
    // itself.
    platform::Autorun(Lifetime(), [this] { SaveRecord(ToDto()); });
    Subscribe();
}

void MeasurementSetup::Subscribe() {
    auto& lifetime = Lifetime();
    // Every dimension edit is written, not only those that change IsFilled.
    lifetime.Register(Dimensions().OnDimensionsChanged.Subscribe([this] {
        // One write per edit: CheckAndSaveFilled has already saved when it returns true.
        if (!CheckAndSaveFilled()) Save();
    }));
    lifetime.Register(BaseBound().OnChanged.Subscribe([this] { Save(); }));
    lifetime.Register(ThermalGrowth().OnChanged.Subscribe([this] { Save(); }));
}

void MeasurementSetup::LoadDataFromFile() { SetDataFromDto(_repository.Load(SetupDto{})); }

void MeasurementSetup::SetDataFromDto(const SetupDto& dto) {
    _applying = true;
    _savePending = false;
    // The applying flag stays set until Batch has returned, so a save requested at the end of the
    // batch is held back too.
    platform::Batch([&] {
        auto& dimensions = Dimensions();
        dimensions.Fill(dto.dimensionsShaft, dto.dimensionsM, dto.dimensionsS);
        // Goes straight to the dimensions: this class's own SetFeetCount would also alter the base
        // bound, which the next line restores from the record.
        dimensions.SetFeetCount(MachineType::S, dto.lengthS);
        BaseBound().Initialize(dto.baseBoundBits, dto.feetCount, dto.baseBoundCustomizationEnabled);
        _coupling.Set(dto.coupling);
        _rpm.Set(dto.rpm);
        // A hand-made record may hold fewer entries: missing ones take the defaults.
        _accumulationTime = {dto.accumulationTime.size() > 0 ? dto.accumulationTime[0] : 1u,
                             dto.accumulationTime.size() > 1 ? dto.accumulationTime[1] : 1u};
        _isRecalculated.Set(dto.isRecalculated);
        ThermalGrowth().Initialize(dto.thermalGrowth);
    });
    _applying = false;
    // However many saves were held back, they end in one write, made from the finished state.
    if (_savePending) Save();
}

SetupDto MeasurementSetup::ToDto() const {
    SetupDto dto;
    // Inactive entries are included, so lengths of feet not in use are stored as well;
    // ToEquipmentParameters asks for the arrays without them.
    auto [base, m, s] = Dimensions().GetAllValues(true);
    dto.dimensionsShaft = std::move(base);
    dto.dimensionsM = std::move(m);
    dto.dimensionsS = std::move(s);
    dto.lengthS = Dimensions().LengthS();
    dto.coupling = _coupling.Get();
    dto.rpm = _rpm.Get();
    dto.baseBoundCustomizationEnabled = BaseBound().CustomizationEnabled;
    dto.baseBoundBits = BaseBound().BaseBoundBits();
    dto.feetCount = BaseBound().FeetCount();
    dto.accumulationTime = {_accumulationTime.first, _accumulationTime.second};
    dto.isRecalculated = _isRecalculated.Get();
    const auto [vo, va, ho, ha] = ThermalGrowth().ToTuple();
    dto.thermalGrowth = {vo, va, ho, ha};
    return dto;
}

void MeasurementSetup::Save() { SaveRecord(ToDto()); }

void MeasurementSetup::SaveRecord(const SetupDto& dto) {
    if (_applying) {
        // Only the need to save is noted. The dto is dropped because it may mix old and new
        // values, and SetDataFromDto builds a fresh one afterwards.
        _savePending = true;
        return;
    }
    _repository.Save(dto);
}

void MeasurementSetup::SetAccumulationTime(AccumulationTimes value) {
    if (value == _accumulationTime) return;
    _accumulationTime = value;
    Save();
}

bool MeasurementSetup::CheckAndSaveFilled() {
    const bool filled = Dimensions().IsFilled();
    if (filled == _isFilled.Peek()) return false;
    _isFilled.Set(filled);
    Save();
    return true;
}

bool MeasurementSetup::ClearAndReload() {
    _repository.Clear();
    LoadDataFromFile();
    // SetDataFromDto does not set the filled flag itself, so it is worked out again from the
    // loaded dimensions.
    CheckAndSaveFilled();
    return true;
}

void MeasurementSetup::SetModelMode(Libraries::ModelMode mode) {
    _repository.Mode = mode;
    // The mode is switched first, so that a save caused by applying the default record already
    // runs in demo mode. Other modes leave the current values in place.
    if (mode == Libraries::ModelMode::Demo) SetDataFromDto(SetupDto{});
}

bool MeasurementSetup::ToggleCustomizationBaseBound(std::optional<bool> enabled) {
    const bool state = enabled ? *enabled : !BaseBound().CustomizationEnabled;
    BaseBound().CustomizationEnabled = state;
    // Switching on gives the stationary machine 2 feet. Switching off gives it 0, which also sends
    // SetFeetCount down the branch that sets up the base bound anew.
    SetFeetCount(MachineType::S, state ? 2 : 0);
    Save();
    CheckAndSaveFilled();
    return state;
}

void MeasurementSetup::SetFeetCount(MachineType machine, int32_t count) {
    auto& dimensions = Dimensions();
    dimensions.SetFeetCount(machine, count);
    if (count != 0) {
        const auto [s, m] = dimensions.GetMachinesFeetCount();
        // The base bound counts the feet of both machines together: (2, 3) gives 5. A count of 0
        // for the movable machine takes neither branch.
        BaseBound().SetFeetCount(s + m);
    } else if (machine == MachineType::S) {
        // Without the stationary machine's feet to choose from, its two feet are the fixed ones.
        BaseBound().CreateBitSet(0);
    }
}

EquipmentParameters MeasurementSetup::ToEquipmentParameters(Units units) {
    EquipmentParameters parameters;
    auto [base, m, s] = Dimensions().GetAllValues(false);
    const auto& fields = Dimensions().GetAvailableFields();
    const bool spacerInUse = std::find(fields.begin(), fields.end(), DimensionsFields::SpacerShaft) != fields.end();
    // A spacer length typed for an earlier layout must not reach the calculation.
    if (!spacerInUse && !base.empty() && base.back() != 0.0) base.back() = 0.0;
    parameters.Dimensions = {std::move(base), std::move(m), std::move(s)};
    parameters.Coupling = FissureDivider(units);
    const auto* settings = Models::Settings::Instance();
    parameters.CouplingType = settings ? settings->CouplingType() : Models::CouplingType::Standard;
    parameters.Locked = BaseBound().GetLockedFeet();
    parameters.Thermal = ThermalGrowth().ToTuple();
    parameters.DistanceRecalculationCoefficient = 1.0;
    return parameters;
}

// The result is finite and at least MIN_COUPLING whatever was stored, so dividing by it cannot hit
// zero or NaN.
double MeasurementSetup::FissureDivider(Units units) const {
    const double coupling = _coupling.Get();
    return IsGivenCoupling(coupling) ? coupling : Divider(units);
}

// Scales by diameter over reference length: a limit of 0.05 per 100 mm at a diameter of 250
// becomes 250 / 100 * 0.05 = 0.125. With no diameter given the factor is 1 and the limit comes
// back unchanged.
double MeasurementSetup::RecalcFissure(float fissure, Units units, double coupling) {
    const double divider = Divider(units);
    const double c = IsGivenCoupling(coupling) ? coupling : divider;
    return c / divider * static_cast<double>(fissure);
}

double MeasurementSetup::RecalcFissure(float fissure) {
    const auto* setup = Instance();
    // Without a live setup, 0.0 counts as no diameter, so the limit is not scaled.
    return RecalcFissure(fissure, SettingsUnits(), setup ? setup->Coupling() : 0.0);
}

std::string MeasurementSetup::FormatCoupling() const { return Models::NumberText::UpToFourDecimals(_coupling.Get()); }

std::vector<bool> MeasurementSetup::GetAllFeetState() {
    const auto [s, m] = Dimensions().GetMachinesFeetCount();
    const int32_t size = std::max(s + m, 0);
    std::vector<bool> free(static_cast<size_t>(size), true);
    const auto [first, second] = BaseBound().GetLockedFeet();
    for (const auto& foot : {first, second}) {
        // With 4 feet and feet 0 and 1 locked, the flags are false, false, true, true. An absent
        // or out-of-range index is skipped, which keeps the write inside the vector.
        if (foot && *foot >= 0 && *foot < size) free[static_cast<size_t>(*foot)] = false;
    }
    return free;
}
