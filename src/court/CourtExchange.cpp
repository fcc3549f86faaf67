#include "court/CourtExchange.h"

#include <QCoroNetworkReply>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>

namespace CourtExchange {

namespace {

constexpr qint64 maxAnswerBytes = 16 * 1024 * 1024;

CourtAnswer answerOf(QNetworkReply &reply)
{
    CourtAnswer answer;
    // Errors below 200 are the connection's (refused, closed, timed out, TLS, proxy): even with a
    // status line already read, the answer never arrived whole.
    const auto error = reply.error();
    if (error > QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied)
        return answer;
    const auto status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid()) {
        answer.kind = CourtAnswer::Kind::Http;
        answer.status = status.toInt();
        answer.body = reply.readAll();
        return answer;
    }
    // Bytes that are not HTTP at all reach us as a closed connection (the client tries again and
    // then gives up), so only what the client itself calls a protocol fault lands here.
    switch (error) {
    case QNetworkReply::ProtocolUnknownError:
    case QNetworkReply::ProtocolInvalidOperationError:
    case QNetworkReply::ProtocolFailure:
        answer.kind = CourtAnswer::Kind::NotHttp;
        break;
    default:
        answer.kind = CourtAnswer::Kind::NoAnswer;
        break;
    }
    return answer;
}

// The client's time-out only measures idleness, so a court that sends a byte now and then would
// hold a request (and the read of The Block waiting on it) for ever: the same time also bounds
// the whole exchange. And an answer is taken in only up to a size far beyond any warrant, token
// or manifest, so that a court that never stops sending cannot exhaust the office's memory.
void limit(QNetworkReply &reply, int timeoutMs, bool &tooLarge)
{
    QPointer<QNetworkReply> guard(&reply);
    const auto cutOff = [guard, &tooLarge](qint64 size) {
        if (guard && size > maxAnswerBytes && !guard->isFinished()) {
            tooLarge = true;
            guard->abort();
        }
    };
    QObject::connect(&reply, &QNetworkReply::metaDataChanged, &reply, [guard, cutOff] {
        if (guard)
            cutOff(guard->header(QNetworkRequest::ContentLengthHeader).toLongLong());
    });
    QObject::connect(&reply, &QNetworkReply::downloadProgress, &reply, [cutOff](qint64 received, qint64) {
        cutOff(received);
    });
    if (timeoutMs > 0) {
        auto *deadline = new QTimer(&reply);
        deadline->setSingleShot(true);
        QObject::connect(deadline, &QTimer::timeout, &reply, [guard] {
            if (guard && !guard->isFinished())
                guard->abort();
        });
        deadline->start(timeoutMs);
    }
}

} // namespace

QCoro::Task<CourtAnswer> send(QNetworkAccessManager *network, QNetworkRequest request, QByteArray verb, QByteArray body)
{
    QPointer<QNetworkReply> reply = verb == "GET" && body.isEmpty()
        ? network->get(request)
        : network->sendCustomRequest(request, verb, body);
    bool tooLarge = false;
    limit(*reply, request.transferTimeout(), tooLarge);
    if (!reply->isFinished())
        co_await reply.data();
    if (!reply)
        co_return CourtAnswer{};
    auto answer = answerOf(*reply);
    if (tooLarge) {
        // The court did answer, with a status; only its body was past reason, and it is refused.
        const auto status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        answer = status.isValid() ? CourtAnswer{CourtAnswer::Kind::Http, status.toInt(), {}} : CourtAnswer{};
    }
    reply->deleteLater();
    co_return answer;
}

QByteArray oneKeyBody(const QString &key, const QJsonValue &value)
{
    return QJsonDocument(QJsonObject{{key, value}}).toJson(QJsonDocument::Compact);
}

} // namespace CourtExchange
