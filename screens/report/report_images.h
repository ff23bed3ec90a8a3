#pragma once
// The pictures the report page shows beside its data: "setup.jpg", the machine train seen from the
// side, taken from the 3D view each time the setup screen is entered with a new setup, and the
// two stand pictures put together from the 3D view's sprites.
#include <QImage>
#include <QRect>
#include <QSize>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/task.h"

namespace Report {

enum class StandSprite { HorizontalS, HorizontalM, HorizontalSpacerShaft, VerticalS, VerticalM, VerticalSpacerShaft };

// What the pictures need of the 3D view.
class ReportPictureSource {
public:
    virtual ~ReportPictureSource() = default;
    virtual void RotateToSideView(bool disableTween) = 0;
    virtual void RotateToPresentationView(bool disableTween) = 0;
    // No active camera blend, the blend complete, or its weight above 0.95.
    virtual bool CameraBlendSettled() const = 0;
    virtual QSize ScreenSize() const = 0;
    // The main camera's view rendered at the given size.
    virtual platform::Task<QImage> TakeScreenshot(QSize size) = 0;
    // A null image when the scene has no such sprite.
    virtual QImage Sprite(StandSprite sprite) const = 0;
};

class ReportImages {
public:
    static constexpr const char* SETUP_IMAGE = "setup.jpg";
    static constexpr const char* HORIZONTAL_IMAGE = "horizontal-result.jpg";
    static constexpr const char* VERTICAL_IMAGE = "vertical-result.jpg";
    static constexpr int SETUP_QUALITY = 90;
    static constexpr int SETUP_WIDTH = 1000;
    static constexpr int SETTLE_DELAY_MS = 50;
    static constexpr int AFTER_SHOT_MS = 1000;
    static constexpr float SPRITE_SCALE = 0.2f;

    struct SetupShot {
        QSize Render;
        QRect Crop;
    };

    explicit ReportImages(std::filesystem::path dataFolder) : _dataFolder(std::move(dataFolder)) {}

    // isOnSetupScreen: whether the setup screen is still the current one.
    void SetSource(std::shared_ptr<ReportPictureSource> source, std::function<bool()> isOnSetupScreen);

    // The setup's dimensions and coupling type: "200, 100, 150, 300-Standard".
    static std::string GetSetupImageHash();
    // Rendered 1000 wide at the screen's aspect, cropped to 800 wide from x 140 and to the lower
    // 90 % (the crop in the picture's own coordinates, y from the top).
    static SetupShot SetupShotFor(QSize screen);
    // The images side by side, each scaled to the integer part of scale times its size,
    // bottom-aligned on white; throws when an image is missing, SavePictureError when the file
    // cannot be written.
    static void MergeAndSave(const std::vector<QImage>& images, const std::filesystem::path& file, float scale);

    // A picture that cannot be written is counted as a failed save (SaveSystem::ReportSaveFailed)
    // and the task ends without an error.
    platform::Task<void> CreateSetupImage();
    platform::Task<void> CreateResultImage();

    const std::optional<std::string>& SetupImageHash() const { return _setupImageHash; }
    // While a setup picture is under way: from the turn to the side view until the pause after the
    // shot is over (or the task has given up).
    bool IsTakingSetupImage() const { return _takingSetupImage; }

private:
    std::filesystem::path _dataFolder;
    std::shared_ptr<ReportPictureSource> _source;
    std::function<bool()> _isOnSetupScreen;
    std::optional<std::string> _setupImageHash;
    bool _takingSetupImage = false;
};

// A picture that was made but could not be written to its file.
struct SavePictureError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Writes a JPEG atomically (the previous picture stays whole until the new one is complete);
// throws SavePictureError when it cannot be written.
void SaveJpeg(const QImage& image, const std::filesystem::path& file, int quality);

}  // namespace Report
