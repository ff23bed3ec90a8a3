/*
 * Returns a reader that tries a fixed list of resource paths and gives the text of the first file
 * that opens, or nothing.
 */
#include "platform/qt/qt_text_resources.h"

#include <QFile>

namespace platform {

std::function<std::optional<std::string>(const std::string&)> QtTextResources() {
    return [](const std::string& name) -> std::optional<std::string> {
        if (name.empty() || name.find("..") != std::string::npos) return std::nullopt;
        const QString n = QString::fromStdString(name);
        // The folder counts before the extension: ":/name" without extension still wins over
        // ":/i18n/name.json".
        for (const char* folder : {":/", ":/i18n/"}) {
            for (const char* ext : {".json", ".txt", ""}) {
                QFile file(folder + n + ext);
                if (file.open(QIODevice::ReadOnly)) return file.readAll().toStdString();
            }
        }
        return std::nullopt;
    };
}

}  // namespace platform
