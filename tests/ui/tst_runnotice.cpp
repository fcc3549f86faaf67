// A run that ends out of the user's sight is told to the desktop: which phase changes make a notice and
// what it says; the desktop's notifications as a real call on the session bus to a notification server
// this test registers there; and real runs on the stand-in library, watched by the shell as main()
// wires it, with the window active or not.

#include "AppShell.h"
#include "court/TokenStore.h"
#include "court/WarrantOffice.h"
#include "engine/EngineHarness.h"
#include "engine/ExecutionEngine.h"
#include "platform/DesktopNotifier.h"
#include "platform/LauncherEntry.h"
#include "platform/Notifier.h"
#include "demo/DemoFlag.h"
#include "support/StandInLibrary.h"
#include "support/StandInHosts.h"
#include "support/TestHome.h"

#include <QCoroTask>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#include <memory>

using Notice = AppShell::Notice;
Q_DECLARE_METATYPE(std::optional<AppShell::Notice>)
Q_DECLARE_METATYPE(std::optional<AppShell::LauncherState>)

namespace {

const auto notificationsName = QStringLiteral("org.freedesktop.Notifications");
const auto notificationsPath = QStringLiteral("/org/freedesktop/Notifications");

// What the desktop was asked to show, in order.
class RecordingNotifier final : public Notifier
{
public:
    void notify(const QString &summary, const QString &body) override { notices.append({summary, body}); }
    QList<Notice> notices;
};

} // namespace

// A notification server as the desktop runs one, answering Notify with a fresh number each time.
class FakeNotifications : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    struct Call
    {
        QString sender;
        QString appName;
        uint replacesID = 0;
        QString icon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int timeout = 0;
    };
    QList<Call> calls;

public Q_SLOTS:
    uint Notify(const QString &appName, uint replacesID, const QString &icon, const QString &summary,
                const QString &body, const QStringList &actions, const QVariantMap &hints, int timeout)
    {
        calls.append({message().service(), appName, replacesID, icon, summary, body, actions, hints, timeout});
        return uint(100 + calls.size());
    }
};

// A dock as the desktop runs one: it hears every launcher entry's Update on the bus.
class FakeDock : public QObject
{
    Q_OBJECT

public:
    struct Update
    {
        QString app;
        QVariantMap properties;
    };
    QList<Update> updates;

public Q_SLOTS:
    void update(const QString &app, const QVariantMap &properties) { updates.append({app, properties}); }
};

class tst_RunNotice : public QObject
{
    Q_OBJECT

    TestHome m_home;
    std::unique_ptr<TokenStore> m_store;
    std::unique_ptr<WarrantOffice> m_office;
    std::unique_ptr<ExecutionEngine> m_engine;
    RecordingNotifier m_told;

    // A roster of three on the stand-in library, read by the engine: the first unmarked (reprieved),
    // the last renamed behind the office's back (stayed).
    void readRoster()
    {
        StandInLibrary library;
        const auto ids = library.add({QStringLiteral("Kept|A"), QStringLiteral("Gone|B"), QStringLiteral("Moved|C")});
        m_engine->presentCredentials();
        QTRY_COMPARE_WITH_TIMEOUT(m_engine->phaseName(), QStringLiteral("roster"), 30000);
        QCOMPARE(m_engine->rosterCount(), 3);
        const auto roster = m_engine->roster();
        for (const auto &track : roster) {
            if (track.persistentID == ids.at(0) && m_engine->marked().contains(track.persistentID))
                m_engine->toggle(track);
            if (track.persistentID != ids.at(0) && !m_engine->marked().contains(track.persistentID))
                m_engine->toggle(track);
        }
        QCOMPARE(m_engine->markedTrackCount(), 2);
        QVERIFY(library.rename(ids.at(2), QStringLiteral("Renamed")));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        qputenv("AXWRIGHT_MUSIC_LIBRARY", m_home.filePath(QStringLiteral("Music Library.sqlite")).toUtf8());
        // Nothing here may reach a real court.
        qputenv("AXWRIGHT_COURT_URL", "http://127.0.0.1:9");
        QGuiApplication::setApplicationDisplayName(QStringLiteral("The Axwright"));
        Notifier::setInstance(&m_told);
    }

