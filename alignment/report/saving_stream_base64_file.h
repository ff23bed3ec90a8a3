#pragma once
// Assembles a file that a page sends as base64 chunks ("stream-file" messages) and writes it into
// the export folder. Input from the page is capped: the announced chunk count, each chunk and the
// total; a transfer that got fewer chunks than it announced is refused, never saved as complete.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "alignment/report/page_message.h"

namespace Libraries {

class SavingStreamBase64File {
public:
    static constexpr size_t MAX_CHUNKS = 1024;
    static constexpr size_t MAX_CHUNK_BYTES = 1024 * 1024;
    static constexpr size_t MAX_TOTAL_BYTES = 64 * 1024 * 1024;
    static constexpr const char* LOG_CATEGORY = "report.stream";

    enum class Outcome { Started, Stored, Saved, Ignored, Refused };

    // exportFolder is created on the first save; onSaved gets the written file (the export dialog),
    // onRefused why a transfer's start or its save was refused (the page is told).
    SavingStreamBase64File(std::filesystem::path exportFolder,
                           std::function<void(const std::filesystem::path&)> onSaved = {},
                           std::function<void(const std::string& reason)> onRefused = {});

    // One "stream-file" message: "start" = "1" first, else "data", else "done" = "1", else ignored.
    Outcome Send(const PageMessage& message);

    Outcome Start(const std::string& size, const std::string& fileName);
    Outcome AddChunk(std::string chunk);
    Outcome Save();

    bool IsReceiving() const { return _chunks.has_value(); }
    size_t ChunksReceived() const { return _currentChunkIndex; }
    const std::string& LastRefusal() const { return _lastRefusal; }
    const std::filesystem::path& ExportFolder() const { return _exportFolder; }

private:
    Outcome Refuse(std::string reason);

    std::filesystem::path _exportFolder;
    std::function<void(const std::filesystem::path&)> _onSaved;
    std::function<void(const std::string&)> _onRefused;
    std::optional<std::vector<std::string>> _chunks;
    size_t _currentChunkIndex = 0;
    size_t _totalBytes = 0;
    std::string _filename;
    std::string _lastRefusal;
};

}  // namespace Libraries
