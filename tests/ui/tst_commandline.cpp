// The office's own flags: which launches only ask for help or the version, and, as real processes,
// that those print and end without a window or a word to a running office, while every other
// argument still reaches the hand-off of an axwright: URL.
//
// The running office is played by this test: it owns the office's name on a session bus of its own
// (a dbus-daemon it starts) and answers org.freedesktop.Application there, as the office does.

#include "CommandLine.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDir>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

Q_DECLARE_METATYPE(CommandLine::Request)

// The running office as the bus sees it: what it was asked, as "raise" or "open <link>".
class FakeOffice : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")

public:
    QByteArrayList requests;

public Q_SLOTS:
    Q_SCRIPTABLE void Activate(const QVariantMap &) { requests << "raise"; }
    Q_SCRIPTABLE void Open(const QStringList &uris, const QVariantMap &)
    {
        requests << "open " + uris.join(QLatin1Char(' ')).toUtf8();
    }
};

class tst_CommandLine : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_runtime;
    QProcess m_bus;
    QString m_busAddress;
    FakeOffice m_office;
    QByteArrayList &m_requests = m_office.requests;

    [[nodiscard]] QProcessEnvironment environment(const QString &platform) const
    {
        auto environment = QProcessEnvironment::systemEnvironment();
        const auto home = m_dir.filePath(QStringLiteral("home"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
        environment.insert(QStringLiteral("HOME"), home);
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
        environment.insert(QStringLiteral("XDG_STATE_HOME"), home + QStringLiteral("/.local/state"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime);
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_busAddress);
        environment.insert(QStringLiteral("AXWRIGHT_COURT_URL"), QStringLiteral("http://127.0.0.1:9"));
        environment.insert(QStringLiteral("AXWRIGHT_MUSIC_LIBRARY"), home + QStringLiteral("/library.sqlite"));
        return environment;
    }

    [[nodiscard]] static QString office()
    {
        return QDir(qEnvironmentVariable("AXWRIGHT_BIN_DIR", QCoreApplication::applicationDirPath()))
            .filePath(QStringLiteral("axwright"));
    }

    struct Ended
    {
        bool finished = false;
        QProcess::ExitStatus status = QProcess::CrashExit;
        int code = -1;
        QString output;
    };

    // Runs the office with these arguments while this test's event loop answers on the bus.
    Ended launch(const QStringList &arguments, const QString &platform)
    {
        QProcess process;
        process.setProcessEnvironment(environment(platform));
        QSignalSpy finished(&process, &QProcess::finished);
        process.start(office(), arguments);
        Ended ended;
        ended.finished = process.waitForStarted(30000) && (finished.size() > 0 || finished.wait(60000));
        if (!ended.finished) {
            process.kill();
            process.waitForFinished();
            return ended;
        }
        ended.status = process.exitStatus();
        ended.code = process.exitCode();
        ended.output = QString::fromUtf8(process.readAllStandardOutput());
        return ended;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_runtime = m_dir.filePath(QStringLiteral("run"));
        QVERIFY(QDir().mkpath(m_runtime));
        QVERIFY(QFile::setPermissions(m_runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        // A bus of this test's own, which can start nothing, so no launch here meets the suite's.
        const auto config = m_dir.filePath(QStringLiteral("bus.conf"));
        QFile file(config);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                                  " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                                  "<busconfig><type>session</type><listen>unix:dir=%1</listen><auth>EXTERNAL</auth>\n"
                                  "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                                  "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n")
                       .arg(m_dir.path())
                       .toUtf8());
        file.close();
        m_bus.start(QStringLiteral("dbus-daemon"),
                    {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        QVERIFY2(m_bus.waitForStarted(), "dbus-daemon does not start");
        while (!m_bus.canReadLine())
            QVERIFY2(m_bus.waitForReadyRead(), "dbus-daemon gives no address");
        m_busAddress = QString::fromUtf8(m_bus.readLine().trimmed());
        QVERIFY(!m_busAddress.isEmpty());
        // The running office: its name and its interface on that bus.
        auto bus = QDBusConnection::connectToBus(m_busAddress, QStringLiteral("office"));
        QVERIFY(bus.isConnected());
        QVERIFY(bus.registerObject(QStringLiteral("/app/cantorex/Axwright"), &m_office, QDBusConnection::ExportScriptableSlots));
        QVERIFY(bus.registerService(QStringLiteral("app.cantorex.Axwright")));
    }

    void cleanupTestCase()
    {
        QDBusConnection::disconnectFromBus(QStringLiteral("office"));
        m_bus.terminate();
        m_bus.waitForFinished();
    }

    void init() { m_requests.clear(); }

    void requestIn_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<CommandLine::Request>("request");
        using R = CommandLine::Request;
        QTest::addRow("nothing") << QStringList{} << R::Run;
        QTest::addRow("--help") << QStringList{"--help"} << R::Help;
        QTest::addRow("-h") << QStringList{"-h"} << R::Help;
        QTest::addRow("--help-all") << QStringList{"--help-all"} << R::Help;
        QTest::addRow("--version") << QStringList{"--version"} << R::Version;
        QTest::addRow("-v") << QStringList{"-v"} << R::Version;
        QTest::addRow("help before version") << QStringList{"--version", "--help"} << R::Help;
        QTest::addRow("help among unknown ones") << QStringList{"--frobnicate", "axwright:court", "--help"} << R::Help;
        // Read letter by letter, each of these would hold an "h" or a "v".
        QTest::addRow("demonstration") << QStringList{"-AxwrightDemo"} << R::Run;
        QTest::addRow("capture")
            << QStringList{"-AxwrightDemo", "-AxwrightShotScene", "aftermath", "-AxwrightShot", "/tmp/shot.png"} << R::Run;
        QTest::addRow("URL") << QStringList{"axwright://warrant/served?x=1"} << R::Run;
        QTest::addRow("unknown flags and a URL") << QStringList{"--frobnicate", "-hv=3x", "axwright:court"} << R::Run;
        QTest::addRow("help after --") << QStringList{"--", "--help"} << R::Run;
        QTest::addRow("a value that is no flag") << QStringList{"-AxwrightShot", "help.png"} << R::Run;
    }

    void requestIn()
    {
        QFETCH(QStringList, arguments);
        QFETCH(CommandLine::Request, request);
        QCOMPARE(CommandLine::requestIn(QStringList{QStringLiteral("axwright")} + arguments), request);
    }

    void helpNamesTheOfficesArguments()
    {
        const auto text = CommandLine::helpText();
        for (const auto *word : {"--help", "--version", "-AxwrightDemo", "-AxwrightShotScene <scene>",
                                 "-AxwrightShot <file>", "[url]"})
            QVERIFY2(text.contains(QLatin1String(word)), word);
        QVERIFY(!text.contains(QLatin1String("--AxwrightDemo")));
    }

    // The platform named here does not exist: a launch that opened anything of the desktop would
    // end in Qt's fatal "no platform plugin" instead of a clean exit.
    void flagsPrintAndEnd_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("printed");
        const auto usage = QStringLiteral("Usage: ");
        const auto version = QStringLiteral("The Axwright %1\n").arg(QStringLiteral(AXWRIGHT_VERSION));
        QTest::addRow("--help") << QStringList{"--help"} << usage;
        QTest::addRow("-h") << QStringList{"-h"} << usage;
        QTest::addRow("--version") << QStringList{"--version"} << version;
        QTest::addRow("-v") << QStringList{"-v"} << version;
        QTest::addRow("help with a URL") << QStringList{"axwright:court", "--help"} << usage;
        QTest::addRow("version in a demonstration") << QStringList{"-AxwrightDemo", "--version"} << version;
    }

    void flagsPrintAndEnd()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, printed);
        const auto ended = launch(arguments, QStringLiteral("no-such-platform"));
        QVERIFY(ended.finished);
        QCOMPARE(ended.status, QProcess::NormalExit);
        QCOMPARE(ended.code, 0);
        QVERIFY2(ended.output.startsWith(printed), qPrintable(ended.output));
        QVERIFY(m_requests.isEmpty());
    }

    // Arguments the office does not know never stand between a link and the running office.
    void unknownArgumentsStillHandOver_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("request");
        QTest::addRow("flag before the URL") << QStringList{"--frobnicate", "axwright:court"} << QByteArray("open axwright:court");
        QTest::addRow("flag after the URL")
            << QStringList{"axwright://warrant/served?x=1", "--frobnicate=3"} << QByteArray("open axwright://warrant/served?x=1");
        QTest::addRow("letters of help and version")
            << QStringList{"-hv3", "axwright:court"} << QByteArray("open axwright:court");
        QTest::addRow("no URL") << QStringList{"--frobnicate"} << QByteArray("raise");
    }

    void unknownArgumentsStillHandOver()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, request);
        const auto ended = launch(arguments, QStringLiteral("offscreen"));
        QVERIFY(ended.finished);
        QCOMPARE(ended.status, QProcess::NormalExit);
        QCOMPARE(ended.code, 0);
        QCOMPARE(m_requests, QByteArrayList{request});
    }
};

QTEST_GUILESS_MAIN(tst_CommandLine)
#include "tst_commandline.moc"
