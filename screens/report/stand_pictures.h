#pragma once
// The report pictures taken from the 3D stand: the side view through the main camera, rendered
// off screen, and the flat machine pictures the stand view holds.
#include <QImage>
#include <QSize>
#include <functional>
#include <memory>
#include <optional>

#include "platform/scene3d/camera_rig.h"
#include "platform/scene3d/node.h"
#include "screens/report/report_images.h"
#include "screens/flow/screen.h"

class MeasuringStandView;

namespace BasicAlignment {
class ScreenManager;
}
namespace Stand {
class StandWorld;
}
namespace platform::view3d {
class SceneView;
}

namespace Report {

class StandPictureSource : public ReportPictureSource {
public:
    static constexpr float SETTLED_WEIGHT = 0.95f;

    // view: the 3D view to render through when a picture is taken (null: none can be rendered).
    // Once the stand is gone with its scene the camera stays put, the blend counts as settled
    // and no picture comes back.
    StandPictureSource(MeasuringStandView& stand, std::function<platform::view3d::SceneView*()> view);

    void RotateToSideView(bool disableTween) override;
    void RotateToPresentationView(bool disableTween) override;
    bool CameraBlendSettled() const override;
    QSize ScreenSize() const override;
    platform::Task<QImage> TakeScreenshot(QSize size) override;
    QImage Sprite(StandSprite sprite) const override;

    // The main camera's pose now: what the rig last copied to it; none without a stand or rig.
    std::optional<platform::scene3d::CameraPose> ShotPose() const;
    static bool BlendSettled(const platform::scene3d::CameraRig& rig);
    // The stand's picture for a sprite; none when the stand has no such picture now.
    static std::optional<platform::scene3d::Sprite> SpriteOf(const MeasuringStandView& stand, StandSprite sprite);
    // The sprite's part of its image at the sprite's size; null when the image cannot be read.
    static QImage Load(const platform::scene3d::Sprite& sprite);

private:
    platform::scene3d::CameraRig* Rig() const;

    BasicAlignment::LiveRef<MeasuringStandView> _stand;
    std::function<platform::view3d::SceneView*()> _view;
};

// Lets the pictures be taken from the world's stand and view; the setup picture only while the
// manager's setup screen is the current one.
void InstallStandPictures(ReportImages& images, Stand::StandWorld& world, BasicAlignment::ScreenManager& screens);
// The same for the page host's pictures; false when there is no host.
bool InstallStandPictures(Stand::StandWorld& world, BasicAlignment::ScreenManager& screens);

}  // namespace Report
