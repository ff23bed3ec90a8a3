// The report pictures against a 3D view played by the test.
#include <gtest/gtest.h>

#include <QImage>
#include <cerrno>
#include <fstream>
#include <map>
#include <sstream>

#include "alignment/models/measurement_setup.h"
#include "alignment/models/settings.h"
#include "core/log.h"
#include "core/storage/scoped_data_folder.h"
#include "platform/core/awaitables.h"
#include "platform/core/fake_clock.h"
#include "screens/report/report_images.h"

namespace {

using Report::ReportImages;
using Report::StandSprite;

// Records what the report pictures ask for and answers as the test decides. Camera turns go into
// calls as text and requested sizes into shots, while settled, failShot, screen and sprites are
// plain fields that a test can change even while a picture task is waiting.
class FakeStand : public Report::ReportPictureSource {
public:
    void RotateToSideView(bool disableTween) override { calls.push_back(disableTween ? "side now" : "side"); }
    void RotateToPresentationView(bool disableTween) override {
        calls.push_back(disableTween ? "presentation now" : "presentation");
    }
    bool CameraBlendSettled() const override { return settled; }
    QSize ScreenSize() const override { return screen; }
    platform::Task<QImage> TakeScreenshot(QSize size) override {
        // Recorded before the failure check, so a failed capture counts as well: one failure and
        // one retry make two shots.
        shots.push_back(size);
        if (failShot) co_return QImage();
        QImage image(size, QImage::Format_RGB32);
        image.fill(QColor(40, 80, 160));
        co_return image;
    }
    QImage Sprite(StandSprite sprite) const override {
        auto it = sprites.find(sprite);
        // A sprite that is not in the map comes back as a null image, so erasing an entry plays a
        // picture the stand cannot give.
        return it == sprites.end() ? QImage() : it->second;
    }

    bool settled = false;
    bool failShot = false;
    QSize screen{1280, 800};
    std::vector<std::string> calls;
    std::vector<QSize> shots;
    std::map<StandSprite, QImage> sprites;
};

QImage Solid(int w, int h, QColor c) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(c);
    return image;
}

// Compares channel by channel with a tolerance, because the pictures are read back from JPEG
// files, which do not keep exact colours.
bool Near(QColor a, QColor b, int tol = 24) {
    return std::abs(a.red() - b.red()) <= tol && std::abs(a.green() - b.green()) <= tol && std::abs(a.blue() - b.blue()) <= tol;
}

class ReportImagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        settings.Initialize();
        setup.Initialize();
        // The lambda reads onSetup anew on each call, so a test can leave the setup screen while a
        // task is still waiting.
        images.SetSource(stand, [this] { return onSetup; });
    }
    void Fill() {
        auto& d = setup.Dimensions();
        for (auto f : d.GetAvailableFields()) d.SetFieldValue(f, 100.0f + static_cast<float>(static_cast<int>(f)));
        // A failed assertion ends this helper but not the test that called it.
        ASSERT_TRUE(d.IsFilled());
    }
    // Runs one setup-screen entry to its end, the blend settling after a few frames.
    void Enter() {
        // Cleared again so that a second entry also starts with an unsettled blend.
        stand->settled = false;
        auto task = images.CreateSetupImage();
        clock.RunFrames(6);
        stand->settled = true;
        ASSERT_TRUE(clock.RunUntil(task, 5000));
        // A fault stays inside the task until it is thrown again here; the EXPECT_THROW around
        // Enter depends on it.
        if (task.IsFaulted()) std::rethrow_exception(task.Exception());
    }
    std::filesystem::path File(const char* name) const { return folder.Data() / name; }

    platform::FakeClock clock;
    Libraries::ScopedDataFolder folder;
    Models::Settings settings;
    MeasurementSetup setup;
    std::shared_ptr<FakeStand> stand = std::make_shared<FakeStand>();
    bool onSetup = true;
    // Declared after folder, because members are initialised in that order and the path comes from
    // folder.Data().
    ReportImages images{folder.Data()};
};

TEST(ReportImagesShot, SizeFollowsTheScreen) {
    // Worked for 1280 x 800: the width is fixed at 1000, so the height is 1000 * 800 / 1280 = 625.
    // 90 % of that is 562.5, cut to 562, and the crop starts at 625 - 562 = 63. Across, it takes
    // 800 from x = 140 and leaves 60 on the right.
    struct Case {
        QSize screen;
        QSize render;
        QRect crop;
    };
    // The crop keeps the lower 90 %: its top is the rendering's height less the crop's.
    for (const Case& c : std::vector<Case>{{{1080, 2400}, {1000, 2222}, {140, 223, 800, 1999}},
                                           {{1280, 800}, {1000, 625}, {140, 63, 800, 562}},
                                           {{1920, 1080}, {1000, 562}, {140, 57, 800, 505}}}) {
        const auto shot = ReportImages::SetupShotFor(c.screen);
        EXPECT_EQ(shot.Render, c.render) << c.screen.width();
        EXPECT_EQ(shot.Crop, c.crop) << c.screen.width();
    }
}

