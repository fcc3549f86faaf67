#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

// One subject the court condemns, identified by name and artist.
struct WarrantSubject
{
    QString catalogID;
    QString name;
    QString artist;
};

// The court's standing sentences: the subjects in the court's order, when they were issued
// (milliseconds since 1970) and when the court recorded them served (0 or less while standing).
struct Warrant
{
    double issuedAt = 0;
    QList<WarrantSubject> subjects;
    double servedAt = 0;

    // The one matching key between a warrant subject and a track; compared, stored and hashed in NFC.
    [[nodiscard]] static QString key(const QString &name, const QString &artist);
    // The same key written over `out`, whose room is kept: for callers that make a key per row.
    static void keyInto(QString &out, QStringView name, QStringView artist);

    // A warrant object of the court's JSON, whole or not at all.
    [[nodiscard]] static std::optional<Warrant> decode(const QByteArray &json);
};

// The answer of the warrant fetch: a warrant, or none when "warrant" is null or missing.
struct WarrantEnvelope
{
    std::optional<Warrant> warrant;
    [[nodiscard]] static std::optional<WarrantEnvelope> decode(const QByteArray &json);
};

// The answer of a pairing claim.
struct OathAnswer
{
    QString token;
    [[nodiscard]] static std::optional<OathAnswer> decode(const QByteArray &json);
};
