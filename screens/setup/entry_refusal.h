#pragma once
// How an entry screen tells the user that the keypad's value was refused: the keypad's text is
// marked and a dialog over the screen content says why.
#include <string>

namespace BasicAlignment {
class ScreenManager;
}

namespace EntryRefusal {

void Tell(BasicAlignment::ScreenManager* ctx, const std::string& message);

}  // namespace EntryRefusal
