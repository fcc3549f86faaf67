#pragma once

#include "music/folder/UniqueFd.h"

#include <QString>
#include <optional>

#include <sys/types.h>

// The music folder's root, resolved once and held by a descriptor for a whole read and the run
// that follows it: every file is opened beneath it, so a root re-pointed meanwhile is noticed,
// never followed elsewhere.
class FolderRoot
{
public:
    // The folder at this canonical path, named so by the setting (which may be a link to it),
    // or the error number of why it cannot be opened.
    [[nodiscard]] static std::optional<FolderRoot> open(const QString &canonical, const QString &named = {}, int *error = nullptr);

    [[nodiscard]] int fd() const { return m_fd.get(); }
    [[nodiscard]] const QString &path() const { return m_path; }
    // Whether the name the setting gives still leads to the folder that was opened.
    [[nodiscard]] bool stillNamed() const;

private:
    FolderRoot(UniqueFd fd, QString path, QString named, dev_t device, ino_t inode);

    UniqueFd m_fd;
    QString m_path;
    QString m_named;
    dev_t m_device = 0;
    ino_t m_inode = 0;
};
