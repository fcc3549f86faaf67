#pragma once

// A court on 127.0.0.1 that serves a warrant of the test's choosing and records every request,
// and a warrant office that talks to it through a token store kept in memory.

#include "court/TokenStore.h"
#include "court/Warrant.h"
#include "court/WarrantOffice.h"

#include <QHttpServer>
#include <QHttpServerResponse>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <memory>
#include <optional>
#include <utility>

namespace harness {

// Keeps the token in memory and counts how often the office reached for it.
class MemoryTokenStore final : public TokenStore
{
public:
    MemoryTokenStore() : TokenStore(QStringLiteral("Axwright test"), QStringLiteral("unused"), Places::FileOnly) {}
    std::optional<QString> read() override
    {
        ++reads;
        return token;
    }
    bool write(const QString &value) override
    {
        ++writes;
        token = value;
        return true;
    }
    bool remove() override
    {
        ++removals;
        token.reset();
        return true;
    }
    std::optional<QString> token;
    int reads = 0;
    int writes = 0;
    int removals = 0;
};

class Court
{
public:
    struct Request
    {
        QString method;
        QString path;
        QByteArray token;
        QByteArray body;
    };

    Court()
    {
        m_server.setMissingHandler([this](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
            record(request);
            responder.write(QHttpServerResponder::StatusCode::NotFound);
        });
        m_server.route(QStringLiteral("/v1/warrant"), QHttpServerRequest::Method::Get, [this](const QHttpServerRequest &request) {
            record(request);
            QJsonObject envelope;
            envelope.insert(QStringLiteral("warrant"), m_warrant ? QJsonValue(toJson(*m_warrant)) : QJsonValue());
            return QHttpServerResponse(envelope);
        });
        m_server.route(QStringLiteral("/v1/warrant/served"), QHttpServerRequest::Method::Post,
                       [this](const QHttpServerRequest &request) {
                           record(request);
                           return QHttpServerResponse(QJsonObject{{QStringLiteral("ok"), true}});
                       });
        m_port = m_server.listen(QHostAddress::LocalHost);
        if (m_port <= 0)
            qFatal("the test court cannot listen");
        m_store = std::make_unique<MemoryTokenStore>();
        m_office = std::make_unique<WarrantOffice>(m_store.get());
        m_office->setBaseURL(url());
        WarrantOffice::Timeouts quick;
        quick.fetch = std::chrono::milliseconds(5000);
        quick.report = std::chrono::milliseconds(5000);
        quick.reportRetryDelay = std::chrono::milliseconds(200);
        m_office->setTimeouts(quick);
    }

    [[nodiscard]] QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_port)); }
    [[nodiscard]] WarrantOffice &office() { return *m_office; }
    [[nodiscard]] MemoryTokenStore &store() { return *m_store; }

    // The office holds a token for this court, as after a sworn oath.
    void pair()
    {
        m_store->token = QStringLiteral("secret-test-token");
        m_office->setToken(m_store->token);
    }

    // What GET /v1/warrant answers from now on.
    void serve(std::optional<Warrant> warrant) { m_warrant = std::move(warrant); }

    static Warrant warrant(double issuedAt, const QList<std::pair<QString, QString>> &subjects)
    {
        Warrant made;
        made.issuedAt = issuedAt;
        for (const auto &[name, artist] : subjects)
            made.subjects.append(WarrantSubject{QStringLiteral("cat-") + name, name, artist});
        return made;
    }

    [[nodiscard]] const QList<Request> &requests() const { return m_requests; }
    // The counts of every report of service received, in order.
    [[nodiscard]] QList<int> reports() const
    {
        QList<int> counts;
        for (const auto &request : m_requests) {
            if (request.path == QStringLiteral("/v1/warrant/served"))
                counts.append(QJsonDocument::fromJson(request.body).object().value(QStringLiteral("struck")).toInt(-1));
        }
        return counts;
    }

private:
    static QJsonObject toJson(const Warrant &warrant)
    {
        QJsonArray subjects;
        for (const auto &subject : warrant.subjects) {
            subjects.append(QJsonObject{{QStringLiteral("catalogID"), subject.catalogID},
                                        {QStringLiteral("name"), subject.name},
                                        {QStringLiteral("artist"), subject.artist}});
        }
        return QJsonObject{{QStringLiteral("issuedAt"), warrant.issuedAt},
                           {QStringLiteral("subjects"), subjects},
                           {QStringLiteral("servedAt"), warrant.servedAt}};
    }
    void record(const QHttpServerRequest &request)
    {
        const auto method = request.method() == QHttpServerRequest::Method::Post ? QStringLiteral("POST")
                                                                                 : QStringLiteral("GET");
        m_requests.append(Request{method, request.url().path(), request.value("x-axwright-token"), request.body()});
    }

    QHttpServer m_server;
    int m_port = 0;
    std::optional<Warrant> m_warrant;
    QList<Request> m_requests;
    std::unique_ptr<MemoryTokenStore> m_store;
    std::unique_ptr<WarrantOffice> m_office;
};

} // namespace harness
