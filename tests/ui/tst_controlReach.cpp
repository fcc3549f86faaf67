#include "support/WindowHarness.h"

#include "court/WarrantOffice.h"
#include "demo/DemoFlag.h"
#include "engine/ExecutionEngine.h"
#include "roll/MortuaryRoll.h"
#include "support/MemoryTokenStore.h"
#include "support/StandInHosts.h"
#include "support/TestHome.h"
#include "update/UpdateCheck.h"

#include <QAccessible>
#include <QDir>
#include <QTest>

// A control that a pointer cannot reach, hidden or disabled, is out of reach of assistive
// technology and of the keyboard too: its press action and its keys do nothing, a hidden one is
// not in the accessibility tree at all and a disabled one says that it is disabled. Each case
// sets up a screen, finds every such control on it and tries them all.
class ControlReachTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void unreachableControlsDoNothing_data();
    void unreachableControlsDoNothing();

private:
    void seedRoster(int count, int marked);
    // What any of the controls could change: the engine, the office, the screen's own state, the rolls.
    [[nodiscard]] QString snapshot() const;
    [[nodiscard]] QSet<QObject *> exposed() const;
    [[nodiscard]] QList<QQuickItem *> unreachableControls() const;

    TestHome m_home;
    // One store serves all rows and is passed by pointer to each office. init() clears its token,
    // or the row that holds an oath would leave the next one sworn.
    MemoryTokenStore m_store;
    std::unique_ptr<ExecutionEngine> m_engine;
    std::unique_ptr<WarrantOffice> m_office;
    std::unique_ptr<UpdateCheck> m_updates;
    std::unique_ptr<WindowHarness> m_harness;
};

void ControlReachTest::initTestCase()
{
    QVERIFY(m_home.isValid());
    // Qt leaves accessibility off until an assistive client asks for it, and none does in a test.
    QAccessible::setActive(true);
    // Nothing here may reach a real court.
    TestHome::closeCourt();
}

void ControlReachTest::init()
{
    AxwrightDemo::setActive(false);
    QDir(MortuaryRoll::folderURL()).removeRecursively();
    m_store.token.reset();
    m_engine = std::make_unique<ExecutionEngine>();
    m_engine->setHost(standInHost());
    m_office = std::make_unique<WarrantOffice>(&m_store);
    m_office->setBaseURL(QUrl(QStringLiteral("http://127.0.0.1:9")));
    m_engine->setOffice(m_office.get());
    m_updates = std::make_unique<UpdateCheck>();
}

void ControlReachTest::cleanup()
{
    // The window was built on raw pointers to the engine, the office and the update check, so it
    // goes before any of them.
    m_harness.reset();
    // If a control did start a run, the engine is not destroyed in the middle of it. The pretended
    // run is set back to the roster at the end of the test body and so does not wait here.
    if (m_engine && m_engine->phase() == Phase::executing())
        QTRY_VERIFY_WITH_TIMEOUT(m_engine->phase() != Phase::executing(), 20000);
    m_engine.reset();
    m_office.reset();
    m_updates.reset();
}

// Puts the engine on the roster without reading a library. The first "marked" of the "count"
// tracks are marked: 3 of 3 marks all, 0 marks none.
void ControlReachTest::seedRoster(int count, int marked)
{
    QList<CondemnedTrack> roster;
    QSet<QString> marks;
    for (int i = 0; i < count; ++i) {
        CondemnedTrack track;
        // Sixteen hexadecimal digits padded with zeros, a different key for each track: i = 2
        // gives 000000000000B002.
        track.persistentID = QStringLiteral("%1").arg(0xB000 + i, 16, 16, QLatin1Char('0')).toUpper();
        track.name = QStringLiteral("Song %1").arg(i + 1);
        track.artist = QStringLiteral("Artist %1").arg(i + 1);
        roster << track;
        if (i < marked)
            marks << track.persistentID;
    }
    m_engine->seedState(roster, marks, std::nullopt, 0);
    m_engine->setPhase(Phase::roster());
}

QString ControlReachTest::snapshot() const
{
    QStringList parts{m_engine->phaseName(),
                      QString::number(m_engine->markedCount()),
                      m_engine->ceremonyShown() ? "sheet" : "no sheet",
                      m_engine->hasRollError() ? "roll error" : "no roll error",
                      m_engine->haltRequested() ? "halt" : "no halt",
                      m_office->hasToken() ? "sworn" : "unsworn",
                      m_office->swearing() ? "swearing" : "not swearing",
                      m_office->faultText(),
                      QString::number(QDir(MortuaryRoll::folderURL()).entryList(QDir::Files).size())};
    // These belong to different screens. A name the loaded screen lacks is left out, so a property
    // renamed in the QML would drop out of the comparison without a failure.
    for (const char *name : {"releasing", "pairing", "signature", "showsPhraseHint"}) {
        const auto value = m_harness->root()->property(name);
        if (value.isValid())
            parts << QString::fromLatin1(name) + QLatin1Char('=') + value.toString();
    }
    return parts.join(QStringLiteral(" | "));
}

// Every object the accessibility tree of the window shows, from the window down.
QSet<QObject *> ControlReachTest::exposed() const
{
    QSet<QObject *> found;
    // A std::function rather than auto, because the lambda calls itself by name.
    std::function<void(QAccessibleInterface *)> walk = [&](QAccessibleInterface *node) {
        found.insert(node->object());
        for (int i = 0; i < node->childCount(); ++i) {
            if (auto *child = node->child(i))
                walk(child);
        }
    };
    walk(QAccessible::queryAccessibleInterface(m_harness->window()));
    return found;
}

