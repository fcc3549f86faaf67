#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <utility>

// The court's paths, and the faults the office shows for its answers, as the office's tests expect them.

inline const QByteArray fetchPath = "/v1/warrant";
// This path and servedPath both begin with fetchPath, so match a request on its whole path. A
// prefix check for "/v1/warrant" would count claims and served notices as fetches too.
inline const QByteArray claimPath = "/v1/warrant/claim";
inline const QByteArray servedPath = "/v1/warrant/served";

// The court's answer to a fetch: a warrant issued at `issuedAt` (ms since the epoch) naming these
// subjects (name, artist), each with a catalog number of its own.
inline QByteArray warrantBody(double issuedAt, const QList<std::pair<QString, QString>> &subjects, double servedAt = 0)
{
    QJsonArray list;
    int catalog = 1000;
    for (const auto &[name, artist] : subjects) {
        list.append(QJsonObject{{QStringLiteral("catalogID"), QString::number(++catalog)},
                                {QStringLiteral("name"), name},
                                {QStringLiteral("artist"), artist}});
    }
    const QJsonObject warrant{{QStringLiteral("issuedAt"), issuedAt},
                              {QStringLiteral("subjects"), list},
                              {QStringLiteral("servedAt"), servedAt}};
    return QJsonDocument(QJsonObject{{QStringLiteral("warrant"), warrant}}).toJson(QJsonDocument::Compact);
}

inline const QString faultFive = QStringLiteral("THE COURT'S CODES RUN FIVE CHARACTERS.");
inline const QString faultNoAnswer = QStringLiteral("THE COURT DID NOT ANSWER. CHECK THE LINE.");
inline const QString faultUntrusted =
    QStringLiteral("THE COURT'S CERTIFICATE WAS NOT TRUSTED. CHECK THIS MACHINE'S CLOCK AND ITS NETWORK.");
inline const QString faultWrongly = QStringLiteral("THE COURT ANSWERED WRONGLY. PRESENT THE CODE AGAIN.");
inline const QString faultUnknownCode = QStringLiteral("THE COURT DOES NOT KNOW THAT CODE. THEY DIE AFTER FIVE MINUTES.");
inline const QString faultTooMany = QStringLiteral("TOO MANY ATTEMPTS. LET THE COURT REST A MOMENT.");
inline const QString faultRefused = QStringLiteral("THE COURT REFUSED THE CODE.");
inline const QString faultForgotten = QStringLiteral("THE COURT NO LONGER KNOWS THIS OFFICE. SWEAR TO IT AGAIN.");
inline const QString faultNotKept =
    QStringLiteral("THE OFFICE COULD NOT KEEP THE COURT'S TOKEN. UNLOCK ITS KEYRING, THEN SWEAR WITH A NEW CODE.");
