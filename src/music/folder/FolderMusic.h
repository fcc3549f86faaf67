#pragma once

#include "music/MusicHost.h"
#include "music/folder/BlockRemovals.h"
#include "music/folder/FolderRoot.h"
#include "music/folder/FreedesktopTrash.h"
#include "music/folder/MusicFolder.h"

#include <QHash>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

class QTimer;

// The music folder's answers, worked out where they are asked for: one thread at a time (the host's
// worker). A struck file goes to the desktop's Trash, never further, and its entries leave The Block.
class FolderMusic
{
public:
    explicit FolderMusic(QString folder);
    // The struck files' entries still on The Block are taken off before it goes.
    ~FolderMusic();

    [[nodiscard]] BlockRead readBlock();
    [[nodiscard]] StrikeAnswer strike(const CondemnedTrack &subject);
    // Takes the struck files' entries off The Block now and lets its timer go, on the thread that
    // worked out the strikes.
    void finish();

private:
    [[nodiscard]] static BlockRead noBlock();
    void takeLastRead();
    // Takes the struck files' entries off The Block now; why it could not, if it could not.
    std::optional<QString> writeRemovals();
    void writeRemovalsIfDue();
    QTimer &quiet();

    QString m_folder;
    // The folder as the last read found it, kept for the strikes that follow.
    std::optional<FolderRoot> m_root;
    FreedesktopTrash m_trash;
    BlockRemovals m_removals;
    // The run's end as this folder can see it: a second without a strike, on the thread whose
    // events it runs on (made there on first use).
    std::unique_ptr<QTimer> m_quiet;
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
