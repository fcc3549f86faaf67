/*
 * Presses and releases the space key or a pointer button through the X server and counts the holds
 * and seals that a separate probe process reports. Each test gets a fresh probe, whose output is
 * cut into lines collected in m_lines; waits and counts read that list from an index taken before
 * the press. hold() presses, may stall the probe, releases, then sends F12 and waits for the
 * probe's MARK before counting. Lines arrive through QProcess signals, so they show up only while
 * a wait runs the event loop.
 */
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTest>

#include "support/XKeyboard.h"

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <csignal>
#include <cstdlib>
#include <memory>

// The seal held as a desktop holds it: the hand is the X server's own input (XTest), with the
// server's key repeat on, and the seal runs in a process of its own that the test may stop or
// throttle. The wall clock only decides when the hand lets go; everything else waits for what the
// seal's process says it has seen.
class SealOnXTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void spaceUnderKeyRepeat_data();
    void spaceUnderKeyRepeat();
    void pointer_data();
    void pointer();
    void stalledOffice_data();
    void stalledOffice();
    void keyGoesToAnotherWindow();

private:
    // Hand and Stall travel through the data table of stalledOffice() as int and are cast back
    // there.
    enum class Hand { Pointer, Space };
    enum class Stall { None, Stop, Throttle };
    struct Outcome
    {
        // Both counts stay 0 when MARK never arrives, so a probe that hangs fails the callers'
        // check for exactly one hold.
        int holds = 0;
        int seals = 0;
    };

    // One hold: pressed now, let go `releaseAt` ms later by the wall clock, with the office stalled
    // from `stallFrom` to `stallTo` (ms after the press) when asked.
    Outcome hold(Hand hand, int releaseAt, Stall stall = Stall::None, int stallFrom = 0, int stallTo = 0);
    void fake(quint8 type, quint8 detail);
    // The detail byte is a keycode for key events and a button number for pointer events, here
    // button 1.
    void press(Hand hand) { fake(hand == Hand::Space ? XCB_KEY_PRESS : XCB_BUTTON_PRESS, hand == Hand::Space ? m_space : 1); }
    void release(Hand hand) { fake(hand == Hand::Space ? XCB_KEY_RELEASE : XCB_BUTTON_RELEASE, hand == Hand::Space ? m_space : 1); }
    void mark();
    [[nodiscard]] bool waitForLine(const QByteArray &line, qsizetype from);
    [[nodiscard]] qsizetype count(const QByteArray &line, qsizetype from) const;
    [[nodiscard]] bool idleSince(qsizetype from) const;
    void readLines();
    bool throttle(bool on);
    void stop(bool on);
    static void waitUntil(const QElapsedTimer &wall, qint64 at);

    xcb_connection_t *m_x = nullptr;
    xcb_window_t m_root = 0;
    quint8 m_space = 0;
    quint8 m_f12 = 0;
    std::unique_ptr<QProcess> m_probe;
    // Whole lines without their newline. The list only grows during a test, so an index taken
    // earlier stays valid.
    QList<QByteArray> m_lines;
    QByteArray m_partial;
    int m_probeX = 0;
    int m_probeY = 0;
    xcb_window_t m_probeWindow = 0;
    // Empty while no control group exists, which is how throttle(false) knows there is nothing to
    // undo.
    QString m_cgroup;
};

void SealOnXTest::initTestCase()
{
    m_x = xcb_connect(nullptr, nullptr);
    if (!m_x || xcb_connection_has_error(m_x))
        QSKIP("no X server");
    const auto *setup = xcb_get_setup(m_x);
    m_root = xcb_setup_roots_iterator(setup).data->root;
    // xcb allocates replies with malloc and leaves them to the caller, hence the free deleter. A
    // null reply means that the request failed.
    std::unique_ptr<xcb_test_get_version_reply_t, decltype(&std::free)> version(
        xcb_test_get_version_reply(m_x, xcb_test_get_version(m_x, 2, 2), nullptr), &std::free);
    QVERIFY2(version, "the X server has no XTest");
    // The server's key repeat on, as a desktop's is (its default delay and rate: 660 ms, 25 a second).
    const quint32 on = XCB_AUTO_REPEAT_MODE_ON;
    // This request has no reply of its own; reading the setting back below shows that the server
    // took it.
    xcb_change_keyboard_control(m_x, XCB_KB_AUTO_REPEAT_MODE, &on);
    std::unique_ptr<xcb_get_keyboard_control_reply_t, decltype(&std::free)> control(
        xcb_get_keyboard_control_reply(m_x, xcb_get_keyboard_control(m_x), nullptr), &std::free);
    QVERIFY(control && control->global_auto_repeat == XCB_AUTO_REPEAT_MODE_ON);
    // Fake key events need keycodes, which depend on the server's keyboard map, so they are looked
    // up from the keysyms. Zero is taken as no such key.
    m_space = keycodeOfKeysym(m_x, 0x20);
    m_f12 = keycodeOfKeysym(m_x, 0xffc9);
    QVERIFY(m_space && m_f12);
}

