#include "engine/ExecutionEngine.h"

#include "court/WarrantOffice.h"
#include "engine/EngineLog.h"
#include "engine/RosterModel.h"
#include "engine/RosterRead.h"
#include "engine/SentenceRun.h"
#include "engine/StayedModel.h"
#include "music/MusicVoice.h"
#include "music/WorkerThread.h"
#include "platform/QuitReply.h"
#include "platform/Workspace.h"

#include <QDateTime>
#include <QDir>
#include <algorithm>
#include <cmath>

using StrikeState = CondemnedTrack::StrikeState;

ExecutionEngine::ExecutionEngine(QObject *parent)
    : QObject(parent), m_rosterModel(new RosterModel(this)),
      m_settler(std::make_unique<WorkerThread>(QStringLiteral("roster arrangement")))
{
    // The tally owns it; the parent only says to the screens whose it is.
    m_tally.stayedModel()->setParent(this);
}

ExecutionEngine::~ExecutionEngine() = default;

std::shared_ptr<MusicHost> ExecutionEngine::setHost(std::shared_ptr<MusicHost> host)
{
    auto before = std::exchange(m_host, std::move(host));
    Q_EMIT hostChanged();
    return before;
}

Court *ExecutionEngine::setCourt(Court *court)
{
    return std::exchange(m_court, court);
}

RollWriter *ExecutionEngine::setRollWriter(RollWriter *writer)
{
    return std::exchange(m_rollWriter, writer ? writer : &m_diskRolls);
}

MusicVoice *ExecutionEngine::voice() const
{
    // Read by the screens, never written: the voice is the host's, made once.
    return const_cast<MusicVoice *>(m_host ? &m_host->voice() : &MusicVoice::office());
}

bool ExecutionEngine::hasConsentSettings() const
{
    return m_host && m_host->consentSettingsPage().isValid();
}

bool ExecutionEngine::hasStruckPlace() const
{
    return m_host && m_host->struckPlace().isValid();
}

void ExecutionEngine::setOffice(WarrantOffice *office)
{
    setCourt(office);
}

// ---- Fields and their notifications ------------------------------------------------------------

void ExecutionEngine::setPhase(const Phase &phase)
{
    if (m_phase == phase)
        return;
    m_phase = phase;
    Q_EMIT phaseChanged();
}

void ExecutionEngine::adoptRoster(QList<CondemnedTrack> roster, QSet<QString> marked, std::optional<Warrant> warrant,
                                  int warrantNamedCount, bool marksFromRoster, std::optional<RowIndex> rowIndex)
{
    marksMoved();
    const bool namedMoved = m_warrantNamedCount != warrantNamedCount;
    const bool marksMoved = m_rosterModel->marked() != marked;
    const int markedTracksBefore = m_tally.markedTracks();
    m_warrantNamedCount = warrantNamedCount;
    m_rosterWarrant = std::move(warrant);
    const bool freshRead = rowIndex.has_value();
    auto before = m_rosterModel->replace(std::move(roster), std::move(marked), std::move(rowIndex), marksFromRoster);
    if (m_runSubjects && !m_runSubjects->ownCopies)
        m_runSubjects->take(before.rows);
    // A roster of a million rows takes a while to free: the settler does it, the window goes on.
    m_settler->retire(std::move(before.rows));
    m_settler->retire(std::move(before.marked));
    m_settler->retire(std::move(before.rowOf));
    recountTallies(freshRead);

    if (namedMoved)
        Q_EMIT warrantNamedCountChanged();
    Q_EMIT rosterChanged();
    Q_EMIT rosterWarrantChanged();
    if (marksMoved || m_tally.markedTracks() != markedTracksBefore)
        Q_EMIT markedChanged();
    Q_EMIT talliesChanged();
}

void ExecutionEngine::setMarked(QSet<QString> marked)
{
    if (m_rosterModel->marked() == marked)
        return;
    marksMoved();
    m_rosterModel->replaceMarks(std::move(marked));
    recountTallies(false);
    Q_EMIT markedChanged();
    Q_EMIT talliesChanged();
}

void ExecutionEngine::setCeremonyShown(bool shown)
{
    if (m_ceremonyShown == shown)
        return;
    m_ceremonyShown = shown;
    Q_EMIT ceremonyShownChanged();
}

void ExecutionEngine::marksMoved()
{
    ++m_marksRevision;
    // The writ names a count and the user signed for the marks behind it; it is torn up, not amended.
    setCeremonyShown(false);
}

void ExecutionEngine::setRollError(std::optional<QString> error)
{
    if (m_rollError == error)
        return;
    m_rollError = std::move(error);
    Q_EMIT rollErrorChanged();
}

