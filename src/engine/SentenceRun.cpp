/*
 * Works through a run's subjects one at a time in a coroutine, turning each strike's answer into a
 * strike state for the listeners and a count or entry in the disposition. A halt ends the loop but
 * still leads to the roll, the report and the closing phase, whereas an abandoned run returns at
 * the next check. Those checks follow the waits and the signals, because either can let other code
 * abandon or destroy the run. Where ended is emitted, it comes last.
 */
#include "engine/SentenceRun.h"

#include "engine/EngineLog.h"
#include "engine/Pause.h"
#include "engine/WithinTime.h"

#include <QDateTime>
#include <QPointer>

using StrikeState = CondemnedTrack::StrikeState;

namespace {

// The capitalised pair goes into the strike state that listeners receive; the two reasons below go
// into the roll's stayed entries.
const QString unverified = QStringLiteral("THE SUBJECT COULD NOT BE VERIFIED");
const QString refused = QStringLiteral("MUSIC REFUSED THE ORDER");
const QString unverifiedReason = QStringLiteral("The subject at that key wore another name. The axe was stayed.");
const QString refusedReason = QStringLiteral("Music refused the order.");
const QString timedOutMessage = QStringLiteral("AppleEvent timed out.");

} // namespace

// Must be called while the roster still holds the rows named here. The copies keep the order of
// rows, so at(i) gives the same subject before and after the switch.
void RunSubjects::take(const QList<CondemnedTrack> &roster)
{
    taken.reserve(rows.size());
    for (const int row : rows)
        taken.append(roster.at(row));
    ownCopies = true;
}

SentenceRun::SentenceRun(Orders orders, std::function<const QList<CondemnedTrack> &()> roster, QObject *parent)
    : QObject(parent), m_orders(std::move(orders)), m_roster(std::move(roster))
{
}

void SentenceRun::start()
{
    // The signals keep the order of a full run: unheard first, ended last. With 5 subjects, all 5
    // are unheard and the run counts as halted.
    if (!m_orders.host) {
        // No library, so nothing was heard; the roll still gets its disposition.
        const int n = int(m_orders.subjects->size());
        Q_EMIT unheard(n);
        if (m_orders.roll)
            m_orders.roll->appendDisposition({.stayed = {}, .unheard = n, .halted = true, .at = QDateTime::currentDateTime()});
        Q_EMIT ended(Phase::aftermath(true));
        return;
    }
    strikes();
}

void SentenceRun::report(int count)
{
    // Emptied before the report, so the court hears of each run once.
    if (!m_orders.warrantToReport)
        return;
    m_orders.warrantToReport.reset();
    Q_EMIT served(count);
}

QCoro::Task<> SentenceRun::strikes()
{
    const QPointer<SentenceRun> self(this);
    const std::shared_ptr<MusicHost> host = m_orders.host;
    const std::shared_ptr<RunSubjects> held = m_orders.subjects;
    // self is tested first, so m_abandoned is not read through a destroyed object. The host and
    // subjects above are held by local shared pointers for the same reason: the coroutine can
    // outlast the run.
    const auto abandoned = [&] { return !self || m_abandoned; };
    const auto &subjects = *held;
    const int n = int(subjects.size());
    MortuaryRoll::Disposition done;
    int attempts = 0;
    for (int i = 0; i < n; ++i) {
        if (m_halted)
            break;
        Q_EMIT sentenceBegun(i + 1);
        if (abandoned())
            co_return;
        co_await Pause(m_orders.pause);
        if (abandoned())
            co_return;
        // A halt during the pause stops this strike although its sentenceBegun was already
        // emitted; attempts has not moved, so the subject counts as unheard.
        if (m_halted)
            break;
        // A copy of one subject: what the strike's signals set in motion cannot pull it away.
        const CondemnedTrack track = subjects.at(i, m_roster());
        // A strike that hangs in the file system is stayed once its time is up; the run goes on.
        auto striking = withinTime(host->strike(track), m_orders.timeout);
        const auto answered_ = co_await std::move(striking);
        if (abandoned())
            co_return;
        // No answer within the limit becomes a fault, so a timeout takes the same path as a
        // refusal: the subject is stayed and the loop goes on.
        const StrikeAnswer answer =
            answered_.value_or(StrikeAnswer::failed(StrikeAnswer::Kind::Fault, {MusicFault::timedOut, timedOutMessage}));
        switch (answer.kind) {
        case StrikeAnswer::Kind::Struck:
            Q_EMIT answered(track.persistentID, StrikeState::struck());
            ++done.struck;
            break;
        case StrikeAnswer::Kind::AlreadyGone:
            Q_EMIT answered(track.persistentID, StrikeState::alreadyGone());
            ++done.alreadyGone;
            break;
        case StrikeAnswer::Kind::Stayed:
            qCInfo(lcEngine, "The strike on %s was stayed: the subject at that key wore another name.",
                   qUtf8Printable(track.persistentID));
            Q_EMIT answered(track.persistentID, StrikeState::failed(unverified));
            // i is the place in this run, not the roster row: with rows 2, 5 and 9, the subject at
            // roster row 5 is entered as 1.
            done.stayed.append(StayedEntry{i, track, unverifiedReason});
            break;
        // attempts does not yet include this subject, hence the extra one: with 10 subjects and 3
        // answered before, the fourth is refused and 6 go unheard.
        case StrikeAnswer::Kind::ConsentWithheld:
            // Consent withdrawn: the refused subject was attempted, the rest are unheard.
            done.unheard = n - (attempts + 1);
            done.halted = true;
            done.at = QDateTime::currentDateTime();
            qCWarning(lcEngine, "Music withdrew its consent during the run; %d sentences went unheard.",
                      n - (attempts + 1));
            if (m_orders.roll)
                m_orders.roll->appendDisposition(done);
            report(done.struck + done.alreadyGone);
            if (abandoned())
                co_return;
            Q_EMIT ended(Phase::consentWithheld(true));
            co_return;
        case StrikeAnswer::Kind::Fault:
            qCInfo(lcEngine, "The strike on %s was stayed: Music refused it with error %d: %s",
                   qUtf8Printable(track.persistentID), answer.fault.number, qUtf8Printable(answer.fault.message));
            Q_EMIT answered(track.persistentID, StrikeState::failed(refused));
            done.stayed.append(StayedEntry{i, track, refusedReason});
            break;
        }
        if (abandoned())
            co_return;
        // Struck, already gone, stayed and faulted all count as attempts.
        ++attempts;
    }
    Q_EMIT unheard(n - attempts);
    done.unheard = n - attempts;
    // Only a halt leaves attempts short of n: 4 of 10 attempted gives 6 unheard and halted true.
    // An empty run gives 0 and false.
    done.halted = attempts < n;
    done.at = QDateTime::currentDateTime();
    if (m_orders.roll)
        m_orders.roll->appendDisposition(done);
    // Subjects already gone count as served too: 3 struck and 1 gone report 4. A count of 0 is
    // still reported if there is a warrant.
    report(done.struck + done.alreadyGone);
    if (abandoned())
        co_return;
    Q_EMIT ended(Phase::aftermath(done.halted));
}
