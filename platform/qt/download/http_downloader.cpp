#include "platform/qt/download/http_downloader.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include "platform/core/frame_loop.h"

namespace platform::download {
namespace {

class NetworkDownloader : public HttpDownloader {
public:
    Task<DownloadResult> Download(const std::string& url, const std::filesystem::path& file,
                                  std::function<void(double)> progress, CancellationToken token) override {
        token.ThrowIfCancellationRequested();
        auto out = std::make_shared<QFile>(QString::fromStdString(file.string()));
        if (!out->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            co_return DownloadResult{false, 0, "could not open " + file.string()};
        }
        QNetworkRequest request(QUrl(QString::fromStdString(url)));
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        QPointer<QNetworkReply> reply = _manager.get(request);
        TaskCompletionSource<DownloadResult> done;
        auto target = FrameLoop::Current().PostTarget();
        // Replies arrive from Qt's event loop; the awaiting task resumes on the frame loop.
        auto finish = [done, target](DownloadResult r) mutable {
            target->Push([done, r]() mutable { done.TrySetResult(r); });
        };
        QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, out] {
            if (reply) out->write(reply->readAll());
        });
        QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [progress, target](qint64 got, qint64 total) mutable {
            if (total <= 0 || !progress) return;
            const double p = static_cast<double>(got) / static_cast<double>(total);
            target->Push([progress, p] { progress(p); });
        });
        QObject::connect(reply, &QNetworkReply::finished, reply, [reply, out, finish]() mutable {
            if (!reply) return;
            out->write(reply->readAll());
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            DownloadResult r;
            r.HttpStatus = status;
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
        DownloadResult result;
        try {
            result = co_await done.Task();
        } catch (...) {
            unregister();
            throw;
        }
        unregister();
        co_return result;
    }

private:
    QNetworkAccessManager _manager;
};

}  // namespace

std::unique_ptr<HttpDownloader> CreateNetworkDownloader() { return std::make_unique<NetworkDownloader>(); }

}  // namespace platform::download
