/*
 * Downloads a URL into a file piece by piece, under optional limits on size, total time and
 * silence. Qt's reply signals write the data and count it in a shared counter, which a watcher
 * coroutine compares with the frame clock. A download can end by finishing, by passing a limit or
 * by cancellation, and each way settles the same completion source the caller's task awaits.
 * Whenever a started download does not succeed, the file is removed.
 */
#include "platform/qt/download/http_downloader.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include "platform/core/awaitables.h"
#include "platform/core/frame_loop.h"

namespace platform::download {
namespace {

// Gives up on a request that has passed a time limit: tested once a frame on the frame clock, so
// a stalled or trickling peer ends the download after the same frame time however slow the
// machine is.
Task<void> WatchTime(std::shared_ptr<int64_t> received, DownloadLimits limits, std::function<void(std::string)> giveUp,
                     CancellationToken stop) {
    // The parameters are taken by value because this coroutine runs on its own beside the
    // download; the shared counter is its only view of the progress.
    FrameLoop& loop = FrameLoop::Current();
    const int64_t start = loop.NowMs();
    int64_t lastBytes = *received;
    int64_t lastChange = start;
    std::string why;
    co_await WaitUntil(
        [&] {
            const int64_t now = loop.NowMs();
            // Any new byte restarts the stall clock but not the total one, so a trickling peer
            // still meets the total limit. With a stall limit of 10000 and the last change seen at
            // 4000, the wait ends on the first frame at or after 14000.
            if (*received != lastBytes) {
                lastBytes = *received;
                lastChange = now;
            }
            // A limit of 0 is switched off. When both limits pass in the same frame, the total one
            // gives the reason.
            if (limits.TotalTimeoutMs > 0 && now - start >= limits.TotalTimeoutMs) {
                why = "no complete answer within " + std::to_string(limits.TotalTimeoutMs / 1000) + " s";
                return true;
            }
            if (limits.StallTimeoutMs > 0 && now - lastChange >= limits.StallTimeoutMs) {
                why = "no data for " + std::to_string(limits.StallTimeoutMs / 1000) + " s";
                return true;
            }
            return false;
        },
        stop);
    giveUp(why);
}

class NetworkDownloader : public HttpDownloader {
public:
    Task<DownloadResult> Download(const std::string& url, const std::filesystem::path& file,
                                  std::function<void(double)> progress, CancellationToken token,
                                  DownloadLimits limits) override {
        // Checked before the file is opened: opening truncates, and a call that is already
        // cancelled must not empty an existing file.
        token.ThrowIfCancellationRequested();
        auto out = std::make_shared<QFile>(QString::fromStdString(file.string()));
        if (!out->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            co_return DownloadResult{false, 0, "could not open " + file.string()};
        }
        QNetworkRequest request(QUrl(QString::fromStdString(url)));
        // Follows redirects, but not from https down to http.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        // The QPointer turns null when the reply is deleted, which the lambdas below test before
        // they touch it.
        QPointer<QNetworkReply> reply = _manager.get(request);
        TaskCompletionSource<DownloadResult> done;
        auto target = FrameLoop::Current().PostTarget();
        auto received = std::make_shared<int64_t>(0);
        // Replies arrive from Qt's event loop; the awaiting task resumes on the frame loop.
        auto finish = [done, target](DownloadResult r) mutable {
            target->Push([done, r]() mutable { done.TrySetResult(r); });
        };
        // A limit passed: the reply says nothing more, the partial file goes, the result says why.
        auto giveUp = [reply, out, finish](std::string why) mutable {
            if (reply) {
                // abort() emits finished at once. Without disconnecting first, the finished
                // handler would run and report a result of its own in place of why.
                reply->disconnect();
                reply->abort();
                reply->deleteLater();
            }
            out->close();
            out->remove();
            finish(DownloadResult{false, 0, std::move(why)});
        };
        // Reaching the cap exactly is allowed. With a cap of 1000 and 900 bytes received, a piece
        // of 100 passes, while one of 200 makes 1100 and ends the download unwritten.
        const auto overCap = [limits](int64_t bytes) { return limits.MaxBytes > 0 && bytes > limits.MaxBytes; };
        const std::string capText = "the answer is over " + std::to_string(limits.MaxBytes) + " bytes";
        // Each piece is counted before it is written: an endless body stops at the cap.
        auto take = [reply, out, received, overCap, capText, giveUp]() mutable {
            if (!reply) return false;
            const QByteArray piece = reply->readAll();
            *received += piece.size();
            if (overCap(*received)) {
                giveUp(capText);
                return false;
            }
            out->write(piece);
            return true;
        };
        QObject::connect(reply, &QNetworkReply::readyRead, reply, [take]() mutable { take(); });
        QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                         [progress, target, overCap, capText, giveUp](qint64 got, qint64 total) mutable {
                             // An announced size over the cap is refused before the body comes.
                             if (overCap(total)) {
                                 giveUp(capText);
                                 return;
                             }
                             // Qt gives -1 as the total when the size is not announced; no
                             // fraction can be formed then. Otherwise 250 of 1000 bytes gives
                             // 0.25, reported on the frame loop.
                             if (total <= 0 || !progress) return;
                             const double p = static_cast<double>(got) / static_cast<double>(total);
                             target->Push([progress, p] { progress(p); });
                         });
        QObject::connect(reply, &QNetworkReply::finished, reply, [reply, out, finish, take]() mutable {
            if (!reply) return;
            // Collects the bytes that came after the last readyRead. False means the cap was
            // passed and giveUp has already cleaned up and reported.
            if (!take()) return;
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            DownloadResult r;
            r.HttpStatus = status;
            // An answer without an HTTP status reads as 0 and fails the range test. The flush
            // comes last and is tried only when all else succeeded.
            r.Ok = reply->error() == QNetworkReply::NoError && status >= 200 && status < 300 && out->flush();
            if (!r.Ok) r.Error = reply->error() != QNetworkReply::NoError ? reply->errorString().toStdString()
                                                                          : "HTTP status " + std::to_string(status);
            out->close();
            if (!r.Ok) out->remove();
            reply->deleteLater();
            finish(r);
        });
        auto unregister = token.Register([reply, out, done, target]() mutable {
            if (reply) {
                reply->disconnect();
                reply->abort();
                reply->deleteLater();
            }
            out->close();
            out->remove();
            done.TrySetCanceled();
        });
        CancellationTokenSource watch;
        // Without any time limit no watcher is started, as it would test each frame for nothing.
        if (limits.StallTimeoutMs > 0 || limits.TotalTimeoutMs > 0) {
            Forget(WatchTime(received, limits, giveUp, watch.Token()), "download time limits");
        }
        DownloadResult result;
        try {
            result = co_await done.Task();
        } catch (...) {
            watch.Cancel();
            unregister();
            throw;
        }
        // Both must be undone on success too: a limit or a cancellation arriving later would
        // otherwise run its cleanup and remove the finished file.
        watch.Cancel();
        unregister();
        co_return result;
    }

private:
    // Shared by all downloads of this object. It is the parent of its replies, so destroying it
    // deletes those still open.
    QNetworkAccessManager _manager;
};

}  // namespace

std::unique_ptr<HttpDownloader> CreateNetworkDownloader() { return std::make_unique<NetworkDownloader>(); }

}  // namespace platform::download
