// The loopback HTTP server of the downloader's tests.
#include "TestHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>

#include "AsciiText.h"
#include "LoopbackPort.h"

namespace vel::testing {

namespace {

// Each write of a generated body takes a slice of at most this many bytes (64 KiB) from one shared
// table, which is why that table is kGeneratedPeriod + kPiece long.
constexpr std::int64_t kPiece = 64 * 1024;
// Writing stops once Qt holds this many unsent bytes for a socket. The bytesWritten signal calls
// SendGenerated again, so a body of gigabytes never sits in memory whole.
constexpr std::int64_t kMaxQueued = 256 * 1024;

// A file that cannot be opened yields an empty array instead of an error.
QByteArray ReadWhole(const std::string& path) {
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The reason phrase of the status line. Any status not listed here gets the placeholder phrase
// "Status".
std::string Reason(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 301:
            return "Moved Permanently";
        case 302:
            return "Found";
        case 401:
            return "Unauthorized";
        case 404:
            return "Not Found";
        case 500:
            return "Internal Server Error";
        default:
            return "Status";
    }
}

}  // namespace

// Sets only the status, body and delay; every other field keeps HttpBehaviour's defaults.
HttpBehaviour Page(const std::string& body, int status, int delayMs) {
    HttpBehaviour b;
    b.status = status;
    b.body = body;
    b.delayMs = delayMs;
    return b;
}

// Respond returns before answering. The connection stays open, its request counted in flight, and
// nothing is ever written.
HttpBehaviour Stalled() {
    HttpBehaviour b;
    b.stall = true;
    return b;
}

// The head announces all 13 bytes of "data and more", but only the first 4 ("data") are written.
// The transfer is never ended, so the client waits for the other 9.
HttpBehaviour StalledBody() {
    HttpBehaviour b = Page("data and more");
    b.stallAt = 4;
    return b;
}

// The bytes go out as they are, with no head built for them. With repeat, they are written again
// and again until the client drops the connection.
HttpBehaviour Raw(const std::string& bytes, bool repeat) {
    HttpBehaviour b;
    b.raw = bytes;
    b.rawForever = repeat;
    return b;
}

// Byte i is GeneratedByte(i), so a test can check any offset of a downloaded file without holding
// the whole body.
std::string GeneratedBody(std::int64_t size) {
    std::string s(static_cast<size_t>(size), '\0');
    for (std::int64_t i = 0; i < size; ++i) s[static_cast<size_t>(i)] = GeneratedByte(i);
    return s;
}

// One client connection: the bytes of the request being read, and the transfer in flight.
struct TestHttpServer::Connection {
    // Bytes read but not parsed yet. Once a tunnel is open, this holds the bytes waiting to be
    // forwarded to it.
    QByteArray pending;
    // Counted in inFlight_ until EndTransfer or the disconnected handler takes it off.
    bool inFlight = false;
    // While set, OnReadyRead only buffers the bytes that arrive, so a pipelined request waits
    // until EndTransfer reschedules the parse.
    bool answering = false;
    bool keepAlive = true;
    // A generated body being sent: the next offset, where it stops, its announced size.
    std::int64_t next = 0;
    // -1: no generated body is pending, and SendGenerated does nothing for it.
    std::int64_t stop = -1;
    bool closeAfter = false;
    bool stallAtStop = false;
    // Raw bytes sent again and again until the client drops the connection.
    std::string rawForever;
    // End the stream without a TLS close once every byte is out.
    bool cutWhenSent = false;
    // The tunnel's connection to its target, once a CONNECT opened it.
    QTcpSocket* tunnel = nullptr;
};

std::string TestHttpServer::TrustedCertificateFile() {
    return std::string(TEST_TLS_FOLDER) + "test-cert.pem";
}

// Listening on port 0 lets the system choose the port, which port() then reports.
TestHttpServer::TestHttpServer(Security security, const std::string& listenAddress)
    : security_(security), address_(listenAddress) {
    if (security == Security::Tls) {
        auto tls = std::make_unique<QSslServer>();
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificate(
            QSslCertificate(ReadWhole(TrustedCertificateFile()), QSsl::Pem));
        configuration.setPrivateKey(QSslKey(
            ReadWhole(std::string(TEST_TLS_FOLDER) + "test-key.pem"), QSsl::Rsa, QSsl::Pem));
        // Clients are not asked for a certificate.
        configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
        tls->setSslConfiguration(configuration);
        server_ = std::move(tls);
    } else {
        server_ = std::make_unique<QTcpServer>();
    }
    // A TLS connection is pending once its handshake is done.
    connect(server_.get(), &QTcpServer::pendingConnectionAvailable, this,
            &TestHttpServer::OnNewConnection);
    // Allows many clients to connect at the same moment without the server pausing its accepts.
    server_->setMaxPendingConnections(1000);
    server_->listen(QHostAddress(QString::fromStdString(listenAddress)), 0);
    // The socket is held for the server's whole life. Its port is kept only when BindLoopback
    // returns a positive number.
    refusingSocket_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int refusing = refusingSocket_ >= 0 ? BindLoopback(refusingSocket_) : -1;
    if (refusing > 0) refusingPort_ = static_cast<quint16>(refusing);
}

// The socket's signals are disconnected first, so the disconnected handler cannot erase from
// connections_ while this loop walks it and deletes the entries.
TestHttpServer::~TestHttpServer() {
    if (refusingSocket_ >= 0) ::close(refusingSocket_);
    for (auto& [socket, connection] : connections_) {
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
        delete connection;
    }
}

void TestHttpServer::Route(const std::string& path, const HttpBehaviour& behaviour) {
    routes_[path] = behaviour;
}

// A prefix that is already routed gets its behaviour replaced in place, so it keeps its place in
// the order that Find checks.
void TestHttpServer::RoutePrefix(const std::string& prefix, const HttpBehaviour& behaviour) {
    for (auto& [p, b] : prefixes_)
        if (p == prefix) {
            b = behaviour;
            return;
        }
    prefixes_.emplace_back(prefix, behaviour);
}

std::string TestHttpServer::Url(const std::string& path) const {
    return (security_ == Security::Tls ? "https://" : "http://") + address_ + ":" +
           std::to_string(port()) + path;
}

int TestHttpServer::RequestsFor(const std::string& path) const {
    const auto it = requestsFor_.find(path);
    return it == requestsFor_.end() ? 0 : it->second;
}

std::vector<std::string> TestHttpServer::AuthorizationsFor(const std::string& path) const {
    const auto it = authorizations_.find(path);
    return it == authorizations_.end() ? std::vector<std::string>() : it->second;
}

// maxInFlight_ restarts from the transfers open now, not from zero, so requests still being
// answered count toward the new maximum.
void TestHttpServer::ResetCounts() {
    requests_ = 0;
    maxInFlight_ = inFlight_;
    requestsFor_.clear();
    authorizations_.clear();
}

// An exact route wins over any prefix. Prefixes are tried in the order they were added, so with
// "/a" added before "/a/b", the path "/a/b/c" gets the behaviour of "/a". A null result makes
// Respond answer 404.
const HttpBehaviour* TestHttpServer::Find(const std::string& path) const {
    const auto it = routes_.find(path);
    if (it != routes_.end()) return &it->second;
    for (const auto& [prefix, behaviour] : prefixes_)
        if (path.rfind(prefix, 0) == 0) return &behaviour;
    return nullptr;
}

// Drains every connection that is pending now. For TLS, a connection only becomes pending after
// its handshake.
void TestHttpServer::OnNewConnection() {
    while (QTcpSocket* socket = server_->nextPendingConnection()) {
        ++connectionsAccepted_;
        // As real servers do: a piece written after a pause goes out at once instead of waiting
        // for the client's delayed acknowledgement of the one before.
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        connections_[socket] = new Connection;
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { OnReadyRead(socket); });
        connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] { SendGenerated(socket); });
        // A client that drops mid-answer takes its request off the in-flight count. Any timer
        // parented to the socket dies with it.
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            const auto it = connections_.find(socket);
            if (it == connections_.end()) return;
            if (it->second->inFlight) --inFlight_;
            delete it->second;
            connections_.erase(it);
            socket->deleteLater();
        });
    }
}

