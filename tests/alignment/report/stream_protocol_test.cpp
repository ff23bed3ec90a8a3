/*
 * Drives the receiver that puts a file together from page messages: a start with a chunk count and
 * a name, then base64 chunks, then done. Each message goes through Send, and its outcome is
 * compared along with the files on disk and the paths offered to the callback. A file appears only
 * after done, when the announced number of chunks has come and they decode. Refused messages leave
 * a running transfer as it was, whereas a valid new start replaces it.
 */
#include "alignment/report/saving_stream_base64_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "alignment/report/base64.h"
#include "core/storage/scoped_data_folder.h"

namespace {

using Libraries::PageMessage;
using Outcome = Libraries::SavingStreamBase64File::Outcome;

PageMessage Msg(std::map<std::string, std::string> args) { return PageMessage{"stream-file", std::move(args)}; }
// Size stays a text, as in a real page message, so that tests can also send signs, words and
// numbers too large to hold.
PageMessage StartMsg(std::string size, std::string name) { return Msg({{"start", "1"}, {"size", size}, {"filename", name}}); }
PageMessage Data(std::string chunk) { return Msg({{"data", std::move(chunk)}}); }
PageMessage Done() { return Msg({{"done", "1"}}); }

class StreamProtocol : public ::testing::Test {
protected:
    std::filesystem::path Folder() const { return folder.Data() / "export"; }
    std::string Read(const std::string& name) const {
        // Binary mode keeps line ends and control bytes unchanged. A missing file reads as an
        // empty text too, so an empty result alone does not prove that a file was written.
        std::ifstream in(Folder() / name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    size_t FileCount() const {
        // Going through a folder that does not exist would throw, and after refused transfers the
        // export folder may not be there yet. The empty braces in the count stand for the end
        // iterator.
        if (!std::filesystem::exists(Folder())) return 0;
        return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(Folder()), {}));
    }

