#include <QApplication>

#include "app/app_host.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("arvixoptic");
    QApplication::setApplicationVersion(AO_APP_VERSION);
    AppHost host;
    host.Window().show();
    return app.exec();
}
