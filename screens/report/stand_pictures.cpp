/*
 * Feeds the report's pictures from the running 3D stand. The picture source looks the stand up
 * anew through a live reference on each request, so a stand that has gone leads to a null or
 * default answer. A screenshot goes from the rig's current pose to the view's render, a sprite
 * from the stand's fields to a part cut out of its image file. The install functions bind such a
 * source to the world's stand and hand it over with a check of the setup screen.
 */
#include "screens/report/stand_pictures.h"

#include <QImageReader>
#include <QWidget>

#include "platform/core/log.h"
#include "platform/qt/view3d/scene_view.h"
#include "screens/report/web_app.h"
#include "screens/flow/screen_manager.h"
#include "screens/stand/measuring_stand_view.h"
#include "screens/stand/stand_world.h"

namespace Report {

StandPictureSource::StandPictureSource(MeasuringStandView& stand, std::function<platform::view3d::SceneView*()> view)
    : _stand(&stand), _view(std::move(view)) {}

platform::scene3d::CameraRig* StandPictureSource::Rig() const {
    auto* stand = _stand.Get();
    return stand ? stand->CameraControl().Rig() : nullptr;
}

void StandPictureSource::RotateToSideView(bool disableTween) {
    if (auto* stand = _stand.Get()) stand->CameraControl().RotateToSideView(disableTween);
}

void StandPictureSource::RotateToPresentationView(bool disableTween) {
    if (auto* stand = _stand.Get()) stand->CameraControl().RotateToPresentationView(disableTween);
}

bool StandPictureSource::BlendSettled(const platform::scene3d::CameraRig& rig) {
    return !rig.IsBlending() || rig.BlendProgress() >= 1.0f || rig.BlendWeight() > SETTLED_WEIGHT;
}

bool StandPictureSource::CameraBlendSettled() const {
    auto* rig = Rig();
    // Without a rig there is no blend that could finish, so a caller waiting for it is let
    // through.
    return !rig || BlendSettled(*rig);
}

std::optional<platform::scene3d::CameraPose> StandPictureSource::ShotPose() const {
    auto* rig = Rig();
    if (!rig) return std::nullopt;
    return rig->CurrentPose();
}

QSize StandPictureSource::ScreenSize() const {
    // The widget's size comes first; an empty one, as before layout, falls through to the scene's
    // viewport.
    if (auto* view = _view ? _view() : nullptr; view && view->Widget() && !view->Widget()->size().isEmpty()) {
        return view->Widget()->size();
    }
    auto* stand = _stand.Get();
    const auto viewport = stand ? stand->Scene3d().ViewportSize() : platform::scene3d::Vec2{};
    // Neither a view nor a viewport yet: the window size the app opens with.
    if (viewport.x <= 0 || viewport.y <= 0) return QSize(1280, 800);
    // The casts drop the fraction: a viewport 1920.7 wide gives 1920.
    return QSize(static_cast<int>(viewport.x), static_cast<int>(viewport.y));
}

platform::Task<QImage> StandPictureSource::TakeScreenshot(QSize size) {
    auto* view = _view ? _view() : nullptr;
    const auto pose = ShotPose();
    // Both are needed: the pose says where to look from, the view does the rendering. Nothing is
    // awaited, so the pose is used as it was just read.
    if (!view || !pose) co_return QImage();
    co_return view->Render(*pose, size);
}

std::optional<platform::scene3d::Sprite> StandPictureSource::SpriteOf(const MeasuringStandView& stand,
                                                                      StandSprite sprite) {
    switch (sprite) {
        case StandSprite::HorizontalS: return stand.HorizontalSpriteS;
        case StandSprite::HorizontalM: return stand.HorizontalSpriteM;
        case StandSprite::HorizontalSpacerShaft: return stand.HorizontalSpacerShaftSprite;
        case StandSprite::VerticalS: return stand.VerticalSpriteS;
        case StandSprite::VerticalM: return stand.VerticalSpriteM;
        case StandSprite::VerticalSpacerShaft: return stand.VerticalSpacerShaftSprite;
    }
    // Reached only by a value outside the enumeration. With no default label in the switch,
    // compilers can warn when a new enumerator has no case.
    return std::nullopt;
}

QImage StandPictureSource::Load(const platform::scene3d::Sprite& sprite) {
    if (sprite.Image.empty() || sprite.Width <= 0 || sprite.Height <= 0) return {};
    QImageReader reader(QString::fromStdString(sprite.Image));
    const QImage image = reader.read();
    if (image.isNull()) {
        platform::Log::Warning("report.images", "cannot read " + sprite.Image + ": " + reader.errorString().toStdString());
        return {};
    }
    const QRect part(sprite.RectX, sprite.RectY, sprite.Width, sprite.Height);
    // QImage::copy would fill the area outside the image with blank pixels instead of failing. In
    // an image 100 wide, a part at x 60 with width 50 ends at 110 and is refused here.
    if (!image.rect().contains(part)) {
        platform::Log::Warning("report.images", sprite.Image + " is smaller than its sprite");
        return {};
    }
    return image.copy(part);
}

QImage StandPictureSource::Sprite(StandSprite sprite) const {
    auto* stand = _stand.Get();
    if (!stand) return {};
    const auto found = SpriteOf(*stand, sprite);
    return found ? Load(*found) : QImage();
}

void InstallStandPictures(ReportImages& images, Stand::StandWorld& world, BasicAlignment::ScreenManager& screens) {
    // The view is looked up when a picture is taken: the one showing the stand's scene then.
    BasicAlignment::LiveRef<MeasuringStandView> stand(world.Stand());
    auto source = std::make_shared<StandPictureSource>(*world.Stand(), [stand]() -> platform::view3d::SceneView* {
        auto* live = stand.Get();
        auto* view = platform::view3d::SceneView::Current();
        // Comparing scene addresses keeps a view that shows another scene from being rendered with
        // this stand's camera pose.
        return live && view && &view->GetScene() == &live->Scene3d() ? view : nullptr;
    });
    // A scene load takes the manager down; with it gone no setup screen is current.
    BasicAlignment::LiveRef<BasicAlignment::ScreenManager> manager(&screens);
    images.SetSource(std::move(source), [manager] {
        auto* live = manager.Get();
        return live && live->IsSetupScreenCurrent();
    });
}

bool InstallStandPictures(Stand::StandWorld& world, BasicAlignment::ScreenManager& screens) {
    auto* host = WebApp::Instance();
    if (!host) return false;
    InstallStandPictures(host->Images(), world, screens);
    return true;
}

}  // namespace Report
