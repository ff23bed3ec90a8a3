/*
 * Checks a row of stars in two ways. The first test reads the style classes on each star without a
 * panel, and the second draws rows into a picture and samples pixels, which shows that the classes
 * lead to the right colours.
 */
#include "ui/kit/accuracy_stars.h"

#include <gtest/gtest.h>

#include "tests/ui/kit/gallery_fixture.h"

using namespace platform::ui;

namespace {

// One flag per star in row order, so a single comparison covers both how many are lit and which
// ones.
std::vector<bool> Lit(const AccuracyStars& stars) {
    std::vector<bool> out;
    for (auto* s : stars.Stars()) out.push_back(s->ClassListContains(AccuracyStars::StyleStarActive));
    return out;
}

TEST(AccuracyStars, LightsTheFirstNAndMarksAnOutlineRow) {
    AccuracyStars stars(5, 3, AccuracyStars::Type::Outline);
    EXPECT_TRUE(stars.ClassListContains(AccuracyStars::StyleStars));
    ASSERT_EQ(stars.Stars().size(), 5u);
    for (auto* s : stars.Stars()) {
        EXPECT_TRUE(s->ClassListContains(AccuracyStars::StyleStar));
        EXPECT_TRUE(s->ClassListContains(AccuracyStars::StyleStarOutline));
    }
    EXPECT_EQ(Lit(stars), (std::vector<bool>{true, true, true, false, false}));
    stars.SetActiveStars(0);
    EXPECT_EQ(Lit(stars), std::vector<bool>(5, false));
    // Seven on a row of five lights all five and adds no star.
    stars.SetActiveStars(7);
    EXPECT_EQ(Lit(stars), std::vector<bool>(5, true));
    stars.UnFilledAll();
    EXPECT_EQ(Lit(stars), std::vector<bool>(5, false));
    stars.FilledAll();
    EXPECT_EQ(Lit(stars), std::vector<bool>(5, true));
    // With the type argument left out, the stars carry no outline class.
    AccuracyStars filled(4, 1);
    EXPECT_FALSE(filled.Stars()[0]->ClassListContains(AccuracyStars::StyleStarOutline));
}

using ui_test::Gallery;

TEST_F(Gallery, AccuracyStarsFilledAndOutline) {
    auto* filledRow = Row("AccuracyStars: filled, 3 of 5 lit");
    auto* filled = Put(filledRow, new AccuracyStars(5, 3));
    auto* outlineRow = Row("AccuracyStars: outline, 2 of 5 lit; none lit");
    Put(outlineRow, new AccuracyStars(5, 2, AccuracyStars::Type::Outline));
    Put(outlineRow, new AccuracyStars(3, 0));
    const QImage img = Shoot("accuracy_stars");
    // The middle of a filled star: lit in the text colour, unlit in the disc grey.
    EXPECT_TRUE(Near(At(img, filled->Stars()[0], {16, 16}), QColor("#FFFFFF")));
    // With three lit, index 2 is the last lit star and index 3 the first unlit one, so an
    // off-by-one shows here.
    EXPECT_TRUE(Near(At(img, filled->Stars()[2], {16, 16}), QColor("#FFFFFF")));
    EXPECT_TRUE(Near(At(img, filled->Stars()[3], {16, 16}), QColor("#424242")));
}

}  // namespace