    void cleanupTestCase() { Notifier::setInstance(nullptr); }

    void init()
    {
        AxwrightDemo::setActive(false);
        m_told.notices.clear();
        // A roll is named to the second: each run here writes the only one.
        QDir(MortuaryRoll::folderURL()).removeRecursively();
        m_store = std::make_unique<TokenStore>(QStringLiteral("AxwrightTest"), QStringLiteral("court-token"),
                                               TokenStore::Places::FileOnly);
        QCoro::waitFor(m_store->remove());
        m_office = std::make_unique<WarrantOffice>(m_store.get());
        m_engine = std::make_unique<ExecutionEngine>();
        m_engine->setHost(standInHost());
        m_engine->setOffice(m_office.get());
        AppShell::shared().watchRuns(m_engine.get());
    }

    void cleanup()
    {
        AppShell::shared().watchRuns(nullptr);
        m_engine.reset();
        m_office.reset();
        m_store.reset();
    }

    void runEndNotice_data()
    {
        QTest::addColumn<Phase::Kind>("before");
        QTest::addColumn<Phase>("after");
        QTest::addColumn<bool>("active");
        QTest::addColumn<bool>("demonstration");
        QTest::addColumn<std::optional<Notice>>("notice");
        using K = Phase::Kind;
        const auto done = Phase::aftermath(false);
        const std::optional<Notice> none;
        QTest::addRow("carried out, out of sight")
            << K::Executing << done << false << false
            << std::optional(Notice{QString::fromUtf8("CARRIED OUT · 12 STRUCK · 0 STAYED · 0 REPRIEVED"),
                                    QStringLiteral("IT IS DONE")});
        QTest::addRow("halted, out of sight")
            << K::Executing << Phase::aftermath(true) << false << false
            << std::optional(Notice{QString::fromUtf8("HALTED · 12 STRUCK · 0 STAYED · 0 REPRIEVED"),
                                    QStringLiteral("THE AXE RESTS")});
        QTest::addRow("window active") << K::Executing << done << true << false << none;
        QTest::addRow("demonstration") << K::Executing << done << false << true << none;
        // The demonstration's seed and a return to the aftermath are no run that ended.
        QTest::addRow("aftermath set up at once") << K::Roster << done << false << false << none;
        QTest::addRow("aftermath again") << K::Aftermath << done << false << false << none;
        QTest::addRow("a run interrupted by withheld consent")
            << K::Executing << Phase::consentWithheld(true) << false << false << none;
        QTest::addRow("a run starting") << K::Roster << Phase::executing() << false << false << none;
    }

    void runEndNotice()
    {
        QFETCH(Phase::Kind, before);
        QFETCH(Phase, after);
        QFETCH(bool, active);
        QFETCH(bool, demonstration);
        QFETCH(std::optional<Notice>, notice);
        QCOMPARE(AppShell::runEndNotice(before, after, active, demonstration, 12, 0, 0, 0), notice);
    }

    void theTallyGoesOnWithTheUnheard()
    {
        const auto notice = AppShell::runEndNotice(Phase::Kind::Executing, Phase::aftermath(true), false, false, 3, 1, 2, 4);
        QVERIFY(notice);
        QCOMPARE(notice->summary, QString::fromUtf8("HALTED · 3 STRUCK · 1 STAYED · 2 REPRIEVED · 4 UNHEARD"));
    }

