#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace zepa::testing {

// An HTTP/1.0 server on 127.0.0.1 whose every answer a test writes: status, body, the
// announced length, a drop after some bytes, a slow body. It runs on threads of its own,
// so it answers while the test's main thread serves the event loop, and it records the
// path and User-Agent of each request.
class ScriptedHttpServer {
public:
    struct Answer {
        int status = 200;
        QByteArray body;
        QString file;                 ///< served with sendfile instead of `body`
        std::optional<qint64> length; ///< announced Content-Length; the real one if unset
        bool announceLength = true;
        std::optional<qint64> dropAfter; ///< close the connection after this many body bytes
        int chunk = 0;                   ///< with `pauseMs`: bytes per piece of a slow body
        int pauseMs = 0;
        QByteArray contentType = "application/octet-stream";
        QByteArray location;    ///< sent as "Location:" when set: a redirect
        bool anyOrigin = false; ///< readable by a script of any page, a local one's too

        static Answer redirectTo(const QByteArray& address) {
            Answer a;
            a.status = 302;
            a.location = address;
            return a;
        }

        static Answer with(int status, const QByteArray& body) {
            Answer a;
            a.status = status;
            a.body = body;
            return a;
        }
        static Answer ofFile(const QString& path) {
            Answer a;
            a.file = path;
            return a;
        }
        Answer slow(int bytesPerPiece, int pause) const {
            Answer a = *this;
            a.chunk = bytesPerPiece;
            a.pauseMs = pause;
            return a;
        }
        Answer droppedAfter(qint64 bytes) const {
            Answer a = *this;
            a.dropAfter = bytes;
            return a;
        }
        Answer announcing(qint64 bytes) const {
            Answer a = *this;
            a.length = bytes;
            return a;
        }
        Answer as(const QByteArray& type) const {
            Answer a = *this;
            a.contentType = type;
            return a;
        }
        Answer forAnyOrigin() const {
            Answer a = *this;
            a.anyOrigin = true;
            return a;
        }
        Answer withoutLength() const {
            Answer a = *this;
            a.announceLength = false;
            return a;
        }
    };
    struct Request {
        QString path;
        QByteArray userAgent;
    };

    ScriptedHttpServer();
    ~ScriptedHttpServer();
    ScriptedHttpServer(const ScriptedHttpServer&) = delete;
    ScriptedHttpServer& operator=(const ScriptedHttpServer&) = delete;

    // A path without an answer of its own takes the answer of the path before its "?".
    void answer(const QString& path, const Answer& answer);
    QString url(const QString& path) const;
    std::vector<Request> requests() const;
    int requestCount(const QString& path) const;
    // Connections that are still being answered.
    int busy() const { return busy_; }

private:
    void serve(int client);
    int listener_ = -1;
    quint16 port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> busy_{0};
    std::thread acceptor_;
    mutable std::mutex mutex_;
    std::map<QString, Answer> answers_;
    std::vector<Request> requests_;
    std::vector<std::thread> workers_;
};

// Proxy variables of the environment would send the tests' requests elsewhere.
void clearProxyVariables();

} // namespace zepa::testing
