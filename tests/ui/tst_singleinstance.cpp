// One office per user: which arguments are URLs, when a URL re-reads The Block, the lock and socket
// in the runtime folder, and the hand-off between two real processes.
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
#include "support/StandInHosts.h"
#include "support/TestHome.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <QLocalSocket>
#include <QLockFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <cstdio>

namespace {

constexpr int ranOnItsOwn = 2;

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
    engine.setPhase(phaseNamed(QString::fromLocal8Bit(argv[2])));
    QWindow window;
    window.resize(760, 660);
    window.show();
    const auto extra = QCoreApplication::arguments().mid(3);
    if (extra.contains(QStringLiteral("minimized")))
        window.showMinimized();
    if (extra.contains(QStringLiteral("sheet")))
        engine.setCeremonyShown(true);
    say(QStringLiteral("STARTED %1").arg(window.windowStates() & Qt::WindowMinimized ? QStringLiteral("minimized")
                                                                                      : QStringLiteral("shown")));

    SingleInstance instance(&engine);
    if (const auto status = instance.claim(QCoreApplication::arguments())) {
        say(QStringLiteral("NOT THE OFFICE"));
        return *status;
    }
    QObject::connect(&engine, &ExecutionEngine::phaseChanged, [&] { say(QStringLiteral("PHASE ") + engine.phaseName()); });
    QObject::connect(&instance, &SingleInstance::requestAnswered, [&](SingleInstance::Request request) {
        const bool minimized = window.windowStates() & Qt::WindowMinimized;
        say(QStringLiteral("ANSWERED %1 %2")
                .arg(request == SingleInstance::Request::Open ? QStringLiteral("open") : QStringLiteral("raise"),
                     minimized ? QStringLiteral("minimized") : QStringLiteral("shown")));
    });
    say(instance.isListening() ? QStringLiteral("READY") : QStringLiteral("DEAF"));
    return app.exec();
}

