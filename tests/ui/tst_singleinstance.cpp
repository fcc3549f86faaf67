// One office per user: which arguments are URLs, when a URL re-reads The Block, the office's name on
// the suite's session bus with its org.freedesktop.Application, and the hand-off between two real
// processes there.
//
// The test executable doubles as the processes it talks to: "--office <phase> [minimized] [sheet]"
// is a running office that reports on standard output what it was asked and what its engine did;
// "--second <args…>" is a later launch that ends with the status the hand-off gives it (2 when it
// would run on its own); "--demo" is a demonstration launch, started as main() starts one, whose
// user then leaves the demonstration.

#include "DemoBridge.h"
#include "OfficeStart.h"
#include "SingleInstance.h"
#include "court/WarrantOffice.h"
#include "demo/DemoFlag.h"
#include "engine/ExecutionEngine.h"
#include "platform/ApplicationService.h"
#include "support/StandInHosts.h"
#include "support/TestHome.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDirIterator>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>
#include <cstdio>
#include <csignal>
#include <sys/types.h>

namespace {

// Keep this apart from the other results the cases tell apart: 0 for a hand-off the office
// answered, 1 for an office that holds the name but stays silent, and the -1 that second() returns
// for a launch that hung or crashed.
constexpr int ranOnItsOwn = 2;

// The names must equal what phaseName() gives for each phase, because aURLDoesWhatComingBackDoes()
// compares the two as text. A name that is not in the table yields a default-constructed Phase and
// no error.
Phase phaseNamed(const QString &name)
{
    static const QHash<QString, Phase> phases{
        {QStringLiteral("credentials"), Phase::credentials()},
        {QStringLiteral("loading"), Phase::loading()},
        {QStringLiteral("noBlock"), Phase::noBlock()},
        {QStringLiteral("emptyBlock"), Phase::emptyBlock()},
        {QStringLiteral("roster"), Phase::roster()},
        {QStringLiteral("executing"), Phase::executing()},
        {QStringLiteral("consentWithheld"), Phase::consentWithheld(false)},
        {QStringLiteral("readFailed"), Phase::readFailed(QStringLiteral("THE READ FAILED."))},
        {QStringLiteral("aftermath"), Phase::aftermath(false)},
    };
    return phases.value(name);
}

// Standard output is a pipe to the test here, so it would be buffered in full. The flush after
// each line is what lets waitForLine() see it at once; without it the test would wait until its
// timeout.
void say(const QString &line)
{
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

// A running office: an engine in the given phase, its window, and the single instance listening.
int runOffice(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    ExecutionEngine engine;
    engine.setHost(standInHost());
    // argv[2] exists because main() comes here only when argc is above 2. The phase is set before
    // phaseChanged is connected below, so this set-up prints no PHASE line that a case could take
    // for a re-read.
    engine.setPhase(phaseNamed(QString::fromLocal8Bit(argv[2])));
    QWindow window;
    window.resize(760, 660);
    window.show();
    // Skips the program, "--office" and the phase, so "--office roster sheet" leaves only "sheet".
    const auto extra = QCoreApplication::arguments().mid(3);
    if (extra.contains(QStringLiteral("minimized")))
        window.showMinimized();
    if (extra.contains(QStringLiteral("sheet")))
        engine.setCeremonyShown(true);
    // Tells the state read back from the window rather than the option asked for.
    // aMinimizedOfficeComesBack() needs that proof of having started minimized before "shown" in
    // the answer means anything.
    say(QStringLiteral("STARTED %1").arg(window.windowStates() & Qt::WindowMinimized ? QStringLiteral("minimized")
                                                                                      : QStringLiteral("shown")));

    SingleInstance instance(&engine);
    // A value means this launch should end with that status, and nullopt means it goes on running.
    // Saying so on standard output and leaving makes startOffice() fail quickly, because
    // waitForLine() stops once the process has ended.
    if (const auto status = instance.claim(QCoreApplication::arguments())) {
        say(QStringLiteral("NOT THE OFFICE"));
        return *status;
    }
    QObject::connect(&engine, &ExecutionEngine::phaseChanged, [&] { say(QStringLiteral("PHASE ") + engine.phaseName()); });
    // The window state is read when the request is reported, so "shown" says that the window was
    // already out of its minimized state by then. Requests other than Open and ViewRolls are
    // printed as "raise".
    QObject::connect(&instance, &SingleInstance::requestAnswered, [&](SingleInstance::Request request) {
        const bool minimized = window.windowStates() & Qt::WindowMinimized;
        const auto word = request == SingleInstance::Request::Open        ? QStringLiteral("open")
                          : request == SingleInstance::Request::ViewRolls ? QStringLiteral("view-rolls")
                                                                          : QStringLiteral("raise");
        say(QStringLiteral("ANSWERED %1 %2").arg(word, minimized ? QStringLiteral("minimized") : QStringLiteral("shown")));
    });
    // Printed after the claim and both connections, so a case that has seen READY can send a
    // request without losing its report. An office without the name prints DEAF and runs on, and
    // startOffice() then gives up when its wait times out.
    say(instance.isOffice() ? QStringLiteral("READY") : QStringLiteral("DEAF"));
    return app.exec();
}

// The item of that name in the window's item tree, by its visual children.
QQuickItem *itemNamed(QQuickItem *item, const QString &name)
{
    // Searches depth first and tests the item itself before its children, so the outermost match
    // on a branch wins. Visual children are followed because an item's QObject parent, which
    // findChild() goes by, need not be its visual parent. The item must not be null.
    if (item->objectName() == name)
        return item;
    for (auto *child : item->childItems()) {
        if (auto *found = itemNamed(child, name))
            return found;
    }
    return nullptr;
}

// A demonstration launch as main() starts one, whose user leaves the demonstration as soon as its
// button shows: it hands over to a running office (its status is the hand-off's) or, with none
// running, becomes the office and answers later launches.
int runDemo(int, char **argv)
{
    // The argument vector is built afresh, so "--demo" does not reach the office's start. The text
    // is a writable array because argv takes char pointers, which a string literal does not
    // convert to, and the vector ends in a null pointer that the count of 2 leaves out.
    static char demoArgument[] = "-AxwrightDemo";
    char *arguments[] = {argv[0], demoArgument, nullptr};
    int count = 2;
    return OfficeStart::run(count, arguments, [](QQmlApplicationEngine &engine, SingleInstance &instance) {
        QObject::connect(&instance, &SingleInstance::requestAnswered, [] { say(QStringLiteral("ANSWERED")); });
        // The engine emits objectCreated when a root object has been loaded, so the connection has
        // to be made in this callback, ahead of the load. After a failed load the object is null,
        // the cast gives null too, and no timer is started.
        QObject::connect(&engine, &QQmlApplicationEngine::objectCreated, [&instance](QObject *object, const QUrl &) {
            auto *window = qobject_cast<QQuickWindow *>(object);
            if (!window)
                return;
            // The window owns the timer and is also the context of its connection, so neither
            // outlives the window whose pointer the lambda holds.
            auto *looking = new QTimer(window);
            QObject::connect(looking, &QTimer::timeout, window, [window, looking, &instance] {
                auto *leave = itemNamed(window->contentItem(), QStringLiteral("leaveDemonstration"));
                // A click on an item that is hidden, disabled or in an unexposed window would be
                // lost. The timer therefore looks again every 20 ms until all of the conditions
                // hold.
                if (!leave || !leave->isVisible() || !leave->isEnabled() || !window->isExposed())
                    return;
                // Stopped before the click, so that a timeout delivered while the click is being
                // handled cannot click a second time.
                looking->stop();
                // The middle is taken in the button's own coordinates and then mapped to the
                // scene, which is what the window's mouse events use. A button of 100 by 40 is
                // clicked at its own (50, 20), wherever the layout has put it.
                const auto centre = leave->mapToScene(QPointF(leave->width() / 2, leave->height() / 2)).toPoint();
                QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre);
                // After a hand-over to a running office the demonstration is still active, so
                // nothing is printed and the process ends with the hand-off's status. READY is
                // thus seen only from a process that left the demonstration and holds the name.
                if (!AxwrightDemo::isActive())
                    say(instance.isOffice() ? QStringLiteral("READY") : QStringLiteral("DEAF"));
            });
            looking->start(20);
        });
    });
}

// A later launch: the hand-off's status, or ranOnItsOwn.
int runSecond(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeAt(1); // "--second"
    // Made without an engine, since this process only asks. When nobody holds the name it takes it
    // for a moment and gives it up again as the process ends.
    SingleInstance instance;
    return instance.claim(arguments).value_or(ranOnItsOwn);
}

} // namespace