void ExecutionEngine::clearRollError()
{
    setRollError(std::nullopt);
}

void ExecutionEngine::setCurrentSentence(int sentence)
{
    if (m_currentSentence == sentence)
        return;
    m_currentSentence = sentence;
    Q_EMIT currentSentenceChanged();
}

void ExecutionEngine::setHaltRequested(bool requested)
{
    if (m_haltRequested == requested)
        return;
    m_haltRequested = requested;
    Q_EMIT haltRequestedChanged();
}

void ExecutionEngine::setUnheardCount(int count)
{
    if (m_tally.setUnheard(count))
        Q_EMIT unheardCountChanged();
}

void ExecutionEngine::setRoll(std::optional<MortuaryRoll> roll)
{
    m_roll = std::move(roll);
    Q_EMIT rollChanged();
}

void ExecutionEngine::seedState(QList<CondemnedTrack> roster, QSet<QString> marked, std::optional<Warrant> warrant,
                                int warrantNamedCount)
{
    // Marks seeded from outside may name tracks the roster lacks: they are counted, not trusted.
    adoptRoster(std::move(roster), std::move(marked), std::move(warrant), warrantNamedCount, false, std::nullopt);
}

std::chrono::milliseconds ExecutionEngine::setStrikePause(std::chrono::milliseconds pause)
{
    return std::exchange(m_strikePause, pause);
}

void ExecutionEngine::resetRunState()
{
    // A run still under way is abandoned with the state it worked on.
    endRun();
    setCeremonyShown(false);
    setHaltRequested(false);
    setCurrentSentence(0);
    setUnheardCount(0);
    setRollError(std::nullopt);
}

// ---- Tallies -------------------------------------------------------------------------------------

void ExecutionEngine::recountTallies(bool freshRead)
{
    const auto warrantSection = m_rosterWarrant ? std::optional<int>(m_warrantNamedCount) : std::nullopt;
    m_tally.recount(warrantSection, freshRead);
}

QList<CondemnedTrack> ExecutionEngine::markedTracks() const
{
    QList<CondemnedTrack> tracks;
    tracks.reserve(m_tally.markedTracks());
    for (const int row : m_rosterModel->markedRows())
        tracks.append(m_rosterModel->at(row));
    return tracks;
}

int ExecutionEngine::struckCount() const
{
    return m_tally.struck();
}

QList<CondemnedTrack> ExecutionEngine::stayedTracks() const
{
    QList<CondemnedTrack> tracks;
    tracks.reserve(m_tally.stayed());
    for (const int row : m_tally.stayedRows())
        tracks.append(m_rosterModel->at(row));
    return tracks;
}

int ExecutionEngine::reprievedCount() const
{
    return m_tally.reprieved();
}

int ExecutionEngine::absentCount() const
{
    return m_tally.absent();
}

QStringList ExecutionEngine::stayedLines() const
{
    return m_tally.stayedLines();
}

// ---- Opening and reading the Block -------------------------------------------------------------

void ExecutionEngine::presentCredentials()
{
    if (!readsMayChangeThePhase())
        return;
    if (m_host)
        readBlock();
    else
        setPhase(Phase::consentWithheld(false));
}

bool ExecutionEngine::readsMayChangeThePhase() const
{
    return !runUnderWay() && m_phase != Phase::executing() && !m_ceremonyShown;
}

bool ExecutionEngine::isLatestRead(quint64 generation) const
{
    // Only the latest read lands, and only on the reading screen it put up.
    return generation == m_readGeneration && m_phase == Phase::loading() && readsMayChangeThePhase();
}

void ExecutionEngine::readBlock()
{
    if (!readsMayChangeThePhase())
        return;
    if (!m_host) {
        presentCredentials();
        return;
    }
    setPhase(Phase::loading());
    // The user's choices as they stand now, not when the read completes; what was reprieved is
    // worked out from them off the window's thread.
    const quint64 generation = ++m_readGeneration;
    auto *read = new RosterRead({.host = [this] { return m_host.get(); },
                                 .court = [this] { return m_court; },
                                 .rosterWarrant = [this] { return m_rosterWarrant; },
                                 .wanted = [this, generation] { return isLatestRead(generation); },
                                 .settler = m_settler.get()},
                                m_rosterModel->rows(), m_rosterModel->marked(), this);
    connect(read, &RosterRead::faulted, this, &ExecutionEngine::showReadFault);
    connect(read, &RosterRead::landed, this,
            [this](const std::shared_ptr<ReadOutcome> &outcome) { applyRead(std::move(*outcome)); });
    read->start();
}

