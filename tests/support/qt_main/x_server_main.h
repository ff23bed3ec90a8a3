#pragma once
// The main of a picture test that draws on a real X server: the platform is chosen before the
// application object exists. Listing the tests (ctest's discovery) needs no X server; running
// them without one fails at once instead of drawing offscreen.
#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace ui_test {

inline int RunOnXServer(int argc, char** argv) {
    bool listing = false;
    for (int i = 1; i < argc; ++i) listing = listing || std::string(argv[i]) == "--gtest_list_tests";
    setenv("QT_QPA_PLATFORM", listing ? "offscreen" : "xcb", 1);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

}  // namespace ui_test