// The cases share one session bus and one office name, so they depend on cleanup() freeing the
// name between them. Each case and each data row gets a new runtime folder and an empty record of
// lines, while the home folder is common to the whole suite.
class tst_SingleInstance : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void urlIn_data();
    void urlIn();
    void aURLDoesWhatComingBackDoes_data();
    void aURLDoesWhatComingBackDoes();
    void leavingTheDemonstrationAsksFirst();

    void theFirstLaunchOwnsTheName();
    void anOfficeThatEndedLeavesNothingInTheWay();
    void aCrashedOfficeLeavesNothingInTheWay();
    void captureLaunchesRunOnTheirOwn();

    void handOff_data();
    void handOff();
    void aMinimizedOfficeComesBack();
    void captureLaunchDoesNotHandOff();
    void theDesktopCallsTheOffice_data();
    void theDesktopCallsTheOffice();
    void anOfficeThatDoesNotAnswer_data();
    void anOfficeThatDoesNotAnswer();
    void aDemonstrationLeftBesideAnOfficeHandsOver();
    void aDemonstrationLeftAloneBecomesTheOffice();
    void theBuiltOfficeHandsOff();
    void theBuiltOfficeAnswers();
    void theBusStartsTheOffice();

private:
    QProcessEnvironment environment() const;
    // Returns true only once the process has printed READY. An empty phase is left off the command
    // line, which is how the "--demo" mode is started.
    bool startOffice(const QString &phase, const QStringList &extra = {}, const QString &mode = QStringLiteral("--office"));
    QString waitForLine(const QString &prefix, int timeoutMs = 20000);
    // Blocks until the launch has ended. The standard error is filled in only for a launch that
    // finished in time.
    int second(const QStringList &arguments, QByteArray *standardError = nullptr);
    // Lock files and sockets of the office's own anywhere it could have left one.
    QStringList leftovers() const;

    // Holds the runtime folders, the common home, the picture and the bus files that the cases
    // make, and removes them all when the test object goes.
    QTemporaryDir m_dir;
    QString m_runtime;
    // Null in a case that starts no office. Cases that need another process beside it keep that in
    // a local QProcess, which they have to end themselves because cleanup() knows only this one.
    std::unique_ptr<QProcess> m_office;
    // Everything read from the office since init(), including its start. That is why a case can
    // conclude from a missing PHASE line that nothing was re-read at any point up to the last line
    // read.
    QStringList m_officeLines;
};

void tst_SingleInstance::initTestCase()
{
    QVERIFY(m_dir.isValid());
    auto bus = QDBusConnection::sessionBus();
    QVERIFY2(bus.isConnected(), "no session bus: run the suite through scripts/test");
    // An office already on this bus would be asked by every hand-off here and would keep the test
    // from taking the name. A failure in this slot makes Qt Test skip all the cases.
    QVERIFY2(!bus.interface()->isServiceRegistered(ApplicationService::serviceName()).value(),
             "an office already owns its name on this bus: run the suite through scripts/test");
}

