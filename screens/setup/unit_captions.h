#pragma once
// Translated captions of the length unit of the current settings.
#include <QString>

namespace UnitCaptions {
// Millimetres, or inches for the inch system.
QString Length();
}  // namespace UnitCaptions
