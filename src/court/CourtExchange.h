#pragma once

#include "court/CourtAnswer.h"

#include <QByteArray>
#include <QCoroTask>
#include <QJsonValue>
#include <QNetworkRequest>

class QObject;

namespace CourtExchange {

// Sends one request with verb and body on a connection of its own and waits for its end (see
// CourtConnection, on libcurl): the request's URL, raw headers and transfer time-out are what is used. With
// an owner, the exchange ends with no answer when the owner goes away first, so the wait always
// ends; without one it runs to its own end.
QCoro::Task<CourtAnswer> send(QObject *owner, QNetworkRequest request, QByteArray verb, QByteArray body = {});

// Compact one-key JSON bodies, as the court reads them.
[[nodiscard]] QByteArray oneKeyBody(const QString &key, const QJsonValue &value);

} // namespace CourtExchange
