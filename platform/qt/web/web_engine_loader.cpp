#include <QCoreApplication>
#include <QDir>
#include <QLibrary>
#include <QOpenGLContext>
#include <QSurfaceFormat>

#include "platform/core/log.h"
#include "platform/qt/web/web_engine_module.h"

// Qt's global share context (exported by QtGui, declared only in its private headers).
QOpenGLContext* qt_gl_global_share_context();
void qt_gl_set_global_share_context(QOpenGLContext* context);

namespace platform::web {
namespace {

constexpr const char* LOG = "platform.web";

void HostLog(WebEngineModuleHost::Level level, const char* category, const char* text) {
    if (level == WebEngineModuleHost::Level::Warning) {
        platform::Log::Warning(category, text);
    } else {
        platform::Log::Info(category, text);
    }
}

const WebEngineModuleHost HOST{&HostLog};

// The engine draws its pages with OpenGL contexts that share with Qt's global one, which Qt
// makes in the application's constructor only when asked to before it: made here instead, before
// the engine's first view.
void EnsureShareContext() {
    if (qt_gl_global_share_context()) return;
    auto* context = new QOpenGLContext(qApp);
    context->setFormat(QSurfaceFormat::defaultFormat());
    if (!context->create()) {
        Log::Warning(LOG, "no OpenGL context to share: the web engine draws without the GPU");
        delete context;
        return;
    }
    qt_gl_set_global_share_context(context);
}

QStringList ModuleCandidates() {
    QStringList out;
#ifdef AO_WEB_ENGINE_MODULE
    out << QStringLiteral(AO_WEB_ENGINE_MODULE);
#endif
    const QString name = QStringLiteral("ao_web_engine");
    out << QDir(QCoreApplication::applicationDirPath()).filePath(name);
    return out;
}

CreateWebEnginePageViewFunction Load() {
    EnsureShareContext();
    QString errors;
    for (const QString& path : ModuleCandidates()) {
        QLibrary library(path);
        if (!library.load()) {
            errors += "\n  " + library.errorString();
            continue;
        }
        // The module stays loaded for the process's life: the engine cannot be unloaded.
        if (auto entry = reinterpret_cast<CreateWebEnginePageViewFunction>(library.resolve(WEB_ENGINE_MODULE_ENTRY))) {
            Log::Info(LOG, "web engine module loaded from " + library.fileName().toStdString());
            return entry;
        }
        errors += "\n  " + library.errorString();
    }
    Log::Error(LOG, "the web engine module cannot be loaded:" + errors.toStdString());
    return nullptr;
}

}  // namespace

CreateWebEnginePageViewFunction LoadWebEngineModule() {
    static const CreateWebEnginePageViewFunction entry = Load();
    return entry;
}

std::unique_ptr<PageView> CreateWebEnginePageView(QWidget* parent) {
    auto entry = LoadWebEngineModule();
    return std::unique_ptr<PageView>(entry ? entry(parent, &HOST) : nullptr);
}

}  // namespace platform::web
