// The manual button in its three states, as pictures to look at, with the marks that carry the
// state checked by pixel.
#include <gtest/gtest.h>

#include "core/l10n/i18n.h"
#include "core/l10n/text_resources.h"
#include "screens/report/user_manual_btn.h"
#include "tests/ui/kit/gallery_fixture.h"

namespace {

// Puts three manual buttons in one row, forces each into a different download state by direct
// calls, and samples single pixels of the resulting picture. Texts and manual settings are
// installed first, then the buttons are made and taken off the shared events, and only then is a
// state applied. The installed texts are global, so the test ends by installing an empty platform.
struct UserManualBtnGallery : ui_test::Gallery {};

TEST_F(UserManualBtnGallery, States) {
    Internationalization::I18n::Platform texts;
    texts.Resources = Internationalization::FolderTextResources(std::filesystem::path(AO_SOURCE_DIR) / "resources/i18n");
    Internationalization::I18n::Install(texts);
    Internationalization::I18n::Language().Set(Internationalization::I18n::Languages::English);
    Internationalization::I18n::Initialize();
    UserManual::Install({{}, {}, "1.4.2", nullptr});
    auto* row = Row("User manual: downloading 40 %, downloaded, failed");
    auto* downloading = Put(row, new UserManual::Btn());
    auto* downloaded = Put(row, new UserManual::Btn());
    auto* failed = Put(row, new UserManual::Btn({}, true, true));
    // Off the download events: each shows its own state.
    for (auto* b : {downloading, downloaded, failed}) {
        b->Unsubscribe();
    }
    downloading->ApplyStatus(UserManual::StatusType::Downloading);
    // Progress comes after the status, because entering Downloading sets the fill back to zero.
    downloading->ApplyProgress(0.4f);
    downloaded->ApplyStatus(UserManual::StatusType::Downloaded);
    failed->ApplyStatus(UserManual::StatusType::Failed);
    const QImage shot = Shoot("user-manual-button");

    const QRectF fill = downloading->LoaderFilling()->WorldBound();
    ASSERT_GT(fill.width(), 10);
    // The fill is measured against its parent: on a parent 200 wide, 78 to 82 passes.
    EXPECT_NEAR(fill.width(), downloading->LoaderFilling()->parentWidget()->width() * 0.4, 2);
    EXPECT_TRUE(Near(shot.pixelColor(fill.center().toPoint()), QColor("#3D8BFF")));
    const QRectF warning = failed->WarningIcon()->WorldBound();
    EXPECT_TRUE(Near(shot.pixelColor(warning.center().toPoint() + QPoint(0, 5)), QColor("#FFB23F")));
    const QRectF unused = downloaded->WarningIcon()->WorldBound();
    // The same offset from the centre as for the failed button, so the two samples differ only in
    // the state shown.
    EXPECT_FALSE(Near(shot.pixelColor(unused.center().toPoint() + QPoint(0, 5)), QColor("#FFB23F")));
    Internationalization::I18n::Install({});
}

}  // namespace
