#pragma once
// JSON files of the persistent models and named values, under "<data folder>/Data/"; the exported
// language template under "<data folder>/I18N/". A file's path is the folder, the name and ".txt".
//
// The data folder is the app's (AppPaths), taken at the first use, or the one a test gives; it is
// fixed until it is given again. Every call comes from the main loop; only the write of
// SaveAsync runs on a worker thread.
//
// Writes are atomic: the text goes to a temporary file beside the target, is flushed to disk and
// renamed over the target, so a crash leaves the old file or the new one, never a torn one. When
// several writes of one file are in flight, the one started last wins.
//
// A file that cannot be read, does not parse, or holds values of the wrong type is logged and
// renamed aside to "<name>.corrupt.txt" (or "<name>.corrupt-2.txt", ...); Load then reports no
// file, so the caller starts from its defaults and the user's data is kept for inspection.
//
// A data folder that cannot be made or written (read-only, a file in its place) does not stop the
// app: Initialize logs it once and the models work from memory. The models save through TrySave
// and TrySaveAsync, which then write nothing, and report a failed write to the log instead of
// throwing into the reaction that saved.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "core/ao_option.h"
#include "core/storage/json_fields.h"
#include "platform/core/awaitables.h"
#include "platform/core/task.h"

namespace Libraries {

class SaveSystem {
public:
    // Files larger than this are not model files: they are set aside unread.
    static constexpr std::uintmax_t MAX_FILE_BYTES = 64ull * 1024 * 1024;

    // Fixes another data folder (the folders are made by the next Initialize).
    static void SetDataFolder(const std::filesystem::path& dataFolder);

    // "<data folder>/Data/" and "<data folder>/I18N/".
    static std::string SAVE_FOLDER();
    static std::string I18N_FOLDER();

    // The first call after the data folder is given makes both folders where missing and removes
    // temporary files that a crash in the middle of a save left behind. Only the Data folder
    // decides whether anything can be saved; the I18N folder is made when it can be.
    static void Initialize();
    static bool IsInitialized();
    // False once Initialize found that the data folder cannot be made or written; nothing is
    // saved then. StorageProblem tells why ("" while the folder is usable).
    static bool IsWritable();
    static std::string StorageProblem();

    static std::filesystem::path PathOf(const std::string& name) { return SAVE_FOLDER() + name + ".txt"; }

    // Saving failed in this session: the folder is unusable, or a write failed (a full disk, a
    // folder gone read-only). The user is told once: TakeUserNotice is true the first time it
    // is asked after a failure, and never again in the session.
    static bool SavingFailed();
    static bool TakeUserNotice();
    // Called on the main loop after each failed write has been logged; returns the unsubscribe.
    static std::function<void()> SubscribeSaveFailed(std::function<void()> listener);
    // A failed write of another file of the app (a report picture, a page): logged once until that
    // file is written again, and counted like a model's failed save.
    static void ReportSaveFailed(const std::string& what, const std::string& reason);
    static void ReportSaveSucceeded(const std::string& what);

    // Makes a write fail for the tests: given the temporary file's path, the fault answers an
    // errno (0 writes normally); the first half of the text is written before the failure, as a
    // disk that fills up does. Nothing clears it but another call (with an empty function).
    using WriteFault = std::function<int(const std::filesystem::path&)>;
    static void InjectWriteFault(WriteFault fault);

    // The stored value, or nothing when there is no file (or it was bad and has been set aside).
    // Creates no folder.
    template <class T>
    static AOOption<T> Load(const std::string& name) {
        auto path = PathOf(name);
        auto text = ReadFile(path, name);
        if (!text) return AOOption<T>::None();
        T value{};
        Json::ReadContext ctx;
        if (!Json::ReadText(*text, value, ctx)) {
            SetAside(path, name, ctx.Problems.empty() ? std::string("unreadable") : ctx.Problems.front());
            return AOOption<T>::None();
        }
        return AOOption<T>::Some(std::move(value));
    }

    // Compact JSON, written synchronously. Throws when the file cannot be written.
    template <class T>
    static void Save(const T& saveObj, const std::string& name) {
        WriteFileAtomic(PathOf(name), Json::Dump(Json::ToJson(saveObj)), NextWriteTicket(PathOf(name)));
    }

    // Indented JSON, built at once and written on a worker thread; the task fails with the write's error.
    template <class T>
    static platform::Task<void> SaveAsync(const T& saveObj, const std::string& name) {
        auto path = PathOf(name);
        auto text = Json::Dump(Json::ToJson(saveObj), 2);
        auto ticket = NextWriteTicket(path);
        return platform::RunOnWorker([path, text = std::move(text), ticket] { WriteFileAtomic(path, text, ticket); });
    }

    // Save for the models: nothing while the folder is not writable; a failed write is logged
    // (once until a write of that file succeeds again) and answered with false.
    template <class T>
    static bool TrySave(const T& saveObj, const std::string& name) {
        if (!IsWritable()) return false;
        try {
            Save(saveObj, name);
        } catch (const std::exception& e) {
            NoteWriteFailed(name, e.what());
            return false;
        }
        NoteWriteSucceeded(name);
        return true;
    }

    // SaveAsync for the models, with TrySave's rules; the task never fails.
    template <class T>
    static platform::Task<void> TrySaveAsync(T saveObj, std::string name) {
        if (!IsWritable()) co_return;
        std::string failure;
        try {
            co_await SaveAsync(saveObj, name);
        } catch (const std::exception& e) {
            failure = e.what();
        }
        if (failure.empty()) {
            NoteWriteSucceeded(name);
        } else {
            NoteWriteFailed(name, failure);
        }
    }

    // The general serializer's compact text of the object, to the I18N folder (made when missing).
    template <class T>
    static void SaveLanguageFileTemplate(const T& localization, const std::string& name) {
        std::filesystem::create_directories(I18N_FOLDER());
        std::filesystem::path path = I18N_FOLDER() + name + ".txt";
        WriteFileAtomic(path, Json::Dump(Json::ToJson(localization)), NextWriteTicket(path));
    }

    // Deletes the data folder with everything in it and makes it again, empty; nothing when it
    // does not exist.
    static void ClearAllData();

    // Low-level pieces, public for the storage's own tests and tools.
    // The whole text of a file; nothing when it does not exist or was set aside.
    static std::optional<std::string> ReadFile(const std::filesystem::path& path, const std::string& name);
    // Renames a bad file aside and logs why; returns the new path (empty when the rename failed).
    static std::filesystem::path SetAside(const std::filesystem::path& path, const std::string& name,
                                          const std::string& reason);
    // Orders writes of one path: a write renames its file into place only while its ticket is the
    // newest one handed out for that path.
    static uint64_t NextWriteTicket(const std::filesystem::path& path);
    static void WriteFileAtomic(const std::filesystem::path& path, const std::string& text, uint64_t ticket);
    // An atomic write of any file of the app, in the same way; throws when it cannot be written,
    // leaving the previous file whole and no temporary file behind.
    static void WriteFileAtomic(const std::filesystem::path& path, const std::string& text) {
        WriteFileAtomic(path, text, NextWriteTicket(path));
    }

private:
    static void NoteWriteFailed(const std::string& name, const std::string& reason);
    static void NoteWriteSucceeded(const std::string& name);
};

}  // namespace Libraries
