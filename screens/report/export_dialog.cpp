#include "screens/report/export_dialog.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QStandardPaths>
#include <stdexcept>

namespace Report {

void ExportWithSaveDialog(QWidget* parent, const std::filesystem::path& file) {
    const QString name = QString::fromStdString(file.filename().string());
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString target = QFileDialog::getSaveFileName(parent, QString(), QDir(documents).filePath(name));
    if (target.isEmpty()) return;
    const QString source = QString::fromStdString(file.string());
    if (QFileInfo(target).canonicalFilePath() == QFileInfo(source).canonicalFilePath()) return;
    if (QFile::exists(target) && !QFile::remove(target)) throw std::runtime_error("could not replace " + target.toStdString());
    if (!QFile::copy(source, target)) throw std::runtime_error("could not copy to " + target.toStdString());
}

}  // namespace Report
