#include "SealHold.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

// The seal's hold on its own, without a window: its two seconds are what its clock shows, however
// early or late the timer that wakes it comes.
class SealHoldTest : public QObject
{
    Q_OBJECT

private slots:
    void theClockDecides_data();
    void theClockDecides();
    void aSecondBeginDoesNotRestart();
    void cancelEndsTheHold();
};

void SealHoldTest::theClockDecides_data()
{
    QTest::addColumn<double>("rate");
    QTest::addRow("a clock that keeps time") << 1.0;
    // The timer wakes after two seconds, when this clock shows one: the hold sleeps again.
    QTest::addRow("a clock that runs slow") << 0.5;
    QTest::addRow("a clock that runs fast") << 2.0;
}

void SealHoldTest::theClockDecides()
{
    QFETCH(double, rate);
    QElapsedTimer real;
    real.start();
    SealHold hold;
    hold.setClock([&] { return qint64(double(real.elapsed()) * rate); });
    QSignalSpy completed(&hold, &SealHold::completed);
    qint64 shownAtCompletion = -1;
    qint64 realAtCompletion = -1;
    connect(&hold, &SealHold::completed, this, [&] {
        shownAtCompletion = qint64(double(real.elapsed()) * rate);
        realAtCompletion = real.elapsed();
    });

    const qint64 begun = qint64(double(real.elapsed()) * rate);
    hold.begin();
    QVERIFY(hold.holding());
    QVERIFY(completed.wait(20000));
    QCOMPARE(completed.count(), 1);
    QVERIFY(!hold.holding());
    // Never before the clock shows two seconds, and never before the timer first wakes.
    QVERIFY2(shownAtCompletion - begun >= SealHold::duration(), qPrintable(QString::number(shownAtCompletion - begun)));
    QVERIFY2(realAtCompletion >= qMax<qint64>(SealHold::duration(), qint64(SealHold::duration() / rate)) - 1,
             qPrintable(QString::number(realAtCompletion)));
}

void SealHoldTest::aSecondBeginDoesNotRestart()
{
    qint64 now = 0;
    SealHold hold;
    hold.setClock([&] { return now; });
    QSignalSpy completed(&hold, &SealHold::completed);
    hold.begin();
    now = 1000;
    hold.begin();
    // Two seconds from the first begin: a restarted hold would wait for 3000 and never see it.
    now = 2000;
    QVERIFY(completed.wait(20000));
    QCOMPARE(completed.count(), 1);
    QVERIFY(!hold.holding());
}

void SealHoldTest::cancelEndsTheHold()
{
    qint64 now = 0;
    SealHold hold;
    hold.setClock([&] { return now; });
    QSignalSpy completed(&hold, &SealHold::completed);
    QSignalSpy changes(&hold, &SealHold::holdingChanged);
    hold.begin();
    now = 1500;
    hold.cancel();
    QVERIFY(!hold.holding());
    QCOMPARE(changes.count(), 2);
    // A new hold is measured from its own beginning.
    hold.begin();
    now = 3500;
    QVERIFY(completed.wait(20000));
    QCOMPARE(completed.count(), 1);
}

QTEST_GUILESS_MAIN(SealHoldTest)
#include "tst_sealHold.moc"