void ExecutionEngine::showReadFault(const BlockRead &answer)
{
    qCWarning(lcEngine, "Reading the Block failed with error %d: %s", answer.fault.number,
              qUtf8Printable(answer.fault.message));
    switch (answer.kind) {
    case BlockRead::Kind::ConsentWithheld:
        setPhase(Phase::consentWithheld(false));
        break;
    case BlockRead::Kind::NoBlock:
        setPhase(Phase::noBlock());
        break;
    default:
        setPhase(Phase::readFailed(answer.fault.message));
        break;
    }
}

void ExecutionEngine::applyRead(ReadOutcome outcome)
{
    adoptRoster(std::move(outcome.roster), std::move(outcome.marked), std::move(outcome.rosterWarrant),
                outcome.warrantNamedCount, true, std::move(outcome.rowIndex));
    setPhase(m_rosterModel->size() == 0 ? Phase::emptyBlock() : Phase::roster());
}

void ExecutionEngine::toggle(const CondemnedTrack &track)
{
    if (m_phase != Phase::roster() || track.persistentID.isEmpty())
        return;
    const int row = m_rosterModel->rowOf(track.persistentID);
    if (row == noRow)
        return; // only roster tracks can ever be marked
    const bool marking = !m_rosterModel->marked().contains(track.persistentID);
    marksMoved();
    m_rosterModel->setMark(row, marking);
    m_tally.noteMark(row, marking);
    Q_EMIT markedChanged();
    Q_EMIT talliesChanged();
}

void ExecutionEngine::toggleRow(int row)
{
    if (row < 0 || row >= m_rosterModel->size())
        return;
    toggle(m_rosterModel->at(row));
}

void ExecutionEngine::markRange(int anchorRow, int row)
{
    const auto size = m_rosterModel->size();
    if (m_phase != Phase::roster() || anchorRow < 0 || row < 0 || anchorRow >= size || row >= size)
        return;
    const bool marking = m_rosterModel->marked().contains(m_rosterModel->at(anchorRow).persistentID);
    const auto [first, last] = std::minmax(anchorRow, row);
    for (int at = first; at <= last; ++at) {
        // Copied: a toggle may reach the roster's storage.
        const CondemnedTrack track = m_rosterModel->at(at);
        if (!track.isAbsent() && m_rosterModel->marked().contains(track.persistentID) != marking)
            toggle(track);
    }
}

void ExecutionEngine::openMusic()
{
    if (!m_host)
        return;
    const LibraryPlace place = m_host->libraryPlace();
    auto &workspace = Workspace::instance();
    // The file manager shows the folder with The Block selected where it can, else the folder itself.
    if (!place.selected.isEmpty() && workspace.revealFile(place.selected))
        return;
    if (!place.folder.isEmpty())
        workspace.openFolder(place.folder);
}

void ExecutionEngine::openConsentSettings()
{
    if (!m_host)
        return;
    const QUrl page = m_host->consentSettingsPage();
    if (page.isValid())
        Workspace::instance().openURL(page);
}

void ExecutionEngine::openStruckPlace()
{
    // Only what the aftermath's button offers: after a run, where something was struck.
    if (!m_host || m_phase.kind() != Phase::aftermath(false).kind() || struckCount() == 0)
        return;
    const QUrl place = m_host->struckPlace();
    if (place.isValid())
        Workspace::instance().openURL(place);
}

// ---- The sentence run ----------------------------------------------------------------------------

void ExecutionEngine::sealCompleted()
{
    if (!m_ceremonyShown || m_phase != Phase::roster() || m_rosterModel->marked().isEmpty() || runUnderWay())
        return;

    auto subjects = std::make_shared<RunSubjects>();
    subjects->rows = m_rosterModel->markedRows();
    if (subjects->rows.isEmpty())
        return;
    std::optional<QDateTime> byWarrant;
    if (m_rosterWarrant)
        byWarrant = QDateTime::fromMSecsSinceEpoch(qint64(std::llround(m_rosterWarrant->issuedAt)));

    // Nothing is struck before the roll that names every subject is on disk.
    const auto *spoken = voice();
    auto written = m_rollWriter->write(m_rosterModel->rows(), subjects->rows, byWarrant, QDateTime::currentDateTime(),
                                       RollWording{spoken->rollLibrary(), spoken->rollReadmission()});
    if (!written) {
        qCWarning(lcEngine, "Nothing was struck. %s", qUtf8Printable(written.error()));
        setRollError(written.error());
        return;
    }
    m_runUnderWay = true;
    setRoll(written.value());
    setRollError(std::nullopt);
    setCeremonyShown(false);
    setPhase(Phase::executing());
    setHaltRequested(false);
    setUnheardCount(0);
    m_runSubjects = subjects;
    startRun(std::move(subjects), written.value());
}

