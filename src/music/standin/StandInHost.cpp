/*
 * Runs each read and strike order as a job on one worker thread, so the caller awaits the answer
 * instead of blocking on the library file. Each job holds its own shared reference to the
 * StandInMusic, and a strike's subject is moved into its job.
 */
#include "music/standin/StandInHost.h"

#include "music/standin/StandInMusic.h"

#include <QFileInfo>
#include <QRegularExpression>

// The path is declared first among the members, so it is set before the music and the voice are
// built from it.
StandInHost::StandInHost(QString libraryPath, int timeoutMs)
    : m_libraryPath(std::move(libraryPath)), m_music(std::make_shared<StandInMusic>(m_libraryPath, timeoutMs)),
      m_voice(textsFor(m_libraryPath)), m_worker(QStringLiteral("stand-in Music"))
{
}

StandInHost::~StandInHost() = default;

QCoro::Task<BlockRead> StandInHost::readBlock()
{
    return m_worker.run<BlockRead>([music = m_music] { return music->readBlock(); });
}

QCoro::Task<StrikeAnswer> StandInHost::strike(CondemnedTrack subject)
{
    return m_worker.run<StrikeAnswer>([music = m_music, subject = std::move(subject)] { return music->strike(subject); });
}

LibraryPlace StandInHost::libraryPlace() const
{
    const QFileInfo file(m_libraryPath);
    // The folder is given even while no file exists there.
    return {file.absolutePath(), file.exists() ? file.absoluteFilePath() : QString()};
}

QString StandInHost::consentCommand(const QString &path)
{
    // Quoted for a shell whenever the path holds more than it would pass unharmed.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_./+,:=@%-]+$"));
    QString shown = path;
    // An empty path is quoted too; /tmp/it's becomes '/tmp/it'\''s'.
    if (!plain.match(path).hasMatch())
        shown = QLatin1Char('\'') + QString(path).replace(QLatin1Char('\''), QStringLiteral("'\\''")) + QLatin1Char('\'');
    return QStringLiteral("axwright-music --library ") + shown + QStringLiteral(" consent grant");
}

MusicVoice::Texts StandInHost::textsFor(const QString &path)
{
    MusicVoice::Texts texts;
    texts.consentRemedy = QStringLiteral("This Music keeps its consent in its own library. Grant it from a terminal: ")
        + consentCommand(path);
    return texts;
}
