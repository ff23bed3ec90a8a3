#pragma once
// A row of stars of which the first n are lit (an accuracy class).
#include <QString>
#include <cstdint>
#include <vector>

#include "platform/qt/element.h"

class AccuracyStars : public platform::ui::Element {
public:
    enum class Type : int32_t { Filled = 0, Outline = 1 };

    static constexpr const char* StyleResource = "AccuracyStars";
    static constexpr const char* StyleStars = "accuracy-stars";
    static constexpr const char* StyleStar = "accuracy-star";
    static constexpr const char* StyleStarActive = "accuracy-star--active";
    static constexpr const char* StyleStarOutline = "accuracy-star--outline";

    explicit AccuracyStars(int starsCount, int activeStars = 0, Type type = Type::Filled);

    // Stars below n are lit, the others not (n beyond the count lights them all).
    void SetActiveStars(int n);
    void FilledAll();
    void UnFilledAll();

    const std::vector<platform::ui::Element*>& Stars() const { return _stars; }

private:
    std::vector<platform::ui::Element*> _stars;
};
