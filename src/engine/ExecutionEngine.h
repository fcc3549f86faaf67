#pragma once

#include "court/Court.h"
#include "court/Warrant.h"
#include "engine/Arrangement.h"
#include "engine/RunTally.h"
#include "records/CondemnedTrack.h"
#include "music/MusicHost.h"
#include "records/Expected.h"
#include "records/Phase.h"
#include "roll/DiskRollWriter.h"
#include "roll/MortuaryRoll.h"
#include "roll/RollWriter.h"

#include <QCoroTask>
#include <chrono>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class MusicVoice;
class WorkerThread;
class RosterModel;
class StayedModel;
class WarrantOffice;

// The heart of the office: the phase, the roster, the marks and the run of sentences. Its library,
// court and roll writer are handed to it at start-up; every field is read and written on the main thread.
class ExecutionEngine : public QObject
{
    Q_OBJECT
    Q_MOC_INCLUDE("engine/RosterModel.h")
    Q_MOC_INCLUDE("engine/StayedModel.h")
    Q_MOC_INCLUDE("music/MusicVoice.h")
    // The phase as the screens read it: its case, its boolean payload (interrupted, halted)
    // and its text payload (the failed read's message).
    Q_PROPERTY(Stage::Kind phaseKind READ phaseKind NOTIFY phaseChanged)
    Q_PROPERTY(bool phaseFlag READ phaseFlag NOTIFY phaseChanged)
    Q_PROPERTY(QString phaseMessage READ phaseMessage NOTIFY phaseChanged)
    Q_PROPERTY(RosterModel *rosterModel READ rosterModel CONSTANT)
    Q_PROPERTY(int rosterCount READ rosterCount NOTIFY rosterChanged)
    Q_PROPERTY(int markedCount READ markedCount NOTIFY markedChanged)
    Q_PROPERTY(int markedTrackCount READ markedTrackCount NOTIFY markedChanged)
    Q_PROPERTY(bool hasRosterWarrant READ hasRosterWarrant NOTIFY rosterWarrantChanged)
    Q_PROPERTY(double rosterWarrantIssuedAt READ rosterWarrantIssuedAt NOTIFY rosterWarrantChanged)
    Q_PROPERTY(int warrantNamedCount READ warrantNamedCount NOTIFY warrantNamedCountChanged)
    Q_PROPERTY(int absentCount READ absentCount NOTIFY rosterChanged)
    Q_PROPERTY(bool ceremonyShown READ ceremonyShown WRITE setCeremonyShown NOTIFY ceremonyShownChanged)
    Q_PROPERTY(bool hasRollError READ hasRollError NOTIFY rollErrorChanged)
    Q_PROPERTY(QString rollError READ rollErrorText NOTIFY rollErrorChanged)
    Q_PROPERTY(int currentSentence READ currentSentence NOTIFY currentSentenceChanged)
    Q_PROPERTY(bool haltRequested READ haltRequested NOTIFY haltRequestedChanged)
    Q_PROPERTY(int unheardCount READ unheardCount NOTIFY unheardCountChanged)
    // The aftermath's tallies, over the whole roster.
    Q_PROPERTY(int struckCount READ struckCount NOTIFY talliesChanged)
    Q_PROPERTY(int stayedCount READ stayedCount NOTIFY talliesChanged)
    Q_PROPERTY(int reprievedCount READ reprievedCount NOTIFY talliesChanged)
    // The stayed tracks as the aftermath lists them: "name · artist", in roster order.
    Q_PROPERTY(QStringList stayedLines READ stayedLines NOTIFY talliesChanged)
    // The same lines as a list model, which the aftermath builds only as far as it shows.
    Q_PROPERTY(StayedModel *stayedModel READ stayedModel CONSTANT)
    // The texts that state facts of the library worked on, and whether it has a page for consent.
    Q_PROPERTY(MusicVoice *voice READ voice NOTIFY hostChanged)
    Q_PROPERTY(bool hasHost READ hasHost NOTIFY hostChanged)
    Q_PROPERTY(bool hasConsentSettings READ hasConsentSettings NOTIFY hostChanged)
    Q_PROPERTY(bool hasStruckPlace READ hasStruckPlace NOTIFY hostChanged)

public:
    explicit ExecutionEngine(QObject *parent = nullptr);
    ~ExecutionEngine() override;

    // Fields.
    [[nodiscard]] Phase phase() const { return m_phase; }
    [[nodiscard]] const QList<CondemnedTrack> &roster() const { return m_roster; }
    [[nodiscard]] const QSet<QString> &marked() const { return m_marked; }
    [[nodiscard]] std::optional<Warrant> rosterWarrant() const { return m_rosterWarrant; }
    [[nodiscard]] int warrantNamedCount() const { return m_warrantNamedCount; }
    [[nodiscard]] bool ceremonyShown() const { return m_ceremonyShown; }
    [[nodiscard]] std::optional<QString> rollError() const { return m_rollError; }
    [[nodiscard]] int currentSentence() const { return m_currentSentence; }
    [[nodiscard]] bool haltRequested() const { return m_haltRequested; }
    [[nodiscard]] int unheardCount() const { return m_tally.unheard(); }
    [[nodiscard]] std::optional<MortuaryRoll> roll() const { return m_roll; }
    [[nodiscard]] bool hasHost() const { return m_host != nullptr; }
    // A run has begun and not yet ended.
    [[nodiscard]] bool runUnderWay() const { return m_runUnderWay; }
    // Moves on every change of the marks or the roster; the writ is good only for the revision it was drawn on.
    [[nodiscard]] quint64 marksRevision() const { return m_marksRevision; }

