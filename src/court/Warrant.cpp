#include "court/Warrant.h"

#include "court/UnicodeText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>

// The court's documents are read whole or not at all: every helper answers nothing as soon as one
// required key is missing, null or of the wrong type, and nothing of a partly valid document is kept.
namespace {

std::optional<QJsonObject> topObject(const QByteArray &json)
{
    QJsonParseError error;
    const auto document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

std::optional<QString> requiredString(const QJsonObject &object, QLatin1StringView key)
{
    const auto value = object.value(key);
    // Tested before toString(), which would turn a missing key or a number into an empty string.
    // An empty string in the document itself is accepted.
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

std::optional<double> requiredNumber(const QJsonObject &object, QLatin1StringView key)
{
    // QJsonValue keeps integers and fractions alike as numbers; both read as a double here.
    const auto value = object.value(key);
    if (!value.isDouble())
        return std::nullopt;
    return value.toDouble();
}

std::optional<WarrantSubject> subjectFrom(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const auto object = value.toObject();
    auto catalogID = requiredString(object, QLatin1StringView("catalogID"));
    auto name = requiredString(object, QLatin1StringView("name"));
    auto artist = requiredString(object, QLatin1StringView("artist"));
    if (!catalogID || !name || !artist)
        return std::nullopt;
    return WarrantSubject{std::move(*catalogID), std::move(*name), std::move(*artist)};
}

std::optional<Warrant> warrantFrom(const QJsonObject &object)
{
    const auto issuedAt = requiredNumber(object, QLatin1StringView("issuedAt"));
    const auto servedAt = requiredNumber(object, QLatin1StringView("servedAt"));
    const auto subjects = object.value(QLatin1StringView("subjects"));
    if (!issuedAt || !servedAt || !subjects.isArray())
        return std::nullopt;

    Warrant warrant;
    warrant.issuedAt = *issuedAt;
    warrant.servedAt = *servedAt;
    const auto array = subjects.toArray();
    warrant.subjects.reserve(array.size());
    for (const auto &entry : array) {
        auto subject = subjectFrom(entry);
        // A shortened list would pass for the court's full sentence, so one bad entry also
        // discards the subjects already appended.
        if (!subject)
            return std::nullopt;
        warrant.subjects.append(std::move(*subject));
    }
    return warrant;
}

} // namespace

QString Warrant::key(const QString &name, const QString &artist)
{
    QString key;
    keyInto(key, name, artist);
    return key;
}

void Warrant::keyInto(QString &out, QStringView name, QStringView artist)
{
    out.resize(0); // keeps the room
    // Room already there is not asked for again: reserving it anew would reallocate it.
    if (const qsizetype wanted = name.size() + artist.size() + 1; wanted > out.capacity())
        out.reserve(wanted);
    UnicodeText::appendLowerFlattened(out, name);
    out.append(QChar(0x241F));
    UnicodeText::appendLowerFlattened(out, artist);
}

std::optional<Warrant> Warrant::decode(const QByteArray &json)
{
    const auto object = topObject(json);
    if (!object)
        return std::nullopt;
    return warrantFrom(*object);
}

std::optional<WarrantEnvelope> WarrantEnvelope::decode(const QByteArray &json)
{
    const auto object = topObject(json);
    if (!object)
        return std::nullopt;
    // A missing "warrant" and a null one both mean that no warrant stands.
    const auto value = object->value(QLatin1StringView("warrant"));
    if (value.isUndefined() || value.isNull())
        return WarrantEnvelope{};
    // Any other type is a wrong answer, not an absent warrant. WarrantOffice::refresh() relies on
    // the difference: an empty envelope clears its standing warrant, while nullopt leaves it as it
    // was.
    if (!value.isObject())
        return std::nullopt;
    auto warrant = warrantFrom(value.toObject());
    if (!warrant)
        return std::nullopt;
    return WarrantEnvelope{std::move(*warrant)};
}

std::optional<OathAnswer> OathAnswer::decode(const QByteArray &json)
{
    const auto object = topObject(json);
    if (!object)
        return std::nullopt;
    auto token = requiredString(*object, QLatin1StringView("token"));
    // An empty token passes here; WarrantOffice checks the token's form before keeping it.
    if (!token)
        return std::nullopt;
    return OathAnswer{std::move(*token)};
}
