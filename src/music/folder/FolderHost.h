#pragma once

#include "music/ScriptHost.h"
#include "music/folder/BlockRemovals.h"
#include "music/folder/FolderRoot.h"
#include "music/folder/FreedesktopTrash.h"
#include "music/folder/MusicFolder.h"

#include <QHash>
#include <QTimer>
#include <optional>

// A music folder of this desktop as Music: it compiles only the office's own script and answers
// its two handlers from the folder's files and The Block's playlist, with the error numbers Music
// gives. A struck file goes to the desktop's Trash, never further.
class FolderHost : public ScriptHost
{
public:
    static constexpr int generalError = -2700; // errOSAGeneralError: the folder or a file failed us
    static constexpr int syntaxError = -2741;  // errOSASyntaxError: a script it cannot compile

    explicit FolderHost(QString folder);
    // The struck files' entries still on The Block are taken off before the host goes.
    ~FolderHost() override;
    // The folder the setting names; unset, the desktop's Music folder when it holds The Block's
    // playlist. No maker otherwise.
    [[nodiscard]] static ScriptHostMaker choose(const QString &setting);

    [[nodiscard]] std::optional<ScriptErrorInfo> compile(const QString &source) override;
    [[nodiscard]] Expected<Descriptor, ScriptErrorInfo> execute(const AppleEvent &event) override;

private:
    Expected<Descriptor, ScriptErrorInfo> readBlock();
    Expected<Descriptor, ScriptErrorInfo> strike(const Descriptor &arguments);
    // The folder, when it can be read; else the error that says so.
    std::optional<ScriptErrorInfo> unreadable(const MusicFolder &folder) const;

    // Takes the struck files' entries off The Block now; why it could not, if it could not.
    std::optional<QString> writeRemovals();
    void writeRemovalsIfDue();

    QString m_folder;
    bool m_compiled = false;
    // The folder as the last read found it, kept for the strikes that follow.
    std::optional<FolderRoot> m_root;
    FreedesktopTrash m_trash;
    BlockRemovals m_removals;
    // The run's end as this host can see it: a second without a strike, on the thread whose
    // events it runs on.
    QTimer m_quiet;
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
    void takeLastRead();
};
