// A blind user carries out a sentence by the keyboard alone, as a screen reader follows it on the
// accessibility bus: after every step, where the focus stands and what the office told the reader,
// in the words the reader has to speak. Keys are the X server's own (XTest); the office is its own
// window on that server, on the test's engine, court and stand-in library.

#include "support/WindowHarness.h"

#include "AtspiClient.h"
#include "support/XKeyboard.h"

#include "AppShell.h"
#include "Herald.h"
#include "SealControl.h"
#include "court/TokenStore.h"
#include "court/WarrantOffice.h"
#include "engine/ExecutionEngine.h"
#include "demo/DemoFlag.h"
#include "support/CourtTexts.h"
#include "support/StandInLibrary.h"
#include "support/StandInHosts.h"
#include "support/TestCourt.h"
#include "support/TestHome.h"
#include "update/UpdateCheck.h"
#include "update/UpdateStamp.h"

#include <QAccessible>
#include <QElapsedTimer>
#include <QCoroTask>
#include <QGuiApplication>
#include <QQuickStyle>
#include <QSet>
#include <QTest>

class KeyboardCeremonyTest : public QObject
{
    Q_OBJECT

    TestHome m_home;
    const QString m_service = QStringLiteral("Axwright-a11y-%1").arg(QCoreApplication::applicationPid());
    AtspiClient m_reader;
    XKeyboard m_keys;
    std::unique_ptr<TestCourt> m_court;
    std::unique_ptr<TokenStore> m_store;
    std::unique_ptr<StandInLibrary> m_music;
    std::unique_ptr<ExecutionEngine> m_engine;
    std::unique_ptr<WarrantOffice> m_office;
    std::unique_ptr<UpdateCheck> m_updates;
    std::unique_ptr<WindowHarness> m_window;
    qsizetype m_stepFrom = 0;
    int m_step = 0;

    WindowHarness &ui() { return *m_window; }

