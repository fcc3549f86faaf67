#include "SealHold.h"

#include <QSignalSpy>
#include <QTest>

#include <deque>

// The seal's hold on its own, without a window, on a clock of the test's: the hand's events with
// their own times, the wakes of the clock, and the window system's word after it has settled, each
// as a step of a script. Whatever the order in which they reach the office, only a hand that held
// for two seconds by its own times (and on the clock) seals.
class SealHoldTest : public QObject
{
    Q_OBJECT

private slots:
    void script_data();
    void script();
    void theDefaultSettleDecidesOnWhatItKnows();
};

namespace {

// The steps, separated by spaces:
//   t=MS     the monotonic clock reads MS
//   P@MS p@MS    the pointer pressed / released, stamped MS (by the window system's clock)
//   K@MS k@MS    Space pressed / released; K*@MS k*@MS marked as auto-repeated
//   wake     the timer's wake
//   held up unknown   the window system answers the oldest question it was asked
//   asked none       a question is waiting / none is
//   await    wait (for the grace of a key's release) until a question is asked
//   lose-key lose-pointer lose-all   the hand is lost
//   =N       the hold has completed N times so far
struct Settler
{
    std::deque<std::function<void(SealHold::Presence)>> waiting;
};

} // namespace

void SealHoldTest::script_data()
{
    QTest::addColumn<QString>("steps");
    QTest::addColumn<int>("completions");

    QTest::addRow("held two seconds by its events and the clock") << "P@0 t=2000 wake asked held" << 1;
    QTest::addRow("the wake asks before it seals") << "P@0 t=2000 wake asked =0 held =1" << 1;
    QTest::addRow("released early, the release handled after the wake") << "P@0 t=4000 wake asked p@200 held" << 0;
    QTest::addRow("released at 1.93 s, handled late before any wake") << "P@0 t=4000 p@1930" << 0;
    QTest::addRow("released at 2.1 s, handled before the wake") << "P@0 t=2100 p@2100" << 1;
    QTest::addRow("stamped past two seconds, the clock short of them") << "P@0 t=1500 p@2100" << 0;
    QTest::addRow("stamped before its press") << "P@5000 t=2500 p@4000" << 0;
    QTest::addRow("an early wake sleeps again") << "P@0 t=1500 wake none t=2000 wake asked held" << 1;
    QTest::addRow("up with no release here: it went elsewhere") << "P@0 t=2000 wake asked up" << 0;
    QTest::addRow("a window system that cannot say") << "P@0 t=2000 wake asked unknown" << 1;
    QTest::addRow("a second press does not restart") << "P@0 t=1000 P@1000 t=2000 wake held" << 1;
    QTest::addRow("an answer for a hold already over") << "P@0 t=2000 wake asked p@100 t=2100 P@2100 held =0 t=4100 wake held" << 1;
    QTest::addRow("times that wrap") << "P@4294966296 t=2500 p@1500" << 1;
    QTest::addRow("held on after the seal") << "P@0 t=2000 wake held =1 t=2600 p@2600 t=6000 wake none" << 1;

    QTest::addRow("Space held, its repeats unmarked") << "K@0 t=600 k@600 K@600 t=640 k@640 K@641 t=680 k@680 K@690 t=2000 wake asked held" << 1;
    QTest::addRow("Space held, its repeats marked") << "K@0 t=700 k*@700 K*@700 t=2000 wake held" << 1;
    QTest::addRow("Space let go and pressed again 20 ms later") << "K@0 t=1000 k@1000 t=1020 K@1020 =0 t=2000 wake none t=3020 wake held" << 1;
    QTest::addRow("Space let go at 1 s and pressed again") << "K@0 t=1000 k@1000 t=1200 K@1200 =0 t=2000 wake none t=3200 wake held" << 1;
    QTest::addRow("Space let go, no repeat after it") << "K@0 t=1000 k@1000 await up" << 0;
    QTest::addRow("Space let go, no repeat, a window system that cannot say") << "K@0 t=1000 k@1000 await unknown" << 0;
    QTest::addRow("Space let go at 2.05 s, no repeat after it") << "K@0 t=2000 k@2050 wake none await up" << 1;
    QTest::addRow("Space's repeat arrives while the window system settles") << "K@0 t=2000 wake asked k@2010 K@2010 held" << 1;
    QTest::addRow("Space let go early, handled after the wake") << "K@0 t=4000 wake asked k@300 up" << 0;
    QTest::addRow("the seal's key repeats on: no new hold") << "K@0 t=2000 wake held =1 t=2100 k@2100 K@2100 t=2200 K*@2200 t=5000 wake none" << 1;
    QTest::addRow("the focus lost") << "K@0 t=1000 lose-key t=2000 wake none" << 0;
    QTest::addRow("a stray pointer release does not end a key hold") << "K@0 t=500 p@500 t=2000 wake held" << 1;
    QTest::addRow("the pointer's grab lost does not end a key hold") << "K@0 t=500 lose-pointer t=2000 wake held" << 1;
    QTest::addRow("the control hidden") << "P@0 t=1000 lose-all t=2000 wake none" << 0;
    QTest::addRow("the key's focus lost does not end a pointer hold") << "P@0 t=500 lose-key t=2000 wake held" << 1;
}

