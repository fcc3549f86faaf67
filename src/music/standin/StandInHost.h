#pragma once

#include "music/MusicHost.h"
#include "music/MusicVoice.h"
#include "music/WorkerThread.h"

#include <memory>

class StandInMusic;

// This platform's stand-in for the office's Music: an SQLite library that answers as Music does,
// automation consent and time-outs included, on a worker thread of its own. It speaks the office's
// own words, since it stands for the Music they were written about.
class StandInHost : public MusicHost
{
public:
    StandInHost(QString libraryPath, int timeoutMs);
    ~StandInHost() override;

    [[nodiscard]] QCoro::Task<BlockRead> readBlock() override;
    [[nodiscard]] QCoro::Task<StrikeAnswer> strike(CondemnedTrack subject) override;
    [[nodiscard]] const MusicVoice &voice() const override { return m_voice; }
    [[nodiscard]] LibraryPlace libraryPlace() const override;

    // The tool's command that grants consent on the library at path, as a shell takes it.
    [[nodiscard]] static QString consentCommand(const QString &path);
    // The stand-in's voice for the library at path: the office's words, and its consent command.
    [[nodiscard]] static MusicVoice::Texts textsFor(const QString &path);

private:
    QString m_libraryPath;
    std::shared_ptr<StandInMusic> m_music; // used on the worker alone
    MusicVoice m_voice;
    WorkerThread m_worker;
};
