#include "support/WindowHarness.h"

#include "SealControl.h"

#include <QAccessible>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>

// Notes what the seal looks like at the moment it completes.
class CompletionProbe : public QObject
{
    Q_OBJECT
public:
    CompletionProbe(QQuickItem *seal, QQuickItem *bar) : m_seal(seal), m_bar(bar) {}
    QList<qreal> widths;
    QList<bool> pressed;
public slots:
    void record()
    {
        widths << m_bar->width();
        pressed << m_seal->property("pressed").toBool();
    }

private:
    QQuickItem *m_seal;
    QQuickItem *m_bar;
};

// Notes the wall clock's reading at each completion.
class WallProbe : public QObject
{
    Q_OBJECT
public:
    explicit WallProbe(const QElapsedTimer *wall) : m_wall(wall) {}
    QList<qint64> at;
public slots:
    void record() { at << m_wall->elapsed(); }

private:
    const QElapsedTimer *m_wall;
};

// The seal on its own, in a real offscreen window: the two-second hold with the pointer and with
// Space, and every way a hold ends without completing.
class SealTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void releaseBeforeTwoSecondsCompletesNothingAndDrains();
    void fullHoldCompletesOnceWithTheBarFull();
    void draggingOutsideNeitherRestartsNorCancels();
    void disabledSealTakesNoPress();
    void holdEndsWithoutCompleting_data();
    void holdEndsWithoutCompleting();
    void spaceHoldCompletesAndAutoRepeatIsIgnored();
    void spaceReleasedEarlyCancels();
    void losingFocusCancelsASpaceHold_data();
    void losingFocusCancelsASpaceHold();
    void wallClockHold_data();
    void wallClockHold();
    void accessibility();

private:
    QQuickItem *loadSeal(bool enabled = true);
    [[nodiscard]] QPoint centre() const;
    [[nodiscard]] qreal barWidth() const { return m_bar->width(); }
    [[nodiscard]] bool pressed() const { return m_seal->property("pressed").toBool(); }
    [[nodiscard]] QString label() const { return m_label->property("text").toString(); }
    void sendKey(QEvent::Type type, bool autoRepeat = false, quint64 timestamp = 0);
    void sendPointer(QEvent::Type type, quint64 timestamp);

    std::unique_ptr<WindowHarness> m_harness;
    QQuickItem *m_seal = nullptr;
    QQuickItem *m_bar = nullptr;
    QQuickItem *m_label = nullptr;
    std::unique_ptr<QSignalSpy> m_completions;
};

static const QString idleLabel = QStringLiteral("HOLD TO CARRY OUT THE SENTENCE");
static const QString raisedLabel = QStringLiteral("THE AXE IS RAISED…");

void SealTest::init()
{
    m_harness = std::make_unique<WindowHarness>(nullptr, nullptr, nullptr);
}

void SealTest::cleanup()
{
    m_completions.reset();
    m_harness.reset();
    m_seal = m_bar = m_label = nullptr;
}

QQuickItem *SealTest::loadSeal(bool enabled)
{
    // The window is the seal's own size, so "outside the control" is outside the window too.
    m_seal = m_harness->load(QStringLiteral("SealButton"), {{QStringLiteral("enabled"), enabled}}, QSize(420, 52));
    if (!m_seal)
        return nullptr;
    m_bar = m_harness->find(QStringLiteral("sealBar"));
    m_label = m_harness->find(QStringLiteral("sealLabel"));
    m_completions = std::make_unique<QSignalSpy>(m_seal, SIGNAL(complete()));
    return m_bar && m_label ? m_seal : nullptr;
}

QPoint SealTest::centre() const
{
    return m_seal->mapToScene(QPointF(m_seal->width() / 2, m_seal->height() / 2)).toPoint();
}

void SealTest::sendKey(QEvent::Type type, bool autoRepeat, quint64 timestamp)
{
    QKeyEvent event(type, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), autoRepeat);
    event.setTimestamp(timestamp);
    QCoreApplication::sendEvent(m_harness->window(), &event);
}