void tst_SingleInstance::init()
{
    // A runtime folder per case, private to the user as the desktop makes it.
    static int count = 0;
    // The count is static because init() runs before every data row as well as every case, giving
    // run1, run2 and so on, so no two of them share a folder.
    m_runtime = m_dir.filePath(QStringLiteral("run%1").arg(++count));
    QVERIFY(QDir().mkpath(m_runtime));
    // mkpath() leaves the permissions to the process's umask, which may let others in, so they are
    // set to the owner alone afterwards.
    QVERIFY(QFile::setPermissions(m_runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    m_officeLines.clear();
}

void tst_SingleInstance::cleanup()
{
    if (m_office) {
        // Qt Test runs this slot even when a case stopped early at a failed check, so an office
        // does not outlive its case. Killing it needs no cooperation from the office, and waiting
        // for the end reaps the process before the name is checked.
        m_office->kill();
        m_office->waitForFinished();
        m_office.reset();
    }
    // The next case starts with the name free, as a fresh session would.
    auto bus = QDBusConnection::sessionBus();
    // The bus gives up the name only when it notices the closed connection, which can be later
    // than the end of the process. The check is therefore repeated for up to 20 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(!bus.interface()->isServiceRegistered(ApplicationService::serviceName()).value(), 20000);
    QVERIFY2(leftovers().isEmpty(), qPrintable(leftovers().join(u' ')));
}

QStringList tst_SingleInstance::leftovers() const
{
    QStringList found;
    // The case's own folders all the way down; the machine's temporary folder at its top only.
    for (const auto &[folder, depth] : {std::pair{m_dir.path(), QDirIterator::Subdirectories},
                                        std::pair{QDir::tempPath(), QDirIterator::NoIteratorFlags}}) {
        // Sockets are neither regular files nor folders, and QDir lists them only with the System
        // flag. Hidden adds the names that begin with a dot.
        QDirIterator files(folder, QDir::Files | QDir::System | QDir::Hidden, depth);
        while (files.hasNext()) {
            const auto path = files.next();
            const auto name = files.fileName().toLower();
            // Both parts are needed: "axwright.lock" and ".Axwright-socket" count, whereas
            // "axwright.png" or another program's lock file does not. The name is already in lower
            // case here, so the case it was written in makes no difference.
            if (name.contains(QStringLiteral("axwright")) && (name.contains(QStringLiteral("lock")) || name.contains(QStringLiteral("socket"))))
                found << path;
        }
    }
    return found;
}

void tst_SingleInstance::urlIn_data()
{
    // An empty url column stands for "no URL found", which urlIn() below turns into the expected
    // has_value().
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("url");
    const QString program = QStringLiteral("axwright");
    QTest::addRow("none") << QStringList{program} << QString();
    QTest::addRow("a plain URL") << QStringList{program, QStringLiteral("axwright://warrant")}
                                 << QStringLiteral("axwright://warrant");
    QTest::addRow("no slashes") << QStringList{program, QStringLiteral("axwright:open")} << QStringLiteral("axwright:open");
    // QUrl puts the scheme into lower case when it parses, so the expected text differs from the
    // argument.
    QTest::addRow("upper-case scheme") << QStringList{program, QStringLiteral("AXWRIGHT://x")}
                                       << QStringLiteral("axwright://x");
    // Two URLs are given and the first one counts. Options ahead of it are passed over.
    QTest::addRow("after other arguments")
        << QStringList{program, QStringLiteral("--verbose"), QStringLiteral("axwright://a"), QStringLiteral("axwright://b")}
        << QStringLiteral("axwright://a");
    QTest::addRow("another scheme") << QStringList{program, QStringLiteral("https://example.org")} << QString();
    QTest::addRow("a file") << QStringList{program, QStringLiteral("/home/someone/axwright.png")} << QString();
    QTest::addRow("scheme lookalike") << QStringList{program, QStringLiteral("axwrightx://y")} << QString();
    // The space makes the host invalid and with it the whole QUrl, so the right scheme alone is
    // not enough.
    QTest::addRow("not a URL") << QStringList{program, QStringLiteral("axwright://exa mple")} << QString();
    // The program's own path is never taken for a URL.
    QTest::addRow("program path") << QStringList{QStringLiteral("axwright:self")} << QString();
}

void tst_SingleInstance::urlIn()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, url);
    const auto found = SingleInstance::urlIn(arguments);
    QCOMPARE(found.has_value(), !url.isEmpty());
    if (found)
        QCOMPARE(found->toString(), url);
}

void tst_SingleInstance::aURLDoesWhatComingBackDoes_data()
{
    QTest::addColumn<QString>("phase");
    QTest::addColumn<bool>("sheet");
    QTest::addColumn<bool>("demonstration");
    // Nine phases with three rows each make 27. An open sheet and a demonstration are tried one at
    // a time and not together.
    for (const char *name : {"credentials", "loading", "noBlock", "emptyBlock", "roster", "executing", "consentWithheld",
                             "readFailed", "aftermath"}) {
        QTest::addRow("%s", name) << QString::fromLatin1(name) << false << false;
        QTest::addRow("%s, sheet open", name) << QString::fromLatin1(name) << true << false;
        QTest::addRow("%s, demonstration", name) << QString::fromLatin1(name) << false << true;
    }
}

// The hand-off takes the very rule of coming back to the window, and a read it refuses starts nothing.
void tst_SingleInstance::aURLDoesWhatComingBackDoes()
{
    QFETCH(QString, phase);
    QFETCH(bool, sheet);
    QFETCH(bool, demonstration);
    ExecutionEngine engine;
    // Without a bridge a read would present credentials; a factory that makes none shows that as a phase change.
    engine.setHost(nullptr);
    engine.setPhase(phaseNamed(phase));
    // The checks below compare phases by name, so the set-up is first shown to have reached the
    // phase the row asks for.
    QCOMPARE(engine.phaseName(), phase);
    engine.setCeremonyShown(sheet);
    AxwrightDemo::setActive(demonstration);
    SingleInstance instance(&engine);
    // Worked out before any request is answered, because an Open that starts a read moves the
    // engine to another phase and the rule would then be asked about the wrong one.
    const auto expected = AppShell::returnAction(demonstration, engine.phase(), sheet);

    // Raise goes first because it must leave the phase alone, so the Open after it still starts
    // from the row's phase.
    QCOMPARE(instance.answer(SingleInstance::Request::Raise), AppShell::ReturnAction::Nothing);
    QCOMPARE(engine.phaseName(), phase);
    const auto action = instance.answer(SingleInstance::Request::Open);
    // The flag belongs to the process and not to this engine. It is put back ahead of the
    // comparisons because a failing one returns from the function at once and would leave the next
    // row in a demonstration.
    AxwrightDemo::setActive(false);
    QCOMPARE(action, expected);
    // This holds in both directions: a read must change the phase, and any other action must not.
    // On the roster a URL starts a read and the names differ, while with the sheet open the same
    // URL leaves them equal.
    QCOMPARE(engine.phaseName() != phase, action == AppShell::ReturnAction::ReadBlock);
    QCOMPARE(engine.ceremonyShown(), sheet);
}

