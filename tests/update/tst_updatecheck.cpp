#include "support/RecordingWorkspace.h"
#include "support/TestCourt.h"
#include "support/TestHome.h"
#include "update/UpdateCheck.h"

#include <QDateTime>
#include <QNetworkInterface>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace std::chrono_literals;
using Answer = TestCourt::Answer;

namespace {

const QByteArray manifestPath = "/v1/axwright/latest";
const auto lastCheckKey = QStringLiteral("lastUpdateCheck");

double nowSeconds()
{
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

QByteArray manifestJson(const QString &version, const QString &url = QStringLiteral("https://cantorex.app/axwright"))
{
    const QString shape = QString::fromLatin1(R"({"version":"%1","url":"%2","notes":"Sharper."})");
    return shape.arg(version, url).toUtf8();
}

} // namespace

// The daily question for a newer release, asked of a real court on 127.0.0.1.
class TestUpdateCheck : public QObject
{
    Q_OBJECT

    TestHome m_home;
    std::unique_ptr<TestCourt> m_court;
    std::unique_ptr<UpdateCheck> m_check;

    static void setLastCheck(std::optional<double> seconds)
    {
        QSettings settings;
        if (seconds)
            settings.setValue(lastCheckKey, *seconds);
        else
            settings.remove(lastCheckKey);
    }

    static double lastCheck() { return QSettings().value(lastCheckKey, 0.0).toDouble(); }

    // Runs one check that is due and waits until its answer has been dealt with.
    void checkNow(const Answer &answer)
    {
        m_court->enqueue(manifestPath, answer);
        const auto before = m_court->requestCount();
        setLastCheck(0);
        m_check->checkIfDue();
        QVERIFY(m_court->waitForRequests(int(before) + 1));
        QTest::qWait(300);
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_home.isValid()); }

    void init()
    {
        m_court = std::make_unique<TestCourt>();
        QVERIFY(m_court->listen());
        m_check = std::make_unique<UpdateCheck>();
        m_check->setBaseURL(m_court->baseURL());
        m_check->setRunningVersion(QStringLiteral("1.4"));
        setLastCheck(std::nullopt);
    }

    void cleanup()
    {
        m_check.reset();
        m_court.reset();
    }