QList<QQuickItem *> ControlReachTest::unreachableControls() const
{
    return m_harness->items(
        [](QQuickItem *item) {
            // Both answers take the parents into account, so a button inside a hidden or disabled
            // container is collected too.
            if (item->isVisible() && item->isEnabled())
                return false;
            auto *accessible = QAccessible::queryAccessibleInterface(item);
            // Items without a press action, such as plain text, have nothing to try.
            return accessible && accessible->actionInterface()
                   && accessible->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction());
        },
        false);
}

void ControlReachTest::unreachableControlsDoNothing_data()
{
    QTest::addColumn<QString>("screen");
    // The least that must be found, not the full list: every control found is tried. Without it a
    // row could pass on a screen where nothing was out of reach.
    QTest::addColumn<QStringList>("mustInclude");
    // A fresh sheet with a valid signature: the retry of a roll that never failed is hidden.
    QTest::addRow("fresh sheet, signed") << "signed sheet" << QStringList{"retryRoll"};
    QTest::addRow("sheet, unsigned") << "unsigned sheet" << QStringList{"retryRoll", "seal"};
    QTest::addRow("roster, nothing marked")
        << "roster unmarked" << QStringList{"drawUpButton", "haltButton", "releaseIt", "keepIt", "swearButton", "updateBanner"};
    QTest::addRow("roster during a run") << "roster executing" << QStringList{"rereadButton", "drawUpButton", "markBox"};
    QTest::addRow("oath held") << "oath held" << QStringList{"pairOffer", "swearButton", "releaseIt", "keepIt"};
    // This screen name matches no branch of the seeding, so the office stays without a token.
    QTest::addRow("oath offered, code too short") << "oath short code" << QStringList{"swearButton", "pairOffer", "releaseIt"};
}

void ControlReachTest::unreachableControlsDoNothing()
{
    QFETCH(QString, screen);
    QFETCH(QStringList, mustInclude);

    if (screen.endsWith(QLatin1String("sheet"))) {
        seedRoster(3, 3);
        m_engine->setCeremonyShown(true);
    } else if (screen.startsWith(QLatin1String("roster"))) {
        seedRoster(3, screen == QLatin1String("roster unmarked") ? 0 : 3);
    } else if (screen == QLatin1String("oath held")) {
        m_store.token = QStringLiteral("tok-held");
        m_office = std::make_unique<WarrantOffice>(&m_store);
        m_engine->setOffice(m_office.get());
    }
    m_harness = std::make_unique<WindowHarness>(m_engine.get(), m_office.get(), m_updates.get());
    const auto type = screen.endsWith(QLatin1String("sheet")) ? QStringLiteral("CeremonySheet")
                      : screen.startsWith(QLatin1String("roster")) ? QStringLiteral("RosterView")
                                                                    : QStringLiteral("WarrantOathSection");
    QVERIFY(m_harness->load(type));
    if (screen == QLatin1String("signed sheet"))
        m_harness->root()->setProperty("signature", QStringLiteral("CONDEMN 3"));
    if (screen == QLatin1String("roster executing"))
        m_engine->setPhase(Phase::executing());
    if (screen == QLatin1String("oath short code")) {
        m_harness->root()->setProperty("pairing", true);
        m_harness->root()->setProperty("code", QStringLiteral("AB"));
    }
    m_harness->window()->requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(m_harness->window()));

    // A run gives HALT the focus as it starts; the keys below are sent once it has.
    if (screen == QLatin1String("roster executing"))
        QTRY_VERIFY(m_harness->find(QStringLiteral("haltButton"))->hasActiveFocus());
    const auto controls = unreachableControls();
    QStringList names;
    for (auto *control : controls)
        names << control->objectName();
    for (const auto &name : mustInclude)
        QVERIFY2(names.contains(name), qPrintable(name + QStringLiteral(" is not among ") + names.join(u',')));

    const auto before = snapshot();
    const auto tree = exposed();
    for (auto *control : controls) {
        const auto what = control->objectName() + QStringLiteral(" (") + control->property("title").toString()
                          + QLatin1Char(')');
        auto *accessible = QAccessible::queryAccessibleInterface(control);
        QVERIFY2(accessible->state().invisible == !control->isVisible(), qPrintable(what));
        QVERIFY2(accessible->state().disabled == !control->isEnabled(), qPrintable(what));
        // Hidden, it is not in the tree at all; disabled but shown, it is there, saying so.
        QVERIFY2(tree.contains(control) == control->isVisible(), qPrintable(what));

        auto *actions = accessible->actionInterface();
        for (const auto &action : actions->actionNames())
            actions->doAction(action);
        QVERIFY2(snapshot() == before, qPrintable(what + QStringLiteral(": ") + snapshot()));

        // A hidden control may still be handed the focus; its keys do nothing either.
        if (!control->isVisible()) {
            // From no control: a run gives HALT the focus as it starts, and HALT's keys are HALT's.
            m_harness->window()->contentItem()->forceActiveFocus();
            control->forceActiveFocus();
            for (auto key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter})
                QTest::keyClick(m_harness->window(), key);
            QVERIFY2(snapshot() == before, qPrintable(what + QStringLiteral(" by key: ") + snapshot()));
        }
    }
    QCOMPARE(snapshot(), before);
    // The run was only pretended; nothing waits for it to end.
    if (screen == QLatin1String("roster executing"))
        m_engine->setPhase(Phase::roster());
}

// Supplies main() with the application object. The moc file is included below because the Q_OBJECT
// class is declared in a source file.
QTEST_MAIN(ControlReachTest)
#include "tst_controlReach.moc"
