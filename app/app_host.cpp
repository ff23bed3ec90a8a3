/*
 * Opens the main window and turns a 16 ms timer into frame ticks, each carrying the milliseconds
 * since start-up. The log sink and the data folder are set before the first tick can run. The sink
 * is shared by the whole process, so the destructor takes it out again.
 */
#include "app/app_host.h"

#include <QDir>
#include <QLocale>
#include <QLoggingCategory>
#include <QStandardPaths>

#include "core/app_paths.h"
#include "core/log.h"

Q_LOGGING_CATEGORY(lcApp, "arvixoptic")

AppHost::AppHost() : _window(std::make_unique<QMainWindow>()) {
    Libraries::Log::SetSink([](const Libraries::LogLine& line) {
        const QString text = QString::fromStdString(line.Category + ": " + line.Text);
        switch (line.Level) {
            // Without noquote, Qt would print the text in quotation marks and escape its special
            // characters.
            case Libraries::LogLevel::Info: qCInfo(lcApp).noquote() << text; break;
            case Libraries::LogLevel::Warning: qCWarning(lcApp).noquote() << text; break;
            case Libraries::LogLevel::Error: qCCritical(lcApp).noquote() << text; break;
        }
    });

    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(data);
    Libraries::AppPaths::SetDataFolder(data.toStdString());

    _window->setWindowTitle("Arvix Optic");
    _window->setStyleSheet("QMainWindow { background: #121212; }");
    _window->resize(1280, 800);

    // The clock starts before the timer because elapsed() has no valid value until then; 16 ms
    // gives at most about 62 ticks a second.
    _clock.start();
    _timer.setTimerType(Qt::PreciseTimer);
    _timer.setInterval(FRAME_INTERVAL_MS);
    connect(&_timer, &QTimer::timeout, this, [this] { _loop.Tick(_clock.elapsed()); });
    _timer.start();
    Libraries::Log::Info("app", "started, version " + Version() + ", language " + SystemLanguage() +
                                    ", data folder " + data.toStdString());
}

AppHost::~AppHost() {
    _timer.stop();
    Libraries::Log::SetSink({});
}

std::string AppHost::Version() { return AO_APP_VERSION; }

// The locale name has the form language_COUNTRY, so de_DE gives de.
std::string AppHost::SystemLanguage() { return QLocale::system().name().left(2).toStdString(); }