// A press or release of the left button on the seal's centre, stamped as the window system would.
void SealTest::sendPointer(QEvent::Type type, quint64 timestamp)
{
    const QPointF at = centre();
    const auto buttons = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
    QMouseEvent event(type, at, at, m_harness->window()->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    event.setTimestamp(timestamp);
    QCoreApplication::sendEvent(m_harness->window(), &event);
}

void SealTest::releaseBeforeTwoSecondsCompletesNothingAndDrains()
{
    QVERIFY(loadSeal());
    QCOMPARE(label(), idleLabel);
    QCOMPARE(barWidth(), 0.0);
    // The test's own clock: the hold is judged by it and by the events' times, never by this
    // machine's pace.
    qint64 now = 0;
    auto *hold = qobject_cast<SealControl *>(m_seal)->hold();
    hold->setClock([&] { return now; });
    auto *growth = m_seal->findChild<QObject *>(QStringLiteral("sealGrowth"));
    QVERIFY(growth);

    sendPointer(QEvent::MouseButtonPress, 0);
    QVERIFY(pressed());
    QCOMPARE(m_seal->property("fill").toReal(), 1.0);
    QCOMPARE(label(), raisedLabel);
    // The bar grows over the whole two seconds.
    QCOMPARE(growth->property("duration").toInt(), 2000);
    QTRY_VERIFY(barWidth() > 0);

    now = 1900;
    sendPointer(QEvent::MouseButtonRelease, 1900);
    QVERIFY(!pressed());
    QCOMPARE(m_seal->property("fill").toReal(), 0.0);
    QCOMPARE(label(), idleLabel);
    // It drains from where it stood, over a short stretch rather than at once.
    QCOMPARE(growth->property("duration").toInt(), 300);
    QVERIFY(growth->property("running").toBool() || barWidth() == 0.0);
    QTRY_COMPARE(barWidth(), 0.0);

    // Nothing completes later either: a wake past the two seconds finds no hold.
    now = 4000;
    hold->wake();
    QCoreApplication::processEvents();
    QCOMPARE(m_completions->count(), 0);
}

void SealTest::fullHoldCompletesOnceWithTheBarFull()
{
    QVERIFY(loadSeal());
    CompletionProbe probe(m_seal, m_bar);
    QVERIFY(connect(m_seal, SIGNAL(complete()), &probe, SLOT(record())));

    QTest::mousePress(m_harness->window(), Qt::LeftButton, Qt::NoModifier, centre());
    QTRY_COMPARE_WITH_TIMEOUT(m_completions->count(), 1, 10000);
    // When it fires the bar stands full and the seal is already idle again.
    QCOMPARE(probe.widths.size(), 1);
    QVERIFY2(probe.widths.first() > 0.85 * 420, qPrintable(QString::number(probe.widths.first())));
    QCOMPARE(probe.pressed.first(), false);
    QCOMPARE(m_seal->property("fill").toReal(), 0.0);
    QCOMPARE(label(), idleLabel);

    // Holding on after the completion completes nothing more, and the release changes nothing.
    QTest::qWait(2500);
    QTest::mouseRelease(m_harness->window(), Qt::LeftButton, Qt::NoModifier, centre());
    QTest::qWait(300);
    QCOMPARE(m_completions->count(), 1);
    QTRY_COMPARE(barWidth(), 0.0);
}

void SealTest::draggingOutsideNeitherRestartsNorCancels()
{
    QVERIFY(loadSeal());
    auto *window = m_harness->window();
    QElapsedTimer clock;
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, centre());
    clock.start();
    // Wander about inside, then well outside the control (and its window), and stay there.
    QTest::qWait(300);
    QTest::mouseMove(window, QPoint(30, 10));
    QTest::qWait(300);
    QTest::mouseMove(window, QPoint(700, 300));
    QVERIFY(pressed());
    QTest::qWait(int(qMax<qint64>(0, 1500 - clock.elapsed())));
    QTest::mouseMove(window, QPoint(-150, 400));
    QVERIFY(pressed());
    QCOMPARE(label(), raisedLabel);
    QTRY_COMPARE_WITH_TIMEOUT(m_completions->count(), 1, 10000);
    // Had the last move restarted the hold, it would have taken at least 3.5 s.
    QVERIFY2(clock.elapsed() < 3300, qPrintable(QString::number(clock.elapsed())));
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, QPoint(-150, 400));
    QTest::qWait(200);
    QCOMPARE(m_completions->count(), 1);
}

void SealTest::disabledSealTakesNoPress()
{
    QVERIFY(loadSeal(false));
    QCOMPARE(m_seal->opacity(), 0.35);
    QTest::mousePress(m_harness->window(), Qt::LeftButton, Qt::NoModifier, centre());
    QVERIFY(!pressed());
    QCOMPARE(label(), idleLabel);
    QTest::qWait(2400);
    QCOMPARE(m_completions->count(), 0);
    QCOMPARE(barWidth(), 0.0);
    QTest::mouseRelease(m_harness->window(), Qt::LeftButton, Qt::NoModifier, centre());

    // Enabled again, it is whole and takes a press.
    m_seal->setEnabled(true);
    QCOMPARE(m_seal->opacity(), 1.0);
    QTest::mousePress(m_harness->window(), Qt::LeftButton, Qt::NoModifier, centre());
    QVERIFY(pressed());
    QTest::mouseRelease(m_harness->window(), Qt::LeftButton, Qt::NoModifier, centre());
}

