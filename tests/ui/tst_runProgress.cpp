// A run's progress as the roster shows it: which row is being struck, the share done, and the
// time left at the pace of the strikes so far.

#include "RunProgress.h"

#include "engine/RosterModel.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// A roster whose rows are marked ("m"), unmarked ("-") or absent ("a", never struck).
QList<CondemnedTrack> rosterOf(const QString &pattern, QSet<QString> *marked)
{
    QList<CondemnedTrack> roster;
    for (int i = 0; i < pattern.size(); ++i) {
        CondemnedTrack track;
        track.name = QStringLiteral("Subject %1").arg(i);
        track.artist = QStringLiteral("Artist");
        if (pattern.at(i) == QLatin1Char('a')) {
            track.absentKey = QStringLiteral("absent·%1").arg(i);
        } else {
            track.persistentID = QStringLiteral("PID%1").arg(i, 6, 10, QLatin1Char('0'));
            if (pattern.at(i) == QLatin1Char('m'))
                marked->insert(track.persistentID);
        }
        roster << track;
    }
    return roster;
}

} // namespace

class RunProgressTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fractionDone_data()
    {
        QTest::addColumn<int>("sentence");
        QTest::addColumn<int>("total");
        QTest::addColumn<qreal>("fraction");
        QTest::addRow("outside a run") << 0 << 8 << 0.0;
        QTest::addRow("the first sentence") << 1 << 8 << 0.0;
        QTest::addRow("the fifth of eight") << 5 << 8 << 0.5;
        QTest::addRow("the last of four") << 4 << 4 << 0.75;
        QTest::addRow("nothing to do") << 1 << 0 << 0.0;
        QTest::addRow("past the end") << 12 << 8 << 1.0;
    }

    void fractionDone()
    {
        QFETCH(int, sentence);
        QFETCH(int, total);
        QFETCH(qreal, fraction);
        QCOMPARE(RunProgress::fractionDone(sentence, total), fraction);
    }

    void estimateRemaining_data()
    {
        QTest::addColumn<qint64>("elapsed");
        QTest::addColumn<int>("done");
        QTest::addColumn<int>("total");
        QTest::addColumn<qint64>("remaining"); // -1 for no estimate
        QTest::addRow("before the first strike") << qint64(5000) << 0 << 10 << qint64(-1);
        QTest::addRow("one of ten, two seconds") << qint64(2000) << 1 << 10 << qint64(18000);
        QTest::addRow("half done") << qint64(60000) << 25000 << 50000 << qint64(60000);
        QTest::addRow("all done") << qint64(9000) << 3 << 3 << qint64(0);
        QTest::addRow("a long run") << qint64(30000) << 1000 << 50000 << qint64(1470000);
        QTest::addRow("no run") << qint64(1000) << 1 << 0 << qint64(-1);
    }

    void estimateRemaining()
    {
        QFETCH(qint64, elapsed);
        QFETCH(int, done);
        QFETCH(int, total);
        QFETCH(qint64, remaining);
        const auto estimate = RunProgress::estimateRemaining(elapsed, done, total);
        QCOMPARE(estimate.value_or(-1), remaining);
    }

    void timeLeftText_data()
    {
        QTest::addColumn<qint64>("remaining"); // -1 for no estimate
        QTest::addColumn<QString>("text");
        QTest::addRow("no estimate") << qint64(-1) << QString();
        QTest::addRow("nothing left") << qint64(0) << "LESS THAN A MINUTE LEFT";
        QTest::addRow("29 seconds") << qint64(29000) << "LESS THAN A MINUTE LEFT";
        QTest::addRow("a minute") << qint64(60000) << "ABOUT 1 MINUTE LEFT";
        QTest::addRow("twelve minutes and a bit") << qint64(12 * 60000 + 20000) << "ABOUT 12 MINUTES LEFT";
        QTest::addRow("59 and a half minutes") << qint64(59 * 60000 + 40000) << "ABOUT 1 HOUR LEFT";
        QTest::addRow("an hour and five") << qint64(65 * 60000) << "ABOUT 1 HOUR 5 MINUTES LEFT";
        QTest::addRow("two hours and one") << qint64(121 * 60000) << "ABOUT 2 HOURS 1 MINUTE LEFT";
    }

    void timeLeftText()
    {
        QFETCH(qint64, remaining);
        QFETCH(QString, text);
        QCOMPARE(RunProgress::timeLeftText(remaining < 0 ? std::nullopt : std::optional<qint64>(remaining)), text);
    }

    // The nth sentence is the nth marked row a present subject holds, in roster order.
    void currentRow_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QList<int>>("rows"); // the row of sentences 1, 2, …; then one past the end
        QTest::addRow("every row marked") << "mmmm" << QList<int>{0, 1, 2, 3, -1};
        QTest::addRow("spared and absent rows passed over") << "-ma-m--m" << QList<int>{1, 4, 7, -1};
        QTest::addRow("an absent row first") << "am-m" << QList<int>{1, 3, -1};
    }

    void currentRow()
    {
        QFETCH(QString, pattern);
        QFETCH(QList<int>, rows);
        QSet<QString> marked;
        const auto roster = rosterOf(pattern, &marked);
        RosterModel model;
        model.replace(roster, marked, std::nullopt, false);
        RunProgress progress;
        progress.setModel(&model);
        progress.setTotal(int(marked.size()));
        QCOMPARE(progress.currentRow(), -1);
        for (int i = 0; i < rows.size(); ++i) {
            progress.setSentence(i + 1);
            QCOMPARE(progress.currentRow(), rows.at(i));
        }
        // Back to the start (a new run), and out of the run.
        progress.setSentence(1);
        QCOMPARE(progress.currentRow(), rows.first());
        progress.setSentence(0);
        QCOMPARE(progress.currentRow(), -1);
    }

    // The time left says nothing before the first strike, and something once one is done; the
    // share follows the sentence.
    void followsTheRun()
    {
        QSet<QString> marked;
        const auto roster = rosterOf(QStringLiteral("mmmm"), &marked);
        RosterModel model;
        model.replace(roster, marked, std::nullopt, false);
        RunProgress progress;
        progress.setModel(&model);
        progress.setTotal(4);
        QSignalSpy changed(&progress, &RunProgress::progressChanged);
        progress.setSentence(1);
        QCOMPARE(progress.timeLeft(), QString());
        QCOMPARE(progress.fraction(), 0.0);
        progress.setSentence(3);
        QVERIFY(progress.timeLeft().endsWith(QStringLiteral(" LEFT")));
        QCOMPARE(progress.fraction(), 0.5);
        QVERIFY(changed.size() >= 2);
        progress.setSentence(0);
        QCOMPARE(progress.timeLeft(), QString());
        QCOMPARE(progress.currentRow(), -1);

        // Joining a run at its third sentence, the view has timed no strike yet: no estimate.
        RunProgress late;
        late.setModel(&model);
        late.setTotal(4);
        late.setSentence(3);
        QCOMPARE(late.timeLeft(), QString());
        QCOMPARE(late.fraction(), 0.5);
        QCOMPARE(late.currentRow(), 2);
        late.setSentence(4);
        QVERIFY(late.timeLeft().endsWith(QStringLiteral(" LEFT")));
    }
};

QTEST_GUILESS_MAIN(RunProgressTest)

#include "tst_runProgress.moc"
