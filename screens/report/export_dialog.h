#pragma once
// The system's save dialog for a file a page exported: the user picks where a copy goes.
#include <filesystem>
#include <optional>

class QWidget;

namespace Report {

// Where the dialog opens: the user's documents folder (made when missing), else the home folder;
// never the app's working folder.
std::filesystem::path ExportStartFolder();

// Copies file where the user chooses and answers where; none when the dialog is cancelled.
// Throws when the copy fails.
std::optional<std::filesystem::path> ExportWithSaveDialog(QWidget* parent, const std::filesystem::path& file);

}  // namespace Report
