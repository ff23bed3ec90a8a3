#pragma once
// A screen that is only there: what a screen under test leaves for or comes back from.
#include "screens/flow/screen_manager.h"

namespace screens_test {

class PlainScreen : public BasicAlignment::Screen {
public:
    using Screen::Screen;
    void ExitState() override {}
};

}  // namespace screens_test