// Each call parses at most one request head. EndTransfer schedules another call when more bytes
// are already buffered.
void TestHttpServer::OnReadyRead(QTcpSocket* socket) {
    const auto it = connections_.find(socket);
    if (it == connections_.end()) return;
    Connection& c = *it->second;
    c.pending += socket->readAll();
    // After a CONNECT, every byte is passed through unparsed.
    if (c.tunnel) {
        c.tunnel->write(c.pending);
        c.pending.clear();
        return;
    }
    if (c.answering) return;
    // The head is not complete yet, so the call waits for more bytes.
    const qsizetype end = c.pending.indexOf("\r\n\r\n");
    if (end < 0) return;
    const std::string head = c.pending.left(end).toStdString();
    c.pending.remove(0, end + 4);

    Request request;
    size_t lineStart = 0;
    // The condition uses <= so that the last header line, which has no CRLF of its own once the
    // blank line is cut off, is still read.
    for (int lineNo = 0; lineStart <= head.size(); ++lineNo) {
        size_t lineEnd = head.find("\r\n", lineStart);
        if (lineEnd == std::string::npos) lineEnd = head.size();
        const std::string line = head.substr(lineStart, lineEnd - lineStart);
        if (lineNo == 0) {
            const size_t a = line.find(' ');
            // The target lies between the first two spaces. The query is dropped, so "/f?x=1" is
            // counted and routed as "/f". For CONNECT, the target is "host:port".
            const size_t b = line.find(' ', a + 1);
            request.connect = line.substr(0, a) == "CONNECT";
            request.path = line.substr(a + 1, b - a - 1);
            request.path = request.path.substr(0, request.path.find('?'));
        } else {
            const size_t colon = line.find(':');
            if (colon != std::string::npos) {
                const std::string name = ToLowerAscii(line.substr(0, colon));
                std::string value = line.substr(colon + 1);
                value.erase(0, value.find_first_not_of(' '));
                if (name == "authorization") request.auth = value;
                if (name == "cookie") request.cookie = value;
                // Kept server-wide: only the last value seen, from any path.
                if (name == "accept-encoding") lastAcceptEncoding_ = value;
                if (name == "connection" && ToLowerAscii(value) == "close")
                    request.keepAlive = false;
            }
        }
        lineStart = lineEnd + 2;
    }
    // A CONNECT is counted for its target, but records no authorization and is never in flight.
    if (request.connect) {
        ++requests_;
        ++requestsFor_[request.path];
        OpenTunnel(socket, request.path);
        return;
    }
    HandleRequest(socket, request);
}

