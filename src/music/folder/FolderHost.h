#pragma once

#include "music/MusicHost.h"
#include "music/MusicVoice.h"
#include "music/WorkerThread.h"

#include <memory>

class FolderMusic;

// A music folder of this desktop as the office's library, on a worker thread of its own: The Block
// is its playlist file, a struck file goes to the desktop's Trash. Its voice says so.
class FolderHost : public MusicHost
{
public:
    explicit FolderHost(QString folder);
    // The struck files' entries still on The Block are taken off before the host goes.
    ~FolderHost() override;

    [[nodiscard]] QCoro::Task<BlockRead> readBlock() override;
    [[nodiscard]] QCoro::Task<StrikeAnswer> strike(CondemnedTrack subject) override;
    // The struck files' entries come off The Block at once, not a second later.
    void runEnded() override;
    [[nodiscard]] const MusicVoice &voice() const override { return m_voice; }
    // The folder, with The Block selected when it is there.
    [[nodiscard]] LibraryPlace libraryPlace() const override;
    [[nodiscard]] QUrl struckPlace() const override;

    // The folder's voice: what really happens to its files.
    [[nodiscard]] static MusicVoice::Texts textsFor(const QString &folder);
    // Where The Block is to be made when there is none.
    [[nodiscard]] static QString blockToMake(const QString &folder);

private:
    QString m_folder;
    std::shared_ptr<FolderMusic> m_music; // used on the worker alone
    MusicVoice m_voice;
    WorkerThread m_worker;
};