void SealTest::holdEndsWithoutCompleting_data()
{
    QTest::addColumn<QString>("how");
    QTest::addRow("enabled turns false") << "disable";
    QTest::addRow("the seal is hidden") << "hide";
    QTest::addRow("the seal is destroyed") << "destroy";
    QTest::addRow("the window is hidden") << "hide window";
    QTest::addRow("the pointer's grab is taken") << "ungrab";
}

void SealTest::holdEndsWithoutCompleting()
{
    QFETCH(QString, how);
    QVERIFY(loadSeal());
    QSignalSpy spy(m_seal, SIGNAL(complete()));
    qint64 now = 0;
    QPointer<SealControl> control(qobject_cast<SealControl *>(m_seal));
    control->hold()->setClock([&] { return now; });
    QTest::mousePress(m_harness->window(), Qt::LeftButton, Qt::NoModifier, centre());
    QVERIFY(pressed());
    now = 1000;

    if (how == QLatin1String("disable")) {
        m_seal->setEnabled(false);
        QVERIFY(!pressed());
        QCOMPARE(m_seal->property("fill").toReal(), 0.0);
        // Enabled again while the button is still down: no new hold without a new press.
        m_seal->setEnabled(true);
        QVERIFY(!pressed());
    } else if (how == QLatin1String("hide")) {
        m_seal->setVisible(false);
        QVERIFY(!pressed());
        QCOMPARE(m_seal->property("fill").toReal(), 0.0);
    } else if (how == QLatin1String("hide window")) {
        m_harness->window()->hide();
        QVERIFY(!pressed());
    } else if (how == QLatin1String("ungrab")) {
        m_seal->ungrabMouse();
        QVERIFY(!pressed());
    } else {
        QPointer<QQuickItem> seal(m_seal);
        delete m_seal;
        QVERIFY(!seal);
        m_seal = nullptr;
    }
    // Past the two seconds, the wake finds nothing to seal.
    now = 2800;
    if (control)
        control->hold()->wake();
    QCoreApplication::processEvents();
    QTest::mouseRelease(m_harness->window(), Qt::LeftButton, Qt::NoModifier, QPoint(210, 26));
    QCOMPARE(spy.count(), 0);
}

void SealTest::spaceHoldCompletesAndAutoRepeatIsIgnored()
{
    QVERIFY(loadSeal());
    m_harness->window()->requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(m_harness->window()));
    m_seal->forceActiveFocus();
    QVERIFY(m_seal->hasActiveFocus());

    sendKey(QEvent::KeyPress);
    QVERIFY(pressed());
    QCOMPARE(label(), raisedLabel);
    // A held key repeats as release-and-press pairs marked as repeats; neither ends or restarts it.
    QTest::qWait(600);
    sendKey(QEvent::KeyRelease, true);
    sendKey(QEvent::KeyPress, true);
    QVERIFY(pressed());
    QTest::qWait(100);
    sendKey(QEvent::KeyRelease, true);
    sendKey(QEvent::KeyPress, true);
    QVERIFY(pressed());
    // A repeat the window system did not mark: a release and a press stamped alike.
    sendKey(QEvent::KeyRelease, false, 800);
    sendKey(QEvent::KeyPress, false, 800);
    QVERIFY(pressed());
    QTRY_COMPARE_WITH_TIMEOUT(m_completions->count(), 1, 10000);
    QVERIFY(!pressed());
    sendKey(QEvent::KeyRelease);
    QTest::qWait(300);
    QCOMPARE(m_completions->count(), 1);
}

void SealTest::spaceReleasedEarlyCancels()
{
    QVERIFY(loadSeal());
    m_harness->window()->requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(m_harness->window()));
    m_seal->forceActiveFocus();

    // Stamped 1.5 s apart, however fast the test sends them: the release ends the hold once no
    // repeat's press has followed it.
    sendKey(QEvent::KeyPress, false, 1000);
    QVERIFY(pressed());
    sendKey(QEvent::KeyRelease, false, 2500);
    QTRY_VERIFY(!pressed());
    QCOMPARE(m_completions->count(), 0);
    QTRY_COMPARE(barWidth(), 0.0);
}

void SealTest::losingFocusCancelsASpaceHold_data()
{
    QTest::addColumn<bool>("otherWindow");
    QTest::addRow("the seal's focus taken") << false;
    QTest::addRow("another window activated") << true;
}

