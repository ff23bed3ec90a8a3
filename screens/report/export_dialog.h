#pragma once
// The system's save dialog for a file a page exported: the user picks where a copy goes.
#include <filesystem>

class QWidget;

namespace Report {

// Copies file where the user chooses; nothing when the dialog is cancelled. Throws when the copy fails.
void ExportWithSaveDialog(QWidget* parent, const std::filesystem::path& file);

}  // namespace Report