// A demonstration that may not become the office stays as it is; one that may is left as always.
void tst_SingleInstance::leavingTheDemonstrationAsksFirst()
{
    ExecutionEngine engine;
    WarrantOffice office(nullptr);
    DemoBridge demo(&engine, &office);
    AxwrightDemo::setActive(true);
    demo.seed();
    QCOMPARE(engine.phase(), Phase::roster());
    int asked = 0;
    bool mayLeave = false;
    // The guard is set on the class and not on this bridge, and it refers to local variables. It
    // has to be replaced with an empty one before the function ends.
    DemoBridge::setLeavingGuard([&] {
        ++asked;
        return mayLeave;
    });
    // Refused the first time. The guard is asked once, and the flag, the phase and the seeded
    // roster must all be as they were, which shows that the question comes before anything is torn
    // down.
    demo.leave();
    QCOMPARE(asked, 1);
    QVERIFY(AxwrightDemo::isActive());
    QCOMPARE(engine.phase(), Phase::roster());
    QVERIFY(!engine.roster().isEmpty());

    // The same guard now agrees. The count of 2 shows that the earlier refusal was not remembered
    // and that the guard is asked on every attempt.
    mayLeave = true;
    demo.leave();
    DemoBridge::setLeavingGuard({});
    QCOMPARE(asked, 2);
    QVERIFY(!AxwrightDemo::isActive());
    QCOMPARE(engine.phase(), Phase::credentials());
    QVERIFY(engine.roster().isEmpty());
}

void tst_SingleInstance::theFirstLaunchOwnsTheName()
{
    auto bus = QDBusConnection::sessionBus();
    SingleInstance instance;
    QCOMPARE(instance.claim({QStringLiteral("axwright")}), std::nullopt);
    QVERIFY(instance.isOffice());
    // The owner is compared by the bus's unique connection name, which proves that this very
    // process holds the name and not merely that somebody does.
    QCOMPARE(bus.interface()->serviceOwner(ApplicationService::serviceName()).value(), bus.baseService());
    QVERIFY2(leftovers().isEmpty(), qPrintable(leftovers().join(u' ')));

    // What the office does not know is refused, and does nothing.
    QSignalSpy answered(&instance, &SingleInstance::requestAnswered);
    // A second connection with a unique name of its own, so that the calls arrive over the bus as
    // those of another program would.
    auto stranger = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("stranger"));
    auto action = QDBusMessage::createMethodCall(ApplicationService::serviceName(), ApplicationService::objectPath(),
                                                 ApplicationService::interfaceName(), QStringLiteral("ActivateAction"));
    action << QStringLiteral("rm -rf /") << QVariantList() << QVariantMap();
    // Sent without blocking because the office lives in this same thread. A blocking call would
    // stop the event loop that has to answer it, whereas the wait below keeps that loop turning.
    auto pending = stranger.asyncCall(action);
    QTRY_VERIFY_WITH_TIMEOUT(pending.isFinished(), 10000);
    QCOMPARE(pending.reply().errorName(), QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"));
    // This is a method the interface does not offer, where the call above was a known method with
    // an unknown action. Any error will do here, and the spy then shows that neither call was
    // reported as a request.
    auto other = QDBusMessage::createMethodCall(ApplicationService::serviceName(), ApplicationService::objectPath(),
                                                ApplicationService::interfaceName(), QStringLiteral("Quit"));
    pending = stranger.asyncCall(other);
    QTRY_VERIFY_WITH_TIMEOUT(pending.isFinished(), 10000);
    QCOMPARE(pending.reply().type(), QDBusMessage::ErrorMessage);
    QCOMPARE(answered.count(), 0);
    QDBusConnection::disconnectFromBus(QStringLiteral("stranger"));
}

void tst_SingleInstance::anOfficeThatEndedLeavesNothingInTheWay()
{
    // What an office of the old kind left in the runtime folder is nobody's business now.
    for (const char *name : {"axwright.lock", "axwright.socket"}) {
        QFile left(QDir(m_runtime).filePath(QString::fromLatin1(name)));
        QVERIFY(left.open(QIODevice::WriteOnly));
    }
    {
        // The inner scope destroys the first instance, and with it its hold on the name, before
        // the second one claims it. Both live in one process, so nothing else would release the
        // name in between.
        SingleInstance first;
        QCOMPARE(first.claim({QStringLiteral("axwright")}), std::nullopt);
        QVERIFY(first.isOffice());
    }
    SingleInstance instance;
    // The URL matters here: with no office to hand it to, the launch must become the office itself
    // instead of ending.
    QCOMPARE(instance.claim({QStringLiteral("axwright"), QStringLiteral("axwright://x")}), std::nullopt);
    // That the planted files can still be removed shows that neither instance took them away. They
    // have to go before cleanup(), where leftovers() would report them.
    QVERIFY(instance.isOffice());    for (const char *name : {"axwright.lock", "axwright.socket"})
        QVERIFY(QFile::remove(QDir(m_runtime).filePath(QString::fromLatin1(name))));
}

void tst_SingleInstance::aCrashedOfficeLeavesNothingInTheWay()
{
    QVERIFY(startOffice(QStringLiteral("roster")));
    // A kill gives the office no chance to release anything itself, unlike the orderly destruction
    // in the case before this one.
    m_office->kill();
    m_office->waitForFinished();
    // The bus takes the name back from a process that is gone; the next launch is the office.
    QCOMPARE(second({QStringLiteral("axwright://x")}), ranOnItsOwn);
}

