/*
 * Makes a counter 76 px high with 18 px kept free at the top, and insets the name by 8 px per side
 * if there is one.
 */
#include "geometry/screens/counter_room.h"

#include "ui/kit/counter.h"

namespace Geometry {

void RoomForName(Counter* counter) {
    counter->Style().SetHeight(platform::ui::Length::Px(76));
    counter->Style().SetPaddingTop(platform::ui::Length::Px(18));
    counter->Style().SetPaddingBottom(platform::ui::Length::Px(2));
    if (auto* name = counter->NameLabel()) {
        name->Style().SetLeft(platform::ui::Length::Px(8));
        name->Style().SetRight(platform::ui::Length::Px(8));
    }
}

}  // namespace Geometry
