/*
 * Drives a RosterRead against a canned library and checks which signals it sends before it goes.
 * Each row of steps() gives the `wanted` callback two values: one for the start, and one that the
 * host's hook puts in place while it is being asked. The callback and the hook share one local
 * flag, so the moment of moving on is exact and needs no timing. Signals are collected from before
 * start(), and they are compared once the read has been destroyed, when it can send nothing more.
 */
#include "engine/RosterRead.h"

#include "music/MusicVoice.h"
#include "music/WorkerThread.h"

#include <QSignalSpy>
#include <QTest>

#include <functional>

namespace {

// A library that answers every read with the same answer, and tells the test when it is asked.
class OneAnswerHost final : public MusicHost
{
public:
    explicit OneAnswerHost(BlockRead answer) : m_answer(std::move(answer)) {}

    QCoro::Task<BlockRead> readBlock() override
    {
        // Counted before the hook runs, so a read that is dropped afterwards still counts: the
        // "moved on" row expects 1 read and nothing landed.
        ++reads;
        if (onRead)
            onRead();
        co_return m_answer;
    }
    QCoro::Task<StrikeAnswer> strike(CondemnedTrack) override { co_return StrikeAnswer::of(StrikeAnswer::Kind::Struck); }
    const MusicVoice &voice() const override { return MusicVoice::office(); }
    LibraryPlace libraryPlace() const override { return {}; }
    QUrl consentSettingsPage() const override { return {}; }
    QUrl struckPlace() const override { return {}; }

    int reads = 0;
    // May be left unset; readBlock() tests it first, since calling an empty std::function throws.
    std::function<void()> onRead;

private:
    BlockRead m_answer;
};

// Equal ids give equal tracks: "A B A C" makes four, the first and third alike, which is the
// duplicate the first row expects to lose.
QList<CondemnedTrack> tracksOf(const QString &ids)
{
    QList<CondemnedTrack> tracks;
    for (const auto &id : ids.split(u' ', Qt::SkipEmptyParts)) {
        CondemnedTrack track;
        track.persistentID = id;
        track.name = QStringLiteral("Song ") + id;
        track.artist = QStringLiteral("Band");
        tracks.append(track);
    }
    return tracks;
}

// Keeps the order, so a comparison with "A B C" checks the sequence as well as the members.
QString idsOf(const QList<CondemnedTrack> &tracks)
{
    QStringList ids;
    for (const auto &track : tracks)
        ids.append(track.persistentID);
    return ids.join(u' ');
}

} // namespace

// A read on its own: it lands only while it is wanted, touches no library once it is not, says a
// fault as a fault, and goes once it is done.
class TestRosterRead : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void steps_data()
    {
        QTest::addColumn<bool>("wantedAtFirst");  // still wanted after the pause
        QTest::addColumn<bool>("wantedAfterRead"); // still wanted once the library answered
        QTest::addColumn<bool>("fault");           // the library answers with no Block
        QTest::addColumn<int>("reads");
        QTest::addColumn<QString>("landed");       // the roster landed; "-" none
        QTest::addColumn<bool>("faulted");

        QTest::addRow("lands, duplicates out") << true << true << false << 1 << "A B C" << false;
        QTest::addRow("a later read took its place: no library touched") << false << false << false << 0 << "-" << false;
        QTest::addRow("moved on while the library answered") << true << false << false << 1 << "-" << false;
        QTest::addRow("no Block: a fault, nothing landed") << true << true << true << 1 << "-" << true;
        QTest::addRow("a fault no longer wanted is not said") << true << false << true << 1 << "-" << false;
    }
    void steps()
    {
        QFETCH(bool, wantedAtFirst);
        QFETCH(bool, wantedAfterRead);
        QFETCH(bool, fault);
        QFETCH(int, reads);
        QFETCH(QString, landed);
        QFETCH(bool, faulted);
        OneAnswerHost host(fault ? BlockRead::failed(BlockRead::Kind::NoBlock, {MusicFault::noSuchObject, QStringLiteral("none")})
                                 : BlockRead::of(tracksOf(QStringLiteral("A B A C"))));
        bool wanted = wantedAtFirst;
        // Runs inside readBlock(), before the answer is returned. With true then false, the read
        // starts, asks once, and finds itself unwanted when the answer comes.
        host.onRead = [&] { wanted = wantedAfterRead; };
        WorkerThread settler(QStringLiteral("settling"));
        // Nothing here deletes the read, which goes by itself. It uses the host, the flag and the
        // settler by reference or pointer, so those locals have to outlive it.
        auto *read = new RosterRead({.host = [&host]() -> MusicHost * { return &host; },
                                     .court = [] { return static_cast<Court *>(nullptr); },
                                     .rosterWarrant = [] { return std::optional<Warrant>(); },
                                     .wanted = [&wanted] { return wanted; },
                                     .settler = &settler},
                                    {}, {});
        // Lists rather than flags, so that a second landing or a second fault would fail the
        // comparison too.
        QStringList landedRosters;
        QList<BlockRead::Kind> faults;
        connect(read, &RosterRead::landed, this,
                [&](const std::shared_ptr<ReadOutcome> &outcome) { landedRosters.append(idsOf(outcome->roster)); });
        connect(read, &RosterRead::faulted, this, [&](const BlockRead &answer) { faults.append(answer.kind); });
        // wait() reports only signals that arrive while it waits. The isEmpty() test beside it
        // covers a read that was already destroyed inside start().
        QSignalSpy gone(read, &QObject::destroyed);
        read->start();
        // Every read goes once it is done, landed or not.
        QVERIFY(gone.wait(5000) || !gone.isEmpty());
        QCOMPARE(host.reads, reads);
        QCOMPARE(landedRosters, landed == QStringLiteral("-") ? QStringList{} : QStringList{landed});
        QCOMPARE(faults, faulted ? QList<BlockRead::Kind>{BlockRead::Kind::NoBlock} : QList<BlockRead::Kind>{});
    }

    // Without a library nothing is read, and nothing lands.
    void withoutALibrary()
    {
        WorkerThread settler(QStringLiteral("settling"));
        // `wanted` stays true here, so the null host is the one reason left for the read to stop.
        auto *read = new RosterRead({.host = []() -> MusicHost * { return nullptr; },
                                     .court = [] { return static_cast<Court *>(nullptr); },
                                     .rosterWarrant = [] { return std::optional<Warrant>(); },
                                     .wanted = [] { return true; },
                                     .settler = &settler},
                                    {}, {});
        // The spies keep their counts after the read is destroyed, so they can be compared at the
        // end.
        QSignalSpy landed(read, &RosterRead::landed);
        QSignalSpy faulted(read, &RosterRead::faulted);
        QSignalSpy gone(read, &QObject::destroyed);
        read->start();
        QVERIFY(gone.wait(5000) || !gone.isEmpty());
        QCOMPARE(landed.size(), 0);
        QCOMPARE(faulted.size(), 0);
    }
};

QTEST_GUILESS_MAIN(TestRosterRead)
#include "tst_rosterread.moc"
