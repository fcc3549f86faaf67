#include "engine/ExecutionEngine.h"

#include "court/WarrantOffice.h"
#include "engine/EngineLog.h"
#include "engine/Pause.h"
#include "engine/RosterModel.h"
#include "engine/StayedModel.h"
#include "engine/WithinTime.h"
#include "music/MusicVoice.h"
#include "music/WorkerThread.h"
#include "platform/QuitReply.h"
#include "platform/Workspace.h"

#include <QDateTime>
#include <QDir>
#include <QPointer>
#include <algorithm>
#include <cmath>

using namespace std::chrono_literals;
using StrikeState = CondemnedTrack::StrikeState;

namespace {

constexpr auto readPause = 30ms;

const QString unverified = QStringLiteral("THE SUBJECT COULD NOT BE VERIFIED");
const QString refused = QStringLiteral("MUSIC REFUSED THE ORDER");
const QString unverifiedReason = QStringLiteral("The subject at that key wore another name. The axe was stayed.");
const QString refusedReason = QStringLiteral("Music refused the order.");
const QString timedOutMessage = QStringLiteral("AppleEvent timed out.");

} // namespace

ExecutionEngine::ExecutionEngine(QObject *parent)
    : QObject(parent), m_rosterModel(new RosterModel(m_roster, m_marked, this)),
      m_settler(std::make_unique<WorkerThread>(QStringLiteral("roster arrangement"))),
      m_stayedModel(new StayedModel(m_tally.stayedLines(), this))
{
    m_tally.setStayedModel(m_stayedModel);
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
                                  int warrantNamedCount, bool marksFromRoster, RowIndex *rowIndex)
{
    marksMoved();
    const bool namedMoved = m_warrantNamedCount != warrantNamedCount;
    const bool marksMoved = m_marked != marked;
    const int markedTracksBefore = m_tally.markedTracks();
    m_warrantNamedCount = warrantNamedCount;
    const auto rowsBefore = m_roster.size();
    m_rosterModel->beginRosterReset();
    auto rosterBefore = std::exchange(m_roster, std::move(roster));
    m_rosterWarrant = std::move(warrant);
    QSet<QString> marksBefore;
    if (marksMoved)
        marksBefore = std::exchange(m_marked, std::move(marked));
    if (m_runSubjects && !m_runSubjects->ownCopies)
        m_runSubjects->take(rosterBefore);
    RowIndex indexBefore = std::exchange(m_rowOf, rowIndex ? std::move(*rowIndex) : Arrangement::rowsByID(m_roster));
    // A roster of a million rows takes a while to free: the settler does it, the window goes on.
    m_settler->retire(std::move(rosterBefore));
    m_settler->retire(std::move(marksBefore));
    m_settler->retire(std::move(indexBefore));
    m_rowsDistinct = rowIndex != nullptr;
    recountTallies(marksFromRoster, rowIndex != nullptr);
    refreshMarkedRows();
    m_rosterModel->endRosterReset(rowsBefore);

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
    // An equal set returns before marksMoved, so an open ceremony survives it.
    if (m_marked == marked)
        return;
    marksMoved();
    const auto before = std::exchange(m_marked, std::move(marked));
    recountTallies(false, false);
    refreshMarkedRows();
    m_rosterModel->marksReplaced(before);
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
    // A writ drawn at revision 7 stops matching once this makes it 8. Callers come here before
    // they change the marks.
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
    // There is no comparison here, unlike in the setters above: a roll handed in is announced even
    // if it equals the last.
    m_roll = std::move(roll);
    Q_EMIT rollChanged();
}

void ExecutionEngine::seedState(QList<CondemnedTrack> roster, QSet<QString> marked, std::optional<Warrant> warrant,
                                int warrantNamedCount)
{
    // Marks seeded from outside may name tracks the roster lacks: they are counted, not trusted.
    adoptRoster(std::move(roster), std::move(marked), std::move(warrant), warrantNamedCount, false, nullptr);
}

std::chrono::milliseconds ExecutionEngine::setStrikePause(std::chrono::milliseconds pause)
{
    return std::exchange(m_strikePause, pause);
}

void ExecutionEngine::resetRunState()
{
    // A run still under way is abandoned with the state it worked on.
    ++m_runGeneration;
    endRun();
    setCeremonyShown(false);
    setHaltRequested(false);
    setCurrentSentence(0);
    setUnheardCount(0);
    setRollError(std::nullopt);
}

int ExecutionEngine::rowOf(const QString &persistentID) const
{
    if (persistentID.isEmpty())
        return noRow;
    return m_rowOf.value(persistentID, noRow);
}

// ---- Tallies -------------------------------------------------------------------------------------

