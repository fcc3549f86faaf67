#pragma once

#include "music/folder/PlayerLookup.h"

#include <QHash>
#include <QString>
#include <optional>

// A folder of audio files as a Music library: The Block is the playlist file at its top level,
// and each file of the folder is a track whose persistent ID comes from its path inside it.
class MusicFolder
{
public:
    // The names The Block's playlist may have, in the order they are looked for.
    static constexpr const char *blockFileNames[] = {"The Block.m3u8", "The Block.m3u"};

    // Where a playlist entry leads.
    struct Track
    {
        QString persistentID; // 16 upper-case hexadecimal digits
        QString path;         // canonical where the file exists; empty for a URL that is no local file
        QString fileName;     // the last part of the location, for a track without tags
        bool exists = false;  // a regular file stands at path
        bool inside = false;  // path lies inside the folder: only then may it be deleted
    };

    explicit MusicFolder(const QString &root);

    [[nodiscard]] const QString &root() const { return m_root; }
    // The folder's canonical path (the cleaned one when it is not there).
    [[nodiscard]] const QString &canonicalRoot() const { return m_canonical; }
    // Whether the folder is there and can be listed.
    [[nodiscard]] bool isReadable() const;
    // The Block's playlist file, when the folder holds one (its name compared ignoring case).
    [[nodiscard]] std::optional<QString> blockPath() const;
    // The track an entry of a playlist in folder playlistFolder names.
    [[nodiscard]] Track resolve(const QString &playlistFolder, const QString &location) const;

    // The persistent ID of a file given its path inside the folder (or its absolute path outside).
    [[nodiscard]] static QString persistentIDOf(const QString &key);

private:
    // Where an existing path leads, its folder resolved once for all its files.
    struct Existing
    {
        QString canonical;
        bool isFile = false;
    };
    [[nodiscard]] std::optional<Existing> canonicalOfExisting(const QString &path) const;

    QString m_root;      // as given
    QString m_canonical; // the folder's canonical path, or the cleaned one when it is not there
    // Folders of entries resolved so far, for a Block of many files in few folders; a folder
    // is made for one read or one strike, so this never outlives a change on disk by much.
    mutable QHash<QString, std::optional<QString>> m_folders;
    PlayerLookup m_lookup;
};
