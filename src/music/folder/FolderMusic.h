#pragma once

#include "music/MusicHost.h"
#include "music/folder/MusicFolder.h"

#include <QHash>
#include <QList>
#include <QString>

// The music folder's answers, worked out where they are asked for: one thread at a time (the host's
// worker). A struck file goes to the desktop's Trash, never further, and its entries leave The Block.
class FolderMusic
{
public:
    explicit FolderMusic(QString folder);

    [[nodiscard]] BlockRead readBlock();
    [[nodiscard]] StrikeAnswer strike(const CondemnedTrack &subject);

private:
    [[nodiscard]] static BlockRead noBlock();
    void takeLastRead();

    QString m_folder;
    // What the last read found, kept as it came, looked up by the first strike after it.
    struct ReadEntry
    {
        QString location;
        QString persistentID;
        QString path; // empty when no file was there
    };
    QList<ReadEntry> m_lastRead;
    // The files the reads listed, by persistent ID: a strike finds a file there even after
    // another program took it off The Block.
    QHash<QString, QString> m_known;
    // The persistent ID each entry of The Block led to when last resolved, by the entry as
    // written: a strike finds the struck file's entries without resolving every other entry
    // again. The file to be deleted itself is always resolved afresh.
    QHash<QString, QString> m_entryIDs;
};