TEST_F(ReportImagesTest, TakesTheSetupPictureOncePerSetup) {
    Fill();
    Enter();
    ASSERT_TRUE(std::filesystem::exists(File("setup.jpg")));
    QImage written(QString::fromStdString(File("setup.jpg").string()));
    EXPECT_EQ(written.size(), QSize(800, 562));
    EXPECT_TRUE(Near(written.pixelColor(400, 300), QColor(40, 80, 160)));
    // The camera cuts to the side for the shot and then goes back with a tween.
    EXPECT_EQ(stand->calls, (std::vector<std::string>{"side now", "presentation"}));
    // SetupImageHash is the fingerprint kept from the last picture, while the static
    // GetSetupImageHash gives the one for the current settings and setup. As long as they are
    // equal, no new picture is due.
    EXPECT_EQ(images.SetupImageHash(), ReportImages::GetSetupImageHash());

    Enter();
    EXPECT_EQ(stand->shots.size(), 1u) << "same setup, same picture";
    settings.SetCouplingType(Models::CouplingType::SpacerShaft);
    EXPECT_NE(ReportImages::GetSetupImageHash(), *images.SetupImageHash());
    EXPECT_NE(ReportImages::GetSetupImageHash().find("-SpacerShaft"), std::string::npos);
    Enter();
    EXPECT_EQ(stand->shots.size(), 2u) << "a new coupling type is a new setup";
    // The picture carries the speed and coupling labels: either changed is a new picture.
    setup.SetRpm(3000.0f);
    Enter();
    EXPECT_EQ(stand->shots.size(), 3u) << "a new speed is a new picture";
    setup.SetCoupling(120.0);
    Enter();
    EXPECT_EQ(stand->shots.size(), 4u) << "a new coupling diameter is a new picture";
    Enter();
    EXPECT_EQ(stand->shots.size(), 4u);
}

TEST_F(ReportImagesTest, NoPictureOfAnUnfilledSetup) {
    Enter();
    EXPECT_FALSE(std::filesystem::exists(File("setup.jpg")));
    EXPECT_TRUE(stand->calls.empty()) << "the camera does not move";
}

TEST_F(ReportImagesTest, LeavingTheSetupScreenFirstTakesNoPictureAndKeepsNoFingerprint) {
    Fill();
    // Started by hand instead of through Enter, as the screen has to change before the blend
    // settles. The fake's settled is still false, so the task is waiting when onSetup changes.
    auto task = images.CreateSetupImage();
    clock.RunFrames(6);
    onSetup = false;
    ASSERT_TRUE(clock.RunUntil(task, 5000));
    EXPECT_FALSE(task.IsFaulted());
    EXPECT_TRUE(stand->shots.empty());
    EXPECT_FALSE(std::filesystem::exists(File("setup.jpg")));
    // With no fingerprint kept, the next entry cannot mistake this setup for one already pictured.
    EXPECT_FALSE(images.SetupImageHash());
    onSetup = true;
    Enter();
    EXPECT_EQ(stand->shots.size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(File("setup.jpg")));
}

TEST_F(ReportImagesTest, AFailedCaptureIsTakenAgainNextTime) {
    Fill();
    stand->failShot = true;
    EXPECT_THROW(Enter(), std::runtime_error);
    EXPECT_FALSE(images.SetupImageHash());
    EXPECT_FALSE(std::filesystem::exists(File("setup.jpg")));
    stand->failShot = false;
    Enter();
    EXPECT_EQ(stand->shots.size(), 2u);
    EXPECT_TRUE(std::filesystem::exists(File("setup.jpg")));
}