    // Real runs, watched as main() watches the shared engine. Offscreen, no window of this test is
    // active until one is shown and activated; the offscreen platform keeps the application active
    // from then on, so the case in sight comes last.
    void aRunEndingOutOfSightIsTold_data()
    {
        QTest::addColumn<bool>("halt");
        QTest::addColumn<bool>("activeWindow");
        QTest::addColumn<QList<Notice>>("told");
        QTest::addRow("carried out")
            << false << false
            << QList<Notice>{{QString::fromUtf8("CARRIED OUT · 1 STRUCK · 1 STAYED · 1 REPRIEVED"), QStringLiteral("IT IS DONE")}};
        QTest::addRow("halted before the first strike")
            << true << false
            << QList<Notice>{{QString::fromUtf8("HALTED · 0 STRUCK · 0 STAYED · 1 REPRIEVED · 2 UNHEARD"),
                              QStringLiteral("THE AXE RESTS")}};
        QTest::addRow("in sight") << false << true << QList<Notice>{};
    }

    void aRunEndingOutOfSightIsTold()
    {
        QFETCH(bool, halt);
        QFETCH(bool, activeWindow);
        QFETCH(QList<Notice>, told);
        std::unique_ptr<QWindow> window;
        if (activeWindow) {
            window = std::make_unique<QWindow>();
            window->resize(200, 200);
            window->show();
            window->requestActivate();
            QTRY_COMPARE(QGuiApplication::applicationState(), Qt::ApplicationActive);
        } else {
            QCOMPARE(QGuiApplication::applicationState() == Qt::ApplicationActive, false);
        }
        readRoster();
        m_engine->setCeremonyShown(true);
        m_engine->sealCompleted();
        QCOMPARE(m_engine->phaseName(), QStringLiteral("executing"));
        QVERIFY(m_told.notices.isEmpty());
        if (halt)
            m_engine->requestHalt(false);
        QTRY_COMPARE_WITH_TIMEOUT(m_engine->phaseName(), QStringLiteral("aftermath"), 30000);
        QCOMPARE(m_engine->phase().halted(), halt);
        // The notice is sent as the phase changes, so it is there by now or never.
        QCOMPARE(m_told.notices, told);
    }

    // The desktop's notifications as a real call on the session bus, to a server registered there
    // on a connection of its own.
    void theDesktopIsCalledOnTheSessionBus()
    {
        auto bus = QDBusConnection::sessionBus();
        if (!bus.isConnected())
            QSKIP("No session bus; scripts/test runs the suite inside one.");
        DesktopNotifier notifier(bus);
        QSignalSpy answered(&notifier, &DesktopNotifier::answered);

        // No server on the bus yet: the notice is lost, and only that.
        if (!bus.interface()->isServiceRegistered(notificationsName)) {
            notifier.notify(QStringLiteral("lost"), QStringLiteral("lost"));
            QVERIFY(answered.wait(30000));
            QCOMPARE(answered.takeFirst().at(0).toUInt(), 0u);
        }

        auto server = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-notifications"));
        QVERIFY(server.isConnected());
        FakeNotifications fake;
        QVERIFY(server.registerObject(notificationsPath, &fake, QDBusConnection::ExportAllSlots));
        QVERIFY(server.registerService(notificationsName));

        const auto summary = QString::fromUtf8("CARRIED OUT · 12 STRUCK · 0 STAYED · 0 REPRIEVED");
        notifier.notify(summary, QStringLiteral("IT IS DONE"));
        QVERIFY(answered.wait(30000));
        QCOMPARE(answered.takeFirst().at(0).toUInt(), 101u);
        notifier.notify(QString::fromUtf8("HALTED · 0 STRUCK · 0 STAYED · 0 REPRIEVED · 3 UNHEARD"),
                        QStringLiteral("THE AXE RESTS"));
        QVERIFY(answered.wait(30000));
        QCOMPARE(notifier.lastID(), 102u);

        server.unregisterService(notificationsName);
        server.unregisterObject(notificationsPath);
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-notifications"));

        QList<FakeNotifications::Call> ours;
        for (const auto &call : std::as_const(fake.calls)) {
            if (call.sender == bus.baseService())
                ours.append(call);
        }
        QCOMPARE(ours.size(), 2);
        const auto &first = ours.at(0);
        QCOMPARE(first.appName, QStringLiteral("The Axwright"));
        QCOMPARE(first.replacesID, 0u);
        QCOMPARE(first.icon, QStringLiteral("app.cantorex.Axwright"));
        QCOMPARE(first.summary, summary);
        QCOMPARE(first.body, QStringLiteral("IT IS DONE"));
        // A click on the notice is its default action, which brings the office forward.
        QCOMPARE(first.actions, (QStringList{QStringLiteral("default"), QStringLiteral("Show the Office")}));
        QCOMPARE(first.hints.value(QStringLiteral("desktop-entry")).toString(), QStringLiteral("app.cantorex.Axwright"));
        QCOMPARE(first.timeout, -1);
        // The second run's verdict takes the first one's place.
        QCOMPARE(ours.at(1).replacesID, 101u);
        QCOMPARE(ours.at(1).body, QStringLiteral("THE AXE RESTS"));
    }
    void launcherState_data()
    {
        QTest::addColumn<Phase>("phase");
        QTest::addColumn<int>("sentence");
        QTest::addColumn<int>("total");
        QTest::addColumn<bool>("demonstration");
        QTest::addColumn<std::optional<AppShell::LauncherState>>("state");
        using S = AppShell::LauncherState;
        const auto executing = Phase::executing();
        QTest::addRow("the run starting") << executing << 0 << 4 << false << std::optional(S{0, 4});
        QTest::addRow("the first sentence") << executing << 1 << 4 << false << std::optional(S{0, 4});
        QTest::addRow("the third sentence") << executing << 3 << 4 << false << std::optional(S{0.5, 2});
        QTest::addRow("the last sentence") << executing << 4 << 4 << false << std::optional(S{0.75, 1});
        QTest::addRow("a demonstration's run") << executing << 2 << 4 << true << std::optional<S>();
        QTest::addRow("the aftermath") << Phase::aftermath(false) << 0 << 4 << false << std::optional<S>();
        QTest::addRow("the roster") << Phase::roster() << 0 << 4 << false << std::optional<S>();
        QTest::addRow("nothing to carry out") << executing << 0 << 0 << false << std::optional<S>();
    }