void tst_SingleInstance::captureLaunchesRunOnTheirOwn()
{
    auto bus = QDBusConnection::sessionBus();
    SingleInstance capture;
    QCOMPARE(capture.claim({QStringLiteral("axwright"), QStringLiteral("-AxwrightDemo"), QStringLiteral("-AxwrightShot"),
                            QStringLiteral("x.png")}),
             std::nullopt);
    // Nothing taken that would keep a later office from starting.
    QVERIFY(!capture.isOffice());
    QVERIFY(!bus.interface()->isServiceRegistered(ApplicationService::serviceName()).value());
    // The capturing instance is still alive at this point, so the claim succeeds only because that
    // one took nothing.
    SingleInstance office;
    QCOMPARE(office.claim({QStringLiteral("axwright")}), std::nullopt);
    QVERIFY(office.isOffice());
}

QProcessEnvironment tst_SingleInstance::environment() const
{
    // The office and the later launches are all given this environment, so both sides of a
    // hand-off see the same home and the same runtime folder. The offscreen platform lets them
    // show windows without a display.
    auto environment = TestHome::environmentAt(m_dir.filePath(QStringLiteral("home")));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime);
    return environment;
}

bool tst_SingleInstance::startOffice(const QString &phase, const QStringList &extra, const QString &mode)
{
    m_office = std::make_unique<QProcess>();
    m_office->setProcessEnvironment(environment());
    // Errors go straight to the test's own output, where a failing run shows them. Standard output
    // stays on the pipe, so that waitForLine() reads nothing but the reports.
    m_office->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const QStringList arguments = phase.isEmpty() ? QStringList{mode} : QStringList{mode, phase};
    m_office->start(QCoreApplication::applicationFilePath(), arguments + extra);
    // waitForLine() matches a prefix, so the comparison with the whole word insists on exactly
    // "READY". It also turns the empty string of a timeout or an early end into false.
    return m_office->waitForStarted(10000) && waitForLine(QStringLiteral("READY")) == QStringLiteral("READY");
}

// The office's next line that starts with prefix; every line read on the way is kept.
QString tst_SingleInstance::waitForLine(const QString &prefix, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    // Starts at the first line kept for the case, so a line that an earlier wait read in passing
    // can still be found.
    qsizetype seen = 0;
    while (clock.elapsed() < timeoutMs) {
        // Everything already on the pipe is taken in and searched before the state is looked at. A
        // line the process printed just before ending is therefore found and not lost to the check
        // for NotRunning.
        while (m_office->canReadLine())
            m_officeLines << QString::fromUtf8(m_office->readLine()).trimmed();
        for (; seen < m_officeLines.size(); ++seen) {
            if (m_officeLines.at(seen).startsWith(prefix))
                return m_officeLines.at(seen);
        }
        if (m_office->state() == QProcess::NotRunning)
            break;
        // Waits in short slices, so the clock and the process state are looked at about five times
        // a second even when the office prints nothing.
        m_office->waitForReadyRead(200);
    }
    return {};
}

int tst_SingleInstance::second(const QStringList &arguments, QByteArray *standardError)
{
    QProcess launch;
    launch.setProcessEnvironment(environment());
    launch.start(QCoreApplication::applicationFilePath(), QStringList{QStringLiteral("--second")} + arguments);
    // The limit has to stay longer than the time a launch gives an unresponsive office, or
    // anOfficeThatDoesNotAnswer() would see -1 in place of the status 1 it expects.
    if (!launch.waitForFinished(30000)) {
        launch.kill();
        launch.waitForFinished();
        return -1;
    }
    if (standardError)
        *standardError = launch.readAllStandardError();
    // An exit code means something only after a normal exit, so a crash is reported as -1 and
    // cannot pass for one of the hand-off's statuses.
    return launch.exitStatus() == QProcess::NormalExit ? launch.exitCode() : -1;
}

void tst_SingleInstance::handOff_data()
{
    QTest::addColumn<QString>("phase");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("request");
    QTest::addColumn<bool>("rereads");
    const QStringList url{QStringLiteral("axwright://warrant/served?x=1")};
    QTest::addRow("URL on the roster") << QStringLiteral("roster") << url << QStringLiteral("open") << true;
    QTest::addRow("URL on the empty Block") << QStringLiteral("emptyBlock") << url << QStringLiteral("open") << true;
    // The aftermath stays until the user leaves it, as it does on coming back to the window.
    QTest::addRow("URL in the aftermath") << QStringLiteral("aftermath") << url << QStringLiteral("open") << false;
    // "@sheet" is a mark for handOff() and not an argument of the launch. It asks for the office
    // to be started with its sheet open.
    QTest::addRow("URL under an open writ") << QStringLiteral("roster") << QStringList{url.first(), QStringLiteral("@sheet")}
                                            << QStringLiteral("open") << false;
    QTest::addRow("URL on the opening screen") << QStringLiteral("credentials") << url << QStringLiteral("open") << false;
    QTest::addRow("URL during a run") << QStringLiteral("executing") << url << QStringLiteral("open") << false;
    QTest::addRow("no URL on the roster") << QStringLiteral("roster") << QStringList() << QStringLiteral("raise")
                                          << false;
}

void tst_SingleInstance::handOff()
{
    QFETCH(QString, phase);
    QFETCH(QStringList, arguments);
    QFETCH(QString, request);
    QFETCH(bool, rereads);

    // Removes the mark and tells in the same step whether it was there, so the second launch gets
    // the URL alone.
    const bool sheet = arguments.removeAll(QStringLiteral("@sheet")) > 0;
    QVERIFY(startOffice(phase, sheet ? QStringList{QStringLiteral("sheet")} : QStringList()));
    // The later launch ends with 0 only after the office has answered it, so what is left to wait
    // for is the office's own report arriving through the pipe.
    QCOMPARE(second(arguments), 0);
    const auto answered = waitForLine(QStringLiteral("ANSWERED"));
    QCOMPARE(answered, QStringLiteral("ANSWERED %1 shown").arg(request));
    // The read starts before the answer is reported, so a re-read shows as a phase change before it.
    const auto phaseLines = m_officeLines.filter(QRegularExpression(QStringLiteral("^PHASE ")));
    QCOMPARE(!phaseLines.isEmpty(), rereads);
    QCOMPARE(m_office->state(), QProcess::Running);
}

