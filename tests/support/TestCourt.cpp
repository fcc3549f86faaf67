/*
 * Runs a scripted HTTP server inside the test's own event loop. serve() wraps each accepted socket
 * in a Connection, which gathers bytes until a request is whole, has the court record it, asks the
 * court for the path's next answer and sends that after its delay. Requests on one connection are
 * answered strictly one at a time, while the scripted answers and the record are shared by all
 * connections. Since nothing runs on another thread, a test must keep the event loop turning, as
 * waitForRequests() does, or no request is read.
 */
#include "TestCourt.h"

#include <QDeadlineTimer>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

namespace {

// Codes not listed get the neutral word "Status"; the number is still sent as scripted.
QByteArray reasonOf(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

// Header names in HTTP ignore case. The same comparison serves for the "close" value of a
// Connection header.
bool sameName(QByteArrayView a, QByteArrayView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

// One accepted connection: reads requests one after another and answers each as scripted.
class TestCourt::Connection : public QObject
{
public:
    // The socket is the parent, so deleting it after the disconnect deletes this object too, along
    // with any delayed answer still waiting.
    Connection(TestCourt *court, QTcpSocket *socket)
        : QObject(socket)
        , m_court(court)
        , m_socket(socket)
    {
        connect(socket, &QTcpSocket::readyRead, this, &Connection::readMore);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

private:
    void readMore()
    {
        // Bytes are taken in even while an answer is pending; requests sent ahead wait in the
        // buffer until deliver() calls back here.
        m_buffer += m_socket->readAll();
        while (!m_busy && takeRequest()) {
        }
    }

    // Parses one whole request off the buffer, records it and starts its answer.
    bool takeRequest()
    {
        // Until the blank line and the full body have come, nothing is removed from the buffer, so
        // the next readyRead parses the request again from its start.
        const auto headEnd = m_buffer.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return false;
        const auto lines = m_buffer.left(headEnd).split('\n');
        Request request;
        // value() gives an empty array for a missing part, so a short request line leaves fields
        // empty instead of reading out of range.
        const auto requestLine = lines.value(0).trimmed().split(' ');
        request.method = requestLine.value(0);
        request.target = requestLine.value(1);
        request.version = requestLine.value(2);
        // The query is cut off, so "/search?q=a" is scripted and looked up as "/search".
        request.path = request.target.left(request.target.indexOf('?') < 0 ? request.target.size()
                                                                             : request.target.indexOf('?'));
        qsizetype length = 0;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const auto line = lines.at(i).endsWith('\r') ? lines.at(i).chopped(1) : lines.at(i);
            const auto colon = line.indexOf(':');
            // Lines without a colon, or with nothing before it, are skipped and do not appear in
            // the record.
            if (colon <= 0)
                continue;
            Header header{line.left(colon), line.mid(colon + 1).trimmed()};
            // A length that is not a number reads as 0; if the header is repeated, the last one
            // counts.
            if (sameName(header.first, "content-length"))
                length = header.second.toLongLong();
            request.headers.append(header);
        }
        // The 4 is the blank line's "\r\n\r\n": with the head ending at 40 and a body of 10, the
        // request takes 54 bytes, and whatever follows belongs to the next one.
        const auto total = headEnd + 4 + length;
        if (m_buffer.size() < total)
            return false;
        request.body = m_buffer.mid(headEnd + 4, length);
        m_buffer.remove(0, total);
        // HTTP/1.0 requests close the connection whatever their Connection header says.
        const bool closeAfter = sameName(request.header("connection"), "close") || requestLine.value(2) == "HTTP/1.0";
        const auto path = request.path;
        // Recording comes first: a slot connected directly to requestReceived can still enqueue
        // the answer for this very request. The path was copied because the request is moved away
        // here.
        m_court->record(std::move(request));
        answer(m_court->answerFor(path), closeAfter);
        return true;
    }

    void answer(const Answer &answer, bool closeAfter)
    {
        // Stops readMore()'s loop after this request. For Never the flag stays set, so later
        // requests on the connection are buffered but neither recorded nor answered.
        m_busy = true;
        if (answer.kind == Answer::Kind::Never)
            return;
        QPointer<QTcpSocket> socket = m_socket;
        // Even a zero delay goes through the event loop, so deliver() runs after takeRequest() has
        // returned and its call to readMore() does not nest. The answer is captured by value
        // because the caller's is a temporary.
        QTimer::singleShot(answer.delay, this, [this, socket, answer, closeAfter] {
            if (socket)
                deliver(answer, closeAfter);
        });
    }

    void deliver(const Answer &answer, bool closeAfter)
    {
        switch (answer.kind) {
        case Answer::Kind::Never:
            return;
        case Answer::Kind::Dropped:
            // abort() closes at once, whereas disconnectFromHost() below first lets the written
            // bytes go out.
            m_socket->abort();
            return;
        case Answer::Kind::Garbage:
            m_socket->write(answer.body);
            m_socket->disconnectFromHost();
            return;
        case Answer::Kind::Http:
            break;
        }
        QByteArray bytes = "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' + reasonOf(answer.status) + "\r\n";
        bytes += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
        for (const auto &[name, value] : answer.headers)
            bytes += name + ": " + value + "\r\n";
        // The second line break ends the head, so scripted headers have to be written before this.
        bytes += closeAfter ? "Connection: close\r\n\r\n" : "Connection: keep-alive\r\n\r\n";
        bytes += answer.body;
        m_socket->write(bytes);
        // The busy flag stays set here, so requests already buffered behind a closing one are
        // dropped.
        if (closeAfter) {
            m_socket->disconnectFromHost();
            return;
        }
        // Requests that arrived while this answer was pending cause no new readyRead, so the
        // buffer has to be looked at again.
        m_busy = false;
        readMore();
    }

    TestCourt *m_court;
    QTcpSocket *m_socket;
    QByteArray m_buffer;
    // True from taking a request until its answer is written on a connection that stays open.
    bool m_busy = false;
};

TestCourt::Answer TestCourt::Answer::json(int status, QByteArray body)
{
    Answer answer;
    answer.status = status;
    answer.body = std::move(body);
    answer.headers.append(Header("Content-Type", "application/json"));
    return answer;
}

TestCourt::Answer TestCourt::Answer::plain(int status)
{
    Answer answer;
    answer.status = status;
    return answer;
}

TestCourt::Answer TestCourt::Answer::never()
{
    Answer answer;
    answer.kind = Kind::Never;
    return answer;
}

TestCourt::Answer TestCourt::Answer::dropped()
{
    Answer answer;
    answer.kind = Kind::Dropped;
    return answer;
}

TestCourt::Answer TestCourt::Answer::garbage(QByteArray bytes)
{
    Answer answer;
    answer.kind = Kind::Garbage;
    answer.body = std::move(bytes);
    return answer;
}

// The body is the letter x repeated, so size 3 gives "xxx", and no Content-Type is sent.
TestCourt::Answer TestCourt::Answer::huge(qsizetype size, int status)
{
    Answer answer;
    answer.status = status;
    answer.body = QByteArray(size, 'x');
    return answer;
}

// Works on a copy, as withHeader() does, so calls can be chained and a shared answer stays
// unchanged.
TestCourt::Answer TestCourt::Answer::after(std::chrono::milliseconds delay) const
{
    auto copy = *this;
    copy.delay = delay;
    return copy;
}

TestCourt::Answer TestCourt::Answer::withHeader(QByteArray name, QByteArray value) const
{
    auto copy = *this;
    // Appends without replacing: adding the same name twice sends two header lines.
    copy.headers.append({std::move(name), std::move(value)});
    return copy;
}

// A missing header and one with an empty value both give an empty result; hasHeader() tells them
// apart.
QByteArray TestCourt::Request::header(QByteArrayView name) const
{
    for (const auto &[key, value] : headers) {
        if (sameName(key, name))
            return value;
    }
    return {};
}

bool TestCourt::Request::hasHeader(QByteArrayView name) const
{
    return std::any_of(headers.begin(), headers.end(), [&](const Header &header) { return sameName(header.first, name); });
}

QList<QByteArray> TestCourt::Request::headerNames() const
{
    QList<QByteArray> names;
    for (const auto &header : headers)
        names.append(header.first);
    return names;
}

TestCourt::TestCourt(QObject *parent)
    : QObject(parent)
{
    // arrivedMs and elapsedMs() both count from the court's construction, not from listen().
    m_clock.start();
}

TestCourt::~TestCourt() = default;

bool TestCourt::serve(QTcpServer *server, const QHostAddress &address, quint16 port)
{
    // Listening again replaces the earlier server, while scripted answers, recorded requests and
    // the connection count carry over.
    delete m_server;
    m_server = server;
    // A connection is pending once it is accepted, and for https once its handshake is done.
    connect(m_server, &QTcpServer::pendingConnectionAvailable, this, [this] {
        // One signal may stand for several waiting connections, so the queue is emptied each time.
        // The Connection belongs to its socket, so no pointer is kept.
        while (auto *socket = m_server->nextPendingConnection()) {
            ++m_connections;
            new Connection(this, socket);
            Q_EMIT connectionOpened();
        }
    });
    return m_server->listen(address, port);
}

bool TestCourt::listen(const QHostAddress &address, quint16 port)
{
    m_secure = false;
    return serve(new QTcpServer(this), address, port);
}

bool TestCourt::listenSecurely(const QByteArray &certificate, const QByteArray &key, const QHostAddress &address,
                               quint16 port)
{
    auto *server = new QSslServer(this);
    auto configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(QSslCertificate(certificate));
    // The PEM does not tell QSslKey its algorithm, so elliptic is tried first and a null key means
    // trying RSA.
    QSslKey privateKey(key, QSsl::Ec);
    configuration.setPrivateKey(privateKey.isNull() ? QSslKey(key, QSsl::Rsa) : privateKey);
    // Clients are not asked for a certificate of their own.
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    server->setSslConfiguration(configuration);
    m_secure = true;
    return serve(server, address, port);
}

quint16 TestCourt::port() const
{
    // With port 0 requested, the system picks the port, so the real one is known only after a
    // successful listen; before that this gives 0.
    return m_server ? m_server->serverPort() : 0;
}

QUrl TestCourt::baseURL() const
{
    return baseURL(m_secure ? QStringLiteral("localhost") : QStringLiteral("127.0.0.1"));
}

QUrl TestCourt::baseURL(const QString &host) const
{
    return QUrl(QStringLiteral("%1://%2:%3").arg(m_secure ? QStringLiteral("https") : QStringLiteral("http"), host).arg(port()));
}

void TestCourt::enqueue(const QByteArray &path, const Answer &answer)
{
    m_queues[path].append(answer);
}

void TestCourt::setDefault(const QByteArray &path, const Answer &answer)
{
    m_defaults.insert(path, answer);
}

QList<TestCourt::Request> TestCourt::requests(QByteArrayView path) const
{
    QList<Request> found;
    for (const auto &request : m_requests) {
        if (request.path == path)
            found.append(request);
    }
    return found;
}

bool TestCourt::waitForRequests(int count, std::chrono::milliseconds limit)
{
    // Counts requests on every path since the last clearRequests(), not just new ones, so it
    // returns at once when enough are already held. The count is checked once more after the
    // deadline, so a request from the last round still counts.
    const QDeadlineTimer deadline(limit);
    while (requestCount() < count && !deadline.hasExpired())
        QTest::qWait(10);
    return requestCount() >= count;
}

TestCourt::Answer TestCourt::answerFor(const QByteArray &path)
{
    // Each queued answer is used once: with 503 then 200 enqueued, the third request gets the
    // default, or 404 if none is set.
    auto queue = m_queues.find(path);
    if (queue != m_queues.end() && !queue->isEmpty())
        return queue->takeFirst();
    return m_defaults.value(path, Answer::plain(404));
}

void TestCourt::record(Request request)
{
    // Stamped when the request is complete, body included, not when its first byte came.
    request.arrivedMs = m_clock.elapsed();
    request.arrivedAt = QDateTime::currentDateTime();
    m_requests.append(std::move(request));
    const auto &recorded = m_requests.constLast();
    // The index restarts at 0 after clearRequests(), so it is valid only for the list as it stands
    // now.
    Q_EMIT requestReceived(int(m_requests.size() - 1), recorded.path);
}
