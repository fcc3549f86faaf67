/*
 * Checks the small value types a roster is built from: how a track gets its identity, and when two
 * strike states or two phases count as equal. The identity and phase checks are table-driven: a
 * _data function fills rows, and its partner fetches one row per run. Neither an engine nor a
 * library takes part, so the checks come down to building values and comparing them.
 */
#include "records/CondemnedTrack.h"
#include "records/Phase.h"

#include <QTest>

using StrikeState = CondemnedTrack::StrikeState;

class TestRecords : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void identity_data()
    {
        QTest::addColumn<QString>("persistentID");
        QTest::addColumn<QString>("absentKey");
        QTest::addColumn<QString>("id");
        QTest::addRow("read from the Block") << "A1B2C3D4E5F60718" << "" << "A1B2C3D4E5F60718";
        // An absent subject has no persistent ID, so its key stands in as the id.
        QTest::addRow("absent subject") << "" << QStringLiteral("absent·1·x␟y") << QStringLiteral("absent·1·x␟y");
        // The persistent ID wins even when an absent key was set by mistake.
        QTest::addRow("both set") << "ID" << "absent·1·k" << "ID";
        // With both empty the id is empty as well, and the track still counts as absent, because
        // identity() ties that to the persistent ID alone.
        QTest::addRow("neither") << "" << "" << "";
    }
    void identity()
    {
        QFETCH(QString, persistentID);
        QFETCH(QString, absentKey);
        QFETCH(QString, id);
        const CondemnedTrack track{persistentID, "Name", "Artist", "Album", -12, "3:41", absentKey, StrikeState::pending()};
        QCOMPARE(track.id(), id);
        QCOMPARE(track.isAbsent(), persistentID.isEmpty());
        QCOMPARE(track.year, -12); // a negative year stays as Music gave it
    }

    void strikeStateEquality()
    {
        const auto refused = StrikeState::failed("MUSIC REFUSED THE ORDER");
        QVERIFY(refused == StrikeState::failed("MUSIC REFUSED THE ORDER"));
        QVERIFY(!(refused == StrikeState::failed("THE SUBJECT COULD NOT BE VERIFIED")));
        // Reasons are compared with case, so the same words in lower case make a different state.
        QVERIFY(!(refused == StrikeState::failed("music refused the order")));
        QVERIFY(!(refused == StrikeState::struck()));
        QVERIFY(StrikeState::struck() == StrikeState::struck());
        // An already gone track passes isStruckOrGone(), yet must not equal a struck one: the roll
        // tallies the two apart.
        QVERIFY(!(StrikeState::struck() == StrikeState::alreadyGone()));
        QVERIFY(StrikeState() == StrikeState::pending());
        QVERIFY(CondemnedTrack{}.strikeState == StrikeState::pending());
        QVERIFY(StrikeState::alreadyGone().isStruckOrGone());
        QVERIFY(!refused.isStruckOrGone());
    }

    void phaseEquality_data()
    {
        QTest::addColumn<Phase>("left");
        QTest::addColumn<Phase>("right");
        QTest::addColumn<bool>("equal");
        QTest::addRow("halted differs") << Phase::aftermath(true) << Phase::aftermath(false) << false;
        QTest::addRow("halted same") << Phase::aftermath(true) << Phase::aftermath(true) << true;
        QTest::addRow("interrupted differs") << Phase::consentWithheld(false) << Phase::consentWithheld(true) << false;
        QTest::addRow("same message") << Phase::readFailed("Time out.") << Phase::readFailed("Time out.") << true;
        QTest::addRow("message case") << Phase::readFailed("Time out.") << Phase::readFailed("time out.") << false;
        QTest::addRow("empty message") << Phase::readFailed("") << Phase::readFailed("") << true;
        QTest::addRow("cases differ") << Phase::roster() << Phase::executing() << false;
        // Both carry true, but in different cases, so an equal flag alone must not make the phases
        // equal.
        QTest::addRow("flag of another case") << Phase::consentWithheld(true) << Phase::aftermath(true) << false;
        QTest::addRow("default is credentials") << Phase() << Phase::credentials() << true;
    }
    void phaseEquality()
    {
        QFETCH(Phase, left);
        QFETCH(Phase, right);
        QFETCH(bool, equal);
        QCOMPARE(left == right, equal);
        // Compared both ways round, so a comparison that read only one side's payload would show
        // up.
        QCOMPARE(right == left, equal);
    }

    void phasePayloads()
    {
        QVERIFY(Phase::aftermath(true).halted());
        // The flag belongs to its case: interrupted() stays false on an aftermath even when that
        // aftermath was built with true.
        QVERIFY(!Phase::aftermath(true).interrupted());
        QVERIFY(Phase::consentWithheld(true).interrupted());
        QCOMPARE(Phase::readFailed("The Block shifted while it was being read.").message(),
                 QStringLiteral("The Block shifted while it was being read."));
        QCOMPARE(Phase::noBlock().name(), QStringLiteral("noBlock"));
        QCOMPARE(Phase::aftermath(false).name(), QStringLiteral("aftermath"));
    }
};



QTEST_GUILESS_MAIN(TestRecords)
#include "tst_records.moc"