void SealTest::losingFocusCancelsASpaceHold()
{
    QFETCH(bool, otherWindow);
    QVERIFY(loadSeal());
    qint64 now = 0;
    auto *hold = qobject_cast<SealControl *>(m_seal)->hold();
    hold->setClock([&] { return now; });
    m_harness->window()->requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(m_harness->window()));
    m_seal->forceActiveFocus();

    sendKey(QEvent::KeyPress);
    QVERIFY(pressed());
    // Its release would go elsewhere now, so the hold must not outlive the focus.
    QWindow other;
    if (otherWindow) {
        other.resize(100, 100);
        other.show();
        other.requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&other));
    } else {
        m_seal->setFocus(false);
    }
    QVERIFY(!m_seal->hasActiveFocus());
    QVERIFY(!pressed());
    now = 2300;
    hold->wake();
    QCoreApplication::processEvents();
    QCOMPARE(m_completions->count(), 0);
}

void SealTest::wallClockHold_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<int>("releaseAt");
    for (const char *input : {"pointer", "space"}) {
        for (int round = 1; round <= 2; ++round) {
            QTest::addRow("%s released at 1.9 s, %d", input, round) << QString::fromLatin1(input) << 1900;
            QTest::addRow("%s held 2.5 s, %d", input, round) << QString::fromLatin1(input) << 2500;
        }
    }
}

// Two seconds of the wall clock, wherever frames are drawn faster or slower than the animation
// clock assumes: a hold let go before then never seals, one held past it seals once. A held
// Space repeats all along, as a real keyboard does.
void SealTest::wallClockHold()
{
    QFETCH(QString, input);
    QFETCH(int, releaseAt);
    QVERIFY(loadSeal());
    const bool key = input == QLatin1String("space");
    if (key) {
        m_harness->window()->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(m_harness->window()));
        m_seal->forceActiveFocus();
        QVERIFY(m_seal->hasActiveFocus());
    }
    QElapsedTimer wall;
    WallProbe probe(&wall);
    QVERIFY(connect(m_seal, SIGNAL(complete()), &probe, SLOT(record())));

    wall.start();
    if (key)
        sendKey(QEvent::KeyPress);
    else
        QTest::mousePress(m_harness->window(), Qt::LeftButton, Qt::NoModifier, centre());
    QVERIFY(pressed());
    qint64 nextRepeat = 300;
    while (wall.elapsed() < releaseAt) {
        (void)QTest::qWaitFor([&] { return wall.elapsed() >= (key ? qMin<qint64>(releaseAt, nextRepeat) : releaseAt); });
        if (key && wall.elapsed() >= nextRepeat) {
            sendKey(QEvent::KeyRelease, true);
            sendKey(QEvent::KeyPress, true);
            nextRepeat += 30;
        }
    }
    const qint64 releasedAt = wall.elapsed();
    if (key)
        sendKey(QEvent::KeyRelease, false, quint64(releasedAt));
    else
        QTest::mouseRelease(m_harness->window(), Qt::LeftButton, Qt::NoModifier, centre());
    // A key's release counts once no repeat's press has followed it.
    QTRY_VERIFY(!pressed());

    // Whatever the machine's pace, nothing sealed before two seconds of real time had passed.
    for (const auto at : probe.at)
        QVERIFY2(at >= 2000, qPrintable(QString::number(at)));
    if (releasedAt < 2000)
        QCOMPARE(m_completions->count(), 0);
    else if (releaseAt > 2000)
        QCOMPARE(m_completions->count(), 1);
    else // a machine that stalled past the two seconds before the release proves nothing here
        QVERIFY(m_completions->count() <= 1);
}

void SealTest::accessibility()
{
    QVERIFY(loadSeal());
    QAccessible::setActive(true);
    auto *accessible = QAccessible::queryAccessibleInterface(m_seal);
    QVERIFY(accessible);
    QCOMPARE(accessible->role(), QAccessible::Button);
    QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Hold to carry out the sentence"));
    QVERIFY(accessible->state().focusable);

    // A press action is a single click, never a hold: it seals nothing, now or later.
    auto *actions = accessible->actionInterface();
    if (actions && actions->actionNames().contains(QAccessibleActionInterface::pressAction()))
        actions->doAction(QAccessibleActionInterface::pressAction());
    QVERIFY(!pressed());
    QTest::qWait(2300);
    QCOMPARE(m_completions->count(), 0);
}

QTEST_MAIN(SealTest)
#include "tst_seal.moc"
