#pragma once
// The GOST tab of the tolerances panel: three accuracy levels with their offset and angularity
// limits for the current speed, units and coupling type, computed when the tab is built.
#include <array>
#include <optional>
#include <utility>

#include "alignment/models/tolerance_gost.h"
#include "platform/qt/element.h"

class AccuracyStars;

class GOST : public platform::ui::Element {
public:
    static constexpr const char* StyleResource = "GOST";
    static constexpr const char* StyleRowActive = "gost-row--active";

    GOST();

    void SetAccuracy(ToleranceGOST::Accuracy accuracy);

    platform::ui::Element* Row(ToleranceGOST::Accuracy accuracy) const { return _rows[Index(accuracy)].first; }
    AccuracyStars* HeaderStars() const { return _accuracyStars; }
    AccuracyStars* RowStars(ToleranceGOST::Accuracy accuracy) const { return _rows[Index(accuracy)].second; }
    // The two limit texts of a level (middle, right).
    std::pair<QString, QString> Limits(ToleranceGOST::Accuracy accuracy) const { return _limits[Index(accuracy)]; }

private:
    static size_t Index(ToleranceGOST::Accuracy accuracy) { return static_cast<size_t>(accuracy); }

    AccuracyStars* _accuracyStars = nullptr;
    std::array<std::pair<platform::ui::Element*, AccuracyStars*>, 3> _rows{};
    std::array<std::pair<QString, QString>, 3> _limits;
    std::optional<ToleranceGOST::Accuracy> _currentAccuracy;
};
