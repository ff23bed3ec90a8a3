// The start of the home screen against the first picture: the radio is started and the search
// begins only once the first frame has been shown, and the search still finds the units.
#include "platform/qt/text_element.h"
#include "screens/home/selection_devices.h"
#include "tests/screens/home/home_fixture.h"
#include "ui/kit/list_item.h"

namespace HomeTest {
namespace {

class HomeStart : public HomeFixture {};

// A host that draws says when the first picture is on screen; frames before that start nothing
// of the radio, whatever else they do.
TEST_F(HomeStart, TheRadioAndTheSearchWaitForTheFirstPictureOnScreen) {
    clock.Loop().SetHostShowsFrames(true);
    scenes.LoadSceneNow(ALIGNMENT_SCENE);
    clock.RunFrames(20);
    ASSERT_NE(Panel(), nullptr) << "the panel is there for the first picture";
    EXPECT_EQ(central->InitializeCalls(), 0);
    EXPECT_EQ(central->ScanStarts(), 0);
    EXPECT_FALSE(Home()->IsEntryDone());

    clock.Loop().FrameShown();
    EXPECT_EQ(central->InitializeCalls(), 0) << "taken up by the next frame, not inside the host's report";
    clock.Tick();
    EXPECT_EQ(central->InitializeCalls(), 1);
    WaitHome();
    AcceptAgreementIfShown();
    EXPECT_EQ(central->ScanStarts(), 1);
    EXPECT_EQ(Panel()->CurrentScreen(), HomeUI::Screen::SCANNING);
    ASSERT_TRUE(ScanFinds(1, 1));
    EXPECT_EQ(Panel()->Selection()->ListS()->Items().size(), 1u);
    EXPECT_EQ(Panel()->Selection()->ListM()->Items().size(), 1u);
}

// Without such a host (the fake clock) the first tick is the first frame: it starts nothing of
// the radio; the next one does, and the search finds both units.
TEST_F(HomeStart, WithoutADrawingHostTheFirstTickIsTheFirstFrame) {
    scenes.LoadSceneNow(ALIGNMENT_SCENE);
    EXPECT_EQ(central->InitializeCalls(), 0);
    clock.Tick();
    EXPECT_EQ(central->InitializeCalls(), 0);
    EXPECT_EQ(central->ScanStarts(), 0);
    WaitHome();
    AcceptAgreementIfShown();
    EXPECT_EQ(central->InitializeCalls(), 1);
    EXPECT_EQ(central->ScanStarts(), 1);
    ASSERT_TRUE(ScanFinds(1, 1));
}

// What a unit says of itself is shown as it is, never as markup, and without control characters.
TEST_F(HomeStart, AUnitsIdentifierIsListedAsPlainText) {
    scenes.LoadSceneNow(ALIGNMENT_SCENE);
    WaitHome();
    AcceptAgreementIfShown();
    const std::string odd("C4:<H1>WWWWWW\0\x1b\x7f", 16);
    Panel()->AddDevice(AoDeviceType::Aos, odd);
    const auto items = Panel()->Selection()->ListS()->Items();
    ASSERT_FALSE(items.empty());
    auto* label = items.back()->Q<platform::ui::Label>();
    ASSERT_NE(label, nullptr);
    EXPECT_FALSE(label->RichTextEnabled()) << "a tag in it is no heading";
    EXPECT_TRUE(label->Text().endsWith(". <H1>WWWWWW")) << label->Text().toStdString();
    for (QChar c : label->Text()) EXPECT_NE(c.category(), QChar::Other_Control) << int(c.unicode());
}

}  // namespace
}  // namespace HomeTest
