/*
 * Walks an absolute path from the root, keeping a part that is there as written and replacing one
 * that is not with the single name that fits it in the folder reached so far. The first part
 * without such a name ends the search. Listings are kept, so a name added to a listed folder later
 * is not seen.
 */
#include "music/folder/PlayerLookup.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

namespace {

bool exists(const QString &path)
{
    // lstat, so that a link counts as present even when it leads nowhere.
    struct stat status;
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0;
}

} // namespace

std::optional<QString> PlayerLookup::find(const QString &path) const
{
    const QString cleaned = QDir::cleanPath(path);
    if (!cleaned.startsWith(QLatin1Char('/')))
        return std::nullopt;
    QString at;
    bool changed = false;
    for (const QString &part : cleaned.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        const QString next = at + QLatin1Char('/') + part;
        if (exists(next)) {
            at = next;
            continue;
        }
        const auto match = matchIn(at.isEmpty() ? QStringLiteral("/") : at, part);
        if (!match)
            return std::nullopt;
        at += QLatin1Char('/') + *match;
        changed = true;
    }
    // Each part stood there as written, so there is no other path to offer.
    if (!changed)
        return std::nullopt;
    return at;
}

std::optional<QString> PlayerLookup::matchIn(const QString &folder, const QString &part) const
{
    auto listing = m_listings.constFind(folder);
    if (listing == m_listings.constEnd())
        listing = m_listings.insert(folder, QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
    const QString composed = part.normalized(QString::NormalizationForm_C);
    const QString folded = composed.toCaseFolded();
    QStringList sameText;
    QStringList sameFolded;
    for (const QString &name : *listing) {
        const QString nameComposed = name.normalized(QString::NormalizationForm_C);
        if (nameComposed == composed)
            sameText.append(name);
        else if (nameComposed.toCaseFolded() == folded)
            sameFolded.append(name);
    }
    if (sameText.size() == 1)
        return sameText.first();
    // Case comes in only where no name has the same text: for "Song.mp3" a lone "song.mp3" fits,
    // but beside "SONG.mp3" neither does.
    if (sameText.isEmpty() && sameFolded.size() == 1)
        return sameFolded.first();
    return std::nullopt;
}