void TestHttpServer::OpenTunnel(QTcpSocket* socket, const std::string& target) {
    Connection& c = *connections_[socket];
    const size_t colon = target.rfind(':');
    auto* tunnel = new QTcpSocket(socket);
    c.tunnel = tunnel;
    connect(tunnel, &QTcpSocket::connected, socket, [socket, tunnel, this] {
        socket->write("HTTP/1.1 200 Connection established\r\n\r\n");
        const auto it = connections_.find(socket);
        if (it != connections_.end() && !it->second->pending.isEmpty()) {
            tunnel->write(it->second->pending);
            it->second->pending.clear();
        }
    });
    connect(tunnel, &QTcpSocket::readyRead, socket,
            [socket, tunnel] { socket->write(tunnel->readAll()); });
    connect(tunnel, &QTcpSocket::disconnected, socket, [socket] { socket->disconnectFromHost(); });
    connect(tunnel, &QTcpSocket::errorOccurred, socket, [socket] { socket->disconnectFromHost(); });
    tunnel->connectToHost(QString::fromStdString(target.substr(0, colon)),
                          static_cast<quint16>(std::stoi(target.substr(colon + 1))));
}

// An authorization is recorded even when it is empty, so entry k of AuthorizationsFor is the k-th
// request to the path.
void TestHttpServer::HandleRequest(QTcpSocket* socket, const Request& request) {
    const std::string& path = request.path;
    Connection& c = *connections_[socket];
    ++requests_;
    ++requestsFor_[path];
    authorizations_[path].push_back(request.auth);
    c.inFlight = true;
    c.answering = true;
    maxInFlight_ = std::max(maxInFlight_, ++inFlight_);
    Respond(socket, request);
}

