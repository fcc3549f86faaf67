/*
 * Turns a single request into an awaitable task on a fresh connection, and builds compact JSON
 * bodies.
 */
#include "court/CourtExchange.h"

#include "court/CourtConnection.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace CourtExchange {

// Arguments are taken by value: the coroutine frame keeps them alive while suspended, where
// references could dangle.
QCoro::Task<CourtAnswer> send(QObject *owner, QNetworkRequest request, QByteArray verb, QByteArray body)
{
    auto *connection = new CourtConnection(owner);
    co_return co_await connection->exchange(request, verb, body);
}

QByteArray oneKeyBody(const QString &key, const QJsonValue &value)
{
    // Key "a" with value 1 gives {"a":1}.
    return QJsonDocument(QJsonObject{{key, value}}).toJson(QJsonDocument::Compact);
}

} // namespace CourtExchange
