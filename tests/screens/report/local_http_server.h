#pragma once
// A small HTTP/1.1 server in the test process: answers GET requests from a table of routes, with
// the body sent in a few writes so that the client sees progress, or a connection that breaks
// off half way.
#include <QByteArray>
#include <QHostAddress>
#include <QMap>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>
#include <QTcpServer>
#include <QTcpSocket>
#include <string>

namespace report_test {

class LocalHttpServer {
public:
    struct Route {
        int Status = 200;
        QByteArray Body;
        // Close the connection after half the body although the whole was announced.
        bool BreakOff = false;
        // Between the body's pieces; the client reports progress at most every 100 ms or so.
        int PieceIntervalMs = 0;
        // Takes the request and never answers.
        bool Silent = false;
        // The body one byte at a time, PieceIntervalMs apart.
        bool Trickle = false;
        // The Content-Length sent (-1: the body's size; -2: none, the body ends with the connection).
        qint64 AnnouncedLength = -1;
    };

    LocalHttpServer() {
        _server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = _server.nextPendingConnection()) Serve(socket);
        });
    }

    std::string Base() const { return "http://127.0.0.1:" + std::to_string(_server.serverPort()); }
    void Set(const QByteArray& path, Route route) { _routes[path] = std::move(route); }
    int Hits(const QByteArray& path) const { return _hits.value(path, 0); }
    int TotalHits() const {
        int n = 0;
        for (int h : _hits) n += h;
        return n;
    }

private:
    void Serve(QTcpSocket* socket) {
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            buffer->append(socket->readAll());
            const int end = buffer->indexOf("\r\n\r\n");
            if (end < 0) return;
            const QList<QByteArray> line = buffer->left(buffer->indexOf("\r\n")).split(' ');
            const QByteArray path = line.size() > 1 ? line[1] : QByteArray();
            _hits[path] += 1;
            const Route route = _routes.value(path, Route{404, "not found", false, 0});
            if (route.Silent) return;
            QByteArray head = "HTTP/1.1 " + QByteArray::number(route.Status) + " X\r\nContent-Type: application/pdf\r\n";
            const qint64 length = route.AnnouncedLength == -1 ? route.Body.size() : route.AnnouncedLength;
            if (length >= 0) head += "Content-Length: " + QByteArray::number(length) + "\r\n";
            head += "Connection: close\r\n\r\n";
            socket->write(head);
            const qsizetype sent = route.BreakOff ? route.Body.size() / 2 : route.Body.size();
            // The body goes out in pieces over several turns of the event loop, so the client
            // reads it in parts and reports progress.
            auto pieces = std::make_shared<QList<QByteArray>>();
            const qsizetype step = route.Trickle ? 1 : std::max<qsizetype>(1, route.Body.size() / 4);
            for (qsizetype at = 0; at < sent; at += step) pieces->append(route.Body.mid(at, std::min(step, sent - at)));
            auto next = std::make_shared<std::function<void()>>();
            QPointer<QTcpSocket> guard(socket);
            const int interval = route.PieceIntervalMs;
            *next = [guard, pieces, next, interval] {
                if (!guard) return;
                if (pieces->isEmpty()) {
                    guard->disconnectFromHost();
                    return;
                }
                guard->write(pieces->takeFirst());
                guard->flush();
                QTimer::singleShot(interval, guard, [next] { (*next)(); });
            };
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            (*next)();
        });
    }

    QTcpServer _server;
    QMap<QByteArray, Route> _routes;
    QMap<QByteArray, int> _hits;
};

}  // namespace report_test
