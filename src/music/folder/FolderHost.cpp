/*
 * Hands the reading, striking and finishing of a music folder to one worker thread, while paths
 * and texts are worked out on the caller's thread. Jobs run in the order given, so a finish sent
 * after a strike takes in that strike's removal. Each job holds its own shared pointer to the
 * FolderMusic, which therefore lasts until the last job is done with it, even past the host.
 */
#include "music/folder/FolderHost.h"

#include "music/folder/FolderMusic.h"
#include "music/folder/MusicFolder.h"

#include <QDir>
#include <QFileInfo>

// Members are built in the order the header declares them: m_folder comes first because m_music
// and m_voice are made from its cleaned path.
FolderHost::FolderHost(QString folder)
    : m_folder(QDir::cleanPath(folder)), m_music(std::make_shared<FolderMusic>(m_folder)), m_voice(textsFor(m_folder)),
      m_worker(QStringLiteral("music folder"))
{
}

FolderHost::~FolderHost()
{
    // On the worker, after whatever it was given before: the timer of its removals is its own.
    m_worker.send([music = m_music] { music->finish(); });
}

void FolderHost::runEnded()
{
    // Not awaited, so the caller may go on before the playlist is rewritten. The host stays
    // usable: finish drops the timer, and a later strike makes a new one when it needs it.
    m_worker.send([music = m_music] { music->finish(); });
}

QCoro::Task<BlockRead> FolderHost::readBlock()
{
    return m_worker.run<BlockRead>([music = m_music] { return music->readBlock(); });
}

QCoro::Task<StrikeAnswer> FolderHost::strike(CondemnedTrack subject)
{
    // The job owns the subject, because this function's parameter is gone once it returns.
    return m_worker.run<StrikeAnswer>([music = m_music, subject = std::move(subject)] { return music->strike(subject); });
}

LibraryPlace FolderHost::libraryPlace() const
{
    // A MusicFolder of its own, so that m_music is not touched from the caller's thread.
    const auto block = MusicFolder(m_folder).blockPath();
    return {m_folder, block.value_or(QString())};
}

QUrl FolderHost::struckPlace() const
{
    return QUrl(QStringLiteral("trash:///"));
}

QString FolderHost::blockToMake(const QString &folder)
{
    // Cleaning drops a trailing slash: "/data/music/" becomes "/data/music", and one slash is then
    // added before the file name.
    return QDir::cleanPath(folder) + QLatin1Char('/') + QLatin1String(MusicFolder::blockFileNames[0]);
}

MusicVoice::Texts FolderHost::textsFor(const QString &folder)
{
    // Callers may pass a folder as it was typed; cleaning an already clean path changes nothing.
    const QString path = QDir::cleanPath(folder);
    MusicVoice::Texts texts;
    texts.openingStrike = QStringLiteral("The court condemns. This office carries the sentence out. Subjects on the "
                                         "Block are struck from your music folder, %1, into this computer's Trash, "
                                         "from which they can still be restored.")
                              .arg(path);
    texts.openingConsent = QStringLiteral("The Axwright acts upon the files themselves. No one will ask whether this "
                                          "officer may command them: the folder is yours. Present credentials, and "
                                          "sentences can be carried out in full.");
    texts.machine = QStringLiteral("this computer");
    texts.rosterFooter = QStringLiteral(
        "THE STRUCK GO TO THIS COMPUTER'S TRASH \u00B7 THE MORTUARY ROLL PRESERVES EVERY NAME BEFORE THE AXE FALLS");
    texts.writPermanence = QStringLiteral(
        "The struck go to this computer's Trash, from which they can be restored. The Mortuary Roll keeps the names.");
    texts.aftermathProse = QStringLiteral("The folder is lighter. The struck lie in this computer's Trash, from which "
                                          "they can be restored until it is emptied. Their names endure in the Roll.");
    texts.missingBlock = QStringLiteral("No playlist named \"The Block\" stands in this folder. Create the playlist "
                                        "file The Block.m3u8 at the top of the music folder, as %1, list in it the "
                                        "files to condemn, then return.")
                             .arg(blockToMake(path));
    texts.struckPlaceLine = QStringLiteral("THE STRUCK REST IN THE TRASH \u00B7 ANY OF THEM MAY BE RESTORED FROM THERE");
    texts.struckPlaceAction = QStringLiteral("OPEN THE TRASH");
    texts.rollLibrary = QStringLiteral("the music folder ") + path;
    // The text runs on from one string to the next, so the three must be reworded together.
    texts.rollReadmission = {QStringLiteral("This roll is written before the axe falls. What is struck"),
                             QStringLiteral("from the folder lies in this computer's Trash, and may be"),
                             QStringLiteral("restored from there by hand until the Trash is emptied.")};
    return texts;
}