void SealHoldTest::script()
{
    QFETCH(QString, steps);
    QFETCH(int, completions);

    qint64 now = 0;
    Settler settler;
    SealHold hold;
    hold.setClock([&] { return now; });
    hold.setSettle([&](SealHold::Hand, std::function<void(SealHold::Presence)> done) {
        settler.waiting.push_back(std::move(done));
    });
    QSignalSpy completed(&hold, &SealHold::completed);
    QSignalSpy cancelled(&hold, &SealHold::cancelled);
    int ended = 0;
    QObject::connect(&hold, &SealHold::holdingChanged, &hold, [&] { ended += hold.holding() ? 0 : 1; });

    const auto answer = [&](SealHold::Presence presence) {
        QVERIFY2(!settler.waiting.empty(), "nothing was asked");
        auto done = std::move(settler.waiting.front());
        settler.waiting.pop_front();
        done(presence);
    };
    const auto stamp = [](const QString &step) { return step.section(QLatin1Char('@'), 1).toULongLong(); };

    for (const auto &step : steps.split(QLatin1Char(' '))) {
        const bool repeat = step.contains(QLatin1Char('*'));
        if (step.startsWith(QLatin1String("t=")))
            now = step.mid(2).toLongLong();
        else if (step.startsWith(QLatin1Char('P')))
            hold.press(SealHold::Hand::Pointer, stamp(step));
        else if (step.startsWith(QLatin1Char('p')))
            hold.release(SealHold::Hand::Pointer, stamp(step));
        else if (step.startsWith(QLatin1Char('K')))
            hold.press(SealHold::Hand::Key, stamp(step), repeat);
        else if (step.startsWith(QLatin1Char('k')))
            hold.release(SealHold::Hand::Key, stamp(step), repeat);
        else if (step == QLatin1String("wake"))
            hold.wake();
        else if (step == QLatin1String("held"))
            answer(SealHold::Presence::Held);
        else if (step == QLatin1String("up"))
            answer(SealHold::Presence::LetGo);
        else if (step == QLatin1String("unknown"))
            answer(SealHold::Presence::Unknown);
        else if (step == QLatin1String("asked"))
            QVERIFY2(!settler.waiting.empty(), "nothing was asked");
        else if (step == QLatin1String("none"))
            QVERIFY2(settler.waiting.empty(), "the hold asked");
        else if (step == QLatin1String("await"))
            QTRY_VERIFY(!settler.waiting.empty());
        else if (step == QLatin1String("lose-key"))
            hold.lose(SealHold::Hand::Key);
        else if (step == QLatin1String("lose-pointer"))
            hold.lose(SealHold::Hand::Pointer);
        else if (step == QLatin1String("lose-all"))
            hold.loseAll();
        else if (step.startsWith(QLatin1Char('=')))
            QCOMPARE(completed.count(), step.mid(1).toInt());
        else
            QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
        if (QTest::currentTestFailed())
            return;
    }
    QCOMPARE(completed.count(), completions);
    // Every hold that ended either sealed or was cancelled, once: a reader hears one or the other.
    QCOMPARE(completed.count() + cancelled.count(), ended);
    // A script that ends with the hand let go or sealed leaves no hold behind.
    if (!settler.waiting.empty() || hold.holding())
        QVERIFY2(completions == 0 || !hold.holding(), "a hold outlived its seal");
}

// With no window system's word the hold decides on what it knows after one turn of the event loop:
// the clock's two seconds with no release seen.
void SealHoldTest::theDefaultSettleDecidesOnWhatItKnows()
{
    qint64 now = 0;
    SealHold hold;
    hold.setClock([&] { return now; });
    QSignalSpy completed(&hold, &SealHold::completed);
    hold.press(SealHold::Hand::Pointer, 0);
    now = 2000;
    hold.wake();
    QCOMPARE(completed.count(), 0);
    QVERIFY(completed.wait(20000));
    QCOMPARE(completed.count(), 1);
    QVERIFY(!hold.holding());
}

QTEST_GUILESS_MAIN(SealHoldTest)
#include "tst_sealHold.moc"
