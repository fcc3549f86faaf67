#pragma once

// The court on 127.0.0.1 serving a warrant of the test's choosing, and a warrant office that talks
// to it through a token store kept in memory.

#include "court/Warrant.h"
#include "court/WarrantOffice.h"

#include "support/MemoryTokenStore.h"
#include "support/TestCourt.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <memory>
#include <optional>
#include <utility>

namespace harness {

// The shared test court, scripted to serve a warrant of the test's choosing, and an office of
// our own that talks to it.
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
        if (!m_court.listen())
            qFatal("the test court cannot listen");
        serve(std::nullopt);
        m_court.setDefault("/v1/warrant/served", TestCourt::Answer::json(200, QByteArrayLiteral("{}")));
        m_store = std::make_unique<MemoryTokenStore>();
        m_office = std::make_unique<WarrantOffice>(m_store.get());
        m_office->setBaseURL(m_court.baseURL());
        WarrantOffice::Timeouts quick;
        quick.fetch = std::chrono::milliseconds(5000);
        quick.report = std::chrono::milliseconds(5000);
        quick.reportRetryDelay = std::chrono::milliseconds(200);
        m_office->setTimeouts(quick);
    }

    [[nodiscard]] WarrantOffice &office() { return *m_office; }
    [[nodiscard]] MemoryTokenStore &store() { return *m_store; }

    // The office holds a token for this court, as after a sworn oath.
    void pair()
    {
        m_store->token = QStringLiteral("secret-test-token");
        m_office->setToken(m_store->token);
    }

    // What GET /v1/warrant answers from now on.
    void serve(const std::optional<Warrant> &warrant)
    {
        m_court.setDefault("/v1/warrant", TestCourt::Answer::json(200, envelopeOf(warrant)));
    }
    // What the next GET /v1/warrant alone answers, after a delay: a slow court under one read.
    void serveNext(const std::optional<Warrant> &warrant, std::chrono::milliseconds delay)
    {
        m_court.enqueue("/v1/warrant", TestCourt::Answer::json(200, envelopeOf(warrant)).after(delay));
    }
    [[nodiscard]] int warrantRequests() const { return int(m_court.requests("/v1/warrant").size()); }

    static Warrant warrant(double issuedAt, const QList<std::pair<QString, QString>> &subjects)
    {
        Warrant made;
        made.issuedAt = issuedAt;
        for (const auto &[name, artist] : subjects)
            made.subjects.append(WarrantSubject{QStringLiteral("cat-") + name, name, artist});
        return made;
    }

    [[nodiscard]] QList<Request> requests() const
    {
        QList<Request> seen;
        for (const auto &request : m_court.requests()) {
            seen.append(Request{QString::fromLatin1(request.method), QString::fromLatin1(request.path),
                                request.header("x-axwright-token"), request.body});
        }
        return seen;
    }
    // The counts of every report of service received, in order.
    [[nodiscard]] QList<int> reports() const
    {
        QList<int> counts;
        for (const auto &request : m_court.requests("/v1/warrant/served"))
            counts.append(QJsonDocument::fromJson(request.body).object().value(QStringLiteral("struck")).toInt(-1));
        return counts;
    }

private:
    static QByteArray envelopeOf(const std::optional<Warrant> &warrant)
    {
        QJsonObject envelope;
        envelope.insert(QStringLiteral("warrant"), warrant ? QJsonValue(toJson(*warrant)) : QJsonValue());
        return QJsonDocument(envelope).toJson(QJsonDocument::Compact);
    }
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

    TestCourt m_court;
    std::unique_ptr<MemoryTokenStore> m_store;
    std::unique_ptr<WarrantOffice> m_office;
};

} // namespace harness