void ExecutionEngine::startRun(std::shared_ptr<RunSubjects> subjects, std::optional<MortuaryRoll> roll)
{
    SentenceRun::Orders orders{.host = m_host,
                               .subjects = std::move(subjects),
                               .roll = std::move(roll),
                               .warrantToReport = m_court ? m_court->standing() : std::nullopt,
                               .pause = m_strikePause,
                               .timeout = m_strikeTimeout};
    auto *run = new SentenceRun(std::move(orders), [this]() -> const QList<CondemnedTrack> & { return m_rosterModel->rows(); }, this);
    m_run = run;
    connect(run, &SentenceRun::sentenceBegun, this, &ExecutionEngine::setCurrentSentence);
    connect(run, &SentenceRun::answered, this,
            [this](const QString &persistentID, const StrikeState &state) { setStrikeState(state, persistentID); });
    connect(run, &SentenceRun::unheard, this, &ExecutionEngine::setUnheardCount);
    connect(run, &SentenceRun::served, this, [this](int served) {
        if (m_court)
            m_court->reportServed(served);
    });
    connect(run, &SentenceRun::ended, this, [this](const Phase &next) {
        endRun();
        setPhase(next);
        answerWaitingQuit();
    });
    run->start();
}

void ExecutionEngine::endRun()
{
    m_runUnderWay = false;
    m_runSubjects.reset();
    if (m_run) {
        // It may be the one speaking: it goes once it has said its last.
        m_run->abandon();
        m_run->deleteLater();
        m_run = nullptr;
    }
    if (m_host)
        m_host->runEnded();
}

void ExecutionEngine::answerWaitingQuit()
{
    if (!m_quitAfterHalt)
        return;
    m_quitAfterHalt = false;
    QuitReply::proceed();
}

void ExecutionEngine::setStrikeState(const StrikeState &state, const QString &persistentID)
{
    const int row = m_rosterModel->rowOf(persistentID);
    if (row == noRow)
        return;
    const auto before = m_rosterModel->setStrikeState(row, state);
    m_tally.noteStateChange(row, before, state);
    Q_EMIT rosterChanged();
    Q_EMIT talliesChanged();
}

void ExecutionEngine::requestHalt(bool quitAfter)
{
    setHaltRequested(true);
    if (m_run)
        m_run->halt();
    // A plain halt after "HALT AND QUIT" leaves the quit waiting for the run's end.
    m_quitAfterHalt = m_quitAfterHalt || quitAfter;
    if (quitAfter && m_phase != Phase::executing()) {
        m_quitAfterHalt = false;
        QuitReply::proceed();
    }
}

void ExecutionEngine::retryTheStayed()
{
    const auto stayed = stayedTracks();
    if (stayed.isEmpty())
        return; // a ceremony with nothing to carry out would only be a dead end
    QSet<QString> ids;
    for (const auto &track : stayed) {
        setStrikeState(StrikeState::pending(), track.persistentID);
        ids.insert(track.persistentID);
    }
    setMarked(std::move(ids));
    setPhase(Phase::roster());
    setCeremonyShown(true);
}

void ExecutionEngine::viewRoll()
{
    if (!m_roll)
        return;
    auto &workspace = Workspace::instance();
    workspace.revealFile(m_roll->fileURL());
    workspace.openFile(m_roll->fileURL());
}

bool ExecutionEngine::viewRollsFolder()
{
    const auto folder = MortuaryRoll::folderURL();
    QDir().mkpath(folder);
    // Showing the folder means showing the rolls in it; revealing it in its parent is the fallback.
    auto &workspace = Workspace::instance();
    return workspace.openFolder(folder) || workspace.revealFile(folder);
}

// ---- Adjourning ----------------------------------------------------------------------------------

void ExecutionEngine::adjourn()
{
    // A run or a read still under way is abandoned: neither lands on the screen put up next.
    ++m_readGeneration;
    endRun();
    adoptRoster({}, {}, std::nullopt, 0, true, std::nullopt);
    setCeremonyShown(false);
    setCurrentSentence(0);
    setHaltRequested(false);
    setUnheardCount(0);
    setRollError(std::nullopt);
    setPhase(Phase::credentials());
    // A quit that waited for the run is answered now, as its own ending would have a moment later.
    answerWaitingQuit();
}