// The behaviour is copied, so the per-request changes below never alter the route.
void TestHttpServer::Respond(QTcpSocket* socket, const Request& request) {
    const std::string& path = request.path;
    static const HttpBehaviour kNotFound = Page("Not found", 404);
    const HttpBehaviour* found = Find(path);
    HttpBehaviour b = found ? *found : kNotFound;
    // With truncateTimes 2, the first two requests (counts 1 and 2) are cut off at truncateAt. The
    // third (count 3 > 2) gets the whole body. The count was already raised in HandleRequest.
    if (b.truncateTimes >= 0 && requestsFor_[path] > b.truncateTimes) b.truncateAt = -1;
    if (b.closeWithoutAnswer) {
        socket->disconnectFromHost();
        return;
    }
    if (b.stall) return;
    // The cookie is matched as a substring of the whole Cookie field. Without it, the request is
    // answered by a behaviour that holds only the redirect target.
    if (!b.requiredCookie.empty() && request.cookie.find(b.requiredCookie) == std::string::npos) {
        HttpBehaviour redirect;
        redirect.location = b.cookieMissingLocation;
        b = redirect;
    }
    // The timer is parented to the socket, so it is dropped if the socket goes away. The behaviour
    // and request are captured by copy.
    if (b.delayMs > 0)
        QTimer::singleShot(b.delayMs, socket,
                           [this, socket, b, request] { Answer(socket, b, request); });
    else
        Answer(socket, b, request);
}

// The connection may have closed during a delay, so it is looked up again here.
void TestHttpServer::Answer(QTcpSocket* socket, const HttpBehaviour& behaviour,
                            const Request& request) {
    const std::string& auth = request.auth;
    const auto it = connections_.find(socket);
    if (it == connections_.end()) return;
    Connection& c = *it->second;

    HttpBehaviour b = behaviour;
    if (!b.raw.empty()) {
        if (b.rawForever) {
            c.rawForever = b.raw;
            SendGenerated(socket);
            return;
        }
        // A raw answer that is not repeated ends its transfer with a close.
        socket->write(b.raw.data(), static_cast<qint64>(b.raw.size()));
        EndTransfer(socket, true);
        return;
    }
    // The expected value is "Basic " plus base64 of "user:password". User "a" with password "b"
    // gives "Basic YTpi". On a mismatch, the whole behaviour is replaced by a 401 page, so its
    // generated size and redirect are dropped.
    if (!b.basicUser.empty() || !b.basicPassword.empty()) {
        const std::string expected =
            "Basic " +
            QByteArray::fromStdString(b.basicUser + ":" + b.basicPassword).toBase64().toStdString();
        if (auth != expected) b = Page("Unauthorized", 401);
    }
    // A generated size takes precedence over the literal body.
    const std::int64_t size =
        b.generatedSize >= 0 ? b.generatedSize : static_cast<std::int64_t>(b.body.size());
    int status = b.status;
    // A location with status 200 is sent as 302.
    if (!b.location.empty() && status == 200) status = 302;
    std::string head = "HTTP/1.1 " + std::to_string(status) + " " + Reason(status) + "\r\n";
    if (!b.location.empty()) head += "Location: " + b.location + "\r\n";
    if (!b.setCookie.empty()) head += "Set-Cookie: " + b.setCookie + "\r\n";
    if (!b.contentEncoding.empty()) head += "Content-Encoding: " + b.contentEncoding + "\r\n";
    if (!b.retryAfter.empty()) head += "Retry-After: " + b.retryAfter + "\r\n";
    if (status == 401) head += "WWW-Authenticate: Basic realm=\"tests\"\r\n";
    // Without a Content-Length, the body is delimited by the close of the connection.
    if (!b.closeDelimited) head += "Content-Length: " + std::to_string(size) + "\r\n";
    // A truncated answer also closes the connection, so the client sees the body end short of its
    // announced length.
    const bool close = !request.keepAlive || b.closeDelimited || b.truncateAt >= 0;
    head += close ? "Connection: close\r\n" : "Connection: keep-alive\r\n";
    head += "Content-Type: application/octet-stream\r\n\r\n";
    socket->write(head.data(), static_cast<qint64>(head.size()));

    // The body stops at the smallest of size, truncateAt and stallAt. For example, size 1000 with
    // truncateAt 300 and stallAt 100 gives stop 100.
    std::int64_t stop = b.truncateAt >= 0 ? std::min(b.truncateAt, size) : size;
    if (b.stallAt >= 0) stop = std::min(b.stallAt, stop);
    c.cutWhenSent = close && b.dropWithoutTlsClose;
    // The head is flushed now and the body follows after bodyDelayMs. The connection is checked
    // again when the timer fires.
    if (b.bodyDelayMs >= 0) {
        socket->flush();
        QTimer::singleShot(b.bodyDelayMs, socket, [this, socket, b, stop, close] {
            if (connections_.count(socket)) SendBody(socket, b, stop, close);
        });
        return;
    }
    SendBody(socket, b, stop, close);
}