void ExecutionEngine::recountTallies(bool marksFromRoster, bool freshRead)
{
    // No warrant and a warrant that names nothing are different cases: the first passes nullopt,
    // the second 0.
    const auto warrantSection = m_rosterWarrant ? std::optional<int>(m_warrantNamedCount) : std::nullopt;
    m_tally.recount(warrantSection, marksFromRoster, freshRead);
}

void ExecutionEngine::refreshMarkedRows()
{
    const auto count = m_roster.size();
    m_markedRow.assign(size_t(count), 0);
    if (!m_rowsDistinct) {
        // A roster seeded from outside may name a track twice: every row of a marked ID is marked.
        for (qsizetype row = 0; row < count; ++row) {
            const auto &track = m_roster.at(row);
            m_markedRow[size_t(row)] = !track.isAbsent() && m_marked.contains(track.persistentID);
        }
        return;
    }
    if (m_marked.size() == m_tally.markedTracks() && m_marked.size() + m_tally.absent() == count
        && !m_marked.contains(QString())) {
        // Every track marked, as after a read without a warrant: no lookups at all.
        for (qsizetype row = 0; row < count; ++row)
            m_markedRow[size_t(row)] = !m_roster.at(row).isAbsent();
        return;
    }
    for (const auto &id : m_marked) {
        const int row = rowOf(id);
        if (row != noRow)
            m_markedRow[size_t(row)] = 1;
    }
}

// Walks the flags instead of the mark set, so the rows come out in ascending order and a run
// follows the roster rather than the arbitrary order of a hash set.
QList<int> ExecutionEngine::markedRows() const
{
    QList<int> rows;
    rows.reserve(m_tally.markedTracks());
    for (size_t row = 0; row < m_markedRow.size(); ++row) {
        if (m_markedRow[row])
            rows.append(int(row));
    }
    return rows;
}

QList<CondemnedTrack> ExecutionEngine::markedTracks() const
{
    QList<CondemnedTrack> tracks;
    tracks.reserve(m_tally.markedTracks());
    for (const int row : markedRows())
        tracks.append(m_roster.at(row));
    return tracks;
}

void ExecutionEngine::RunSubjects::take(const QList<CondemnedTrack> &roster)
{
    // The copies follow the order of rows. With rows 2 and 5, subject 0 is row 2 before and
    // taken[0] after, so a run halfway through keeps its place.
    taken.reserve(rows.size());
    for (const int row : rows)
        taken.append(roster.at(row));
    ownCopies = true;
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
        tracks.append(m_roster.at(row));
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
    // The executing phase is tested besides the run flag because the pantomime puts up that phase
    // without setting m_runUnderWay.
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
    readTask(++m_readGeneration, m_roster, m_marked);
}

QCoro::Task<> ExecutionEngine::readTask(quint64 generation, QList<CondemnedTrack> rosterThen, QSet<QString> marksThen)
{
    const QPointer<ExecutionEngine> self(this);
    co_await Pause(readPause);
    if (!self || !isLatestRead(generation))
        co_return;
    if (m_court)
        co_await m_court->refresh();
    // Nothing of the library is touched once the office has moved on meanwhile.
    const auto stillWanted = [&] { return self && m_host && isLatestRead(generation); };
    if (!stillWanted())
        co_return;
    auto reading = m_host->readBlock();
    BlockRead answer = co_await std::move(reading);
    if (!stillWanted())
        co_return;
    if (answer.kind != BlockRead::Kind::Tracks) {
        showReadFault(answer);
        co_return;
    }
    // Named, not a temporary of the awaiting expression: what it holds lives in one place.
    std::function<std::shared_ptr<ReadOutcome>()> settle =
        [tracks = std::move(answer.tracks), standing = m_court ? m_court->standing() : std::nullopt, rosterThen = std::move(rosterThen),
         marksThen = std::move(marksThen), warrantThen = m_rosterWarrant]() mutable {
            QSet<QString> reprieved;
            for (const auto &track : std::as_const(rosterThen)) {
                if (!marksThen.contains(track.persistentID))
                    reprieved.insert(track.persistentID);
            }
            rosterThen = {};
            return std::make_shared<ReadOutcome>(settleRead(
                std::move(tracks), standing, EarlierChoices{std::move(reprieved), std::move(marksThen), warrantThen}));
        };
    auto settling = m_settler->run<std::shared_ptr<ReadOutcome>>(std::move(settle));
    const auto settled = co_await std::move(settling);
    if (!stillWanted() || !settled)
        co_return;
    applyRead(std::move(*settled));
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
    // The roster is adopted before the phase changes, so a slot on phaseChanged already finds the
    // new rows.
    adoptRoster(std::move(outcome.roster), std::move(outcome.marked), std::move(outcome.rosterWarrant),
                outcome.warrantNamedCount, true, &outcome.rowIndex);
    setPhase(m_roster.isEmpty() ? Phase::emptyBlock() : Phase::roster());
}

