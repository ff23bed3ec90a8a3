/*
 * Keeps the user's own tolerances and the current choice, and works out from them the tolerance in
 * force. ComputeSelected either calculates it from speed, units and coupling, or looks up the
 * selected id among the user's tolerances, then in the built-in table, then by speed. Initialize
 * loads the stored record before it starts the reaction that saves later changes. The list of own
 * tolerances is replaced as a whole on each edit and never changed in place.
 */
#include "alignment/models/tolerances.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "alignment/models/measurement_setup.h"
#include "alignment/models/settings.h"

namespace Models {

Libraries::ModelInstance<Tolerances> Tolerances::_instance;

namespace {

const char* const STANDARD_NAME = "Arvix-Optic";

Tolerance Band(const char* id, int32_t minRpm, int32_t maxRpm, float acceptableOffset, float acceptableFissure,
               float excellentOffset, float excellentFissure) {
    return Tolerance(STANDARD_NAME, 0.0f, acceptableOffset, acceptableFissure, excellentOffset, excellentFissure, id,
                     minRpm, maxRpm);
}

// The speed in whole revolutions, truncated toward zero; a speed that a damaged file made
// non-finite reads as 0.
int32_t WholeRpm(float rpm) {
    // NaN compares false with both bounds, so clamp would pass it on to the integer conversion,
    // which is undefined for it.
    if (std::isnan(rpm)) return 0;
    const double truncated = std::trunc(static_cast<double>(rpm));
    // The limits are applied before the conversion because a double outside the int32_t range has
    // no defined result: 1e12 becomes 2147483647. Truncation keeps 1000.5 rpm in the band that
    // ends at 1000.
    return static_cast<int32_t>(std::clamp(truncated, static_cast<double>(std::numeric_limits<int32_t>::min()),
                                           static_cast<double>(std::numeric_limits<int32_t>::max())));
}

bool IsKnownAccuracy(ToleranceGOST::Accuracy a) {
    return std::find(ToleranceGOST::Accuracies.begin(), ToleranceGOST::Accuracies.end(), a) !=
           ToleranceGOST::Accuracies.end();
}

// A later entry with an id already listed replaces the earlier one in its place.
Tolerances::PersonalizedPtr ListById(const std::vector<Tolerance>& tolerances) {
    // Ids A, B, A give a list of two: the second A in first place, then B. Lookups by id can
    // therefore stop at the first match.
    auto list = std::make_shared<Tolerances::PersonalizedList>();
    for (const auto& t : tolerances) {
        auto it = std::find_if(list->begin(), list->end(), [&t](const Tolerance& x) { return x.Id == t.Id; });
        if (it != list->end()) {
            *it = t;
        } else {
            list->push_back(t);
        }
    }
    return list;
}

}  // namespace

const std::vector<Tolerance>& Tolerances::STANDARDS() {
    // Neighbouring bands share their end speed and the search takes the first match, so the order
    // matters: exactly 1000 rpm belongs to "0-1000", the looser of the two.
    static const std::vector<Tolerance> standards{
        Band("0-1000", 0, 1000, 0.26f, 0.2f, 0.13f, 0.1f),     Band("1000-2000", 1000, 2000, 0.2f, 0.16f, 0.1f, 0.08f),
        Band("2000-3000", 2000, 3000, 0.14f, 0.14f, 0.07f, 0.07f), Band("3000-4000", 3000, 4000, 0.08f, 0.12f, 0.04f, 0.06f),
        Band("4000-5000", 4000, 5000, 0.06f, 0.1f, 0.03f, 0.05f),  Band("5000-6000", 5000, 6000, 0.06f, 0.08f, 0.03f, 0.04f),
    };
    return standards;
}

const std::map<std::string, Tolerance>& Tolerances::STANDARDS_DICTIONARY() {
    static const std::map<std::string, Tolerance> dictionary = [] {
        std::map<std::string, Tolerance> map;
        for (const auto& t : STANDARDS()) map.emplace(t.Id, t);
        return map;
    }();
    return dictionary;
}

// The list pointer starts on an empty list, not on null, because FindPersonalized and ToDto
// dereference it without a check.
Tolerances::Tolerances()
    : _personalized(std::make_shared<const PersonalizedList>()), _selectedTolerance([this] { return ComputeSelected(); }) {}

Tolerances::~Tolerances() {
    // The saving reaction reads this model's values: it goes before they do.
    Lifetime().Dispose();
}

std::optional<Tolerance> Tolerances::ComputeSelected() const {
    const auto* setup = MeasurementSetup::Instance();
    // Without a setup the speed is 0: the calculated type then gives no tolerance, while the
    // lookup by speed lands in the first band.
    const float rpm = setup ? setup->Rpm() : 0.0f;
    if (_selectedToleranceType.Get() == ToleranceType::GOST) {
        const auto* settings = Settings::Instance();
        const auto units = settings ? settings->UnitType() : Settings::Units::Mm;
        const bool spacer = settings && settings->CouplingType() == CouplingType::SpacerShaft;
        return ToleranceGOST::CreateTolerance(_selectedAccuracyGOST.Get(), rpm, units, spacer);
    }
    const std::string& id = _selectedToleranceId.Get();
    // The user's tolerances come first, so one that carries the id of a built-in entry hides that
    // entry.
    if (auto own = FindPersonalized(id)) return own;
    return FindStandardTolerance(WholeRpm(rpm), id);
}

Tolerance Tolerances::FindStandardTolerance(int32_t rpm, const std::string& id) {
    const auto& dictionary = STANDARDS_DICTIONARY();
    // A known id wins whatever the speed is. An empty or unknown one, such as that of a removed
    // tolerance, falls through to the choice by speed.
    if (!id.empty()) {
        const auto it = dictionary.find(id);
        if (it != dictionary.end()) return it->second;
    }
    for (const auto& t : STANDARDS()) {
        if (t.MinRpm <= rpm && rpm <= t.MaxRpm) return t;
    }
    // No band fits, as at 7000 rpm, so the limits are loosened from the last band: its acceptable
    // offset 0.06 becomes the excellent one and 0.12 the acceptable one, with angularities 0.08
    // and 0.16. The copy keeps the id and speed band of that last entry.
    const Tolerance& last = STANDARDS().back();
    Tolerance derived = last;
    derived.ExcellentOffset = last.AcceptableOffset;
    derived.AcceptableOffset = 2.0f * last.AcceptableOffset;
    derived.SetExcellentFissure(last.RawAcceptableFissure());
    derived.SetAcceptableFissure(2.0f * last.RawAcceptableFissure());
    return derived;
}

std::optional<Tolerance> Tolerances::FindPersonalized(const std::string& id) const {
    // Holding the pointer in a local keeps this list alive through the search and the copy, even
    // if the model moves on to another one.
    const auto list = _personalized.Get();
    const auto it = std::find_if(list->begin(), list->end(), [&id](const Tolerance& t) { return t.Id == id; });
    if (it == list->end()) return std::nullopt;
    return *it;
}

void Tolerances::Initialize() {
    if (!GuardSingleton(_instance)) return;
    _instance.Set(this);
    _repository = Libraries::PersistentMemoryRepository<TolerancesDto>(TolerancesDto{}, Libraries::ModelMode::Normal);
    LoadDataFromFile();
    // Comes after the load, so the values this reaction first reads are those of the file and not
    // the constructor's.
    platform::Autorun(Lifetime(), [this] { _repository.Save(ToDto()); });
}

void Tolerances::LoadDataFromFile() {
    const TolerancesDto dto = _repository.Load(TolerancesDto{});
    // One save for the whole record, not one per property.
    platform::Batch([&] {
        _personalized.Set(ListById(dto.Personalized));
        // The id is not checked here, since ComputeSelected copes with one that matches nothing.
        _selectedToleranceId.Set(dto.SelectedToleranceId);
        // A file may hold any integer here; an unknown one reads as the default.
        _selectedAccuracyGOST.Set(IsKnownAccuracy(dto.SelectedAccuracyGOST) ? dto.SelectedAccuracyGOST
                                                                            : ToleranceGOST::DEFAULT_ACCURACY);
        const bool knownType = dto.SelectedToleranceType == ToleranceType::Standard ||
                               dto.SelectedToleranceType == ToleranceType::GOST;
        _selectedToleranceType.Set(knownType ? dto.SelectedToleranceType : ToleranceType::GOST);
    });
}

TolerancesDto Tolerances::ToDto() const {
    TolerancesDto dto;
    dto.Personalized = *_personalized.Get();
    dto.SelectedToleranceId = _selectedToleranceId.Get();
    dto.SelectedAccuracyGOST = _selectedAccuracyGOST.Get();
    dto.SelectedToleranceType = _selectedToleranceType.Get();
    return dto;
}

void Tolerances::Save() { _repository.Save(ToDto()); }

bool Tolerances::ClearAndReload() {
    TolerancesDto record;
    // Only the user's own tolerances are carried over; the selected id, accuracy and type go back
    // to the defaults of the record.
    record.Personalized = *_personalized.Peek();
    _repository.Clear(record);
    LoadDataFromFile();
    return true;
}

void Tolerances::SetModelMode(Libraries::ModelMode mode) {
    _repository.Mode = mode;
    if (mode == Libraries::ModelMode::Demo) _selectedToleranceId.Set("");
}

void Tolerances::SelectStandardTolerance(const std::string& id) {
    // Ids of the user's tolerances are accepted as well, and an unknown id leaves the selection as
    // it was. The tolerance type is not switched, so under GOST the new id has no effect on the
    // result yet.
    if (FindPersonalized(id) || STANDARDS_DICTIONARY().contains(id)) _selectedToleranceId.Set(id);
}

void Tolerances::Add(const Tolerance& tolerance) {
    // Edits a copy and publishes it through Set, because a change made inside the shared list
    // would not pass through the observable. Code still holding the old pointer keeps a consistent
    // list.
    auto list = std::make_shared<PersonalizedList>(*_personalized.Peek());
    auto it = std::find_if(list->begin(), list->end(), [&](const Tolerance& t) { return t.Id == tolerance.Id; });
    if (it != list->end()) {
        *it = tolerance;
    } else {
        list->push_back(tolerance);
    }
    _personalized.Set(std::move(list));
}

// The selected id is left alone even when it names the removed entry; the tolerance in force then
// comes from the built-in table. An id that is not listed removes nothing.
void Tolerances::Remove(const std::string& id) {
    auto list = std::make_shared<PersonalizedList>(*_personalized.Peek());
    std::erase_if(*list, [&id](const Tolerance& t) { return t.Id == id; });
    _personalized.Set(std::move(list));
}

}  // namespace Models
