#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

// Finds the file a player finds for a path that names none as written: each missing part of it
// is looked for among its folder's names, first as the same text in another Unicode composition
// (the other platform writes decomposed names), then in another case where exactly one name fits.
// Each folder is listed once in the lookup's life.
class PlayerLookup
{
public:
    // The existing path a player takes this absolute path for; none when no single file fits.
    [[nodiscard]] std::optional<QString> find(const QString &path) const;

private:
    [[nodiscard]] std::optional<QString> matchIn(const QString &folder, const QString &part) const;

    mutable QHash<QString, QStringList> m_listings;
};
