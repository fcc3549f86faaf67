#include "court/CourtExchange.h"

#include <QCoroNetworkReply>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>

namespace CourtExchange {

namespace {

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

} // namespace

QCoro::Task<CourtAnswer> send(QNetworkAccessManager *network, QNetworkRequest request, QByteArray verb, QByteArray body)
{
    QPointer<QNetworkReply> reply = verb == "GET" && body.isEmpty()
        ? network->get(request)
        : network->sendCustomRequest(request, verb, body);
    if (!reply->isFinished())
        co_await reply.data();
    if (!reply)
        co_return CourtAnswer{};
    auto answer = answerOf(*reply);
    reply->deleteLater();
    co_return answer;
}

QByteArray oneKeyBody(const QString &key, const QJsonValue &value)
{
    return QJsonDocument(QJsonObject{{key, value}}).toJson(QJsonDocument::Compact);
}

} // namespace CourtExchange