    // Derived.
    [[nodiscard]] QList<CondemnedTrack> markedTracks() const;
    [[nodiscard]] int struckCount() const;
    [[nodiscard]] QList<CondemnedTrack> stayedTracks() const;
    [[nodiscard]] int reprievedCount() const;

    // Operations.
    Q_INVOKABLE void presentCredentials();
    Q_INVOKABLE void readBlock();
    void toggle(const CondemnedTrack &track);
    Q_INVOKABLE void toggleRow(int row);
    // Shift with a click or Space: every row from anchorRow (the one last toggled) to row takes the
    // mark anchorRow has now; absent subjects, which hold no mark, are passed over.
    Q_INVOKABLE void markRange(int anchorRow, int row);
    // "OPEN MUSIC": the host's library in the file manager.
    Q_INVOKABLE void openMusic();
    // "OPEN SYSTEM SETTINGS": the host's page for consent, where it has one.
    Q_INVOKABLE void openConsentSettings();
    // Shows where the struck went (the Trash of a music folder), after a run that struck some.
    Q_INVOKABLE void openStruckPlace();
    Q_INVOKABLE void sealCompleted();
    Q_INVOKABLE void requestHalt(bool quitAfter);
    Q_INVOKABLE void retryTheStayed();
    Q_INVOKABLE void viewRoll();
    // False when nothing on this desktop could show the folder.
    Q_INVOKABLE static bool viewRollsFolder();
    // Back to the first screen with nothing kept: no roster, no marks, no run, no read to land.
    Q_INVOKABLE void adjourn();

    // The two fields the screens write.
    void setCeremonyShown(bool shown);
    Q_INVOKABLE void clearRollError();

    // A whole state set up at once (the demonstration's seed, its scenes).
    void seedState(QList<CondemnedTrack> roster, QSet<QString> marked, std::optional<Warrant> warrant,
                   int warrantNamedCount);
    void setPhase(const Phase &phase);
    void setCurrentSentence(int sentence);
    void setStrikeState(const CondemnedTrack::StrikeState &state, const QString &persistentID);
    void resetRunState();

    // The library, the court and the roll writer the engine works with, chosen at start-up; tests
    // install their own. Without a host nothing can be read, which the engine takes as consent
    // withheld; without a court no warrant stands and no service is reported; without a roll
    // writer the roll is written on disk. Each returns the one it replaces.
    std::shared_ptr<MusicHost> setHost(std::shared_ptr<MusicHost> host);
    [[nodiscard]] MusicHost *host() const { return m_host.get(); }
    Court *setCourt(Court *court);
    void setOffice(WarrantOffice *office);
    RollWriter *setRollWriter(RollWriter *writer);
    // How long a strike may go unanswered before its sentence is stayed with a time-out.
    void setStrikeTimeout(std::chrono::milliseconds timeout) { m_strikeTimeout = timeout; }
    static constexpr std::chrono::milliseconds defaultStrikeTimeout{120000};
    // The pause before each strike, in which a halt is still heard; returns the one it replaces.
    std::chrono::milliseconds setStrikePause(std::chrono::milliseconds pause);
    static constexpr std::chrono::milliseconds defaultStrikePause{30};

    // Property readers for the screens.
    [[nodiscard]] Phase::Kind phaseKind() const { return m_phase.kind(); }
    // The case's name, for tests and messages.
    [[nodiscard]] QString phaseName() const { return m_phase.name(); }
    [[nodiscard]] bool phaseFlag() const { return m_phase.interrupted() || m_phase.halted(); }
    [[nodiscard]] QString phaseMessage() const { return m_phase.message(); }
    [[nodiscard]] RosterModel *rosterModel() const { return m_rosterModel; }
    [[nodiscard]] StayedModel *stayedModel() const { return m_stayedModel; }
    [[nodiscard]] int rosterCount() const { return int(m_roster.size()); }
    [[nodiscard]] int markedCount() const { return int(m_marked.size()); }
    [[nodiscard]] int markedTrackCount() const { return m_tally.markedTracks(); }
    [[nodiscard]] bool hasRosterWarrant() const { return m_rosterWarrant.has_value(); }
    [[nodiscard]] double rosterWarrantIssuedAt() const { return m_rosterWarrant ? m_rosterWarrant->issuedAt : 0; }
    [[nodiscard]] int absentCount() const;
    [[nodiscard]] bool hasRollError() const { return m_rollError.has_value(); }
    [[nodiscard]] QString rollErrorText() const { return m_rollError.value_or(QString()); }
    [[nodiscard]] int stayedCount() const { return m_tally.stayed(); }
    [[nodiscard]] QStringList stayedLines() const;
    [[nodiscard]] MusicVoice *voice() const;
    [[nodiscard]] bool hasConsentSettings() const;
    [[nodiscard]] bool hasStruckPlace() const;

Q_SIGNALS:
    void hostChanged();
    void phaseChanged();
    void rosterChanged();
    void markedChanged();
    void rosterWarrantChanged();
    void warrantNamedCountChanged();
    void ceremonyShownChanged();
    void rollErrorChanged();
    void currentSentenceChanged();
    void haltRequestedChanged();
    void unheardCountChanged();
    void talliesChanged();
    void rollChanged();

private:
    friend struct EngineBench; // measures the engine's half of a read without Music

