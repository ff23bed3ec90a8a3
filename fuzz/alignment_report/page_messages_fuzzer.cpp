// The report page's messages: each line of the input is one message text as the web view hands it
// over; parsed messages are fed to one transfer in a scratch export folder.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <unistd.h>

#include "alignment/report/page_message.h"
#include "alignment/report/saving_stream_base64_file.h"
#include "alignment/report/script_text.h"

namespace {

const std::filesystem::path& Scratch() {
    static const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("ao-fuzz-report-" + std::to_string(::getpid()));
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    Libraries::SavingStreamBase64File stream(Scratch(), [](const std::filesystem::path& written) {
        // A written file must lie directly in the export folder.
        if (written.parent_path() != Scratch()) __builtin_trap();
    });
    while (!input.empty()) {
        const size_t end = input.find('\n');
        const std::string_view line = input.substr(0, end);
        input = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
        auto message = Libraries::ParsePageMessage(line);
        if (!message) continue;
        (void)Libraries::ScriptText::Literal(message->Path);
        if (message->Path == "stream-file") stream.Send(*message);
    }
    std::error_code ec;
    std::filesystem::remove_all(Scratch(), ec);
    return 0;
}
