#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QJsonValue>
#include <QNetworkRequest>

class QNetworkAccessManager;

// One request to the court and what came back, sorted the way the office reacts to it.
struct CourtAnswer
{
    enum class Kind
    {
        NoAnswer, // connection failure, time-out or any other transport error
        NotHttp,  // something answered, but not in HTTP
        Http,
    };

    Kind kind = Kind::NoAnswer;
    int status = 0;
    QByteArray body;

    [[nodiscard]] bool isHttp(int code) const { return kind == Kind::Http && status == code; }
};

namespace CourtExchange {

// Sends one request with verb and body and waits for its end. The reply is aborted when the
// network manager goes away first, so the wait always ends.
QCoro::Task<CourtAnswer> send(QNetworkAccessManager *network, QNetworkRequest request, QByteArray verb,
                              QByteArray body = {});

// Compact one-key JSON bodies, as the court reads them.
[[nodiscard]] QByteArray oneKeyBody(const QString &key, const QJsonValue &value);

} // namespace CourtExchange