    // Members are initialized in this order, and the stream needs both others: its folder path
    // comes from this one and its callback appends to the list.
    Libraries::ScopedDataFolder folder;
    std::vector<std::filesystem::path> offered;
    Libraries::SavingStreamBase64File stream{Folder(), [this](const std::filesystem::path& p) { offered.push_back(p); }};
};

TEST_F(StreamProtocol, AssemblesChunksInOrderAndOffersTheFile) {
    const std::string content = "report,\"data\"\n\x01\xff binary";
    const std::string b64 = Libraries::Base64::Encode(content);
    // The 23 bytes of content encode to 32 characters, sent as chunks of 8, 12 and 12. Three
    // chunks are announced to match.
    ASSERT_EQ(stream.Send(StartMsg("3", "job report.csv")), Outcome::Started);
    EXPECT_EQ(stream.Send(Data(b64.substr(0, 8))), Outcome::Stored);
    EXPECT_EQ(stream.Send(Data(b64.substr(8, 12))), Outcome::Stored);
    EXPECT_EQ(stream.Send(Data(b64.substr(20))), Outcome::Stored);
    // Nothing is offered while chunks arrive; the callback runs only once done has saved the file.
    EXPECT_TRUE(offered.empty());
    EXPECT_EQ(stream.Send(Done()), Outcome::Saved);
    EXPECT_EQ(Read("job report.csv"), content);
    ASSERT_EQ(offered.size(), 1u);
    EXPECT_EQ(offered[0], Folder() / "job report.csv");
    EXPECT_FALSE(stream.IsReceiving());
    // After the save, further data or done belong to no transfer.
    EXPECT_EQ(stream.Send(Data("QQ==")), Outcome::Refused);
    EXPECT_EQ(stream.Send(Done()), Outcome::Refused);
    EXPECT_EQ(FileCount(), 1u);
}

TEST_F(StreamProtocol, ArgumentsAreTestedInOrder) {
    // "start" with another value counts as data; a message with none of the keys changes nothing.
    ASSERT_EQ(stream.Send(StartMsg("1", "a.txt")), Outcome::Started);
    // The size of 9 in this message is not taken over: the transfer still expects one chunk, or
    // done could not save below.
    EXPECT_EQ(stream.Send(Msg({{"start", "0"}, {"data", "QUJD"}, {"size", "9"}})), Outcome::Stored);
    EXPECT_EQ(stream.Send(Msg({{"size", "2"}, {"filename", "x"}})), Outcome::Ignored);
    EXPECT_EQ(stream.Send(Msg({{"done", "0"}})), Outcome::Ignored);
    EXPECT_EQ(stream.Send(Done()), Outcome::Saved);
    EXPECT_EQ(Read("a.txt"), "ABC");
}

TEST_F(StreamProtocol, ANewStartDiscardsTheChunksSoFar) {
    ASSERT_EQ(stream.Send(StartMsg("3", "a.txt")), Outcome::Started);
    stream.Send(Data("QUJD"));
    stream.Send(Data("REVG"));
    ASSERT_EQ(stream.Send(StartMsg("1", "b.txt")), Outcome::Started);
    // If the two earlier chunks still counted, this one would go beyond the new count of 1. Only
    // XYZ reaches b.txt, and a.txt is never written.
    stream.Send(Data("WFla"));
    EXPECT_EQ(stream.Send(Done()), Outcome::Saved);
    EXPECT_EQ(Read("b.txt"), "XYZ");
    EXPECT_EQ(FileCount(), 1u);
}

TEST_F(StreamProtocol, FolderPartsAreDroppedFromTheName) {
    for (const auto& [announced, written] : std::vector<std::pair<std::string, std::string>>{
             {"../../etc/passwd", "passwd"}, {"sub/dir/report.pdf", "report.pdf"}, {"..\\..\\x.pdf", "x.pdf"}}) {
        // The same stream serves each round, which shows that it accepts a new start after a save.
        ASSERT_EQ(stream.Send(StartMsg("1", announced)), Outcome::Started) << announced;
        stream.Send(Data("QUJD"));
        ASSERT_EQ(stream.Send(Done()), Outcome::Saved) << announced;
        EXPECT_EQ(Read(written), "ABC") << announced;
    }
    EXPECT_EQ(FileCount(), 3u);
    // Looks one level above the export folder, where a name that kept part of its path could have
    // ended up.
    EXPECT_FALSE(std::filesystem::exists(folder.Data() / "passwd"));
}

// Every refusal leaves the transfer as it was and writes nothing.
TEST_F(StreamProtocol, RefusalsChangeNothing) {
    struct Case {
        const char* what;
        PageMessage message;
    };
    // The sizes cover each way a count can be unusable. The one with 23 digits fits no 64-bit
    // integer, so it must be refused and not wrap to a small count. The names at the end are
    // refused by name alone, with sizes that would be accepted.
    const std::vector<Case> beforeAnyStart{
        {"data before a start", Data("QUJD")},
        {"done before a start", Done()},
        {"negative size", StartMsg("-1", "a.txt")},
        {"size with a sign", StartMsg("+2", "a.txt")},
        {"size not a number", StartMsg("two", "a.txt")},
        {"empty size", StartMsg("", "a.txt")},
        {"size with trailing text", StartMsg("2x", "a.txt")},
        {"size over the cap", StartMsg("1025", "a.txt")},
        {"size overflowing", StartMsg("99999999999999999999999", "a.txt")},
        {"empty name", StartMsg("1", "")},
        {"dot name", StartMsg("1", ".")},
        {"dot dot name", StartMsg("1", "dir/..")},
        {"folder only", StartMsg("1", "dir/")},
        {"the page's own file", StartMsg("1", "WebApp.html")},
        {"a report picture", StartMsg("1", "x/setup.jpg")},
        {"the manual folder", StartMsg("1", "user-manual")},
    };
    // One stream takes the whole list, which works because a refused message leaves it idle for
    // the next case.
    for (const auto& c : beforeAnyStart) {
        EXPECT_EQ(stream.Send(c.message), Outcome::Refused) << c.what;
        EXPECT_FALSE(stream.IsReceiving()) << c.what;
    }
    // Refusals during a transfer keep what it holds.
    ASSERT_EQ(stream.Send(StartMsg("2", "a.txt")), Outcome::Started);
    ASSERT_EQ(stream.Send(Data("QUJD")), Outcome::Stored);
    // A start discards the running transfer only if it is valid itself. This one has a bad size,
    // so the chunk for a.txt stays.
    EXPECT_EQ(stream.Send(StartMsg("x", "b.txt")), Outcome::Refused);
    EXPECT_EQ(stream.Send(Data(std::string(Libraries::SavingStreamBase64File::MAX_CHUNK_BYTES + 4, 'A'))),
              Outcome::Refused);
    EXPECT_EQ(stream.ChunksReceived(), 1u);
    ASSERT_EQ(stream.Send(Data("REVG")), Outcome::Stored);
    // Two chunks were announced and both are in. The third is refused without spoiling the
    // transfer, and the saved file holds only ABCDEF.
    EXPECT_EQ(stream.Send(Data("R0hJ")), Outcome::Refused) << "chunk beyond the count";
    EXPECT_EQ(stream.Send(Done()), Outcome::Saved);
    EXPECT_EQ(Read("a.txt"), "ABCDEF");
    EXPECT_EQ(FileCount(), 1u);
    EXPECT_EQ(offered.size(), 1u);
}

TEST_F(StreamProtocol, AShortTransferIsNeverSavedAsComplete) {
    ASSERT_EQ(stream.Send(StartMsg("3", "short.txt")), Outcome::Started);
    stream.Send(Data("QUJD"));
    stream.Send(Data("REVG"));
    EXPECT_EQ(stream.Send(Done()), Outcome::Refused);
    // The reason names both the chunks received and the chunks announced.
    EXPECT_NE(stream.LastRefusal().find("2 of 3"), std::string::npos) << stream.LastRefusal();
    EXPECT_EQ(FileCount(), 0u);
    EXPECT_TRUE(offered.empty());
    // The missing chunk may still come.
    stream.Send(Data("R0hJ"));
    // The refused done kept the two chunks, so one more completes the count and the same transfer
    // can be saved.
    EXPECT_EQ(stream.Send(Done()), Outcome::Saved);
    EXPECT_EQ(Read("short.txt"), "ABCDEFGHI");
}

TEST_F(StreamProtocol, InvalidBase64WritesNothingAndKeepsTheChunks) {
    ASSERT_EQ(stream.Send(StartMsg("2", "a.txt")), Outcome::Started);
    stream.Send(Data("QU"));
    // Neither chunk is valid base64 by itself, yet both are stored and counted. The refusal comes
    // only with done.
    stream.Send(Data("J*"));
    EXPECT_EQ(stream.Send(Done()), Outcome::Refused);
    EXPECT_EQ(FileCount(), 0u);
    // The count is already full, so another chunk would be refused; a new start is what gets the
    // stream out of this state.
    EXPECT_TRUE(stream.IsReceiving());
    EXPECT_EQ(stream.ChunksReceived(), 2u);
}

TEST_F(StreamProtocol, ATransferOverTheTotalCapIsRefused) {
    const size_t chunk = Libraries::SavingStreamBase64File::MAX_CHUNK_BYTES;
    const size_t fit = Libraries::SavingStreamBase64File::MAX_TOTAL_BYTES / chunk;
    // Announces one chunk more than fits, so that the last one is within the count and only the
    // cap on total bytes can refuse it.
    ASSERT_EQ(stream.Send(StartMsg(std::to_string(fit + 1), "big.bin")), Outcome::Started);
    const std::string block(chunk, 'A');
    for (size_t i = 0; i < fit; ++i) ASSERT_EQ(stream.Send(Data(block)), Outcome::Stored) << i;
    EXPECT_EQ(stream.Send(Data("QUJD")), Outcome::Refused);
    EXPECT_EQ(stream.ChunksReceived(), fit);
}

TEST_F(StreamProtocol, AFailingExportDialogLeavesTheFile) {
    // The callback throws after the file has been written. Send does not pass the exception on and
    // still reports Saved.
    Libraries::SavingStreamBase64File throwing(Folder(), [](const std::filesystem::path&) {
        throw std::runtime_error("no dialog");
    });
    throwing.Send(StartMsg("1", "kept.txt"));
    throwing.Send(Data("QUJD"));
    EXPECT_EQ(throwing.Send(Done()), Outcome::Saved);
    EXPECT_EQ(Read("kept.txt"), "ABC");
}

TEST_F(StreamProtocol, AnEmptyTransferWritesAnEmptyFile) {
    // With no chunks announced the count is met at once, so done may follow the start directly.
    ASSERT_EQ(stream.Send(StartMsg("0", "empty.txt")), Outcome::Started);
    EXPECT_EQ(stream.Send(Done()), Outcome::Saved);
    // Read also returns an empty text for a missing file, so existence has to be checked
    // separately.
    EXPECT_TRUE(std::filesystem::exists(Folder() / "empty.txt"));
    EXPECT_EQ(Read("empty.txt"), "");
}

}  // namespace
