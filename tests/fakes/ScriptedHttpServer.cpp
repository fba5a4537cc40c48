/*
 * Answers HTTP requests over real loopback sockets from a table the test fills. An accepting
 * thread polls the listener and starts one worker thread per connection. The worker reads the
 * request head, records it, copies the matching answer and sends it, from memory or straight from
 * a file. One mutex guards the answers, the recorded requests and, while connections are accepted,
 * the worker list; the stop flag and the busy count are atomics. The destructor raises the flag,
 * which the polling loops look at between waits.
 */
#include "ScriptedHttpServer.h"

#include <QFile>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zepa::testing {

namespace {

// send() may take only part of the data, so the loop goes on from where it stopped. MSG_NOSIGNAL
// turns a client that has hung up into a false result; without it SIGPIPE would end the test
// process.
bool sendAll(int socket, const char* data, qint64 size) {
    while (size > 0) {
        const ssize_t sent = ::send(socket, data, size_t(size), MSG_NOSIGNAL);
        if (sent <= 0) return false;
        data += sent;
        size -= sent;
    }
    return true;
}

QByteArray reason(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 302:
        return "Found";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

} // namespace

void clearProxyVariables() {
    for (const char* name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy",
                             "ALL_PROXY", "no_proxy", "NO_PROXY"})
        qunsetenv(name);
}

ScriptedHttpServer::ScriptedHttpServer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int yes = 1;
    setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port, so servers can run side by side; getsockname()
    // below reads the number back for url().
    address.sin_port = 0;
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 64);
    socklen_t size = sizeof address;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
    acceptor_ = std::thread([this] {
        while (!stop_) {
            // The wait ends after 50 ms at the latest, so that a raised stop flag is seen even if
            // no client ever connects.
            pollfd waiting{listener_, POLLIN, 0};
            if (poll(&waiting, 1, 50) <= 0) continue;
            const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) continue;
            // Counted before the worker exists, so that busy() already includes a connection whose
            // thread has not begun to run.
            ++busy_;
            const std::lock_guard lock(mutex_);
            workers_.emplace_back([this, client] {
                serve(client);
                --busy_;
            });
        }
    });
}

ScriptedHttpServer::~ScriptedHttpServer() {
    stop_ = true;
    // The acceptor goes first: once it has ended, nothing adds to workers_ and the list can be
    // walked without the lock. Holding the mutex here would deadlock with a worker that waits for
    // it in serve().
    acceptor_.join();
    for (std::thread& worker : workers_)
        worker.join();
    ::close(listener_);
}

void ScriptedHttpServer::answer(const QString& path, const Answer& answer) {
    const std::lock_guard lock(mutex_);
    answers_[path] = answer;
}

QString ScriptedHttpServer::url(const QString& path) const {
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(path);
}

std::vector<ScriptedHttpServer::Request> ScriptedHttpServer::requests() const {
    const std::lock_guard lock(mutex_);
    return requests_;
}

int ScriptedHttpServer::requestCount(const QString& path) const {
    int count = 0;
    // Counts in the copy requests() returns, by the full path: a request for "/a?v=2" does not
    // count for "/a".
    for (const Request& request : requests())
        count += request.path == path ? 1 : 0;
    return count;
}

void ScriptedHttpServer::serve(int client) {
    QByteArray head;
    char buffer[4096];
    while (!head.contains("\r\n\r\n") && head.size() < 65536 && !stop_) {
        pollfd waiting{client, POLLIN, 0};
        if (poll(&waiting, 1, 50) <= 0) continue;
        const ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
        if (got <= 0) break;
        head.append(buffer, got);
    }
    const QList<QByteArray> lines = head.left(head.indexOf("\r\n\r\n")).split('\n');
    Request request;
    // "GET /a?v=2 HTTP/1.1" splits into three parts and the second is the path, query included.
    // value() gives an empty path for a malformed line where an index would fail.
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.path = QString::fromUtf8(first.value(1));
    for (const QByteArray& line : lines)
        if (line.toLower().startsWith("user-agent:")) request.userAgent = line.mid(11).trimmed();
    Answer answer;
    bool known = false;
    {
        // Recording and lookup share one lock, but the answer is copied out, so a slow body does
        // not hold up other connections or a call of answer().
        const std::lock_guard lock(mutex_);
        requests_.push_back(request);
        auto found = answers_.find(request.path);
        if (found == answers_.end()) found = answers_.find(request.path.section(u'?', 0, 0));
        if (found != answers_.end()) {
            answer = found->second;
            known = true;
        }
    }
    if (!known) answer = Answer::with(404, "not here");

    int file = -1;
    qint64 size = answer.body.size();
    if (!answer.file.isEmpty()) {
        file = ::open(QFile::encodeName(answer.file).constData(), O_RDONLY | O_CLOEXEC);
        struct stat info {};
        fstat(file, &info);
        size = info.st_size;
    }
    QByteArray response = "HTTP/1.0 " + QByteArray::number(answer.status) + ' ' +
                          reason(answer.status) + "\r\nContent-Type: " + answer.contentType +
                          "\r\n";
    if (!answer.location.isEmpty()) response += "Location: " + answer.location + "\r\n";
    if (answer.anyOrigin) response += "Access-Control-Allow-Origin: *\r\n";
    if (answer.announceLength)
        response += "Content-Length: " + QByteArray::number(answer.length.value_or(size)) + "\r\n";
    response += "Connection: close\r\n\r\n";
    // Only the body is cut, not the announced length: 1000 bytes with a drop after 300 send 300
    // under a Content-Length of 1000.
    const qint64 limit = std::min(size, answer.dropAfter.value_or(size));
    bool ok = sendAll(client, response.constData(), response.size());
    if (file >= 0) {
        off_t offset = 0;
        // sendfile() moves offset forward itself and may send less than asked, hence the loop.
        while (ok && offset < limit)
            ok = sendfile(client, file, &offset, size_t(limit - offset)) > 0;
        ::close(file);
    } else {
        // Without a chunk size the whole body is one piece. 1000 bytes in chunks of 400 go out as
        // 400, 400 and 200, with a pause after the first two only.
        const int piece = answer.chunk > 0 ? answer.chunk : int(std::max<qint64>(limit, 1));
        for (qint64 at = 0; ok && at < limit && !stop_; at += piece) {
            ok = sendAll(client, answer.body.constData() + at, std::min<qint64>(piece, limit - at));
            if (answer.pauseMs > 0 && at + piece < limit) ::usleep(answer.pauseMs * 1000);
        }
    }
    // A drop mid-body is a reset, as when the server dies; a whole answer ends politely.
    if (answer.dropAfter) {
        // Lingering switched on with a time of zero makes close() send a reset in place of the
        // normal ending.
        linger hard{1, 0};
        setsockopt(client, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    } else {
        ::shutdown(client, SHUT_WR);
    }
    ::close(client);
}

} // namespace zepa::testing
