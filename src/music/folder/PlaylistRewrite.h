#pragma once

#include "music/folder/Playlist.h"
#include "records/Expected.h"

#include <QString>
#include <functional>

// Takes entries out of a playlist file without losing it or another program's edit: the file is
// read again right before it is written, the entries are taken out of what is there now, every
// write is checked, the new file and its folder are synced, and a whole file is put in place only
// while the playlist is still the very file that was read (device, inode, size, change time);
// otherwise it is tried again. Any failure leaves the old playlist as it was, byte for byte.
class PlaylistRewrite
{
public:
    // Whether an entry of the playlist as it is now is to go.
    using Struck = std::function<bool(const Playlist::Entry &)>;

    explicit PlaylistRewrite(QString path, int attempts = 5);

    // Runs after the playlist was read and its new bytes written beside it, right before the
    // check that it is unchanged (with the attempt's number, from 1): tests change it there.
    void setBeforeSwap(std::function<void(int)> seam) { m_beforeSwap = std::move(seam); }

    // How many entries were taken out (0: the file was left untouched), or why none were.
    [[nodiscard]] Expected<int, QString> remove(const Struck &struck) const;

private:
    enum class Attempt { Done, Changed, Failed };
    [[nodiscard]] Attempt attempt(int folder, const QByteArray &name, const Struck &struck, int number, int *removed,
                                  QString *failure) const;

    QString m_path;
    int m_attempts;
    std::function<void(int)> m_beforeSwap;
};