    void openOffice()
    {
        m_office = std::make_unique<WarrantOffice>(m_store.get());
        m_office->setBaseURL(m_court->baseURL());
        m_engine->setOffice(m_office.get());
        QTRY_VERIFY(!m_office->readingToken());
        m_window = std::make_unique<WindowHarness>(m_engine.get(), m_office.get(), m_updates.get());
        QVERIFY(ui().openOffice());
        ui().window()->resize(1000, 900);
        ui().window()->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(ui().window()));
        QTRY_VERIFY(ui().named(QStringLiteral("credentialsView")));
    }

    // What the reader was told since the last step: the focus it was given (and the named panes and
    // dialogs it entered), and every notification, in its words; the step's number and its keys first.
    QString transcript(const QString &what)
    {
        QStringList lines{QStringLiteral("step %1 · %2").arg(++m_step).arg(what)};
        for (const auto &event : m_reader.since(m_stepFrom)) {
            if (event.kind == QLatin1String("Focus"))
                lines << QStringLiteral("  focus: ") + event.spoken();
            else if (event.kind == QLatin1String("StateChanged") && event.detail == QLatin1String("showing")
                     && event.value == 1 && event.role == QLatin1String("notification"))
                lines << QStringLiteral("  told: ") + event.name;
            else if (event.kind == QLatin1String("StateChanged") && event.detail == QLatin1String("checked"))
                lines << QStringLiteral("  %1: %2").arg(event.value ? QStringLiteral("checked") : QStringLiteral("not checked"), event.name);
            else if (event.kind == QLatin1String("PropertyChange") && event.detail == QLatin1String("accessible-value"))
                lines << QStringLiteral("  value: %1 %2%").arg(event.name).arg(event.currentValue, 0, 'f', 0);
        }
        m_stepFrom = m_reader.mark();
        const auto text = lines.join(QLatin1Char('\n'));
        qInfo().noquote() << text;
        return text;
    }

    // The focus the reader was last given since the step began, once its questions are answered.
    const AtspiClient::Event *focus() const
    {
        const auto *found = m_reader.lastFocus(m_stepFrom);
        return found && found->resolved() ? found : nullptr;
    }
    bool focusedOn(const QString &start, const QString &role = {}) const
    {
        const auto *found = focus();
        return found && found->name.startsWith(start) && (role.isEmpty() || found->role == role);
    }
    QString lastSpoken() const
    {
        const auto *found = m_reader.lastFocus(0);
        return found ? found->spoken() : QStringLiteral("no focus yet");
    }
    QString focusItem() const
    {
        auto *item = m_window ? m_window->window()->activeFocusItem() : nullptr;
        return item ? QStringLiteral("%1 %2").arg(QString::fromLatin1(item->metaObject()->className()), item->objectName())
                    : QStringLiteral("none");
    }
    QString runState() const
    {
        return QStringLiteral("%1, sentence %2, told: %3").arg(m_engine->phaseName()).arg(m_engine->currentSentence())
            .arg(m_reader.notices(m_stepFrom).join(QStringLiteral(" | ")));
    }
    // The roles and names of the dialogs, alerts and menus above an object, nearest first.
    QStringList popupsAbove(const AtspiClient::Ref &object) const
    {
        QStringList found;
        auto up = m_reader.parent(object);
        for (int guard = 0; !up.isNull() && guard < 40; ++guard) {
            const auto role = m_reader.role(up);
            if (role == QLatin1String("dialog") || role == QLatin1String("alert") || role == QLatin1String("popup menu"))
                found << role + QLatin1Char(' ') + m_reader.name(up);
            const auto next = m_reader.parent(up);
            if (next == up)
                break;
            up = next;
        }
        return found;
    }
    // Every action the object offers a reader, once.
    bool actionsOnce(const AtspiClient::Ref &object) const
    {
        const auto names = m_reader.actions(object);
        return QSet<QString>(names.cbegin(), names.cend()).size() == names.size();
    }
    bool told(const QString &start) const
    {
        for (const auto &line : m_reader.notices(m_stepFrom)) {
            if (line.startsWith(start))
                return true;
        }
        return false;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        m_home.useLibrary(QStringLiteral("Music/Library.sqlite"));
        TestHome::closeCourt();
        QGuiApplication::setQuitOnLastWindowClosed(false);
        QGuiApplication::setPalette(AppShell::darkPalette());
        AxwrightDemo::setActive(false);
        QVERIFY(m_keys.isValid());
        QVERIFY(m_reader.start());
        // The office's side of the bus (made the first time anything asks for it) is up before
        // its window opens.
        (void)QAccessible::isActive();
        QTRY_VERIFY_WITH_TIMEOUT(QAccessible::isActive() && !m_reader.applications().isEmpty(), 20000);
    }

    void init()
    {
        UpdateStamp::clear();
        m_court = std::make_unique<TestCourt>();
        QVERIFY(m_court->listen());
        m_court->setDefault(servedPath, TestCourt::Answer::json(200, QByteArrayLiteral("{}")));
        m_store = std::make_unique<TokenStore>(m_service, QStringLiteral("court-token"));
        QCoro::waitFor(m_store->remove());
        QFile::remove(MusicLibrary::defaultPath());
        m_music = std::make_unique<StandInLibrary>(MusicLibrary::defaultPath());
        m_engine = std::make_unique<ExecutionEngine>();
        m_engine->setHost(standInHost());
        m_updates = std::make_unique<UpdateCheck>();
        m_updates->setBaseURL(m_court->baseURL());
        m_updates->setRunningVersion(QStringLiteral("1.0.0"));
        m_step = 0;
        m_stepFrom = m_reader.mark();
    }

    void cleanup()
    {
        // As the office does on quitting: the bridge hears nothing of the window being taken apart.
        const auto handler = QAccessible::installUpdateHandler([](QAccessibleEvent *) {});
        m_window.reset();
        QAccessible::installUpdateHandler(handler);
        m_engine.reset();
        m_office.reset();
        m_updates.reset();
        if (m_store)
            QCoro::waitFor(m_store->remove());
        m_store.reset();
        m_court.reset();
        m_music.reset();
    }

    void aSentenceCarriedOutByKeyboard();
    void haltDuringALongRun();

