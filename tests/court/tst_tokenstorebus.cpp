#include "court/TokenStore.h"
#include "court/WarrantOffice.h"
#include "support/CourtTexts.h"
#include "support/TestCourt.h"
#include "support/TestHome.h"

#include <QCoroTask>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <sys/stat.h>

using Answer = TestCourt::Answer;

namespace {

const auto secretService = QStringLiteral("org.freedesktop.secrets");

// A secret store that is there and refuses everything it is asked, with the error it was given.
class RefusingSecretStore final : public QDBusVirtualObject
{
public:
    explicit RefusingSecretStore(QString error) : m_error(std::move(error)) {}

    QString introspect(const QString &) const override { return {}; }
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        ++asked;
        connection.send(message.createErrorReply(m_error, QStringLiteral("This store keeps nothing today.")));
        return true;
    }

    int asked = 0;

private:
    QString m_error;
};

mode_t modeOf(const QString &path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return info.st_mode & 07777;
}

} // namespace

// The token store with the real keychain on a session bus of the test's own: one on which no secret
// store exists at all, and one on which a secret store answers but refuses.
class TestTokenStoreBus : public QObject
{
    Q_OBJECT

    TestHome m_home;
    QProcess m_bus;
    std::unique_ptr<TestCourt> m_court;
    std::unique_ptr<RefusingSecretStore> m_refusing;

    static std::unique_ptr<TokenStore> store()
    {
        return std::make_unique<TokenStore>(QStringLiteral("Axwright-bus-test"), QStringLiteral("court-token"));
    }

    static QString configFolder() { return QFileInfo(store()->filePath()).absolutePath(); }

    // A file where the config folder should be: the private file has nowhere to go.
    static bool blockConfigFolder()
    {
        if (!QDir(configFolder()).removeRecursively())
            return false;
        QFile obstacle(configFolder());
        return obstacle.open(QIODevice::WriteOnly) && obstacle.write("not a folder") > 0;
    }

    void startRefusing(const QString &error)
    {
        auto bus = QDBusConnection::sessionBus();
        m_refusing = std::make_unique<RefusingSecretStore>(error);
        QVERIFY(bus.registerVirtualObject(QStringLiteral("/"), m_refusing.get(), QDBusConnection::SubPath));
        QVERIFY(bus.registerService(secretService));
    }

    // Swears against the test court, which grants a well-formed token.
    std::unique_ptr<WarrantOffice> swornOffice(TokenStore &kept)
    {
        auto office = std::make_unique<WarrantOffice>(&kept);
        office->setBaseURL(m_court->baseURL());
        QSignalSpy tokens(office.get(), &WarrantOffice::tokenChanged);
        QCoro::waitFor(office->swear(QStringLiteral("abc12")));
        m_tokenChanges = int(tokens.size());
        return office;
    }

