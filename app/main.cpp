#include <QApplication>

#include "app/alignment_scene.h"
#include "app/start_probe.h"
#include "device/link/transport/connection_service.h"
#include "platform/core/awaitables.h"
#include "platform/qt/ble/qt_ble_central.h"
#include "platform/qt/app_host.h"
#include "platform/qt/view3d/scene_view.h"
#include "ui/intro/video_player.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("ArvixOptic");
    QApplication::setApplicationVersion(AO_APP_VERSION);
    platform::AppHost::InstallAppFont();
    // The 3D view and the intro clip's player come after the first picture: the graphics driver
    // and the video library load meanwhile, off the GUI thread.
    platform::view3d::SceneView::PrepareRenderingInBackground();
    VideoPlayer::PrepareBackendInBackground();
    platform::AppHost host;
    InstallAppServices(&host, host.Scenes());
    RegisterAlignmentScene(host.Scenes());
    // The units' radio comes after the first picture, before the scene that uses it: without an
    // adapter the home screen says so and offers the demo job.
    host.FirstFrameShown().SubscribeOnce([] { platform::ble::InstallQtBleCentral(); });
    LoadAlignmentSceneAfterFirstPicture(host);
    // Start-up measurements: when the home screen shows and when it answers input.
    StartProbe::InstallIfAsked(host);
    return host.Run();
}
