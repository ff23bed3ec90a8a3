/*
 * Builds a fixed number of star elements and lights them by switching one style class. The
 * constructor keeps the stars in order in _stars, and the later calls only change classes on them.
 */
#include "ui/kit/accuracy_stars.h"

#include "platform/qt/style_sheet.h"

AccuracyStars::AccuracyStars(int starsCount, int activeStars, Type type) {
    if (auto sheet = platform::ui::StyleSheet::Load(StyleResource)) AddStyleSheet(sheet);
    AddToClassList(StyleStars);
    for (int i = 0; i < starsCount; ++i) {
        auto* star = new platform::ui::Element();
        star->AddToClassList(StyleStar);
        if (i < activeStars) star->AddToClassList(StyleStarActive);
        if (type == Type::Outline) star->AddToClassList(StyleStarOutline);
        star->SetPickingMode(platform::ui::PickingMode::Ignore);
        HierarchyAdd(star);
        _stars.push_back(star);
    }
}

void AccuracyStars::SetActiveStars(int n) {
    // Index i is lit when i < n: 3 lights 0, 1 and 2, and zero or less lights none.
    for (size_t i = 0; i < _stars.size(); ++i) _stars[i]->EnableInClassList(StyleStarActive, static_cast<int>(i) < n);
}

void AccuracyStars::FilledAll() {
    for (auto* star : _stars) star->AddToClassList(StyleStarActive);
}

void AccuracyStars::UnFilledAll() {
    for (auto* star : _stars) star->RemoveFromClassList(StyleStarActive);
}
