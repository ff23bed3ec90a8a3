/*
 * Picks the unit labels for lengths and angularity from the current language's texts, by unit
 * system and, for angularity, by whether a coupling diameter is given.
 */
#include <cmath>
#include <stdexcept>

#include "alignment/models/measurement_setup.h"
#include "alignment/models/settings.h"
#include "core/l10n/i18n.h"
#include "core/utils/string_utils.h"

using Internationalization::I18n;

std::string MeasurementSetup::FormatUnits() const {
    const auto* settings = Models::Settings::Instance();
    const auto units = settings ? settings->UnitType() : Units::Mm;
    const auto& labels = I18n::Current().settings.units;
    return units == Units::Mm ? labels.Mm : labels.Mils;
}

std::string MeasurementSetup::FormatFissureUnits(Units units) const {
    const auto& texts = I18n::Current().coupling;
    const double coupling = Coupling();
    // The same test as IsGivenCoupling in the model, so label and calculation agree: a diameter of
    // 0 or a non-finite one selects the label without a value.
    const bool given = std::isfinite(coupling) && coupling >= MIN_COUPLING;
    const std::string value = Libraries::StringUtils::FormatRoundTrip(coupling);
    switch (units) {
        case Units::Inch: return given ? texts.ImperialFissureCustom + value : texts.ImperialFissureStandart;
        case Units::Mm: return given ? texts.MetricFissureCustom + value : texts.MetricFissureStandart;
    }
    throw std::logic_error("No angularity unit label for this unit system.");
}