void tst_SingleInstance::aMinimizedOfficeComesBack()
{
    QVERIFY(startOffice(QStringLiteral("credentials"), {QStringLiteral("minimized")}));
    // Without this check the case would also pass on a platform that ignored the request to
    // minimize, since "shown" would then be true from the start.
    QVERIFY(m_officeLines.contains(QStringLiteral("STARTED minimized")));
    QCOMPARE(second({}), 0);
    QCOMPARE(waitForLine(QStringLiteral("ANSWERED")), QStringLiteral("ANSWERED raise shown"));
}

void tst_SingleInstance::captureLaunchDoesNotHandOff()
{
    QVERIFY(startOffice(QStringLiteral("roster")));
    QCOMPARE(second({QStringLiteral("-AxwrightDemo"), QStringLiteral("axwright://x")}), ranOnItsOwn);
    // The office was never asked: a plain launch afterwards is the first thing it answers.
    QCOMPARE(second({}), 0);
    QCOMPARE(waitForLine(QStringLiteral("ANSWERED")), QStringLiteral("ANSWERED raise shown"));
    // The wait above returns the first ANSWERED line, and that was a raise. With no PHASE line and
    // no "open" beside it, the URL given to the capture cannot have reached the office.
    QVERIFY(m_officeLines.filter(QRegularExpression(QStringLiteral("^(PHASE|ANSWERED open)"))).isEmpty());
}

void tst_SingleInstance::theDesktopCallsTheOffice_data()
{
    QTest::addColumn<QString>("phase");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QVariantList>("arguments");
    QTest::addColumn<QString>("answered");
    QTest::addColumn<bool>("rereads");
    const QVariantMap token{{QStringLiteral("activation-token"), QStringLiteral("token-1")}};
    // The list is wrapped in a QVariant so that it travels as one argument, the array of strings
    // that Open expects, followed by the platform data as the second.
    const auto uris = [](const char *uri) { return QVariant(QStringList{QString::fromLatin1(uri)}); };
    QTest::addRow("Activate") << QStringLiteral("roster") << QStringLiteral("Activate") << QVariantList{token}
                              << QStringLiteral("raise") << false;
    QTest::addRow("Open a link on the roster") << QStringLiteral("roster") << QStringLiteral("Open")
                                               << QVariantList{uris("axwright://warrant"), token} << QStringLiteral("open")
                                               << true;
    QTest::addRow("Open a link during a run") << QStringLiteral("executing") << QStringLiteral("Open")
                                              << QVariantList{uris("axwright://warrant"), QVariantMap()}
                                              << QStringLiteral("open") << false;
    // A link that is not the office's only brings it forward.
    QTest::addRow("Open another scheme") << QStringLiteral("roster") << QStringLiteral("Open")
                                         << QVariantList{uris("https://example.org"), QVariantMap()}
                                         << QStringLiteral("raise") << false;
    // ActivateAction takes the action's name, a list of parameters and the platform data. The last
    // two are empty here but must be sent, because the call is matched by its signature.
    QTest::addRow("the rolls") << QStringLiteral("roster") << QStringLiteral("ActivateAction")
                               << QVariantList{QStringLiteral("view-rolls"), QVariantList(), QVariantMap()}
                               << QStringLiteral("view-rolls") << false;
}

// The desktop's own calls on the suite's bus, as a launcher, a link handler or a dock makes them.
void tst_SingleInstance::theDesktopCallsTheOffice()
{
    QFETCH(QString, phase);
    QFETCH(QString, method);
    QFETCH(QVariantList, arguments);
    QFETCH(QString, answered);
    QFETCH(bool, rereads);
    QVERIFY(startOffice(phase));
    auto call = QDBusMessage::createMethodCall(ApplicationService::serviceName(), ApplicationService::objectPath(),
                                               ApplicationService::interfaceName(), method);
    call.setArguments(arguments);
    // Blocking is fine here because the office is another process with an event loop of its own. A
    // refused call would come back as an error message, which the next line tells from a proper
    // reply.
    const auto reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 20000);
    QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
    QCOMPARE(waitForLine(QStringLiteral("ANSWERED")), QStringLiteral("ANSWERED %1 shown").arg(answered));
    QCOMPARE(!m_officeLines.filter(QRegularExpression(QStringLiteral("^PHASE "))).isEmpty(), rereads);
    QCOMPARE(m_office->state(), QProcess::Running);
}

// Holds the office's name on the bus as an office that hangs would: calls come in and are never answered.
class HangingOffice : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")

public Q_SLOTS:
    // QtDBus replies by itself when a slot returns unless the reply is marked as delayed. No reply
    // is sent later either, so the caller waits until its own timeout. The slots are marked
    // scriptable because the object is registered with ExportScriptableSlots.
    Q_SCRIPTABLE void Activate(const QVariantMap &) { setDelayedReply(true); }
    Q_SCRIPTABLE void Open(const QStringList &, const QVariantMap &) { setDelayedReply(true); }
};

void tst_SingleInstance::anOfficeThatDoesNotAnswer_data()
{
    QTest::addColumn<bool>("hangs");
    QTest::addRow("holds the name and answers nothing there") << false;
    QTest::addRow("never answers") << true;
}

void tst_SingleInstance::anOfficeThatDoesNotAnswer()
{
    QFETCH(bool, hangs);
    // A live process holds the name but does not answer: the later launch says so and ends.
    const auto name = QStringLiteral("squatter");
    {
        // The inner scope matters: Qt closes a named connection only when the last QDBusConnection
        // that refers to it is gone, so this copy must go before disconnectFromBus() below.
        auto squatter = QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
        HangingOffice office;
        // Registered before the name is taken, so a call that finds the name also finds the
        // object. In the other row the name leads to no object at all, which covers an office that
        // owns its name but has nothing there to call.
        if (hangs)
            QVERIFY(squatter.registerObject(ApplicationService::objectPath(), &office, QDBusConnection::ExportScriptableSlots));
        QVERIFY(squatter.registerService(ApplicationService::serviceName()));
        QByteArray standardError;
        QCOMPARE(second({QStringLiteral("axwright://x")}, &standardError), 1);
        QVERIFY2(standardError.contains("already running but does not answer"), standardError.constData());
        // The name is released before the HangingOffice goes out of scope, and cleanup() then
        // finds it free.
        squatter.unregisterService(ApplicationService::serviceName());
        squatter.unregisterObject(ApplicationService::objectPath());
    }
    QDBusConnection::disconnectFromBus(name);
}