void ExecutionEngine::toggle(const CondemnedTrack &track)
{
    if (m_phase != Phase::roster() || track.persistentID.isEmpty())
        return;
    const int row = rowOf(track.persistentID);
    if (row == noRow)
        return; // only roster tracks can ever be marked
    const bool marking = !m_marked.contains(track.persistentID);
    marksMoved();
    if (marking)
        m_marked.insert(track.persistentID);
    else
        m_marked.remove(track.persistentID);
    if (m_rowsDistinct)
        m_markedRow[size_t(row)] = marking;
    else
        refreshMarkedRows();
    m_tally.noteMark(row, marking);
    m_rosterModel->markChanged(row);
    Q_EMIT markedChanged();
    Q_EMIT talliesChanged();
}

void ExecutionEngine::toggleRow(int row)
{
    if (row < 0 || row >= m_roster.size())
        return;
    toggle(m_roster.at(row));
}

void ExecutionEngine::markRange(int anchorRow, int row)
{
    const auto size = m_roster.size();
    if (m_phase != Phase::roster() || anchorRow < 0 || row < 0 || anchorRow >= size || row >= size)
        return;
    const bool marking = m_marked.contains(m_roster.at(anchorRow).persistentID);
    const auto [first, last] = std::minmax(anchorRow, row);
    for (int at = first; at <= last; ++at) {
        // Copied: a toggle may reach the roster's storage.
        const CondemnedTrack track = m_roster.at(at);
        if (!track.isAbsent() && m_marked.contains(track.persistentID) != marking)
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
    if (!m_ceremonyShown || m_phase != Phase::roster() || m_marked.isEmpty() || runUnderWay())
        return;

    auto subjects = std::make_shared<RunSubjects>();
    subjects->rows = markedRows();
    if (subjects->rows.isEmpty())
        return;
    std::optional<QDateTime> byWarrant;
    if (m_rosterWarrant)
        byWarrant = QDateTime::fromMSecsSinceEpoch(qint64(std::llround(m_rosterWarrant->issuedAt)));

    // Nothing is struck before the roll that names every subject is on disk.
    const auto *spoken = voice();
    auto written = m_rollWriter->write(m_roster, subjects->rows, byWarrant, QDateTime::currentDateTime(),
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
    run(RunOrders{std::move(subjects), written.value(), m_court ? m_court->standing() : std::nullopt});
}

void ExecutionEngine::run(RunOrders orders)
{
    if (!m_host) {
        // No library, so nothing was heard; the roll still gets its disposition.
        const int n = int(orders.subjects->size());
        setUnheardCount(n);
        if (orders.roll)
            orders.roll->appendDisposition({.stayed = {}, .unheard = n, .halted = true, .at = QDateTime::currentDateTime()});
        endRun();
        setPhase(Phase::aftermath(true));
        answerWaitingQuit();
        return;
    }
    runTask(std::move(orders), ++m_runGeneration);
}

void ExecutionEngine::endRun()
{
    m_runUnderWay = false;
    m_runSubjects.reset();
    if (m_host)
        m_host->runEnded();
}

QCoro::Task<> ExecutionEngine::runTask(RunOrders orders, quint64 generation)
{
    const QPointer<ExecutionEngine> self(this);
    // The host struck with is the run's to the end, whatever the engine is handed meanwhile.
    const std::shared_ptr<MusicHost> host = m_host;
    // An abandoned run says nothing more: no strike, no disposition, no report.
    const auto abandoned = [&] { return !self || generation != m_runGeneration; };
    const auto &subjects = *orders.subjects;
    const int n = int(subjects.size());
    MortuaryRoll::Disposition done;
    int attempts = 0;
    for (int i = 0; i < n; ++i) {
        if (m_haltRequested)
            break;
        setCurrentSentence(i + 1);
        co_await Pause(m_strikePause);
        if (abandoned())
            co_return;
        if (m_haltRequested)
            break;
        // A copy of one subject: what the strike's signals set in motion cannot pull it away.
        const CondemnedTrack track = subjects.at(i, m_roster);
        // A strike that hangs in the file system is stayed once its time is up; the run goes on.
        auto striking = withinTime(host->strike(track), m_strikeTimeout);
        const auto answered = co_await std::move(striking);
        if (abandoned())
            co_return;
        const StrikeAnswer answer =
            answered.value_or(StrikeAnswer::failed(StrikeAnswer::Kind::Fault, {MusicFault::timedOut, timedOutMessage}));
        switch (answer.kind) {
        case StrikeAnswer::Kind::Struck:
            setStrikeState(StrikeState::struck(), track.persistentID);
            ++done.struck;
            break;
        case StrikeAnswer::Kind::AlreadyGone:
            setStrikeState(StrikeState::alreadyGone(), track.persistentID);
            ++done.alreadyGone;
            break;
        case StrikeAnswer::Kind::Stayed:
            qCInfo(lcEngine, "The strike on %s was stayed: the subject at that key wore another name.",
                   qUtf8Printable(track.persistentID));
            setStrikeState(StrikeState::failed(unverified), track.persistentID);
            done.stayed.append(StayedEntry{i, track, unverifiedReason});
            break;
        case StrikeAnswer::Kind::ConsentWithheld:
            // Consent withdrawn: the refused subject was attempted, the rest are unheard.
            done.unheard = n - (attempts + 1);
            done.halted = true;
            done.at = QDateTime::currentDateTime();
            qCWarning(lcEngine, "Music withdrew its consent during the run; %d sentences went unheard.",
                      n - (attempts + 1));
            if (orders.roll)
                orders.roll->appendDisposition(done);
            reportService(orders.warrantToReport, done.struck + done.alreadyGone);
            endRun();
            setPhase(Phase::consentWithheld(true));
            answerWaitingQuit();
            co_return;
        case StrikeAnswer::Kind::Fault:
            qCInfo(lcEngine, "The strike on %s was stayed: Music refused it with error %d: %s",
                   qUtf8Printable(track.persistentID), answer.fault.number, qUtf8Printable(answer.fault.message));
            setStrikeState(StrikeState::failed(refused), track.persistentID);
            done.stayed.append(StayedEntry{i, track, refusedReason});
            break;
        }
        ++attempts;
    }
    setUnheardCount(n - attempts);
    done.unheard = n - attempts;
    done.halted = attempts < n;
    done.at = QDateTime::currentDateTime();
    if (orders.roll)
        orders.roll->appendDisposition(done);
    reportService(orders.warrantToReport, done.struck + done.alreadyGone);
    endRun();
    setPhase(Phase::aftermath(done.halted));
    answerWaitingQuit();
}

void ExecutionEngine::reportService(std::optional<Warrant> &warrantToReport, int served)
{
    // Emptied before the report, so the court hears of each run once.
    if (!warrantToReport)
        return;
    warrantToReport.reset();
    if (m_court)
        m_court->reportServed(served);
}

void ExecutionEngine::answerWaitingQuit()
{
    if (!m_quitAfterHalt)
        return;
    // Cleared before the reply, so one waiting quit gets one answer.
    m_quitAfterHalt = false;
    QuitReply::proceed();
}

void ExecutionEngine::setStrikeState(const StrikeState &state, const QString &persistentID)
{
    const int row = rowOf(persistentID);
    if (row == noRow)
        return;
    auto &track = m_roster[row];
    const auto before = track.strikeState;
    track.strikeState = state;
    m_tally.noteStateChange(row, before, state);
    m_rosterModel->strikeStateChanged(row);
    Q_EMIT rosterChanged();
    Q_EMIT talliesChanged();
}

void ExecutionEngine::requestHalt(bool quitAfter)
{
    // Only raises a flag. The run stops at its next check, so a strike already put to Music is
    // still completed and counted.
    setHaltRequested(true);
    // A plain halt after "HALT AND QUIT" leaves the quit waiting for the run's end.
    m_quitAfterHalt = m_quitAfterHalt || quitAfter;
    // Outside the executing phase there is no run whose end could answer the quit, so it is
    // answered here.
    if (quitAfter && m_phase != Phase::executing()) {
        m_quitAfterHalt = false;
        QuitReply::proceed();
    }
}

void ExecutionEngine::retryTheStayed()
{
    // Copies are taken before the loop, which changes the strike states of these same rows.
    const auto stayed = stayedTracks();
    if (stayed.isEmpty())
        return; // a ceremony with nothing to carry out would only be a dead end
    QSet<QString> ids;
    for (const auto &track : stayed) {
        setStrikeState(StrikeState::pending(), track.persistentID);
        ids.insert(track.persistentID);
    }
    // The order matters: changing the marks closes a ceremony, and sealing needs the roster phase.
    // Opened last, the new writ is tied to the marks just set.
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
    ++m_runGeneration;
    ++m_readGeneration;
    endRun();
    adoptRoster({}, {}, std::nullopt, 0, true, nullptr);
    setCeremonyShown(false);
    setCurrentSentence(0);
    setHaltRequested(false);
    setUnheardCount(0);
    setRollError(std::nullopt);
    setPhase(Phase::credentials());
    // A quit that waited for the run is answered now, as its own ending would have a moment later.
    answerWaitingQuit();
}