// A literal body is written up to stop in one call. A stall point leaves the transfer open, with
// the connection still counted in flight.
void TestHttpServer::SendBody(QTcpSocket* socket, const HttpBehaviour& b, std::int64_t stop,
                              bool close) {
    Connection& c = *connections_[socket];
    if (b.generatedSize >= 0) {
        c.next = 0;
        c.stop = stop;
        c.closeAfter = close;
        c.stallAtStop = b.stallAt >= 0;
        SendGenerated(socket);
        return;
    }
    socket->write(b.body.data(), stop);
    if (b.stallAt < 0) EndTransfer(socket, close);
}

// Called once to start a body and then on every bytesWritten, topping the queue up to kMaxQueued
// each time.
void TestHttpServer::SendGenerated(QTcpSocket* socket) {
    const auto it = connections_.find(socket);
    if (it == connections_.end()) return;
    Connection& c = *it->second;
    if (!c.rawForever.empty()) {
        while (socket->bytesToWrite() < kMaxQueued)
            socket->write(c.rawForever.data(), static_cast<qint64>(c.rawForever.size()));
        return;
    }
    // No generated body is pending.
    if (c.stop < 0) return;
    // The generated bytes repeat every kGeneratedPeriod bytes: a piece is a slice of one table,
    // so that the server keeps up with a client reading gigabytes a second.
    static const std::string table = GeneratedBody(kGeneratedPeriod + kPiece);
    while (c.next < c.stop && socket->bytesToWrite() < kMaxQueued) {
        const std::int64_t n = std::min(kPiece, c.stop - c.next);
        // Offset next is read at next % kGeneratedPeriod. For next = kGeneratedPeriod + 10, the
        // slice starts at 10. The extra kPiece bytes at the end of the table keep a slice starting
        // near the period from running past the table.
        socket->write(table.data() + c.next % kGeneratedPeriod, n);
        c.next += n;
    }
    if (c.next >= c.stop) {
        c.stop = -1;
        // A stalled body keeps its transfer open, with the connection still counted in flight.
        if (!c.stallAtStop) EndTransfer(socket, c.closeAfter);
    }
}

void TestHttpServer::EndTransfer(QTcpSocket* socket, bool close) {
    const auto it = connections_.find(socket);
    if (it == connections_.end()) return;
    Connection& c = *it->second;
    if (c.inFlight) {
        c.inFlight = false;
        --inFlight_;
    }
    c.answering = false;
    // A close either shuts the stream down without a TLS close (see CutWhenSent) or disconnects
    // normally.
    if (close) {
        if (c.cutWhenSent)
            CutWhenSent(socket);
        else
            socket->disconnectFromHost();
        return;
    }
    // The next request of a kept-alive connection may already wait in the buffer.
    if (!c.pending.isEmpty())
        QTimer::singleShot(0, socket, [this, socket] { OnReadyRead(socket); });
}

void TestHttpServer::CutWhenSent(QTcpSocket* socket) {
    // From the event loop, never inside the socket's own signal; once Qt holds nothing more to
    // send, the sending side is shut down under the socket, so that the bytes are followed by
    // the end of the stream and no TLS close goes out before it.
    QTimer::singleShot(5, socket, [this, socket] {
        if (!connections_.count(socket)) return;
        socket->flush();
        auto* tls = qobject_cast<QSslSocket*>(socket);
        // Both the plain queue and, for TLS, the encrypted queue must be empty. Otherwise the
        // check is tried again 5 ms later.
        if (socket->bytesToWrite() > 0 || (tls && tls->encryptedBytesToWrite() > 0))
            CutWhenSent(socket);
        else
            ::shutdown(static_cast<int>(socket->socketDescriptor()), SHUT_WR);
    });
}

}  // namespace vel::testing