    // What a run was sealed with and carries to its end, whatever the engine holds meanwhile.
    // The subjects of a run: rows of the roster while it stands, their own copies once it is
    // replaced under the run (which the engine never does while a read could land).
    struct RunSubjects
    {
        QList<int> rows;
        QList<CondemnedTrack> taken;
        bool ownCopies = false;
        [[nodiscard]] qsizetype size() const { return rows.size(); }
        [[nodiscard]] const CondemnedTrack &at(qsizetype i, const QList<CondemnedTrack> &roster) const
        {
            return ownCopies ? taken.at(i) : roster.at(rows.at(i));
        }
        void take(const QList<CondemnedTrack> &roster);
    };

    struct RunOrders
    {
        std::shared_ptr<RunSubjects> subjects;
        std::optional<MortuaryRoll> roll;
        std::optional<Warrant> warrantToReport;
    };

    // The roster, its warrant and marks replaced at once; marksFromRoster when every mark is known
    // to name a track of the roster (as after a read), rowIndex when the read indexed it already.
    void adoptRoster(QList<CondemnedTrack> roster, QSet<QString> marked, std::optional<Warrant> warrant,
                     int warrantNamedCount, bool marksFromRoster, RowIndex *rowIndex);
    void setMarked(QSet<QString> marked);
    void setRollError(std::optional<QString> error);
    void setHaltRequested(bool requested);
    void setUnheardCount(int count);
    void setRoll(std::optional<MortuaryRoll> roll);
    // The marks or the roster changed: an open writ no longer names what would be struck.
    void marksMoved();

    // No read starts, and none lands, during a run or under an open writ.
    [[nodiscard]] bool readsMayChangeThePhase() const;
    [[nodiscard]] bool isLatestRead(quint64 generation) const;
    QCoro::Task<> readTask(quint64 generation, QList<CondemnedTrack> rosterThen, QSet<QString> marksThen);
    // A failed read shown; the roster, marks and warrant stay as they were.
    void showReadFault(const BlockRead &answer);
    void applyRead(ReadOutcome outcome);
    void run(RunOrders orders);
    QCoro::Task<> runTask(RunOrders orders, quint64 generation);
    void endRun();
    void reportService(std::optional<Warrant> &warrantToReport, int served);
    void answerWaitingQuit();

    void recountTallies(bool marksFromRoster, bool freshRead);

    Phase m_phase = Phase::credentials();
    QList<CondemnedTrack> m_roster;
    QSet<QString> m_marked;
    std::optional<Warrant> m_rosterWarrant;
    int m_warrantNamedCount = 0;
    bool m_ceremonyShown = false;
    std::optional<QString> m_rollError;
    int m_currentSentence = 0;
    bool m_haltRequested = false;
    bool m_quitAfterHalt = false;
    std::optional<MortuaryRoll> m_roll;
    bool m_runUnderWay = false;
    quint64 m_runGeneration = 0; // moves when a run begins or is abandoned
    quint64 m_readGeneration = 0; // the latest read begun
    quint64 m_marksRevision = 0;
    std::shared_ptr<MusicHost> m_host;
    Court *m_court = nullptr;
    DiskRollWriter m_diskRolls;
    RollWriter *m_rollWriter = &m_diskRolls;
    std::chrono::milliseconds m_strikeTimeout = defaultStrikeTimeout;
    std::chrono::milliseconds m_strikePause = defaultStrikePause;
    RosterModel *m_rosterModel = nullptr;
    // Where a read is settled (duplicates out, arranged, marked), off the window's thread.
    std::unique_ptr<WorkerThread> m_settler;

    // The rows whose track is marked, in roster order.
    [[nodiscard]] QList<int> markedRows() const;
    // The per-row marks follow m_marked afresh.
    void refreshMarkedRows();

    [[nodiscard]] int rowOf(const QString &persistentID) const;
    RowIndex m_rowOf; // persistent ID → its first row
    RunTally m_tally{m_roster, m_marked, m_rowOf};
    // Whether each row's track is marked, beside m_marked: the seal lists the condemned without
    // a lookup per row. Rows of an absent subject are never marked.
    std::vector<char> m_markedRow;
    bool m_rowsDistinct = false; // no persistent ID holds two rows, so m_rowOf finds every marked row
    std::shared_ptr<RunSubjects> m_runSubjects; // those of the run under way
    StayedModel *m_stayedModel = nullptr;
};