TEST_F(ReportImagesTest, StandPicturesFollowTheCouplingType) {
    // Sprites are drawn at a fifth of their size: 500 x 300 becomes 100 x 60, 400 x 200 becomes 80
    // x 40, 450 x 250 becomes 90 x 50 and the spacer shaft 20 x 10.
    stand->sprites = {{StandSprite::HorizontalS, Solid(500, 300, Qt::red)},
                      {StandSprite::HorizontalM, Solid(400, 200, Qt::blue)},
                      {StandSprite::HorizontalSpacerShaft, Solid(100, 50, Qt::green)},
                      {StandSprite::VerticalS, Solid(500, 300, Qt::red)},
                      {StandSprite::VerticalM, Solid(450, 250, Qt::blue)},
                      {StandSprite::VerticalSpacerShaft, Solid(100, 50, Qt::green)}};
    auto task = images.CreateResultImage();
    ASSERT_TRUE(clock.RunUntil(task, 1000));
    ASSERT_FALSE(task.IsFaulted());
    QImage horizontal(QString::fromStdString(File("horizontal-result.jpg").string()));
    QImage vertical(QString::fromStdString(File("vertical-result.jpg").string()));
    // The width is the sum of the parts and the height that of the tallest. The spacer sprites are
    // available here too, but the coupling type set at the start leaves them out.
    EXPECT_EQ(horizontal.size(), QSize(100 + 80, 60));
    EXPECT_EQ(vertical.size(), QSize(100 + 90, 60));
    // Bottom-aligned on white: above the shorter movable machine the picture is white.
    EXPECT_TRUE(Near(horizontal.pixelColor(140, 5), Qt::white));
    // The movable machine covers x 100 to 179 and y 20 to 59, so this point lies inside it.
    EXPECT_TRUE(Near(horizontal.pixelColor(140, 55), Qt::blue));
    EXPECT_TRUE(Near(horizontal.pixelColor(50, 30), Qt::red));

    settings.SetCouplingType(Models::CouplingType::SpacerShaft);
    task = images.CreateResultImage();
    ASSERT_TRUE(clock.RunUntil(task, 1000));
    horizontal.load(QString::fromStdString(File("horizontal-result.jpg").string()));
    EXPECT_EQ(horizontal.size(), QSize(100 + 20 + 80, 60));
    // The spacer shaft covers x 100 to 119 in the lowest ten rows.
    EXPECT_TRUE(Near(horizontal.pixelColor(110, 55), Qt::green));

    stand->sprites.erase(StandSprite::VerticalSpacerShaft);
    // Removed first, since the file from the earlier run would hide whether the faulted task wrote
    // one.
    std::filesystem::remove(File("vertical-result.jpg"));
    task = images.CreateResultImage();
    ASSERT_TRUE(clock.RunUntil(task, 1000));
    EXPECT_TRUE(task.IsFaulted());
    EXPECT_FALSE(std::filesystem::exists(File("vertical-result.jpg")));
}

// Maps file names to their bytes, so one comparison finds changed content as well as added or lost
// files.
std::map<std::string, std::string> Contents(const std::filesystem::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        files[entry.path().filename().string()] = text.str();
    }
    return files;
}

TEST_F(ReportImagesTest, PicturesThatCannotBeWrittenKeepTheOldOnesWholeAndAreToldNotThrown) {
    stand->sprites = {{StandSprite::HorizontalS, Solid(500, 300, Qt::red)},
                      {StandSprite::HorizontalM, Solid(400, 200, Qt::blue)},
                      {StandSprite::VerticalS, Solid(500, 300, Qt::red)},
                      {StandSprite::VerticalM, Solid(450, 250, Qt::blue)}};
    auto task = images.CreateResultImage();
    ASSERT_TRUE(clock.RunUntil(task, 1000));
    ASSERT_FALSE(task.IsFaulted());
    Fill();
    Enter();
    const auto before = Contents(folder.Data());
    ASSERT_GT(before.at("horizontal-result.jpg").size(), 0u);
    ASSERT_GT(before.at("setup.jpg").size(), 0u);

    // A different colour makes the new picture differ from the old one; otherwise equal bytes
    // would not prove that the old file was kept.
    stand->sprites[StandSprite::HorizontalM] = Solid(400, 200, Qt::green);
    Libraries::Log::ScopedCapture log;
    {
        // A full disk.
        Libraries::ScopedWriteFault full(ENOSPC);
        task = images.CreateResultImage();
        platform::Forget(task, "result pictures");
        ASSERT_TRUE(clock.RunUntil(task, 1000));
        EXPECT_FALSE(task.IsFaulted());
        // The dimensions are part of the fingerprint, so a changed value makes Enter take a shot
        // and reach the failing write.
        setup.Dimensions().SetFieldValue(setup.Dimensions().GetAvailableFields().front(), 321.0f);
        ASSERT_NO_THROW(Enter());
    }
    // The previous pictures are whole; no empty or temporary file is left.
    EXPECT_EQ(Contents(folder.Data()), before);
    EXPECT_TRUE(Libraries::SaveSystem::TakeUserNotice());
    // The setup picture that was not written is taken again next time.
    const size_t shots = stand->shots.size();
    Enter();
    EXPECT_EQ(stand->shots.size(), shots + 1);

    // A data folder that cannot be made.
    std::ofstream(folder.Root() / "taken") << "x";
    ReportImages blocked{folder.Root() / "taken" / "Data"};
    blocked.SetSource(stand, [] { return true; });
    task = blocked.CreateResultImage();
    platform::Forget(task, "result pictures");
    ASSERT_TRUE(clock.RunUntil(task, 1000));
    EXPECT_FALSE(task.IsFaulted());

    int told = 0;
    for (const auto& line : log.Lines()) {
        EXPECT_EQ(line.Text.find("Unhandled exception"), std::string::npos) << line.Text;
        // Adds one for a matching line. Storing horizontal-result.jpg fails twice, on the full
        // disk and in the blocked folder, yet one line is expected for both.
        told += line.Text.find("could not save horizontal-result.jpg") != std::string::npos;
    }
    EXPECT_EQ(told, 1) << "logged once until the picture is written again";
}

}  // namespace
