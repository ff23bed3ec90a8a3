/*
 * Proposes a path in the start folder under the exported file's own name, then copies the file to
 * whatever the dialog returns.
 */
#include "screens/report/export_dialog.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QStandardPaths>
#include <stdexcept>

namespace Report {

std::filesystem::path ExportStartFolder() {
    // A start folder that does not exist makes the dialog open in the working folder instead.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QDir().mkpath(documents)) return documents.toStdString();
    return QDir::homePath().toStdString();
}

std::optional<std::filesystem::path> ExportWithSaveDialog(QWidget* parent, const std::filesystem::path& file) {
    const QString name = QString::fromStdString(file.filename().string());
    const QString start = QString::fromStdString(ExportStartFolder().string());
    const QString target = QFileDialog::getSaveFileName(parent, QString(), QDir(start).filePath(name));
    if (target.isEmpty()) return std::nullopt;
    const QString source = QString::fromStdString(file.string());
    // Must come before the removal below: choosing the exported file itself would otherwise delete
    // the only copy. Canonical paths also match when links or ".." spell the same file
    // differently.
    if (QFileInfo(target).canonicalFilePath() == QFileInfo(source).canonicalFilePath()) return file;
    // QFile::copy refuses to overwrite, so an existing target has to be removed first.
    if (QFile::exists(target) && !QFile::remove(target)) throw std::runtime_error("could not replace " + target.toStdString());
    if (!QFile::copy(source, target)) throw std::runtime_error("could not copy to " + target.toStdString());
    return target.toStdString();
}

}  // namespace Report