void SealOnXTest::init()
{
    // Emptied so that the first line seen below comes from the new probe and not from the one
    // before it.
    m_lines.clear();
    m_partial.clear();
    m_probe = std::make_unique<QProcess>();
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    m_probe->setProcessEnvironment(environment);
    m_probe->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    connect(m_probe.get(), &QProcess::readyReadStandardOutput, this, &SealOnXTest::readLines);
    m_probe->start(qEnvironmentVariable("AXWRIGHT_BIN_DIR") + QStringLiteral("/seal_probe"));
    QVERIFY(m_probe->waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(!m_lines.isEmpty(), 60000);
    // A line such as "READY 310 126 4194311" splits into the word, x, y and window id. A missing
    // field would read as 0.
    const auto ready = m_lines.first().split(' ');
    QCOMPARE(ready.value(0), QByteArray("READY"));
    m_probeX = ready.value(1).toInt();
    m_probeY = ready.value(2).toInt();
    m_probeWindow = xcb_window_t(ready.value(3).toULongLong());
    // Fake button events carry no position, so the pointer is put on the seal's centre now and
    // later presses land there.
    xcb_test_fake_input(m_x, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, m_root, qint16(m_probeX), qint16(m_probeY), 0);
    xcb_flush(m_x);
}

void SealOnXTest::cleanup()
{
    // Whatever a failed case left behind: the hand up, the office running freely and gone.
    release(Hand::Space);
    release(Hand::Pointer);
    // Done while the probe still exists, so that its pid is moved out first; a control group can
    // be removed only when no process is left in it.
    throttle(false);
    if (m_probe) {
        ::kill(pid_t(m_probe->processId()), SIGCONT);
        m_probe->kill();
        m_probe->waitForFinished();
        m_probe.reset();
    }
}

void SealOnXTest::readLines()
{
    // A read may end in the middle of a line or bring several. From "HOLD\nID" the list gets HOLD,
    // and "ID" waits in m_partial for the rest.
    m_partial += m_probe->readAllStandardOutput();
    qsizetype end;
    while ((end = m_partial.indexOf('\n')) >= 0) {
        m_lines << m_partial.left(end);
        m_partial.remove(0, end + 1);
    }
}

void SealOnXTest::fake(quint8 type, quint8 detail)
{
    // For keys and buttons the root and coordinates are not used, and the time asks for no delay.
    // xcb buffers requests, so without the flush the event would leave late and spoil the timing.
    xcb_test_fake_input(m_x, type, detail, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(m_x);
}

// F12 after the hand's events: once the office says it saw it, it has seen every event before it.
void SealOnXTest::mark()
{
    fake(XCB_KEY_PRESS, m_f12);
    // Without the release, F12 would stay down and the server would repeat it.
    fake(XCB_KEY_RELEASE, m_f12);
}

bool SealOnXTest::waitForLine(const QByteArray &line, qsizetype from)
{
    return QTest::qWaitFor([&] { return count(line, from) > 0; }, 120000);
}

qsizetype SealOnXTest::count(const QByteArray &line, qsizetype from) const
{
    // The qMin keeps the start inside the list, so an index past the end counts nothing. Only
    // whole lines match.
    return std::count(m_lines.begin() + qMin(from, m_lines.size()), m_lines.end(), line);
}

bool SealOnXTest::idleSince(qsizetype from) const
{
    // Read from the newest line back, so the last change decides: HOLD, SEALED, IDLE is idle,
    // while HOLD, SEALED is not. With neither HOLD nor IDLE since the index, the answer is false.
    for (auto i = m_lines.size() - 1; i >= from; --i) {
        if (m_lines.at(i) == "IDLE")
            return true;
        if (m_lines.at(i) == "HOLD")
            return false;
    }
    return false;
}

// Sleeps in steps of at most 5 ms without running the event loop, so probe output stays unread
// meanwhile. Returns at once when the moment has already passed.
void SealOnXTest::waitUntil(const QElapsedTimer &wall, qint64 at)
{
    while (wall.elapsed() < at)
        QTest::qSleep(int(qMin<qint64>(5, at - wall.elapsed())));
}

void SealOnXTest::stop(bool on)
{
    ::kill(pid_t(m_probe->processId()), on ? SIGSTOP : SIGCONT);
}

// The office held to 5 % of one processor (5 ms in every 100 ms) in a group of its own.
bool SealOnXTest::throttle(bool on)
{
    const QString root = QStringLiteral("/sys/fs/cgroup/cpu");
    if (!on) {
        if (m_cgroup.isEmpty())
            return true;
        QFile procs(m_cgroup + QStringLiteral("/cgroup.procs"));
        QFile back(root + QStringLiteral("/cgroup.procs"));
        if (procs.open(QIODevice::ReadOnly) && back.open(QIODevice::WriteOnly)) {
            // The kernel moves one process for each write to cgroup.procs, so every pid is flushed
            // by itself. The list ends in a newline, which leaves an empty last piece to pass
            // over.
            for (const auto &pid : procs.readAll().split('\n')) {
                if (!pid.isEmpty()) {
                    back.write(pid + '\n');
                    back.flush();
                }
            }
        }
        QDir().rmdir(m_cgroup);
        m_cgroup.clear();
        return true;
    }
    const QString group = root + QStringLiteral("/axwright-seal-%1").arg(QCoreApplication::applicationPid());
    if (!QDir().mkpath(group))
        return false;
    // Remembered before the limits are written, so that throttle(false) can remove the group even
    // when one of the writes fails.
    m_cgroup = group;
    const auto write = [&](const QString &name, const QByteArray &value) {
        QFile file(group + QLatin1Char('/') + name);
        // The flush pushes the value to the kernel here, so a refused write comes back as false.
        return file.open(QIODevice::WriteOnly) && file.write(value) == value.size() && file.flush();
    };
    // The limits go in before the probe's pid, so it never runs in the group without them. The
    // first failed write stops the rest.
    return write(QStringLiteral("cpu.cfs_period_us"), "100000") && write(QStringLiteral("cpu.cfs_quota_us"), "5000")
        && write(QStringLiteral("cgroup.procs"), QByteArray::number(m_probe->processId()));
}

// A stall ends after the release, even if stallTo is earlier. With release at 1950 and a stop from
// 1800 to 2500, the release waits in the probe's queue for 550 ms and is handled late, though the
// server stamped it on time.
SealOnXTest::Outcome SealOnXTest::hold(Hand hand, int releaseAt, Stall stall, int stallFrom, int stallTo)
{
    // A hand takes a moment between one hold and the next.
    QTest::qSleep(150);
    // Taken before the press, so this hold's own HOLD line is counted.
    const auto from = m_lines.size();
    QElapsedTimer wall;
    press(hand);
    wall.start();
    const bool stalls = stall != Stall::None;
    const auto stallOn = [&](bool on) {
        if (stall == Stall::Stop)
            stop(on);
        else if (stall == Stall::Throttle)
            (void)throttle(on);
    };
    // Set only when the stall began; a stall due after the release is left out, and its end is
    // then not waited for.
    bool stalled = false;
    if (stalls && stallFrom <= releaseAt) {
        waitUntil(wall, stallFrom);
        stallOn(true);
        stalled = true;
    }
    waitUntil(wall, releaseAt);
    release(hand);
    if (stalled) {
        waitUntil(wall, stallTo);
        stallOn(false);
    }
    // Sent after the stall is lifted and behind the release, so MARK cannot come before the
    // release has been handled.
    mark();
    Outcome outcome;
    if (!waitForLine("MARK", from))
        return outcome;
    // The release may still be settling: wait for the hold to be over.
    (void)QTest::qWaitFor([&] { return idleSince(from); }, 120000);
    outcome.holds = int(count("HOLD", from));
    outcome.seals = int(count("SEALED", from));
    return outcome;
}

void SealOnXTest::spaceUnderKeyRepeat_data()
{
    QTest::addColumn<int>("releaseAt");
    QTest::addColumn<int>("holds");
    // With a delay of 660 ms and 25 repeats a second, a hold of 2.5 s meets about 46 repeats: 1840
    // ms at 40 ms each.
    QTest::addRow("held 2.5 s") << 2500 << 20;
    QTest::addRow("released at 1.9 s") << 1900 << 10;
}

// The server repeats the held key as releases and presses; the hold neither ends nor restarts.
void SealOnXTest::spaceUnderKeyRepeat()
{
    QFETCH(int, releaseAt);
    QFETCH(int, holds);
    int sealed = 0;
    for (int i = 0; i < holds; ++i) {
        // hold() starts from the same index, since its opening sleep reads no output; a failure
        // message therefore shows just this hold's lines.
        const auto from = m_lines.size();
        const auto outcome = hold(Hand::Space, releaseAt);
        const auto seen = QList<QByteArray>(m_lines.begin() + from, m_lines.end()).join(' ');
        QVERIFY2(outcome.holds == 1, seen.constData());
        QVERIFY2(outcome.seals == (releaseAt >= 2000 ? 1 : 0), seen.constData());
        sealed += outcome.seals;
    }
    qInfo("space, %d holds let go at %d ms: %d sealed", holds, releaseAt, sealed);
}

void SealOnXTest::pointer_data()
{
    QTest::addColumn<int>("releaseAt");
    QTest::addColumn<int>("holds");
    QTest::addRow("held 2.5 s") << 2500 << 5;
    QTest::addRow("released at 1.9 s") << 1900 << 5;
}

void SealOnXTest::pointer()
{
    QFETCH(int, releaseAt);
    QFETCH(int, holds);
    for (int i = 0; i < holds; ++i) {
        const auto outcome = hold(Hand::Pointer, releaseAt);
        QCOMPARE(outcome.holds, 1);
        QCOMPARE(outcome.seals, releaseAt >= 2000 ? 1 : 0);
    }
}

void SealOnXTest::stalledOffice_data()
{
    QTest::addColumn<int>("hand");
    QTest::addColumn<int>("stall");
    QTest::addColumn<int>("releaseAt");
    QTest::addColumn<int>("stallFrom");
    QTest::addColumn<int>("stallTo");
    QTest::addColumn<int>("seals");
    // Eleven rows for each hand. Releases before 2000 ms expect no seal, even when the probe wakes
    // at 4 s; the 2.5 s holds expect one, though the two-second point passes during the stall.
    for (const auto hand : {Hand::Pointer, Hand::Space}) {
        const char *name = hand == Hand::Pointer ? "pointer" : "space";
        for (const int at : {200, 1000, 1500, 1930, 1950})
            QTest::addRow("%s released at %d ms, stopped 0.1-4 s", name, at) << int(hand) << int(Stall::Stop) << at << 100 << 4000 << 0;
        QTest::addRow("%s released at 1950 ms, stopped 1.8-2.5 s", name) << int(hand) << int(Stall::Stop) << 1950 << 1800 << 2500 << 0;
        QTest::addRow("%s held 2.5 s, stopped 1.8-3 s", name) << int(hand) << int(Stall::Stop) << 2500 << 1800 << 3000 << 1;
        for (const int at : {200, 1500, 1930})
            QTest::addRow("%s released at %d ms, throttled", name, at) << int(hand) << int(Stall::Throttle) << at << 0 << 4000 << 0;
        QTest::addRow("%s held 2.5 s, throttled", name) << int(hand) << int(Stall::Throttle) << 2500 << 0 << 4000 << 1;
    }
}

// However late the office gets to the hand's events, only two seconds held by their times seal.
void SealOnXTest::stalledOffice()
{
    QFETCH(int, hand);
    QFETCH(int, stall);
    QFETCH(int, releaseAt);
    QFETCH(int, stallFrom);
    QFETCH(int, stallTo);
    QFETCH(int, seals);
    // Tried once beforehand because hold() ignores the result of throttle(); without this the case
    // would run at full speed and pass for a throttled one.
    if (Stall(stall) == Stall::Throttle) {
        if (!throttle(true))
            QSKIP("no processor control group to throttle the office in");
        (void)throttle(false);
    }
    const auto outcome = hold(Hand(hand), releaseAt, Stall(stall), stallFrom, stallTo);
    QCOMPARE(outcome.holds, 1);
    QCOMPARE(outcome.seals, seals);
}

// With the key still down, the keyboard's focus goes to another window: the hold ends there.
void SealOnXTest::keyGoesToAnotherWindow()
{
    const auto other = xcb_generate_id(m_x);
    const auto *screen = xcb_setup_roots_iterator(xcb_get_setup(m_x)).data;
    xcb_create_window(m_x, XCB_COPY_FROM_PARENT, other, m_root, 600, 400, 100, 100, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, 0, nullptr);
    xcb_map_window(m_x, other);
    xcb_flush(m_x);

    const auto from = m_lines.size();
    QElapsedTimer wall;
    press(Hand::Space);
    wall.start();
    // The hold must have begun before the focus moves, or there would be nothing for the move to
    // end.
    QVERIFY(waitForLine("HOLD", from));
    waitUntil(wall, 500);
    xcb_set_input_focus(m_x, XCB_INPUT_FOCUS_POINTER_ROOT, other, XCB_CURRENT_TIME);
    xcb_flush(m_x);
    QTRY_VERIFY_WITH_TIMEOUT(idleSince(from), 60000);
    // The key stays down well past two seconds, so a hold that had gone on unnoticed would have
    // sealed by now.
    waitUntil(wall, 2500);
    release(Hand::Space);
    // F12 goes to the window with the focus, so the probe needs it back before mark(), or MARK
    // would never come.
    xcb_set_input_focus(m_x, XCB_INPUT_FOCUS_POINTER_ROOT, m_probeWindow, XCB_CURRENT_TIME);
    mark();
    QVERIFY(waitForLine("MARK", from));
    QCOMPARE(count("SEALED", from), 0);
    xcb_destroy_window(m_x, other);
    xcb_flush(m_x);
}

QTEST_GUILESS_MAIN(SealOnXTest)
#include "tst_sealx.moc"
