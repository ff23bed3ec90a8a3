#include "screens/report/report_images.h"

#include <QBuffer>
#include <QPainter>
#include <stdexcept>

#include "alignment/models/measurement_setup.h"
#include "alignment/models/number_text.h"
#include "alignment/models/settings.h"
#include "core/storage/save_system.h"
#include "platform/core/awaitables.h"
#include "platform/core/log.h"

namespace Report {

void SaveJpeg(const QImage& image, const std::filesystem::path& file, int quality) {
    if (image.isNull()) throw std::runtime_error("no picture for " + file.string());
    // Encoded in memory first: the image writer does not see a write error of its file (a full
    // disk gave an empty picture), the storage's own writer does and keeps the old picture.
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "JPG", quality)) throw std::runtime_error("could not encode " + file.string());
    try {
        std::filesystem::create_directories(file.parent_path());
        Libraries::SaveSystem::WriteFileAtomic(file, std::string(encoded.constData(), static_cast<size_t>(encoded.size())));
    } catch (const std::exception& e) {
        throw SavePictureError("could not write " + file.string() + ": " + e.what());
    }
}

namespace {

// A picture that cannot be written is an expected failure (a full disk, a folder that cannot be
// made): it is counted as a failed save, which tells the user, and the job goes on without it.
bool SavedOrReported(const char* what, const std::function<void()>& save) {
    try {
        save();
    } catch (const SavePictureError& e) {
        Libraries::SaveSystem::ReportSaveFailed(what, e.what());
        return false;
    }
    Libraries::SaveSystem::ReportSaveSucceeded(what);
    return true;
}

}  // namespace

void ReportImages::SetSource(std::shared_ptr<ReportPictureSource> source, std::function<bool()> isOnSetupScreen) {
    _source = std::move(source);
    _isOnSetupScreen = std::move(isOnSetupScreen);
}

std::string ReportImages::GetSetupImageHash() {
    const auto* setup = MeasurementSetup::Instance();
    const auto* settings = Models::Settings::Instance();
    const bool spacer = settings && settings->CouplingType() == Models::CouplingType::SpacerShaft;
    // The picture shows the speed and coupling labels too: a new speed or diameter is a new picture.
    std::string shown;
    if (setup) {
        shown = setup->Dimensions().ToString() + "; " + Models::NumberText::UpToFourDecimals(setup->Rpm()) + " rpm; " +
                setup->FormatCoupling();
    }
    return shown + "-" + (spacer ? "SpacerShaft" : "Standard");
}

ReportImages::SetupShot ReportImages::SetupShotFor(QSize screen) {
    const float aspect = static_cast<float>(screen.width()) / static_cast<float>(screen.height());
    const int h = static_cast<int>(static_cast<float>(SETUP_WIDTH) / aspect);
    // The crop is laid out from the picture's lower edge: the top tenth, above the stand, goes.
    const int cropHeight = static_cast<int>(0.9f * static_cast<float>(h));
    return {QSize(SETUP_WIDTH, h), QRect(140, h - cropHeight, 800, cropHeight)};
}

void ReportImages::MergeAndSave(const std::vector<QImage>& images, const std::filesystem::path& file, float scale) {
    std::vector<QImage> scaled;
    int width = 0, height = 0;
    for (const auto& image : images) {
        if (image.isNull()) throw std::runtime_error("a stand sprite is missing for " + file.filename().string());
        const QSize size(static_cast<int>(scale * static_cast<float>(image.width())),
                         static_cast<int>(scale * static_cast<float>(image.height())));
        scaled.push_back(image.scaled(size.expandedTo(QSize(1, 1)), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        width += scaled.back().width();
        height = std::max(height, scaled.back().height());
    }
    if (scaled.empty()) throw std::runtime_error("no sprites for " + file.filename().string());
    QImage merged(width, height, QImage::Format_RGB32);
    merged.fill(Qt::white);
    QPainter painter(&merged);
    int x = 0;
    for (const auto& image : scaled) {
        painter.drawImage(x, height - image.height(), image);
        x += image.width();
    }
    painter.end();
    SaveJpeg(merged, file, -1);
}

platform::Task<void> ReportImages::CreateSetupImage() {
    const std::string fingerprint = GetSetupImageHash();
    const auto* setup = MeasurementSetup::Instance();
    if (!setup || !setup->Dimensions().IsFilled() || fingerprint == _setupImageHash || _takingSetupImage) co_return;
    if (!_source) throw std::runtime_error("no 3D view for the setup picture");
    auto source = _source;
    _takingSetupImage = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{_takingSetupImage};

    source->RotateToSideView(true);
    co_await platform::Delay(SETTLE_DELAY_MS);
    const auto onSetup = [this] { return !_isOnSetupScreen || _isOnSetupScreen(); };
    co_await platform::WaitUntil([&] { return source->CameraBlendSettled() || !onSetup(); });
    if (!onSetup()) {
        // Another screen's camera is live by now: its picture would not show the setup.
        platform::Log::Info("report.images", "setup screen left before its picture was taken");
        co_return;
    }
    const SetupShot shot = SetupShotFor(source->ScreenSize());
    const QImage picture = co_await source->TakeScreenshot(shot.Render);
    if (picture.isNull()) throw std::runtime_error("the setup picture came back empty");
    // Only a written picture counts; a failed one is taken again on the next entry.
    if (SavedOrReported(SETUP_IMAGE, [&] { SaveJpeg(picture.copy(shot.Crop), _dataFolder / SETUP_IMAGE, SETUP_QUALITY); })) {
        _setupImageHash = fingerprint;
    }
    source->RotateToPresentationView(false);
    co_await platform::Delay(AFTER_SHOT_MS);
}

platform::Task<void> ReportImages::CreateResultImage() {
    if (!_source) throw std::runtime_error("no 3D view for the stand pictures");
    auto source = _source;
    const auto* settings = Models::Settings::Instance();
    const bool spacer = settings && settings->CouplingType() == Models::CouplingType::SpacerShaft;
    std::vector<QImage> horizontal{source->Sprite(StandSprite::HorizontalS)};
    std::vector<QImage> vertical{source->Sprite(StandSprite::VerticalS)};
    if (spacer) {
        horizontal.push_back(source->Sprite(StandSprite::HorizontalSpacerShaft));
        vertical.push_back(source->Sprite(StandSprite::VerticalSpacerShaft));
    }
    horizontal.push_back(source->Sprite(StandSprite::HorizontalM));
    vertical.push_back(source->Sprite(StandSprite::VerticalM));
    if (!SavedOrReported(HORIZONTAL_IMAGE, [&] { MergeAndSave(horizontal, _dataFolder / HORIZONTAL_IMAGE, SPRITE_SCALE); })) {
        co_return;
    }
    co_await platform::NextFrame();
    SavedOrReported(VERTICAL_IMAGE, [&] { MergeAndSave(vertical, _dataFolder / VERTICAL_IMAGE, SPRITE_SCALE); });
}

}  // namespace Report
