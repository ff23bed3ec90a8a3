#pragma once
// An HTTP GET whose body goes straight into a file, with progress, awaited on the frame loop.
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

class HttpDownloader {
public:
    virtual ~HttpDownloader() = default;
    // Progress reports are fractions from 0 to 1 (none while the size is unknown). On failure or
    // cancellation the partial file is removed; cancellation ends the task with
    // OperationCanceledException at once.
    virtual Task<DownloadResult> Download(const std::string& url, const std::filesystem::path& file,
                                          std::function<void(double)> progress, CancellationToken token) = 0;
};

std::unique_ptr<HttpDownloader> CreateNetworkDownloader();

}  // namespace platform::download
