#pragma once

#include "court/Warrant.h"
#include "music/MusicHost.h"
#include "records/CondemnedTrack.h"
#include "records/Phase.h"
#include "roll/MortuaryRoll.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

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

// One run of sentences, from its roll on disk to its disposition: the strikes in roster order,
// each after a pause in which a halt is still heard, each stayed once its time is up; the
// disposition on the roll, the court told once what was served. The engine starts it and
// follows what it says; an abandoned run says nothing more.
class SentenceRun : public QObject
{
    Q_OBJECT

public:
    struct Orders
    {
        std::shared_ptr<MusicHost> host; // struck with to the end, whatever the engine holds meanwhile
        std::shared_ptr<RunSubjects> subjects;
        std::optional<MortuaryRoll> roll;
        std::optional<Warrant> warrantToReport;
        std::chrono::milliseconds pause{};
        std::chrono::milliseconds timeout{};
    };

    // roster: the rows the subjects name while they are still the roster's.
    SentenceRun(Orders orders, std::function<const QList<CondemnedTrack> &()> roster, QObject *parent = nullptr);

    // Begins the run; without a host nothing is heard, and it ends at once.
    void start();
    // No further strike begins; the one under way is answered first.
    void halt() { m_halted = true; }
    // Nothing more is struck, written or said.
    void abandon() { m_abandoned = true; }

Q_SIGNALS:
    void sentenceBegun(int sentence); // 1-based
    void answered(const QString &persistentID, const CondemnedTrack::StrikeState &state);
    void unheard(int count);
    // The warrant's service, once a run.
    void served(int count);
    // The run is over and the office goes to `next`.
    void ended(const Phase &next);

private:
    QCoro::Task<> strikes();
    void report(int count);

    Orders m_orders;
    std::function<const QList<CondemnedTrack> &()> m_roster;
    bool m_halted = false;
    bool m_abandoned = false;
};
