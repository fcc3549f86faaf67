#pragma once

#include "music/folder/FolderRoot.h"
#include "music/folder/FreedesktopTrash.h"
#include "music/folder/UniqueFd.h"

#include <QByteArray>
#include <QString>
#include <optional>

#include <sys/stat.h>

// One file of the music folder opened once, beneath the folder's root and through no link: its
// tags are read from this descriptor and only this very file (its device and inode) is moved.
class VerifiedFile
{
public:
    // The plain file at a path inside the root ("Artist/Album/Song.flac"), or the error number
    // (ENOENT when it is not there, ELOOP when a link stands in the way, EINVAL when it is no
    // plain file).
    [[nodiscard]] static std::optional<VerifiedFile> open(const FolderRoot &root, const QString &inside, int *error = nullptr);

    [[nodiscard]] int fd() const { return m_file.get(); }
    [[nodiscard]] const QString &path() const { return m_path; }
    [[nodiscard]] const struct stat &status() const { return m_status; }
    // What the Trash needs to move this file and no other.
    [[nodiscard]] FreedesktopTrash::Subject subject() const;

private:
    VerifiedFile() = default;

    UniqueFd m_folder; // the folder that holds it
    UniqueFd m_file;
    QByteArray m_name;
    QString m_path;
    struct stat m_status = {};
};
