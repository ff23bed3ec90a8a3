// Gallery picture of the personalised-tolerance dialog with its keypad, over the job models. The
// picture goes to $AO_GALLERY_DIR when it is set; the checks read the pixels whose colour carries
// meaning.
#include <gtest/gtest.h>

#include <cstdlib>

#include "screens/setup/tolerance_input_dialog_controller.h"
#include "tests/screens/setup/setup_controls_fixture.h"
#include "tests/ui/kit/gallery_fixture.h"

using namespace platform::ui;

namespace {

// The three colours the picture is checked for: GREEN and ORANGE on the left edges of two offset
// cards, BLUE on the top edge of the card that should be selected.
const QColor GREEN("#99FF5A");
const QColor BLUE("#3D8BFF");
const QColor ORANGE("#FFB23F");

struct ToleranceGallery : ui_test::SetupScreensFixture {};

TEST_F(ToleranceGallery, ToleranceDialogWithItsKeypad) {
    panel.resize(1100, 640);
    Use(".root { flex-grow: 1; background-color: #121212; }");
    auto* root = Make("root");
    setup.SetRpm(1500);
    ToleranceInputDialogController controller(root);
    controller.Initialize();
    controller.Show();
    clock.Advance(300);
    for (const char* k : {"Num5"}) Click(controller.NumPad()->Q(k));
    Click(controller.NumPad()->Q("Confirm"));
    // The 5 is confirmed but this 2 is not, so the picture is taken with an entry still open on
    // the keypad.
    Click(controller.NumPad()->Q("Num2"));
    clock.Advance(1000);
    const QImage img = Grab();
    if (const char* dir = std::getenv("AO_GALLERY_DIR")) img.save(QString("%1/tolerance_dialog.png").arg(dir));
    // CardValue gives the element inside the card; the border being sampled belongs to its parent.
    auto* selected = controller.Dialog()->CardValue("AcceptableFissureCard")->Parent();
    // Sampled one pixel below the top edge and 30 in from the side, which keeps clear of the
    // corner. The two checks below do the same on the left edge.
    EXPECT_TRUE(ui_test::Gallery::Near(img.pixelColor(selected->WorldBound().topLeft().toPoint() + QPoint(30, 1)), BLUE));
    auto* green = controller.Dialog()->Q("GreatOffsetCard");
    auto* orange = controller.Dialog()->Q("AcceptableOffsetCard");
    EXPECT_TRUE(ui_test::Gallery::Near(img.pixelColor(green->WorldBound().topLeft().toPoint() + QPoint(1, 30)), GREEN));
    EXPECT_TRUE(ui_test::Gallery::Near(img.pixelColor(orange->WorldBound().topLeft().toPoint() + QPoint(1, 30)), ORANGE));
    controller.Hide();
    // Lets what the hide has scheduled run while the local controller still exists.
    clock.Advance(600);
}

}  // namespace
