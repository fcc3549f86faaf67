// What the screen reader is told: at once, or politely at most once a gap, the newest line standing
// for those it replaced; and nothing of a run that is over.

#include "Herald.h"

#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>

class HeraldTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        Herald::shared().hush();
        *m_clock += 10 * Herald::politeGap();
        Herald::shared().setClock([clock = m_clock] { return *clock; });
    }

    void politeLinesWaitForTheGap_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("toldAtOnce");
        QTest::addColumn<QString>("toldAfterTheGap");
        QTest::newRow("one line") << QStringList{"A"} << QStringList{"A"} << QString();
        QTest::newRow("a burst: the first, then the newest") << QStringList{"A", "B", "C"} << QStringList{"A"} << "C";
        QTest::newRow("blank lines are not told") << QStringList{"A", "  "} << QStringList{"A"} << QString();
    }

    void politeLinesWaitForTheGap()
    {
        QFETCH(QStringList, lines);
        QFETCH(QStringList, toldAtOnce);
        QFETCH(QString, toldAfterTheGap);
        auto &herald = Herald::shared();
        QSignalSpy told(&herald, &Herald::told);
        for (const auto &line : lines)
            herald.tell(line);
        QStringList now;
        for (const auto &args : told)
            now << args.at(0).toString();
        QCOMPARE(now, toldAtOnce);
        if (toldAfterTheGap.isEmpty())
            return;
        *m_clock += Herald::politeGap();
        QVERIFY(told.wait(2 * Herald::politeGap()));
        QCOMPARE(told.last().at(0).toString(), toldAfterTheGap);
        QCOMPARE(told.size(), toldAtOnce.size() + 1);
        QCOMPARE(herald.lastLine(), toldAfterTheGap);
    }

    // A line told at once goes out whatever the polite lines are doing, and does not hold them up.
    void announcementsGoAtOnce()
    {
        auto &herald = Herald::shared();
        QSignalSpy told(&herald, &Herald::told);
        herald.tell(QStringLiteral("polite"));
        herald.announce(QStringLiteral("now"));
        herald.announce(QStringLiteral("now again"));
        QCOMPARE(told.size(), 3);
        QCOMPARE(told.at(2).at(0).toString(), QStringLiteral("now again"));
    }

    // The run ends: what waited of it is never told.
    void hushDropsTheWaitingLine()
    {
        auto &herald = Herald::shared();
        QSignalSpy told(&herald, &Herald::told);
        herald.tell(QStringLiteral("first"));
        herald.tell(QStringLiteral("stale"));
        herald.hush();
        herald.announce(QStringLiteral("after"));
        *m_clock += Herald::politeGap();
        QVERIFY(!told.wait(Herald::politeGap() + 500));
        QCOMPARE(told.size(), 2);
        QCOMPARE(told.at(1).at(0).toString(), QStringLiteral("after"));
    }

    // A run begins: its first line does not wait out the gap of the marks told just before.
    void afterAHushThePoliteLineGoesAtOnce()
    {
        auto &herald = Herald::shared();
        QSignalSpy told(&herald, &Herald::told);
        herald.tell(QStringLiteral("2 MARKED FOR EXECUTION"));
        herald.hush();
        herald.tell(QStringLiteral("CARRYING OUT SENTENCE 1 OF 2"));
        QCOMPARE(told.size(), 2);
        QCOMPARE(herald.lastLine(), QStringLiteral("CARRYING OUT SENTENCE 1 OF 2"));
    }

private:
    std::shared_ptr<qint64> m_clock = std::make_shared<qint64>(0);
};

QTEST_MAIN(HeraldTest)
#include "tst_herald.moc"
