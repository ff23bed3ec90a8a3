#include <QApplication>
#include <QFont>

#include "app/alignment_scene.h"
#include "platform/qt/app_host.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("ArvixOptic");
    QApplication::setApplicationVersion(AO_APP_VERSION);
    QApplication::setFont(QFont("DejaVu Sans"));
    platform::AppHost host;
    InstallAppServices(&host, host.Scenes());
    RegisterAlignmentScene(host.Scenes());
    host.Scenes().LoadSceneNow(ALIGNMENT_SCENE);
    return host.Run();
}