    void decode_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("decodes");
        QTest::addColumn<QString>("notes"); // "(none)" for none
        QTest::addRow("all three") << QByteArray(R"({"version":"2","url":"https:\/\/x\/y","notes":"n"})") << true << "n";
        QTest::addRow("no notes") << QByteArray(R"({"version":"2","url":"https:\/\/x\/y"})") << true << "(none)";
        QTest::addRow("null notes") << QByteArray(R"({"version":"2","url":"https:\/\/x\/y","notes":null})") << true
                                    << "(none)";
        QTest::addRow("extra keys") << QByteArray(R"({"version":"2","url":"u","size":9})") << true << "(none)";
        QTest::addRow("no url") << QByteArray(R"({"version":"2","notes":"n"})") << false << "";
        QTest::addRow("no version") << QByteArray(R"({"url":"https:\/\/x\/y"})") << false << "";
        QTest::addRow("version is a number") << QByteArray(R"({"version":2,"url":"https:\/\/x\/y"})") << false << "";
        QTest::addRow("url is null") << QByteArray(R"({"version":"2","url":null})") << false << "";
        QTest::addRow("notes is a number") << QByteArray(R"({"version":"2","url":"u","notes":3})") << false << "";
        QTest::addRow("not JSON") << QByteArray("version=2") << false << "";
        QTest::addRow("an array") << QByteArray(R"([{"version":"2","url":"u"}])") << false << "";
        QTest::addRow("empty") << QByteArray() << false << "";
    }

    void decode()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, decodes);
        QFETCH(QString, notes);
        const auto manifest = UpdateCheck::Manifest::decode(json);
        QCOMPARE(manifest.has_value(), decodes);
        if (decodes)
            QCOMPARE(manifest->notes.value_or(QStringLiteral("(none)")), notes);
    }

    void aCheckIsDueOnceADay_data()
    {
        QTest::addColumn<std::optional<double>>("secondsAgo"); // none: never checked
        QTest::addColumn<bool>("asks");
        QTest::addRow("never checked") << std::optional<double>() << true;
        QTest::addRow("86399 seconds ago") << std::optional<double>(86399) << false;
        QTest::addRow("86400 seconds ago") << std::optional<double>(86400) << true;
        QTest::addRow("a week ago") << std::optional<double>(7 * 86400) << true;
        QTest::addRow("an hour in the future") << std::optional<double>(-3600) << false;
        QTest::addRow("two days in the future") << std::optional<double>(-2 * 86400) << false;
    }

    // When due, the stamp is renewed before the court has answered.
    void aCheckIsDueOnceADay()
    {
        QFETCH(std::optional<double>, secondsAgo);
        QFETCH(bool, asks);
        m_court->setDefault(manifestPath, Answer::json(200, manifestJson(QStringLiteral("2.0"))).after(1500ms));
        const double start = nowSeconds();
        const auto stamp = secondsAgo ? std::optional(start - *secondsAgo) : std::nullopt;
        setLastCheck(stamp);
        m_check->checkIfDue();
        if (!asks) {
            QTest::qWait(400);
            QCOMPARE(m_court->connectionCount(), 0);
            QCOMPARE(lastCheck(), stamp.value_or(0));
            return;
        }
        QVERIFY(m_court->waitForRequests(1));
        QVERIFY(!m_check->hasAvailable());
        QVERIFY(lastCheck() >= start);
        QVERIFY(lastCheck() <= nowSeconds());
        QTRY_VERIFY_WITH_TIMEOUT(m_check->hasAvailable(), 10000);
        QCOMPARE(m_court->requestCount(), 1);
        const auto request = m_court->requests().constFirst();
        QCOMPARE(request.method, QByteArray("GET"));
        QCOMPARE(request.path, manifestPath);
        QVERIFY(!request.hasHeader("x-axwright-token"));
        QVERIFY(request.body.isEmpty());

        // Asked again at once: not due.
        m_check->checkIfDue();
        QTest::qWait(300);
        QCOMPARE(m_court->requestCount(), 1);
    }

    void whatIsOffered_data()
    {
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<bool>("offered");
        QTest::addRow("the running version") << Answer::json(200, manifestJson("1.4")) << false;
        QTest::addRow("a lower version") << Answer::json(200, manifestJson("1.3")) << true;
        QTest::addRow("a higher version") << Answer::json(200, manifestJson("1.5")) << true;
        QTest::addRow("same digits, other text") << Answer::json(200, manifestJson("1.4.0")) << true;
        QTest::addRow("an empty version") << Answer::json(200, manifestJson("")) << false;
        QTest::addRow("an http page") << Answer::json(200, manifestJson("2.0", "http://cantorex.app/axwright")) << false;
        QTest::addRow("a page that does not parse") << Answer::json(200, manifestJson("2.0", "https://can torex.app"))
                                                    << false;
        QTest::addRow("a page without a scheme") << Answer::json(200, manifestJson("2.0", "cantorex.app/axwright"))
                                                 << false;
        QTest::addRow("a javascript page") << Answer::json(200, manifestJson("2.0", "javascript:alert(1)")) << false;
        QTest::addRow("https in capitals") << Answer::json(200, manifestJson("2.0", "HTTPS://cantorex.app/a")) << true;
        QTest::addRow("status 500") << Answer::json(500, manifestJson("2.0")) << false;
        QTest::addRow("status 201") << Answer::json(201, manifestJson("2.0")) << false;
        QTest::addRow("no url") << Answer::json(200, R"({"version":"2.0"})") << false;
        QTest::addRow("not JSON") << Answer::json(200, "<html>") << false;
        QTest::addRow("dropped") << Answer::dropped() << false;
        QTest::addRow("cut short") << Answer::garbage("HTTP/1.1 200 OK\r\nContent-Length: 99\r\n\r\n" + manifestJson("2.0"))
                                   << false;
    }

    void whatIsOffered()
    {
        QFETCH(Answer, answer);
        QFETCH(bool, offered);
        checkNow(answer);
        if (offered)
            QTRY_VERIFY(m_check->hasAvailable());
        QCOMPARE(m_check->hasAvailable(), offered);
    }

    void theApplicationsOwnVersionIsTheRunningOne()
    {
        QCoreApplication::setApplicationVersion(QStringLiteral("3.1"));
        UpdateCheck check;
        check.setBaseURL(m_court->baseURL());
        m_court->enqueue(manifestPath, Answer::json(200, manifestJson("3.1")));
        setLastCheck(0);
        check.checkIfDue();
        QVERIFY(m_court->waitForRequests(1));
        QTest::qWait(300);
        QVERIFY(!check.hasAvailable());
    }

    // An offer is only ever replaced by a newer one, never taken back.
    void anOfferStays()
    {
        QSignalSpy changes(m_check.get(), &UpdateCheck::availableChanged);
        checkNow(Answer::json(200, manifestJson("1.5")));
        QTRY_COMPARE(m_check->availableVersion(), QStringLiteral("1.5"));
        checkNow(Answer::json(200, manifestJson("1.4")));
        checkNow(Answer::plain(500));
        QCOMPARE(m_check->availableVersion(), QStringLiteral("1.5"));
        checkNow(Answer::json(200, manifestJson("1.6")));
        QTRY_COMPARE(m_check->availableVersion(), QStringLiteral("1.6"));
        QCOMPARE(changes.size(), 2);
        QCOMPARE(m_check->available()->notes, QStringLiteral("Sharper."));
    }

    void fetchOpensTheOfferedPageEachTime()
    {
        RecordingWorkspace workspace;
        m_check->fetch();
        QVERIFY(workspace.calls().isEmpty());

        checkNow(Answer::json(200, manifestJson("2.0", "https://cantorex.app/axwright/2.0")));
        QTRY_VERIFY(m_check->hasAvailable());
        m_check->fetch();
        m_check->fetch();
        QCOMPARE(workspace.arguments(QStringLiteral("openURL")),
                 QStringList({QStringLiteral("https://cantorex.app/axwright/2.0"),
                              QStringLiteral("https://cantorex.app/axwright/2.0")}));
        QCOMPARE(workspace.calls().size(), 2);
        QVERIFY(m_check->hasAvailable());
    }

    void theEndpointFollowsTheCourt()
    {
        m_check->setBaseURL(QUrl(QStringLiteral("https://court.cantorex.app")));
        QCOMPARE(m_check->endpoint(), QUrl(QStringLiteral("https://court.cantorex.app/v1/axwright/latest")));
        m_check->setBaseURL(QUrl(QStringLiteral("http://example.com")));
        QVERIFY(m_check->endpoint().isEmpty());
    }

    // A court in the clear elsewhere (here: this machine under its network address) is never asked;
    // the check counts as failed and waits a day like any other.
    void aCourtElsewhereInTheClearIsNeverAsked()
    {
        m_court = std::make_unique<TestCourt>();
        QVERIFY(m_court->listen(QHostAddress::AnyIPv4));
        const auto addresses = QNetworkInterface::allAddresses();
        const auto own = std::find_if(addresses.begin(), addresses.end(), [](const QHostAddress &address) {
            return address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback();
        });
        if (own == addresses.end())
            QSKIP("This machine has no network address but loopback.");
        m_court->setDefault(manifestPath, Answer::json(200, manifestJson("2.0")));
        m_check->setBaseURL(QUrl(QStringLiteral("http://%1:%2").arg(own->toString()).arg(m_court->port())));
        const double start = nowSeconds();
        setLastCheck(0);
        m_check->checkIfDue();
        QTest::qWait(500);
        QCOMPARE(m_court->connectionCount(), 0);
        QVERIFY(!m_check->hasAvailable());
        QVERIFY(lastCheck() >= start);
    }

    void aCheckGoneWhileWaitingIsSafe()
    {
        m_court->setDefault(manifestPath, Answer::never());
        setLastCheck(0);
        m_check->checkIfDue();
        QVERIFY(m_court->waitForRequests(1));
        m_check.reset();
        QTest::qWait(100);
    }
};

QTEST_GUILESS_MAIN(TestUpdateCheck)
#include "tst_updatecheck.moc"