    void launcherState()
    {
        QFETCH(Phase, phase);
        QFETCH(int, sentence);
        QFETCH(int, total);
        QFETCH(bool, demonstration);
        QFETCH(std::optional<AppShell::LauncherState>, state);
        QCOMPARE(AppShell::launcherState(phase, sentence, total, demonstration), state);
    }

    // A real run told to a dock on the suite's bus: progress and the sentences left while it goes,
    // neither once it has ended.
    void theLauncherEntryFollowsARun()
    {
        auto bus = QDBusConnection::sessionBus();
        if (!bus.isConnected())
            QSKIP("No session bus; scripts/test runs the suite inside one.");
        auto dockBus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-dock"));
        FakeDock dock;
        QVERIFY(dockBus.connect(QString(), QString(), LauncherEntry::interfaceName(), QStringLiteral("Update"), &dock,
                                SLOT(update(QString,QVariantMap))));
        LauncherEntry entry(bus);
        AppShell::shared().setLauncherEntry(&entry);
        readRoster();
        m_engine->setCeremonyShown(true);
        m_engine->sealCompleted();
        QTRY_COMPARE_WITH_TIMEOUT(m_engine->phaseName(), QStringLiteral("aftermath"), 30000);
        const auto visible = QStringLiteral("progress-visible");
        QTRY_VERIFY_WITH_TIMEOUT(!dock.updates.isEmpty() && !dock.updates.last().properties.value(visible).toBool(), 30000);
        AppShell::shared().setLauncherEntry(nullptr);
        dockBus.disconnect(QString(), QString(), LauncherEntry::interfaceName(), QStringLiteral("Update"), &dock,
                           SLOT(update(QString,QVariantMap)));
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-dock"));

        const auto &updates = dock.updates;
        QVERIFY(updates.size() >= 3);
        double last = -1;
        QList<qint64> counts;
        for (qsizetype i = 0; i + 1 < updates.size(); ++i) {
            const auto &properties = updates.at(i).properties;
            QCOMPARE(updates.at(i).app, QStringLiteral("application://app.cantorex.Axwright.desktop"));
            QVERIFY(properties.value(visible).toBool());
            QVERIFY(properties.value(QStringLiteral("count-visible")).toBool());
            const double progress = properties.value(QStringLiteral("progress")).toDouble();
            QVERIFY(progress >= last);
            last = progress;
            counts << properties.value(QStringLiteral("count")).toLongLong();
        }
        // Two marked subjects: both to come, then one.
        QCOMPARE(counts.first(), 2);
        QCOMPARE(counts.last(), 1);
        QCOMPARE(last, 0.5);
        QCOMPARE(updates.last().app, QStringLiteral("application://app.cantorex.Axwright.desktop"));
        QCOMPARE(updates.last().properties.value(QStringLiteral("count-visible")).toBool(), false);
    }