    int m_tokenChanges = 0;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        // A bus that can start nothing: no secret store is there unless this test puts one there.
        const auto config = m_home.filePath(QStringLiteral("bus.conf"));
        QFile file(config);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                                  " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                                  "<busconfig><type>session</type><listen>unix:dir=%1</listen><auth>EXTERNAL</auth>\n"
                                  "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                                  "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n")
                       .arg(m_home.path())
                       .toUtf8());
        file.close();
        m_bus.start(QStringLiteral("dbus-daemon"),
                    {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        QVERIFY2(m_bus.waitForStarted(), "dbus-daemon does not start");
        while (!m_bus.canReadLine())
            QVERIFY2(m_bus.waitForReadyRead(), "dbus-daemon gives no address");
        const auto address = m_bus.readLine().trimmed();
        QVERIFY(!address.isEmpty());
        // Before anything in this process has reached for the session bus, so that all of it uses this one.
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
        QVERIFY(QDBusConnection::sessionBus().isConnected());
        QVERIFY(!QDBusConnection::sessionBus().interface()->isServiceRegistered(secretService));
    }

    void cleanupTestCase()
    {
        m_bus.terminate();
        m_bus.waitForFinished();
    }

    void init()
    {
        m_court = std::make_unique<TestCourt>();
        QVERIFY(m_court->listen());
        m_court->setDefault(claimPath, Answer::json(200, R"({"token":"granted-on-a-bus"})"));
        m_court->setDefault(fetchPath, Answer::json(200, R"({"warrant":null})"));
    }

    void cleanup()
    {
        auto bus = QDBusConnection::sessionBus();
        if (m_refusing) {
            bus.unregisterService(secretService);
            bus.unregisterObject(QStringLiteral("/"), QDBusConnection::UnregisterTree);
            m_refusing.reset();
        }
        QFile::remove(configFolder());
        QDir(configFolder()).removeRecursively();
        m_court.reset();
    }

    // With no secret store on the bus the token goes to the private file, and comes back from it.
    void noSecretStoreKeepsTheTokenInThePrivateFile()
    {
        auto office = swornOffice(*store());
        QCOMPARE(office->fault(), std::nullopt);
        QCOMPARE(office->token(), QStringLiteral("granted-on-a-bus"));
        const auto again = store();
        QCOMPARE(QCoro::waitFor(again->read()), QStringLiteral("granted-on-a-bus"));
        QCOMPARE(again->lastPlace(), TokenStore::Place::File);
        QCOMPARE(modeOf(again->filePath()), mode_t(0600));
    }

    // No secret store, and no folder for the file: the court's token is kept nowhere, so the
    // office is not sworn and says why.
    void keptNowhereIsNoPairing()
    {
        QVERIFY(blockConfigFolder());
        const auto kept = store();
        QVERIFY(!QCoro::waitFor(kept->write(QStringLiteral("anything"))));
        QCOMPARE(kept->lastPlace(), TokenStore::Place::Nowhere);

        auto office = swornOffice(*kept);
        QCOMPARE(office->fault(), faultNotKept);
        QCOMPARE(office->token(), std::nullopt);
        QVERIFY(!office->hasToken());
        QVERIFY(!office->swearing());
        QCOMPARE(m_tokenChanges, 0);
        QCOMPARE(m_court->requests(claimPath).size(), 1);
        QCOMPARE(m_court->requests(fetchPath).size(), 0);
        // Nor is it sworn at the next launch.
        QCOMPARE(QCoro::waitFor(store()->read()), std::nullopt);
    }

    void aRefusingSecretStoreNeverSendsTheTokenToTheFile_data()
    {
        QTest::addColumn<QString>("error");
        QTest::addRow("locked") << QStringLiteral("org.freedesktop.Secret.Error.IsLocked");
        QTest::addRow("denied") << QStringLiteral("org.freedesktop.DBus.Error.AccessDenied");
        QTest::addRow("failing") << QStringLiteral("org.freedesktop.DBus.Error.Failed");
    }

    // The store is there: whatever it answers, the token is not put in the clear-text file instead.
    void aRefusingSecretStoreNeverSendsTheTokenToTheFile()
    {
        QFETCH(QString, error);
        startRefusing(error);
        if (QTest::currentTestFailed())
            return;
        const auto kept = store();
        QVERIFY(!QCoro::waitFor(kept->write(QStringLiteral("refused-token"))));
        QVERIFY(m_refusing->asked > 0);
        QCOMPARE(kept->lastPlace(), TokenStore::Place::Nowhere);
        QVERIFY(!QFile::exists(kept->filePath()));

        auto office = swornOffice(*kept);
        QCOMPARE(office->fault(), faultNotKept);
        QVERIFY(!office->hasToken());
        QCOMPARE(m_tokenChanges, 0);
        QVERIFY(!QFile::exists(kept->filePath()));
        QCOMPARE(m_court->requests(fetchPath).size(), 0);
    }
};

QTEST_GUILESS_MAIN(TestTokenStoreBus)
#include "tst_tokenstorebus.moc"