void tst_SingleInstance::aDemonstrationLeftBesideAnOfficeHandsOver()
{
    QVERIFY(startOffice(QStringLiteral("roster")));
    // A local process, because m_office is the office it must hand over to. It ends by itself once
    // the leave button has been found and clicked and the hand-off is done, so the case only waits
    // and compares the status.
    QProcess demo;
    demo.setProcessEnvironment(environment());
    demo.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--demo")});
    QVERIFY(demo.waitForFinished(30000));
    QCOMPARE(demo.exitStatus(), QProcess::NormalExit);
    QCOMPARE(demo.exitCode(), 0);
    // The running office came forward and read nothing; it is still the only office.
    QCOMPARE(waitForLine(QStringLiteral("ANSWERED")), QStringLiteral("ANSWERED raise shown"));
    QVERIFY(m_officeLines.filter(QRegularExpression(QStringLiteral("^PHASE "))).isEmpty());
    QCOMPARE(second({}), 0);
    QCOMPARE(m_office->state(), QProcess::Running);
}

void tst_SingleInstance::aDemonstrationLeftAloneBecomesTheOffice()
{
    // With an empty phase the command line is just "--demo". Success means that the button was
    // clicked, the demonstration ended and the name was taken, since READY is not printed before
    // that.
    QVERIFY(startOffice(QString(), {}, QStringLiteral("--demo")));
    // A later launch is answered by the process that left its demonstration, not run beside it.
    QCOMPARE(second({QStringLiteral("axwright://warrant")}), 0);
    QCOMPARE(waitForLine(QStringLiteral("ANSWERED")), QStringLiteral("ANSWERED"));
    QCOMPARE(m_office->state(), QProcess::Running);
}

void tst_SingleInstance::theBuiltOfficeHandsOff()
{
    // The variable names the folder of the built programs. When it is unset, the executable is
    // looked for beside the test itself.
    const auto office = QDir(qEnvironmentVariable("AXWRIGHT_BIN_DIR", QCoreApplication::applicationDirPath()))
                            .filePath(QStringLiteral("axwright"));
    QVERIFY2(QFile::exists(office), "build the axwright target first");
    // The running side is the test's own office, which reports what it was asked, and the later
    // launch is the real executable. This takes the hand-off through the program's own main()
    // while its effect can still be read line by line.
    QVERIFY(startOffice(QStringLiteral("roster")));
    QProcess launch;
    launch.setProcessEnvironment(environment());
    launch.start(office, {QStringLiteral("axwright://warrant")});
    QVERIFY(launch.waitForFinished(30000));
    QCOMPARE(launch.exitStatus(), QProcess::NormalExit);
    QCOMPARE(launch.exitCode(), 0);
    QCOMPARE(waitForLine(QStringLiteral("ANSWERED")), QStringLiteral("ANSWERED open shown"));
    QVERIFY(!m_officeLines.filter(QRegularExpression(QStringLiteral("^PHASE "))).isEmpty());
}

void tst_SingleInstance::theBuiltOfficeAnswers()
{
    const auto office = QDir(qEnvironmentVariable("AXWRIGHT_BIN_DIR", QCoreApplication::applicationDirPath()))
                            .filePath(QStringLiteral("axwright"));
    QVERIFY2(QFile::exists(office), "build the axwright target first");
    QProcess first;
    first.setProcessEnvironment(environment());
    first.start(office, {});
    QVERIFY(first.waitForStarted(10000));
    auto bus = QDBusConnection::sessionBus();
    // The built office prints no READY for the test, so its name appearing on the bus serves as
    // the sign that it can be asked.
    QTRY_VERIFY_WITH_TIMEOUT(bus.interface()->isServiceRegistered(ApplicationService::serviceName()).value(), 20000);

    // The status is -1 beforehand and becomes -1 again for a launch that hung or crashed, so a 0
    // is the result of the launch just made.
    const auto run = [&](const QStringList &arguments, int *status) {
        QProcess launch;
        launch.setProcessEnvironment(environment());
        // "beside.png" is a relative path, so the working folder decides where the picture lands.
        // This puts it where the check below looks and where it is removed with the suite's
        // folder.
        launch.setWorkingDirectory(m_dir.path());
        launch.start(office, arguments);
        const bool ended = launch.waitForFinished(30000);
        if (!ended) {
            launch.kill();
            launch.waitForFinished();
        }
        *status = ended && launch.exitStatus() == QProcess::NormalExit ? launch.exitCode() : -1;
    };
    int status = -1;
    run({QStringLiteral("axwright://warrant")}, &status);
    QCOMPARE(status, 0);
    run({}, &status);
    QCOMPARE(status, 0);
    // A capture beside a running office is a process of its own and still writes its picture.
    run({QStringLiteral("-AxwrightDemo"), QStringLiteral("-AxwrightShotScene"), QStringLiteral("aftermath"),
         QStringLiteral("-AxwrightShot"), QStringLiteral("beside.png")},
        &status);
    QCOMPARE(status, 0);
    QVERIFY(QFile::exists(m_dir.filePath(QStringLiteral("beside.png"))));
    QCOMPARE(first.state(), QProcess::Running);
    // Looked at while the office is still running, because a lock or socket that it removed on
    // ending would escape the check in cleanup().
    QVERIFY2(leftovers().isEmpty(), qPrintable(leftovers().join(u' ')));
    // This process is a local one that cleanup() does not know. It has to end here, or the wait
    // for a free name there would run out.
    first.kill();
    first.waitForFinished();
}

