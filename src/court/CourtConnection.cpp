#include "court/CourtConnection.h"

#include "court/CourtAddress.h"

#include <QCoreApplication>
#include <QNetworkProxy>
#include <QSslSocket>
#include <QTcpSocket>

#include <algorithm>

namespace {

// What the socket may hold unread, and what is taken from it at a time: the office's memory under
// a court that sends without end is the answer's bound plus these.
constexpr qint64 socketBufferBytes = 256 * 1024;
constexpr qint64 readBytes = 64 * 1024;

bool isToken(QByteArrayView text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](char c) {
        const auto u = uchar(c);
        return u > 0x20 && u < 0x7f && !QByteArrayView("\"(),/:;<=>?@[\\]{}").contains(c);
    });
}

bool isHeaderValue(QByteArrayView text)
{
    return std::none_of(text.begin(), text.end(), [](char c) {
        const auto u = uchar(c);
        return (u < 0x20 && c != '\t') || u == 0x7f;
    });
}

// Names the connection writes itself; a caller's own would make the request ambiguous.
bool isFramingName(QByteArrayView name)
{
    for (const auto framing : {"host", "content-length", "transfer-encoding", "connection"}) {
        if (name.compare(framing, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QByteArray hostHeader(const QUrl &url)
{
    auto host = url.host(QUrl::FullyEncoded).toLatin1();
    if (host.contains(':'))
        host = '[' + host + ']';
    if (url.port() >= 0)
        host += ':' + QByteArray::number(url.port());
    return host;
}

// The request as it goes on the wire; none when a header could not be written as given (a
// line break in a value would let it say more than the caller meant).
std::optional<QByteArray> requestBytes(const QNetworkRequest &request, const QByteArray &verb, const QByteArray &body)
{
    if (!isToken(verb))
        return std::nullopt;
    const auto url = request.url();
    auto target = url.path(QUrl::FullyEncoded).toLatin1();
    if (target.isEmpty())
        target = "/";
    if (url.hasQuery())
        target += '?' + url.query(QUrl::FullyEncoded).toLatin1();
    QByteArray bytes = verb + ' ' + target + " HTTP/1.1\r\nHost: " + hostHeader(url) + "\r\n";
    for (const auto &name : request.rawHeaderList()) {
        const auto value = request.rawHeader(name);
        if (!isToken(name) || isFramingName(name) || !isHeaderValue(value))
            return std::nullopt;
        bytes += name + ": " + value + "\r\n";
    }
    if (!body.isEmpty() || (verb != "GET" && verb != "HEAD"))
        bytes += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    bytes += "Connection: close\r\n\r\n" + body;
    return bytes;
}

} // namespace

CourtConnection::CourtConnection(QObject *owner)
    : QObject(owner)
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &CourtConnection::deadlineReached);
}

CourtConnection::~CourtConnection()
{
    // The owner is going: whoever waits learns that no answer came.
    m_dying = true;
    finish({});
}

CourtConnection::Awaiter CourtConnection::exchange(const QNetworkRequest &request, const QByteArray &verb,
                                                   const QByteArray &body)
{
    Awaiter awaiter(m_outcome);
    if (!m_request.isEmpty() || isFinished())
        return awaiter;
    const auto url = request.url();
    const auto bytes = requestBytes(request, verb, body);
    if (!CourtAddress::isPermitted(url) || !bytes) {
        finish({});
        return awaiter;
    }
    m_request = *bytes;
    const int timeoutMs = request.transferTimeout() > 0 ? request.transferTimeout() : defaultTimeoutMs;
    m_deadline = QDeadlineTimer(timeoutMs, Qt::PreciseTimer);
    m_timer.start(timeoutMs);
    open(url);
    return awaiter;
}

void CourtConnection::abort()
{
    finish({});
}

void CourtConnection::open(const QUrl &url)
{
    const bool secure = url.scheme() == QLatin1String("https");
    auto *ssl = secure ? new QSslSocket(this) : nullptr;
    m_socket = secure ? ssl : new QTcpSocket(this);
    m_socket->setProxy(QNetworkProxy::NoProxy);
    m_socket->setReadBufferSize(socketBufferBytes);
    connect(m_socket, &QAbstractSocket::readyRead, this, &CourtConnection::readAnswer);
    connect(m_socket, &QAbstractSocket::disconnected, this, &CourtConnection::lineClosed);
    connect(m_socket, &QAbstractSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        // A close is the end of an answer that runs until it; every other error is no answer.
        if (error == QAbstractSocket::RemoteHostClosedError)
            lineClosed();
        else
            finish({});
    });
    const auto host = url.host();
    if (secure) {
        // The peer's certificate is verified against the system's authorities and the URL's host,
        // as Qt does by default; a failure ends the handshake, and nothing is sent.
        connect(ssl, &QSslSocket::encrypted, this, &CourtConnection::writeRequest);
        ssl->connectToHostEncrypted(host, quint16(url.port(443)));
    } else {
        connect(m_socket, &QAbstractSocket::connected, this, &CourtConnection::writeRequest);
        m_socket->connectToHost(host, quint16(url.port(80)));
    }
}

void CourtConnection::writeRequest()
{
    if (!isFinished())
        m_socket->write(m_request);
}

void CourtConnection::readAnswer()
{
    while (!isFinished() && m_socket->bytesAvailable() > 0) {
        const auto bytes = m_socket->read(readBytes);
        if (bytes.isEmpty())
            break;
        switch (m_reader.take(bytes)) {
        case AnswerReader::Progress::More:
            break;
        case AnswerReader::Progress::Whole:
            finish({CourtAnswer::Kind::Http, m_reader.status(), m_reader.takeBody()});
            break;
        case AnswerReader::Progress::TooLarge:
            // The court did answer, with a status; only its body was past reason, and it is refused.
            finish({CourtAnswer::Kind::Http, m_reader.status(), {}});
            break;
        case AnswerReader::Progress::NotHttp:
            finish({CourtAnswer::Kind::NotHttp, 0, {}});
            break;
        case AnswerReader::Progress::Broken:
            finish({});
            break;
        }
    }
}

void CourtConnection::lineClosed()
{
    if (isFinished())
        return;
    // What arrived before the close is still to be read.
    readAnswer();
    if (isFinished())
        return;
    if (m_reader.closed() == AnswerReader::Progress::Whole)
        finish({CourtAnswer::Kind::Http, m_reader.status(), m_reader.takeBody()});
    else
        finish({});
}

void CourtConnection::deadlineReached()
{
    // A timer may wake a little early; the court is given its whole time.
    if (!m_deadline.hasExpired()) {
        m_timer.start(std::max<qint64>(1, m_deadline.remainingTime()));
        return;
    }
    finish({});
}

void CourtConnection::finish(CourtAnswer answer)
{
    if (isFinished())
        return;
    m_outcome->answer = std::move(answer);
    m_timer.stop();
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
    }
    if (!m_dying)
        deleteLater();
    // Resumed from the event loop: the awaiting side may end its owner, and this connection with
    // it, which must not happen under the socket's own signal.
    auto resume = [outcome = m_outcome] {
        if (auto waiter = std::exchange(outcome->waiter, {}))
            waiter.resume();
    };
    if (auto *application = QCoreApplication::instance())
        QMetaObject::invokeMethod(application, resume, Qt::QueuedConnection);
    else
        resume();
}