// The item of that name in the window's item tree, by its visual children.
QQuickItem *itemNamed(QQuickItem *item, const QString &name)
{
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
    static char demoArgument[] = "-AxwrightDemo";
    char *arguments[] = {argv[0], demoArgument, nullptr};
    int count = 2;
    return OfficeStart::run(count, arguments, [](QQmlApplicationEngine &engine) {
        QObject::connect(&SingleInstance::shared(), &SingleInstance::requestAnswered, [] { say(QStringLiteral("ANSWERED")); });
        QObject::connect(&engine, &QQmlApplicationEngine::objectCreated, [](QObject *object, const QUrl &) {
            auto *window = qobject_cast<QQuickWindow *>(object);
            if (!window)
                return;
            auto *looking = new QTimer(window);
            QObject::connect(looking, &QTimer::timeout, window, [window, looking] {
                auto *leave = itemNamed(window->contentItem(), QStringLiteral("leaveDemonstration"));
                if (!leave || !leave->isVisible() || !leave->isEnabled() || !window->isExposed())
                    return;
                looking->stop();
                const auto centre = leave->mapToScene(QPointF(leave->width() / 2, leave->height() / 2)).toPoint();
                QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre);
                if (!AxwrightDemo::isActive())
                    say(SingleInstance::shared().isListening() ? QStringLiteral("READY") : QStringLiteral("DEAF"));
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
    SingleInstance instance;
    return instance.claim(arguments).value_or(ranOnItsOwn);
}

} // namespace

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

    void theFirstLaunchListensForTheUserAlone();
    void aCrashedOfficeLeavesNothingInTheWay();
    void captureLaunchesRunOnTheirOwn();

    void handOff_data();
    void handOff();
    void aMinimizedOfficeComesBack();
    void captureLaunchDoesNotHandOff();
    void anOfficeThatDoesNotAnswer();
    void aDemonstrationLeftBesideAnOfficeHandsOver();
    void aDemonstrationLeftAloneBecomesTheOffice();
    void theBuiltOfficeHandsOff();
    void theBuiltOfficeAnswers();

private:
    QProcessEnvironment environment() const;
    bool startOffice(const QString &phase, const QStringList &extra = {}, const QString &mode = QStringLiteral("--office"));
    QString waitForLine(const QString &prefix, int timeoutMs = 20000);
    int second(const QStringList &arguments, QByteArray *standardError = nullptr);

    QTemporaryDir m_dir;
    QString m_runtime;
    std::unique_ptr<QProcess> m_office;
    QStringList m_officeLines;
};

void tst_SingleInstance::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

void tst_SingleInstance::init()
{
    // A runtime folder per case, private to the user as the desktop makes it.
    static int count = 0;
    m_runtime = m_dir.filePath(QStringLiteral("run%1").arg(++count));
    QVERIFY(QDir().mkpath(m_runtime));
    QVERIFY(QFile::setPermissions(m_runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    m_officeLines.clear();
}

void tst_SingleInstance::cleanup()
{
    if (m_office) {
        m_office->kill();
        m_office->waitForFinished();
        m_office.reset();
    }
}

void tst_SingleInstance::urlIn_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("url");
    const QString program = QStringLiteral("axwright");
    QTest::addRow("none") << QStringList{program} << QString();
    QTest::addRow("a plain URL") << QStringList{program, QStringLiteral("axwright://warrant")}
                                 << QStringLiteral("axwright://warrant");
    QTest::addRow("no slashes") << QStringList{program, QStringLiteral("axwright:open")} << QStringLiteral("axwright:open");
    QTest::addRow("upper-case scheme") << QStringList{program, QStringLiteral("AXWRIGHT://x")}
                                       << QStringLiteral("axwright://x");
    QTest::addRow("after other arguments")
        << QStringList{program, QStringLiteral("--verbose"), QStringLiteral("axwright://a"), QStringLiteral("axwright://b")}
        << QStringLiteral("axwright://a");
    QTest::addRow("another scheme") << QStringList{program, QStringLiteral("https://example.org")} << QString();
    QTest::addRow("a file") << QStringList{program, QStringLiteral("/home/someone/axwright.png")} << QString();
    QTest::addRow("scheme lookalike") << QStringList{program, QStringLiteral("axwrightx://y")} << QString();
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
    QCOMPARE(engine.phaseName(), phase);
    engine.setCeremonyShown(sheet);
    AxwrightDemo::setActive(demonstration);
    SingleInstance instance(&engine, m_runtime);
    const auto expected = AppShell::returnAction(demonstration, engine.phase(), sheet);

    QCOMPARE(instance.answer(SingleInstance::Request::Raise), AppShell::ReturnAction::Nothing);
    QCOMPARE(engine.phaseName(), phase);
    const auto action = instance.answer(SingleInstance::Request::Open);
    AxwrightDemo::setActive(false);
    QCOMPARE(action, expected);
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
    DemoBridge::setLeavingGuard([&] {
        ++asked;
        return mayLeave;
    });
    demo.leave();
    QCOMPARE(asked, 1);
    QVERIFY(AxwrightDemo::isActive());
    QCOMPARE(engine.phase(), Phase::roster());
    QVERIFY(!engine.roster().isEmpty());

    mayLeave = true;
    demo.leave();
    DemoBridge::setLeavingGuard({});
    QCOMPARE(asked, 2);
    QVERIFY(!AxwrightDemo::isActive());
    QCOMPARE(engine.phase(), Phase::credentials());
    QVERIFY(engine.roster().isEmpty());
}

void tst_SingleInstance::theFirstLaunchListensForTheUserAlone()
{
    SingleInstance instance(nullptr, m_runtime);
    QCOMPARE(instance.claim({QStringLiteral("axwright")}), std::nullopt);
    QVERIFY(instance.isListening());
    QVERIFY(QFile::exists(instance.lockPath()));
    const auto permissions = QFileInfo(instance.socketPath()).permissions();
    const auto others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther
                        | QFile::ExeOther;
    QVERIFY2(!(permissions & others), qPrintable(QString::number(int(permissions), 16)));

    // Anything that is not one of our requests is dropped without an answer.
    QLocalSocket stranger;
    stranger.connectToServer(instance.socketPath());
    QVERIFY(stranger.waitForConnected(5000));
    stranger.write("rm -rf /\n");
    QTRY_COMPARE_WITH_TIMEOUT(stranger.state(), QLocalSocket::UnconnectedState, 10000);
    QVERIFY(!stranger.readAll().contains("ok"));
}

void tst_SingleInstance::aCrashedOfficeLeavesNothingInTheWay()
{
    SingleInstance instance(nullptr, m_runtime);
    // The lock of a process that is gone, and the socket file it never removed.
    {
        QFile lock(instance.lockPath());
        QVERIFY(lock.open(QIODevice::WriteOnly));
        lock.write("2147483600\naxwright\n" + QSysInfo::machineHostName().toUtf8() + "\n");
        QFile socket(instance.socketPath());
        QVERIFY(socket.open(QIODevice::WriteOnly));
    }
    QCOMPARE(instance.claim({QStringLiteral("axwright"), QStringLiteral("axwright://x")}), std::nullopt);
    QVERIFY(instance.isListening());
}

void tst_SingleInstance::captureLaunchesRunOnTheirOwn()
{
    SingleInstance capture(nullptr, m_runtime);
    QCOMPARE(capture.claim({QStringLiteral("axwright"), QStringLiteral("-AxwrightDemo"), QStringLiteral("-AxwrightShot"),
                            QStringLiteral("x.png")}),
             std::nullopt);
    // Nothing taken that would keep a later office from starting.
    QVERIFY(!capture.isListening());
    QVERIFY(!QFile::exists(capture.lockPath()));
    SingleInstance office(nullptr, m_runtime);
    QCOMPARE(office.claim({QStringLiteral("axwright")}), std::nullopt);
    QVERIFY(office.isListening());
}

QProcessEnvironment tst_SingleInstance::environment() const
{
    auto environment = TestHome::environmentAt(m_dir.filePath(QStringLiteral("home")));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime);
    return environment;
}

bool tst_SingleInstance::startOffice(const QString &phase, const QStringList &extra, const QString &mode)
{
    m_office = std::make_unique<QProcess>();
    m_office->setProcessEnvironment(environment());
    m_office->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const QStringList arguments = phase.isEmpty() ? QStringList{mode} : QStringList{mode, phase};
    m_office->start(QCoreApplication::applicationFilePath(), arguments + extra);
    return m_office->waitForStarted(10000) && waitForLine(QStringLiteral("READY")) == QStringLiteral("READY");
}

// The office's next line that starts with prefix; every line read on the way is kept.
QString tst_SingleInstance::waitForLine(const QString &prefix, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    qsizetype seen = 0;
    while (clock.elapsed() < timeoutMs) {
        while (m_office->canReadLine())
            m_officeLines << QString::fromUtf8(m_office->readLine()).trimmed();
        for (; seen < m_officeLines.size(); ++seen) {
            if (m_officeLines.at(seen).startsWith(prefix))
                return m_officeLines.at(seen);
        }
        if (m_office->state() == QProcess::NotRunning)
            break;
        m_office->waitForReadyRead(200);
    }
    return {};
}

int tst_SingleInstance::second(const QStringList &arguments, QByteArray *standardError)
{
    QProcess launch;
    launch.setProcessEnvironment(environment());
    launch.start(QCoreApplication::applicationFilePath(), QStringList{QStringLiteral("--second")} + arguments);
    if (!launch.waitForFinished(30000)) {
        launch.kill();
        launch.waitForFinished();
        return -1;
    }
    if (standardError)
        *standardError = launch.readAllStandardError();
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

    const bool sheet = arguments.removeAll(QStringLiteral("@sheet")) > 0;
    QVERIFY(startOffice(phase, sheet ? QStringList{QStringLiteral("sheet")} : QStringList()));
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
    QVERIFY(m_officeLines.filter(QRegularExpression(QStringLiteral("^(PHASE|ANSWERED open)"))).isEmpty());
}

void tst_SingleInstance::anOfficeThatDoesNotAnswer()
{
    // A live process holds the lock but never listens: the later launch says so and ends.
    QLockFile held(QDir(m_runtime).filePath(QStringLiteral("axwright.lock")));
    QVERIFY(held.tryLock(0));
    QByteArray standardError;
    QCOMPARE(second({QStringLiteral("axwright://x")}, &standardError), 1);
    QVERIFY2(standardError.contains("already running"), standardError.constData());
}

void tst_SingleInstance::aDemonstrationLeftBesideAnOfficeHandsOver()
{
    QVERIFY(startOffice(QStringLiteral("roster")));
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
    QVERIFY(startOffice(QString(), {}, QStringLiteral("--demo")));
    // A later launch is answered by the process that left its demonstration, not run beside it.
    QCOMPARE(second({QStringLiteral("axwright://warrant")}), 0);
    QCOMPARE(waitForLine(QStringLiteral("ANSWERED")), QStringLiteral("ANSWERED"));
    QCOMPARE(m_office->state(), QProcess::Running);
}

void tst_SingleInstance::theBuiltOfficeHandsOff()
{
    const auto office = QDir(qEnvironmentVariable("AXWRIGHT_BIN_DIR", QCoreApplication::applicationDirPath()))
                            .filePath(QStringLiteral("axwright"));
    QVERIFY2(QFile::exists(office), "build the axwright target first");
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
    const auto socket = QDir(m_runtime).filePath(QStringLiteral("axwright.socket"));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(socket), 20000);

    const auto run = [&](const QStringList &arguments, int *status) {
        QProcess launch;
        launch.setProcessEnvironment(environment());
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
    first.kill();
    first.waitForFinished();
}

int main(int argc, char *argv[])
{
    if (argc > 2 && QByteArray(argv[1]) == "--office")
        return runOffice(argc, argv);
    if (argc > 1 && QByteArray(argv[1]) == "--second")
        return runSecond(argc, argv);
    if (argc > 1 && QByteArray(argv[1]) == "--demo")
        return runDemo(argc, argv);
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    tst_SingleInstance test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_singleinstance.moc"