    // A click on the office's notice, as the desktop's server reports it (the token first, then the
    // action), brings the office's window back from the dock; a click on an older notice does not.
    void theNoticesDefaultActionRaisesTheWindow()
    {
        auto bus = QDBusConnection::sessionBus();
        if (!bus.isConnected())
            QSKIP("No session bus; scripts/test runs the suite inside one.");
        auto server = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-notifications"));
        FakeNotifications fake;
        QVERIFY(server.registerObject(notificationsPath, &fake, QDBusConnection::ExportAllSlots));
        QVERIFY(server.registerService(notificationsName));
        DesktopNotifier notifier(bus);
        AppShell::raiseOnDefaultAction(&notifier);
        QSignalSpy answered(&notifier, &DesktopNotifier::answered);
        QSignalSpy clicked(&notifier, &DesktopNotifier::defaultActionInvoked);

        QWindow office;
        office.resize(300, 200);
        office.show();
        QVERIFY(QTest::qWaitForWindowExposed(&office));
        // Where the user is meanwhile; a tool window, which the office never brings forward itself.
        QWindow elsewhere;
        elsewhere.setFlags(Qt::Tool);
        elsewhere.resize(300, 200);
        elsewhere.show();
        elsewhere.requestActivate();
        QTRY_COMPARE(QGuiApplication::focusWindow(), &elsewhere);
        office.setWindowStates(Qt::WindowMinimized);
        QTRY_VERIFY(office.windowStates() & Qt::WindowMinimized);

        notifier.notify(QStringLiteral("first"), QStringLiteral("first"));
        QVERIFY(answered.wait(30000));
        const uint older = answered.takeFirst().at(0).toUInt();
        notifier.notify(QStringLiteral("second"), QStringLiteral("second"));
        QVERIFY(answered.wait(30000));
        const uint id = answered.takeFirst().at(0).toUInt();
        QVERIFY(id != older);
        const auto emitSignal = [&](const QString &name, uint notice, const QString &text) {
            auto signal = QDBusMessage::createSignal(notificationsPath, notificationsName, name);
            signal << notice << text;
            QVERIFY(server.send(signal));
        };
        emitSignal(QStringLiteral("ActionInvoked"), older, QStringLiteral("default"));
        emitSignal(QStringLiteral("ActionInvoked"), id, QStringLiteral("something-else"));
        emitSignal(QStringLiteral("ActivationToken"), id, QStringLiteral("token-7"));
        emitSignal(QStringLiteral("ActionInvoked"), id, QStringLiteral("default"));
        QVERIFY(clicked.wait(30000));
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(clicked.first().at(0).toString(), QStringLiteral("token-7"));
        QTRY_COMPARE(QGuiApplication::focusWindow(), &office);
        QVERIFY(!(office.windowStates() & Qt::WindowMinimized));

        server.unregisterService(notificationsName);
        server.unregisterObject(notificationsPath);
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-notifications"));
    }
};

QTEST_MAIN(tst_RunNotice)
#include "tst_runnotice.moc"
