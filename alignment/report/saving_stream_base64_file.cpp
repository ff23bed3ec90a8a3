/*
 * Collects base64 text chunk by chunk, decodes it as a whole and puts the result into the export
 * folder under a checked name. Send routes each message to Start, AddChunk or Save, which share
 * one open transfer: the chunk slots, the next free slot and the running size. Start must come
 * first and Save only after every announced slot is filled. A refusal leaves the open transfer as
 * it was; a successful Save closes it, and a new Start replaces it.
 */
#include "alignment/report/saving_stream_base64_file.h"

#include <charconv>
#include <fstream>
#include <system_error>

#include "alignment/report/base64.h"
#include "alignment/report/export_file_name.h"
#include "platform/core/log.h"

namespace Libraries {

SavingStreamBase64File::SavingStreamBase64File(std::filesystem::path exportFolder,
                                               std::function<void(const std::filesystem::path&)> onSaved,
                                               std::function<void(const std::string&)> onRefused)
    : _exportFolder(std::move(exportFolder)), _onSaved(std::move(onSaved)), _onRefused(std::move(onRefused)) {}

SavingStreamBase64File::Outcome SavingStreamBase64File::Refuse(std::string reason) {
    platform::Log::Warning(LOG_CATEGORY, "stream-file refused: " + reason);
    _lastRefusal = std::move(reason);
    return Outcome::Refused;
}

SavingStreamBase64File::Outcome SavingStreamBase64File::Send(const PageMessage& message) {
    // A refused start or save ends the user's export: the page hears why. A refused chunk shows
    // at the save.
    const auto told = [this](Outcome outcome) {
        // Chunk refusals bypass this helper, so the callback hears only about a start or a save.
        if (outcome == Outcome::Refused && _onRefused) _onRefused(_lastRefusal);
        return outcome;
    };
    const std::string* start = message.Arg("start");
    if (start && *start == "1") {
        const std::string* size = message.Arg("size");
        const std::string* name = message.Arg("filename");
        return told(Start(size ? *size : std::string(), name ? *name : std::string()));
    }
    if (const std::string* data = message.Arg("data")) return AddChunk(*data);
    const std::string* done = message.Arg("done");
    if (done && *done == "1") return told(Save());
    return Outcome::Ignored;
}

SavingStreamBase64File::Outcome SavingStreamBase64File::Start(const std::string& size, const std::string& fileName) {
    size_t count = 0;
    const char* end = size.data() + size.size();
    auto [ptr, ec] = std::from_chars(size.data(), end, count);
    // Comparing ptr with end rejects trailing text such as "12abc", and ec catches a number too
    // large for size_t.
    if (size.empty() || ec != std::errc() || ptr != end) return Refuse("chunk count '" + size + "' is not a decimal integer");
    if (count > MAX_CHUNKS) return Refuse("chunk count " + size + " is over the cap");
    auto name = ExportFileName(fileName);
    if (!name) return Refuse("the file name '" + fileName + "' is not one a report can be saved under");
    // All checks come before this line, so a refused start leaves an earlier transfer intact. A
    // count of 0 still opens a transfer, but one that accepts no chunk.
    _chunks.emplace(count);
    _currentChunkIndex = 0;
    _totalBytes = 0;
    _filename = *name;
    return Outcome::Started;
}

SavingStreamBase64File::Outcome SavingStreamBase64File::AddChunk(std::string chunk) {
    if (!_chunks) return Refuse("chunk without a transfer");
    if (_currentChunkIndex >= _chunks->size()) return Refuse("chunk beyond the announced count");
    if (chunk.size() > MAX_CHUNK_BYTES) return Refuse("chunk over the size cap");
    // The caps count base64 text, not decoded bytes. 64 chunks of the full 1 MiB reach the total
    // exactly, so the next non-empty one is refused although 1024 chunks may be announced.
    if (_totalBytes + chunk.size() > MAX_TOTAL_BYTES) return Refuse("transfer over the size cap");
    _totalBytes += chunk.size();
    (*_chunks)[_currentChunkIndex++] = std::move(chunk);
    return Outcome::Stored;
}

SavingStreamBase64File::Outcome SavingStreamBase64File::Save() {
    if (!_chunks) return Refuse("done without a transfer");
    if (_currentChunkIndex < _chunks->size()) {
        return Refuse("transfer of '" + _filename + "' got " + std::to_string(_currentChunkIndex) + " of " +
                      std::to_string(_chunks->size()) + " chunks");
    }
    std::string joined;
    joined.reserve(_totalBytes);
    // Joining before decoding lets a chunk end in the middle of a four-character base64 group.
    for (const auto& c : *_chunks) joined += c;
    auto bytes = Base64::Decode(joined);
    if (!bytes) return Refuse("transfer of '" + _filename + "' is not valid base64");

    std::error_code ec;
    // The error code is not checked here: if the folder could not be made, opening the file below
    // fails and the save is refused there.
    std::filesystem::create_directories(_exportFolder, ec);
    const auto target = _exportFolder / _filename;
    // The bytes go to a side file first, so a failed write never leaves a partial file under the
    // final name.
    const auto temp = _exportFolder / (_filename + ".part");
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(bytes->data(), static_cast<std::streamsize>(bytes->size()));
        // Flushing before the check brings out errors that buffered data would otherwise hide
        // until the stream closes.
        out.flush();
        if (!out) {
            out.close();
            std::filesystem::remove(temp, ec);
            return Refuse("could not write '" + _filename + "'");
        }
    }
    // The inner block has closed the stream by now, which Windows needs for a rename. An existing
    // file of the same name is replaced.
    std::filesystem::rename(temp, target, ec);
    if (ec) {
        std::filesystem::remove(temp, ec);
        return Refuse("could not write '" + _filename + "'");
    }
    // State is cleared before the callback, so a callback that looks at this object finds no
    // transfer open.
    _chunks.reset();
    _currentChunkIndex = 0;
    _totalBytes = 0;
    if (_onSaved) {
        // The file is already in place, so an exception from the callback is logged and the
        // outcome stays Saved.
        try {
            _onSaved(target);
        } catch (const std::exception& e) {
            platform::Log::Warning(LOG_CATEGORY, std::string("export dialog failed: ") + e.what());
        } catch (...) {
            platform::Log::Warning(LOG_CATEGORY, "export dialog failed");
        }
    }
    return Outcome::Saved;
}

}  // namespace Libraries
