#include <QApplication>
#include <cstdio>

#include "app/alignment_scene.h"
#include "device/link/transport/connection_service.h"
#include "platform/core/awaitables.h"
#include "platform/qt/ble/qt_ble_central.h"
#include "platform/qt/app_host.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("ArvixOptic");
    QApplication::setApplicationVersion(AO_APP_VERSION);
    platform::AppHost::InstallAppFont();
    platform::AppHost host;
    // The units' radio: without an adapter the home screen says so and offers the demo job.
    platform::ble::InstallQtBleCentral();
    InstallAppServices(&host, host.Scenes());
    RegisterAlignmentScene(host.Scenes());
    host.Scenes().LoadSceneNow(ALIGNMENT_SCENE);
    // Start-up measurements: say when the first picture is on screen, then end.
    if (qEnvironmentVariableIsSet("AO_QUIT_AFTER_FIRST_FRAME")) {
        host.FirstFrameShown().Subscribe([&host] {
            std::puts("first-frame");
            std::fflush(stdout);
            host.Quit();
        });
    }
    return host.Run();
}