// D-Bus activation as the desktop uses it: a bus whose service folder holds the office's service
// (the installed one's text, naming the built executable) starts the office for the desktop's first
// Activate, and the started office answers it and every call after.
void tst_SingleInstance::theBusStartsTheOffice()
{
    const auto office = QDir(qEnvironmentVariable("AXWRIGHT_BIN_DIR", QCoreApplication::applicationDirPath()))
                            .filePath(QStringLiteral("axwright"));
    const auto source = qEnvironmentVariable("AXWRIGHT_SOURCE_DIR");
    QVERIFY2(QFile::exists(office), "build the axwright target first");
    QVERIFY2(!source.isEmpty(), "AXWRIGHT_SOURCE_DIR is not set");
    QFile serviceIn(QDir(source).filePath(QStringLiteral("data/app.cantorex.Axwright.service.in")));
    QVERIFY(serviceIn.open(QIODevice::ReadOnly));
    const auto services = m_dir.filePath(QStringLiteral("services"));
    QVERIFY(QDir().mkpath(services));
    {
        // The template's two marks are replaced as an installation would do it. The second is
        // replaced together with the "/axwright" behind it, because the built executable's full
        // path already ends in the program's name.
        auto text = QString::fromUtf8(serviceIn.readAll());
        text.replace(QStringLiteral("@AXWRIGHT_APP_ID@"), ApplicationService::serviceName());
        text.replace(QStringLiteral("@AXWRIGHT_FULL_BINDIR@/axwright"), office);
        // The bus expects a service file to bear the name of the service it describes. The
        // surrounding block closes the file, so its text is on disk before the daemon reads the
        // folder.
        QFile service(QDir(services).filePath(ApplicationService::serviceName() + QStringLiteral(".service")));
        QVERIFY(service.open(QIODevice::WriteOnly));
        service.write(text.toUtf8());
    }
    const auto config = m_dir.filePath(QStringLiteral("activation.conf"));
    {
        QFile file(config);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The socket is made inside the suite's folder, the service folder is the one written
        // above, and the policy lets any client own names and send messages. The values go into
        // the XML as they are, so the paths must not contain characters that XML reserves.
        file.write(QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                                  " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                                  "<busconfig><type>session</type><listen>unix:dir=%1</listen><auth>EXTERNAL</auth>\n"
                                  "<servicedir>%2</servicedir>\n"
                                  "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                                  "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n")
                       .arg(m_dir.path(), services)
                       .toUtf8());
    }
    // The bus hands the office it starts its own environment: this case's home, offscreen.
    QProcess daemon;
    daemon.setProcessEnvironment(environment());
    // "--nofork" keeps the daemon as the child that QProcess can terminate later, and
    // "--print-address=1" writes the bus's address to standard output, where the loop below reads
    // it.
    daemon.start(QStringLiteral("dbus-daemon"),
                 {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    QVERIFY2(daemon.waitForStarted(), "dbus-daemon does not start");
    // Data may arrive before the line is complete, so it waits until a whole line is there. A
    // daemon that ends or stays silent fails the case instead of looping on.
    while (!daemon.canReadLine())
        QVERIFY2(daemon.waitForReadyRead(), "dbus-daemon gives no address");
    const auto address = QString::fromUtf8(daemon.readLine().trimmed());
    auto bus = QDBusConnection::connectToBus(address, QStringLiteral("desktop"));
    QVERIFY(bus.isConnected());
    QVERIFY(bus.interface()->activatableServiceNames().value().contains(ApplicationService::serviceName()));
    // The service is known to the bus but not running. An answer to the Activate below therefore
    // has to come from an office that the bus started for it.
    QVERIFY(!bus.interface()->isServiceRegistered(ApplicationService::serviceName()).value());

    const auto call = [&](const QString &method, const QVariantList &arguments) {
        auto message = QDBusMessage::createMethodCall(ApplicationService::serviceName(), ApplicationService::objectPath(),
                                                      ApplicationService::interfaceName(), method);
        message.setArguments(arguments);
        // The limit is longer than in the other cases because the first call also includes the
        // whole start of the office.
        return bus.call(message, QDBus::Block, 60000);
    };
    const auto activated = call(QStringLiteral("Activate"), {QVariantMap()});
    QCOMPARE(activated.type(), QDBusMessage::ReplyMessage);
    const uint pid = bus.interface()->servicePid(ApplicationService::serviceName()).value();
    // The office is the daemon's child, so its process number has to come from the bus. It must be
    // above 0, because kill() with 0 would signal the test's own process group.
    QVERIFY(pid > 0);
    const auto opened = call(QStringLiteral("Open"), {QStringList{QStringLiteral("axwright://warrant")}, QVariantMap()});
    QCOMPARE(opened.type(), QDBusMessage::ReplyMessage);
    QVERIFY2(leftovers().isEmpty(), qPrintable(leftovers().join(u' ')));

    // The office the bus started ends with the case; the bus takes its name back.
    QVERIFY(::kill(pid_t(pid), SIGTERM) == 0);
    // cleanup() watches only the suite's session bus, so this private one needs a wait of its own.
    // The daemon is stopped after the office has gone from it.
    QTRY_VERIFY_WITH_TIMEOUT(!bus.interface()->isServiceRegistered(ApplicationService::serviceName()).value(), 20000);
    QDBusConnection::disconnectFromBus(QStringLiteral("desktop"));
    daemon.terminate();
    daemon.waitForFinished();
}

int main(int argc, char *argv[])
{
    // The helper modes are sorted out before Qt Test sees the arguments, which it would reject as
    // unknown options, and before a QGuiApplication is made, since each mode brings its own. An
    // "--office" without a phase falls through to the test run.
    if (argc > 2 && QByteArray(argv[1]) == "--office")
        return runOffice(argc, argv);
    if (argc > 1 && QByteArray(argv[1]) == "--second")
        return runSecond(argc, argv);
    if (argc > 1 && QByteArray(argv[1]) == "--demo")
        return runDemo(argc, argv);
    // A platform chosen by the caller is kept and offscreen fills in when there is none. It has to
    // be set before the QGuiApplication below, which picks its platform as it is constructed.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    tst_SingleInstance test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_singleinstance.moc"