private:
    void holdTheSeal();
};

// Held Space on the focused seal, through the X server, until the run has begun; then let go.
void KeyboardCeremonyTest::holdTheSeal()
{
    auto *seal = qobject_cast<SealControl *>(ui().named(QStringLiteral("seal")));
    QVERIFY(seal && seal->hasActiveFocus());
    m_keys.press(XKeyboard::Space);
    QTRY_VERIFY_WITH_TIMEOUT(m_engine->phaseName() != QLatin1String("roster"), 15000);
    m_keys.release(XKeyboard::Space);
}

void KeyboardCeremonyTest::aSentenceCarriedOutByKeyboard()
{
    m_music->toBlock(m_music->addSongs({{"Gallows Hymn", "The Hangmen", "Rope Songs", 1998, 221},
                                        {"Last Rites", "Ossuary", "Bone Chapel", 2004, 185},
                                        {"Black Veil", "Widow", "Mourning Dress", std::nullopt, std::nullopt}}));
    m_court->enqueue(claimPath, TestCourt::Answer::json(200, QByteArrayLiteral("{\"token\":\"a11y-token-1\"}")));
    m_court->setDefault(fetchPath, TestCourt::Answer::json(200, warrantBody(1772875800000.0, {{"Last Rites", "Ossuary"},
                                                                              {"The Lost Chord", "Nobody Known"}})));
    openOffice();
    if (QTest::currentTestFailed())
        return;

    // The opening screen: the focus on its first control, inside the pane of its title.
    QTRY_VERIFY2(focusedOn(QStringLiteral("PRESENT CREDENTIALS"), QStringLiteral("push button")), qPrintable(lastSpoken()));
    QVERIFY(m_reader.namedAncestors(focus()->source).contains(QStringLiteral("THE AXWRIGHT")));
    transcript(QStringLiteral("the office opens"));

    // Space on it: the roster comes up with the focus on its first row; the list counts every row.
    m_keys.tap(XKeyboard::Space);
    QTRY_VERIFY2_WITH_TIMEOUT(focusedOn(QStringLiteral("001 · Gallows Hymn · The Hangmen"), QStringLiteral("list item")),
                              qPrintable(lastSpoken()), 20000);
    const auto ancestors = m_reader.namedAncestors(focus()->source);
    QVERIFY2(ancestors.contains(QStringLiteral("Roster of the condemned")), qPrintable(ancestors.join(u'|')));
    QVERIFY2(ancestors.contains(ui().textOf("rosterTitle")), qPrintable(ancestors.join(u'|')));
    // Three rows, then the list's scroll bar and its end.
    QCOMPARE(m_reader.childCount(m_reader.parent(focus()->source)), 3 + 2);
    transcript(QStringLiteral("Space on PRESENT CREDENTIALS"));

    // The arrows go from row to row; past the last, Tab leaves the list for the next control.
    m_keys.tap(XKeyboard::Down);
    QTRY_VERIFY2(focusedOn(QStringLiteral("002 · Last Rites · Ossuary"), QStringLiteral("list item")), qPrintable(lastSpoken()));
    transcript(QStringLiteral("Down"));
    m_keys.tap(XKeyboard::End);
    QTRY_VERIFY2(focusedOn(QStringLiteral("003 · Black Veil · Widow"), QStringLiteral("list item")), qPrintable(lastSpoken()));
    transcript(QStringLiteral("End"));
    m_keys.tap(XKeyboard::Tab);
    QTRY_VERIFY2(focusedOn(QStringLiteral("RE-READ THE BLOCK"), QStringLiteral("push button")), qPrintable(lastSpoken()));
    const auto reread = focus()->source;
    transcript(QStringLiteral("Tab past the last row"));
    m_keys.tap(XKeyboard::Tab);
    QTRY_VERIFY2(focusedOn(QStringLiteral("DRAW UP THE WARRANT")), qPrintable(lastSpoken()));
    m_keys.tap(XKeyboard::Tab);
    QTRY_VERIFY2(focusedOn(QStringLiteral("PAIR AN IPHONE"), QStringLiteral("push button")), qPrintable(lastSpoken()));
    transcript(QStringLiteral("Tab, Tab"));

    // Pairing: the button gives the focus to the code field; the oath's outcome is heard.
    m_keys.tap(XKeyboard::Space);
    QTRY_VERIFY2(focusedOn(QStringLiteral("Pairing code")), qPrintable(lastSpoken()));
    transcript(QStringLiteral("Space on PAIR AN IPHONE"));
    m_keys.type(QStringLiteral("abc12"));
    QTRY_COMPARE(ui().named(QStringLiteral("codeField"))->property("text").toString(), QStringLiteral("ABC12"));
    m_keys.tap(XKeyboard::Return);
    QTRY_VERIFY_WITH_TIMEOUT(told(QStringLiteral("SWORN TO THE COURT")), 15000);
    QTRY_VERIFY2(focusedOn(QStringLiteral("SWORN TO THE COURT"), QStringLiteral("push button")), qPrintable(lastSpoken()));
    transcript(QStringLiteral("the code typed, Return"));

    // Back to RE-READ by Shift+Tab; the read under the warrant brings the roster back, focused.
    m_keys.tap(XKeyboard::Tab, XKeyboard::Shift);
    QTRY_VERIFY2(focusedOn(QStringLiteral("DRAW UP THE WARRANT")), qPrintable(lastSpoken()));
    m_keys.tap(XKeyboard::Tab, XKeyboard::Shift);
    QTRY_VERIFY2(focusedOn(QStringLiteral("RE-READ THE BLOCK")), qPrintable(lastSpoken()));
    transcript(QStringLiteral("Shift+Tab, Shift+Tab"));
    m_keys.tap(XKeyboard::Space);
    QTRY_VERIFY2_WITH_TIMEOUT(focusedOn(QStringLiteral("001 · Last Rites · Ossuary"), QStringLiteral("list item")),
                              qPrintable(lastSpoken()), 20000);
    transcript(QStringLiteral("Space on RE-READ THE BLOCK"));

    // The absent row and the divider are rows of their own, each heard with its number.
    m_keys.tap(XKeyboard::Down);
    QTRY_VERIFY2(focusedOn(QStringLiteral("002 · The Lost Chord · Nobody Known · ABSENT"), QStringLiteral("list item")),
                 qPrintable(lastSpoken()));
    QVERIFY(focus()->description.contains(QStringLiteral("absent from this library")));
    transcript(QStringLiteral("Down to the absent row"));
    m_keys.tap(XKeyboard::Down);
    QTRY_VERIFY2(focusedOn(QStringLiteral("003 · "), QStringLiteral("list item")), qPrintable(lastSpoken()));
    QVERIFY2(focus()->description.startsWith(QStringLiteral("BELOW · THE REST OF THE BLOCK")), qPrintable(focus()->spoken()));
    const bool wasChecked = AtspiClient::has(focus()->states, AtspiClient::Checked);
    const auto row3 = focus()->source;
    transcript(QStringLiteral("Down past the divider"));
    // Space marks the row it stands on, and the reader hears its state change.
    m_keys.tap(XKeyboard::Space);
    QTRY_VERIFY(AtspiClient::has(m_reader.states(row3), AtspiClient::Checked) != wasChecked);
    transcript(QStringLiteral("Space on row 3"));

    // The writ: the focus in the signature field, inside the named dialog. (Each key waits for the
    // last one's focus, as a user's does: keys in the same instant read as a held key's repeats.)
    m_keys.tap(XKeyboard::Tab);
    QTRY_VERIFY2(focusedOn(QStringLiteral("RE-READ THE BLOCK")), qPrintable(lastSpoken()));
    m_keys.tap(XKeyboard::Tab);
    QTRY_VERIFY2(focusedOn(QStringLiteral("DRAW UP THE WARRANT")), qPrintable(lastSpoken()));
    const int marked = m_engine->markedCount();
    const auto phrase = QStringLiteral("CONDEMN %1").arg(marked);
    m_keys.tap(XKeyboard::Space);
    QTRY_VERIFY2(focusedOn(QStringLiteral("Signature: type ") + phrase, QStringLiteral("text")), qPrintable(lastSpoken()));
    // One dialog, named, around it: not a second, unnamed one.
    QCOMPARE(popupsAbove(focus()->source), QStringList{QStringLiteral("dialog Writ of execution")});
    // Behind the modal writ, the roster's controls say they cannot be used.
    QVERIFY(!AtspiClient::has(m_reader.states(reread), AtspiClient::Sensitive));
    // The lines of the window are read, not reached: none is focusable or offers to take the focus;
    // the one focused object is the field.
    int labels = 0;
    int focused = 0;
    const AtspiClient::Ref application{focus()->source.service, QStringLiteral("/org/a11y/atspi/accessible/root")};
    for (const auto &object : m_reader.descendants(application)) {
        const auto role = m_reader.role(object);
        const auto states = m_reader.states(object);
        if (AtspiClient::has(states, AtspiClient::Focused))
            ++focused;
        QVERIFY2(actionsOnce(object), qPrintable(m_reader.name(object) + u' ' + m_reader.actions(object).join(u',')));
        if (role != QLatin1String("label"))
            continue;
        ++labels;
        QVERIFY2(!AtspiClient::has(states, AtspiClient::Focusable), qPrintable(m_reader.name(object)));
        QVERIFY2(m_reader.actions(object).isEmpty(), qPrintable(m_reader.name(object)));
    }
    QVERIFY(labels > 10);
    QCOMPARE(focused, 1);
    transcript(QStringLiteral("Tab, Tab, Space on DRAW UP THE WARRANT"));

    // A wrong phrase: Return is answered by the hint, told to the reader.
    m_keys.type(QStringLiteral("CONDEMN"));
    m_keys.tap(XKeyboard::Return);
    QTRY_VERIFY(told(QStringLiteral("The writ requires the exact words.")));
    transcript(QStringLiteral("CONDEMN typed, Return"));

    // The phrase completed; Tab to the seal, which holds its progress as a value.
    m_keys.type(phrase.mid(7));
    QTRY_VERIFY(ui().named(QStringLiteral("seal"))->isEnabled());
    m_keys.tap(XKeyboard::Tab);
    QTRY_VERIFY2(focusedOn(QStringLiteral("Hold to carry out the sentence"), QStringLiteral("push button")), qPrintable(lastSpoken()));
    QCOMPARE(m_reader.value(focus()->source), 0.0);
    const auto seal = focus()->source;
    transcript(QStringLiteral("the phrase completed, Tab"));

    // Let go too soon: the reader hears that the seal is not set, and what it asks.
    m_keys.tap(XKeyboard::Space);
    QTRY_VERIFY(told(QStringLiteral("THE AXE IS RAISED")));
    QTRY_VERIFY(told(QStringLiteral("HOLD TO CARRY OUT THE SENTENCE")));
    QCOMPARE(m_engine->phaseName(), QStringLiteral("roster"));
    transcript(QStringLiteral("Space tapped on the seal"));

    // The hold: heard as it begins, its progress as the seal's value, its completion; then HALT.
    holdTheSeal();
    QTRY_VERIFY(told(QStringLiteral("THE AXE IS RAISED")));
    QTRY_VERIFY(told(QStringLiteral("THE SEAL IS SET.")));
    bool full = false;
    for (const auto &event : m_reader.since(m_stepFrom))
        full = full || (event.source == seal && event.detail == QLatin1String("accessible-value") && event.currentValue >= 100);
    QVERIFY(full);
    QTRY_VERIFY2(told(QStringLiteral("CARRYING OUT SENTENCE ")), qPrintable(runState()));

    // The run's end: the verdict takes the focus, the tally with it.
    QTRY_VERIFY_WITH_TIMEOUT(ui().named(QStringLiteral("aftermathView")), 30000);
    QTRY_VERIFY2(focusedOn(ui().textOf("verdict"), QStringLiteral("heading")), qPrintable(lastSpoken()));
    QCOMPARE(focus()->description, ui().textOf("tally"));
    QVERIFY(m_reader.namedAncestors(focus()->source).contains(ui().textOf("stampWord")));
    bool haltFocused = false;
    for (const auto &event : m_reader.since(m_stepFrom))
        haltFocused = haltFocused || (event.kind == QLatin1String("Focus") && event.name == QLatin1String("HALT"));
    QVERIFY(haltFocused);
    transcript(QStringLiteral("Space held on the seal until the run began, then let go; the run ends"));
}

