#pragma once
// An HTTP GET whose body goes straight into a file, with progress, awaited on the frame loop.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/core/cancellation.h"
#include "platform/core/task.h"

namespace platform::download {

struct DownloadResult {
    bool Ok = false;
    int HttpStatus = 0;
    std::string Error;
};

// What a peer may cost: a server that never answers, trickles or sends without end is given up
// on. Times are frame-clock milliseconds; 0 leaves that limit off.
struct DownloadLimits {
    // The body's size, announced or received.
    int64_t MaxBytes = 0;
    // Without a single byte for this long.
    int64_t StallTimeoutMs = 0;
    // The whole request, however steadily the bytes come.
    int64_t TotalTimeoutMs = 0;
};

class HttpDownloader {
public:
    virtual ~HttpDownloader() = default;
    // Progress reports are fractions from 0 to 1 (none while the size is unknown). On failure,
    // a limit passed or cancellation the partial file is removed; a limit passed is a failed
    // result that says which; cancellation ends the task with OperationCanceledException at once.
    virtual Task<DownloadResult> Download(const std::string& url, const std::filesystem::path& file,
                                          std::function<void(double)> progress, CancellationToken token,
                                          DownloadLimits limits) = 0;
};

std::unique_ptr<HttpDownloader> CreateNetworkDownloader();

}  // namespace platform::download
