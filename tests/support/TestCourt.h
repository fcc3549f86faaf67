#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QUrl>
#include <chrono>
#include <utility>

class QTcpServer;

// A court on this machine for tests: a real HTTP/1.1 server (Content-Length bodies, keep-alive)
// that each test scripts per path and that records every request it receives.
class TestCourt : public QObject
{
    Q_OBJECT

public:
    using Header = std::pair<QByteArray, QByteArray>;

    // One scripted answer.
    struct Answer
    {
        enum class Kind
        {
            Http,    // status, headers and body, after the delay
            Never,   // reads the request and never answers; the connection stays open
            Dropped, // closes the connection without a byte of answer
            Garbage, // answers bytes that are not HTTP, then closes
        };

        Kind kind = Kind::Http;
        int status = 200;
        QByteArray body;
        QList<Header> headers;
        std::chrono::milliseconds delay{0};

        // An answer with a JSON body (content type application/json).
        static Answer json(int status, QByteArray body);
        // An answer with an empty body.
        static Answer plain(int status);
        static Answer never();
        static Answer dropped();
        static Answer garbage(QByteArray bytes = QByteArrayLiteral("SSH-2.0-NOTHTTP\r\nwhat is this\r\n\r\n"));
        // A body of size bytes that is not JSON.
        static Answer huge(qsizetype size, int status = 200);

        [[nodiscard]] Answer after(std::chrono::milliseconds delay) const;
        [[nodiscard]] Answer withHeader(QByteArray name, QByteArray value) const;
    };

    // One request as the court received it: header names exactly as sent.
    struct Request
    {
        QByteArray method;
        QByteArray version; // as on the request line: "HTTP/1.1"
        QByteArray path;    // the target without its query
        QByteArray target;  // the target as sent
        QList<Header> headers;
        QByteArray body;
        qint64 arrivedMs = 0; // on the court's own monotonic clock, see elapsedMs()
        QDateTime arrivedAt;

        // The value of the first header of that name, compared without regard to case.
        [[nodiscard]] QByteArray header(QByteArrayView name) const;
        [[nodiscard]] bool hasHeader(QByteArrayView name) const;
        [[nodiscard]] QList<QByteArray> headerNames() const;
    };

    explicit TestCourt(QObject *parent = nullptr);
    ~TestCourt() override;

    // Listens on port (a free one unless told) of address (127.0.0.1 unless told).
    bool listen(const QHostAddress &address = QHostAddress(QHostAddress::LocalHost), quint16 port = 0);
    // The same, but https with this certificate and key (PEM; the key RSA or elliptic).
    bool listenSecurely(const QByteArray &certificate, const QByteArray &key,
                        const QHostAddress &address = QHostAddress(QHostAddress::LocalHost), quint16 port = 0);
    [[nodiscard]] quint16 port() const;
    // http://127.0.0.1:<port>, or https://localhost:<port> once listening securely; no trailing slash.
    [[nodiscard]] QUrl baseURL() const;
    // The same with another host name.
    [[nodiscard]] QUrl baseURL(const QString &host) const;

    // Answers for path, used first, in order; then the path's default; then 404.
    void enqueue(const QByteArray &path, const Answer &answer);
    void setDefault(const QByteArray &path, const Answer &answer);

    [[nodiscard]] QList<Request> requests() const { return m_requests; }
    [[nodiscard]] QList<Request> requests(QByteArrayView path) const;
    [[nodiscard]] int requestCount() const { return int(m_requests.size()); }
    [[nodiscard]] int requestCount(QByteArrayView path) const { return int(requests(path).size()); }
    // Forgets the requests received so far; the answers scripted stay.
    void clearRequests() { m_requests.clear(); }
    // Connections accepted so far, answered or not.
    [[nodiscard]] int connectionCount() const { return m_connections; }
    [[nodiscard]] qint64 elapsedMs() const { return m_clock.elapsed(); }

    // Waits, serving the event loop, until the court holds at least count requests.
    bool waitForRequests(int count, std::chrono::milliseconds limit = std::chrono::seconds(30));

Q_SIGNALS:
    // A request has been received whole; its record is requests().at(index).
    void requestReceived(int index, const QByteArray &path);
    void connectionOpened();

private:
    class Connection;
    friend class Connection;

    Answer answerFor(const QByteArray &path);
    void record(Request request);

    bool serve(QTcpServer *server, const QHostAddress &address, quint16 port);

    QTcpServer *m_server = nullptr;
    bool m_secure = false;
    QElapsedTimer m_clock;
    QHash<QByteArray, QList<Answer>> m_queues;
    QHash<QByteArray, Answer> m_defaults;
    QList<Request> m_requests;
    int m_connections = 0;
};

Q_DECLARE_METATYPE(TestCourt::Answer)