// A long run: HALT has the focus while it goes, the reader hears a summary every few seconds
// rather than every row, and Space on HALT stops it; the aftermath's verdict then takes the focus.
void KeyboardCeremonyTest::haltDuringALongRun()
{
    constexpr int count = 600;
    QList<Song> songs;
    for (int i = 1; i <= count; ++i)
        songs << Song{QStringLiteral("Condemned %1").arg(i, 3, 10, QLatin1Char('0')), "Choir", "Long Night", 2000, 130.0};
    m_music->toBlock(m_music->addSongs(songs));
    openOffice();
    if (QTest::currentTestFailed())
        return;
    QTRY_VERIFY2(focusedOn(QStringLiteral("PRESENT CREDENTIALS")), qPrintable(lastSpoken()));
    m_keys.tap(XKeyboard::Space);
    QTRY_VERIFY2_WITH_TIMEOUT(focusedOn(QStringLiteral("001 · Condemned 001")), qPrintable(lastSpoken()), 30000);
    QCOMPARE(m_reader.childCount(m_reader.parent(focus()->source)), count + 2);
    // A row far out of sight is there, with its spoken line.
    const auto list = m_reader.parent(focus()->source);
    const auto farRows = m_reader.children(list);
    QCOMPARE(m_reader.name(farRows.value(count - 1)), QStringLiteral("600 · Condemned 600 · Choir · MARKED"));
    // The list's scroll bar offers each of its actions once, and no focus it cannot take.
    const auto bar = farRows.value(count + 1);
    QCOMPARE(m_reader.role(bar), QStringLiteral("scroll bar"));
    QVERIFY2(actionsOnce(bar) && !m_reader.actions(bar).contains(QStringLiteral("SetFocus")),
             qPrintable(m_reader.actions(bar).join(u',')));
    transcript(QStringLiteral("Space on PRESENT CREDENTIALS"));
    m_keys.tap(XKeyboard::Tab);
    QTRY_VERIFY2(focusedOn(QStringLiteral("RE-READ THE BLOCK")), qPrintable(lastSpoken()));
    m_keys.tap(XKeyboard::Tab);
    QTRY_VERIFY2(focusedOn(QStringLiteral("DRAW UP THE WARRANT")), qPrintable(lastSpoken()));
    m_keys.tap(XKeyboard::Space);
    QTRY_VERIFY2(focusedOn(QStringLiteral("Signature: type CONDEMN 600")), qPrintable(lastSpoken()));
    m_keys.type(QStringLiteral("CONDEMN 600"));
    QTRY_VERIFY(ui().named(QStringLiteral("seal"))->isEnabled());
    m_keys.tap(XKeyboard::Tab);
    QTRY_VERIFY2(focusedOn(QStringLiteral("Hold to carry out the sentence")), qPrintable(lastSpoken()));
    transcript(QStringLiteral("Tab, Tab, Space on DRAW UP THE WARRANT, the phrase typed, Tab"));

    const auto runFrom = m_reader.mark();
    QElapsedTimer running;
    running.start();
    holdTheSeal();
    QTRY_VERIFY2(focusedOn(QStringLiteral("HALT"), QStringLiteral("push button")), qPrintable(lastSpoken()));
    // A good way into the run: several summaries' worth of rows.
    QTRY_VERIFY2_WITH_TIMEOUT(m_engine->currentSentence() >= 150, qPrintable(runState()), 60000);
    QVERIFY(m_engine->phaseName() == QLatin1String("executing"));
    const auto elapsed = running.elapsed();
    const auto told = m_reader.notices(runFrom);
    const auto sentences = m_engine->currentSentence();
    qInfo().noquote() << QStringLiteral("%1 sentences in %2 ms: %3 events on the bus, %4 told: %5")
                             .arg(sentences).arg(elapsed).arg(m_reader.mark() - runFrom).arg(told.size()).arg(told.join(QStringLiteral(" | ")));
    QMap<QString, int> kinds;
    for (const auto &event : m_reader.since(runFrom))
        ++kinds[event.kind + QLatin1Char(':') + event.detail + QLatin1Char(':') + QString::number(event.value)];
    QStringList tally;
    for (auto it = kinds.cbegin(); it != kinds.cend(); ++it)
        tally << QStringLiteral("%1 ×%2").arg(it.key()).arg(it.value());
    qInfo().noquote() << "events by kind:" << tally.join(QStringLiteral(", "));
    // The run is heard at the polite pace: a summary every few seconds, not a line a row (the hold's
    // two lines come first).
    QVERIFY2(told.size() <= 2 + elapsed / Herald::politeGap() + 1, qPrintable(told.join(u'|')));
    QVERIFY(told.size() < sentences / 10);
    // …and the bus is not flooded: a few events a row (the row struck, the row that scrolls into
    // view), not one for every line and cell that changes.
    QVERIFY2(m_reader.mark() - runFrom < 4 * sentences, qPrintable(QString::number(m_reader.mark() - runFrom)));
    transcript(QStringLiteral("Space held on the seal; the run goes on"));

    // Ctrl+Q asks first: the alert is read once, its default button focused; continuing gives the
    // focus back to HALT, and the run goes on.
    m_keys.tap('q', XKeyboard::Control);
    QTRY_VERIFY2(focusedOn(QStringLiteral("HALT AND QUIT"), QStringLiteral("push button")), qPrintable(lastSpoken()));
    QCOMPARE(popupsAbove(focus()->source), QStringList{QStringLiteral("dialog A warrant is in progress")});
    transcript(QStringLiteral("Ctrl+Q during the run"));
    m_keys.tap(XKeyboard::Tab);
    QTRY_VERIFY2(focusedOn(QStringLiteral("CONTINUE THE PROCEEDINGS"), QStringLiteral("push button")), qPrintable(lastSpoken()));
    m_keys.tap(XKeyboard::Space);
    QTRY_VERIFY2(focusedOn(QStringLiteral("HALT"), QStringLiteral("push button")), qPrintable(lastSpoken()));
    QCOMPARE(m_engine->phaseName(), QStringLiteral("executing"));
    transcript(QStringLiteral("Tab, Space on CONTINUE THE PROCEEDINGS"));

    // Space on HALT: the run stops; the verdict takes the focus.
    m_keys.tap(XKeyboard::Space);
    QTRY_VERIFY_WITH_TIMEOUT(ui().named(QStringLiteral("aftermathView")), 30000);
    QCOMPARE(ui().textOf("stampWord"), QStringLiteral("HALTED"));
    QTRY_VERIFY2(focusedOn(ui().textOf("verdict"), QStringLiteral("heading")), qPrintable(lastSpoken()));
    QCOMPARE(focus()->description, ui().textOf("tally"));
    transcript(QStringLiteral("Space on HALT"));
}

int main(int argc, char *argv[])
{
    qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    QGuiApplication app(argc, argv);
    KeyboardCeremonyTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_a11yceremony.moc"
