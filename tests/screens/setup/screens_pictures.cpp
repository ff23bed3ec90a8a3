// Pictures of the setup screens as they stand after their entry, written to $AO_GALLERY_DIR.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <cstdlib>

#include "screens/setup/base_bound_switch.h"
#include "screens/setup/confirm_soft_foot.h"
#include "screens/setup/gost_tolerances.h"
#include "screens/setup/standard_tolerance_card.h"
#include "screens/setup/standard_tolerances.h"
#include "screens/setup/thermal_growth_screen.h"
#include "screens/setup/tolerances_screen.h"
#include "setup_screens_fixture.h"
#include "tests/support/qt_main/x_server_main.h"

using namespace setup_screens_test;

namespace {

// Puts the real tolerances and thermal-growth screens beside the fixture's own and compares single
// pixels of what is drawn. These checks run whether or not pictures are saved.
class ScreensPictures : public SetupScreensFixture {
protected:
    void AddToScene(platform::scene::Scene& scene) override {
        tolerancesPanel = &scene.CreateObject("TolerancesPanel").AddComponent<TolerancesScreen>(manager);
        tolerancesPanel->SetDimensionsScreen(dimensions);
        thermal = &scene.CreateObject("Thermal").AddComponent<ThermalGrowthScreen>(manager);
        thermal->SetDimensionsScreen(dimensions);
    }
    ThermalGrowthScreen* thermal = nullptr;
    TolerancesScreen* tolerancesPanel = nullptr;
    void SetUp() override {
        SetupScreensFixture::SetUp();
        // Comes after the base set-up, which creates the document. It gives the pictures a fixed
        // dark ground wherever a screen leaves the root uncovered.
        document->RootVisualElement()->AddStyleSheet(
            platform::ui::StyleSheet::FromText("#ui-document-root { background-color: #121212; }"));
    }
    // A second of clock time lets entry transitions end, and the forced layout places the elements
    // before the root is drawn into the image.
    QImage Shoot(const char* name) {
        clock.Advance(1000);
        auto* root = document->RootVisualElement();
        root->LayoutNow();
        QImage image = root->grab().toImage();
        // Without the variable nothing is written, but the image is still returned for the colour
        // checks.
        if (const char* dir = std::getenv("AO_GALLERY_DIR")) {
            QDir().mkpath(dir);
            image.save(QString("%1/%2.png").arg(dir, name));
        }
        return image;
    }
    // The image covers the root, so a point mapped to root coordinates is also the pixel position.
    // This holds at a device pixel ratio of 1.
    QColor At(const QImage& image, platform::ui::Element* element) {
        const QPoint centre = element->mapTo(document->RootVisualElement(), element->rect().center());
        return image.pixelColor(centre);
    }
    // Allows a difference of up to 15 per channel for blending and rounding. For a red of 0x53,
    // which is 83, values from 68 to 98 pass.
    static bool Near(QColor a, QColor b) {
        return std::abs(a.red() - b.red()) < 16 && std::abs(a.green() - b.green()) < 16 &&
               std::abs(a.blue() - b.blue()) < 16;
    }
};

TEST_F(ScreensPictures, SetupScreenWithTheBaseBoundSwitch) {
    setup.ToggleCustomizationBaseBound(true);
    Go(setupScreen);
    auto* baseBound = setupScreen->Switch();
    ASSERT_NE(baseBound, nullptr);
    const QImage image = Shoot("setup-screen-base-bound");
    // Feet 0 and 1 are locked by default, 2 and 3 free.
    EXPECT_TRUE(Near(At(image, baseBound->AllFeet()[0]), QColor(0x53, 0x55, 0xEE))) << At(image, baseBound->AllFeet()[0]).name().toStdString();
    EXPECT_TRUE(Near(At(image, baseBound->AllFeet()[3]), QColor(0x2B, 0x2B, 0x2B))) << At(image, baseBound->AllFeet()[3]).name().toStdString();
}

TEST_F(ScreensPictures, DimensionsScreenWithTheKeypad) {
    Go(setupScreen);
    setupScreen->DimensionsButton()->Clicked().Invoke();
    Settle();
    // Goes to the controller without clicking keys and leaves 42 unconfirmed, so the picture shows
    // a number being typed.
    pad->OnInputButtonPressed("4");
    pad->OnInputButtonPressed("2");
    const QImage image = Shoot("dimensions-screen");
    EXPECT_FALSE(image.isNull());
    ASSERT_NE(pad->Pad()->Parent(), nullptr);
}

TEST_F(ScreensPictures, SpeedRefusal) {
    Go(rpm);
    Confirm("0");
    Shoot("speed-refused");
    // Shoot has moved the clock on by a second, so a wrongly started change of screen would have
    // shown by now.
    EXPECT_EQ(manager->CurrentState(), rpm);
}

TEST_F(ScreensPictures, DimensionRefusal) {
    Internationalization::I18n::Current().setup.DimensionNotPositiveMsg = "The distance must be above 0.";
    Go(dimensions);
    pad->OnCancelButtonPressed();
    pad->OnInputButtonPressed("5");
    // The sign key acts on the text already there, so this turns the 5 into -5 before the confirm.
    pad->OnSignButtonPressed();
    pad->OnConfirmedClicked();
    Shoot("dimension-refused");
    EXPECT_EQ(manager->CurrentState(), dimensions);
}

TEST_F(ScreensPictures, SoftFootConfirmPanel) {
    // The panel stands alone with an empty callback, because its look is tested here and not what
    // confirming does.
    auto* panel = new ConfirmSoftFoot([] {});
    content->Add(panel);
    panel->Show(10);
    const QImage image = Shoot("soft-foot-confirm");
    EXPECT_TRUE(panel->IsActive());
    // The confirm button is the green one.
    EXPECT_TRUE(Near(At(image, panel->ConfirmButton()), QColor(0x99, 0xFF, 0x5A)))
        << At(image, panel->ConfirmButton()).name().toStdString();
}

TEST_F(ScreensPictures, TolerancesGostAndStandardTabs) {
    tolerances.SelectToleranceType(Models::ToleranceType::GOST);
    tolerances.SelectAccuracyGOST(ToleranceGOST::Accuracy::Standard);
    Go(tolerancesPanel);
    const QImage gost = Shoot("tolerances-gost");
    // Checked before the switch to the other tab: At takes the position from the live element,
    // which must still be where the picture shows it.
    auto* row = tolerancesPanel->Panel()->Gost()->Row(ToleranceGOST::Accuracy::Standard);
    // The second element found below the row is the one whose centre is sampled.
    auto* cell = row->findChildren<platform::ui::Element*>().at(1);
    EXPECT_TRUE(Near(At(gost, cell), QColor(0x53, 0x55, 0xEE))) << "the chosen level is marked";
    tolerances.Add(Models::Tolerance("Pump", 1500.0f, 0.2f, 0.1f, 0.1f, 0.05f, "id-pump", 0, 0));
    tolerances.SelectToleranceType(Models::ToleranceType::Standard);
    const QImage standard = Shoot("tolerances-standard");
    auto cards = tolerancesPanel->Panel()->StandardPanel()->OrderedCards();
    // Fatal, because front() on an empty list is undefined.
    ASSERT_FALSE(cards.empty());
    // Built while the GOST tolerance was chosen: the list keeps its order, the band of the speed
    // is highlighted in its place.
    for (auto* card : cards) EXPECT_EQ(card->IsSelected(), card->Tolerance.MinRpm == 1000 && !card->IsPersonalized);
    // The tolerance added above comes first in the list, although the highlighted card is another
    // one.
    EXPECT_EQ(cards.front()->Title(), "Pump");
}

TEST_F(ScreensPictures, ThermalGrowth) {
    // Both values are set before the screen is entered, so its fields and pictures start out from
    // them.
    setup.ThermalGrowth().SetVerticalOffset(0.25);
    setup.ThermalGrowth().SetHorizontalAngle(-0.05);
    Go(thermal);
    const QImage image = Shoot("thermal-growth");
    auto* active = thermal->Panel()->ActiveField();
    // No field was tapped: the vertical offset is the active one from the entry on, and the
    // outline check below relies on it.
    ASSERT_EQ(active, thermal->Panel()->Vertical().OffsetField);
    // The active field's outline is the accent colour, just inside its edge.
    const QPoint edge = active->mapTo(document->RootVisualElement(), QPoint(active->width() / 2, 1));
    EXPECT_TRUE(Near(image.pixelColor(edge), QColor(0x53, 0x55, 0xEE))) << image.pixelColor(edge).name().toStdString();
}

}  // namespace

// The tests draw real widgets, so they start through the X server helper and not through the test
// library's own main.
int main(int argc, char** argv) { return ui_test::RunOnXServer(argc, argv); }
