/*
 * Picks the inch or millimetre caption from the current translations on each call; without a
 * settings instance it falls back to millimetres.
 */
#include "screens/setup/unit_captions.h"

#include "alignment/models/settings.h"
#include "core/l10n/i18n.h"

namespace UnitCaptions {
QString Length() {
    const auto& units = Internationalization::I18n::Current().settings.units;
    const auto* settings = Models::Settings::Instance();
    const bool inch = settings && settings->UnitType() == ArvixOpticAlgorithms::Units::Inch;
    return QString::fromStdString(inch ? units.Inch : units.Mm);
}
}  // namespace UnitCaptions
