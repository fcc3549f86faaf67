#pragma once

#include "records/Expected.h"

#include <QByteArray>
#include <QString>
#include <functional>

#include <sys/types.h>

// Moves a verified file into the desktop's Trash as the freedesktop.org Trash is laid out: its
// info file first (made exclusively, its Path= percent-encoded, synced), then the rename; on any
// failure the info file is removed and the file is where it was. The home's Trash takes the files
// of its own file system, "$topdir/.Trash/$uid" or "$topdir/.Trash-$uid" those of another; nothing
// is ever copied across file systems.
class FreedesktopTrash
{
public:
    // The file to be moved, as it was opened and verified.
    struct Subject
    {
        int folder = -1;  // a descriptor of the folder that holds it
        QByteArray name;  // its name there
        QByteArray path;  // its absolute path, as the info file records it
        dev_t device = 0; // what it was when it was verified
        ino_t inode = 0;
    };
    struct Trashed
    {
        QString file; // where it rests now
        QString info; // its .trashinfo
    };

    // The home's Trash under the data folder ($XDG_DATA_HOME/Trash), found at each move.
    FreedesktopTrash();
    // The home's Trash at this path.
    explicit FreedesktopTrash(QString homeTrash);

    // Runs after the last check that the folder still holds the verified file and right before
    // it is moved: a test makes its mischief there.
    void setBeforeMove(std::function<void()> seam) { m_beforeMove = std::move(seam); }

    // The file moved, or why it stays where it was.
    [[nodiscard]] Expected<Trashed, QString> trash(const Subject &subject) const;

    // The bytes of an info file for this path, deleted at this local time (ISO 8601, seconds).
    [[nodiscard]] static QByteArray infoText(const QByteArray &path, const QString &deletionDate);

private:
    struct Place;
    [[nodiscard]] Expected<Place, QString> placeFor(const Subject &subject) const;
    [[nodiscard]] Expected<Trashed, QString> moveInto(const Place &place, const Subject &subject) const;

    QString m_homeTrash;
    std::function<void()> m_beforeMove;
};
