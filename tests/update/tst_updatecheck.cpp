#include "court/CourtLink.h"
#include "support/LogCapture.h"
#include "support/RecordingWorkspace.h"
#include "support/TestCertificates.h"
#include "support/TestCourt.h"
#include "support/TestHome.h"
#include "update/UpdateCheck.h"
#include "update/UpdateStamp.h"

#include <QDateTime>
#include <QFile>
#include <QNetworkInterface>
#include <QSettings>
#include <QSignalSpy>
#include <QSslSocket>
#include <QTest>

#include <cmath>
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
        if (seconds)
            UpdateStamp::write(*seconds);
        else
            UpdateStamp::clear();
    }

    static double lastCheck() { return UpdateStamp::read(); }

    // The stamp as the state file holds it, read past UpdateStamp.
    static std::optional<double> stateFileStamp()
    {
        QSettings state(UpdateStamp::filePath(), QSettings::IniFormat);
        return state.contains(lastCheckKey) ? std::optional(state.value(lastCheckKey).toDouble()) : std::nullopt;
    }

    // Runs one check that is due and waits until its answer has been dealt with.
    void checkNow(const Answer &answer)
    {
        m_court->enqueue(manifestPath, answer);
        const auto before = m_court->requestCount();
        QSignalSpy ended(m_check.get(), &UpdateCheck::checkEnded);
        setLastCheck(0);
        m_check->checkIfDue();
        QVERIFY(m_court->waitForRequests(int(before) + 1));
        QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, 30000);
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
        CourtLink::setTestSeam(std::nullopt);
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
        QTest::addRow("a millisecond short of a day") << std::optional<double>(86399.999) << false;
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
        // The check's clock stands still, so the boundary is exact however slow the machine.
        const double start = std::floor(nowSeconds());
        m_check->setClock([start] { return start; });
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
        QCOMPARE(lastCheck(), start);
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
        QTest::addRow("status 304") << Answer::json(304, manifestJson("2.0")) << false;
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

    // Only a secure page on a named host is offered to the browser.
    void whichPagesAreOffered_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<bool>("offered");
        QTest::addRow("https with a host") << "https://cantorex.app/axwright" << true;
        QTest::addRow("https with port, query and fragment") << "https://cantorex.app:8443/a?v=2#notes" << true;
        QTest::addRow("https on an IPv6 host") << "https://[2001:db8::1]/axwright" << true;
        QTest::addRow("https and a bare word") << "https:evil" << false;
        QTest::addRow("https and an empty host") << "https:///etc/passwd" << false;
        QTest::addRow("https and nothing") << "https://" << false;
        QTest::addRow("the scheme alone") << "https:" << false;
        QTest::addRow("https with a user") << "https://user@cantorex.app/axwright" << false;
        QTest::addRow("a host dressed as a user") << "https://cantorex.app@evil.example/axwright" << false;
        QTest::addRow("https with a password") << "https://u:secret@cantorex.app/" << false;
        QTest::addRow("a file") << "file:///etc/passwd" << false;
        QTest::addRow("ftp") << "ftp://cantorex.app/axwright" << false;
        QTest::addRow("no scheme, two slashes") << "//cantorex.app/axwright" << false;
    }

    void whichPagesAreOffered()
    {
        QFETCH(QString, page);
        QFETCH(bool, offered);
        checkNow(Answer::json(200, manifestJson(QStringLiteral("2.0"), page)));
        QCOMPARE(m_check->hasAvailable(), offered);
        if (!offered)
            return;
        RecordingWorkspace workspace;
        m_check->fetch();
        QCOMPARE(workspace.arguments(QStringLiteral("openURL")), QStringList{QUrl(page).toString()});
    }

    // A redirect is an answer other than 200: it is never followed, so no request leaves for the
    // place it names, and its body is not read as a manifest.
    void aRedirectIsNotFollowed_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("location"); // %1: the other court's port
        const auto elsewhere = QStringLiteral("http://127.0.0.1:%1/v1/axwright/latest");
        QTest::addRow("302 to plain http on another port") << 302 << elsewhere;
        QTest::addRow("301 to plain http on another port") << 301 << elsewhere;
        QTest::addRow("303 to plain http on another port") << 303 << elsewhere;
        QTest::addRow("307 to plain http on another port") << 307 << elsewhere;
        QTest::addRow("308 to plain http on another port") << 308 << elsewhere;
        QTest::addRow("302 to https on another port") << 302 << "https://127.0.0.1:%1/v1/axwright/latest";
        QTest::addRow("302 to another path of the same court") << 302 << "/v1/axwright/elsewhere";
    }

    void aRedirectIsNotFollowed()
    {
        QFETCH(int, status);
        QFETCH(QString, location);
        TestCourt other;
        QVERIFY(other.listen());
        other.setDefault(manifestPath, Answer::json(200, manifestJson("2.0")));
        m_court->setDefault("/v1/axwright/elsewhere", Answer::json(200, manifestJson("2.0")));
        const auto target = location.contains(QLatin1String("%1")) ? location.arg(other.port()) : location;
        checkNow(Answer::json(status, manifestJson("3.0")).withHeader("Location", target.toUtf8()));
        QCOMPARE(other.connectionCount(), 0);
        QCOMPARE(other.requestCount(), 0);
        QCOMPARE(m_court->requestCount(), 1);
        QVERIFY(!m_check->hasAvailable());
    }

    void theApplicationsOwnVersionIsTheRunningOne()
    {
        QCoreApplication::setApplicationVersion(QStringLiteral("3.1"));
        UpdateCheck check;
        check.setBaseURL(m_court->baseURL());
        m_court->enqueue(manifestPath, Answer::json(200, manifestJson("3.1")));
        QSignalSpy ended(&check, &UpdateCheck::checkEnded);
        setLastCheck(0);
        check.checkIfDue();
        QVERIFY(m_court->waitForRequests(1));
        QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, 30000);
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

    // The manifest is asked of the same courts as the warrant: https, or this machine's loopback.
    void theEndpointFollowsTheCourt_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("endpoint"); // empty: none
        QTest::addRow("the built-in court") << "https://court.cantorex.app" << "https://court.cantorex.app/v1/axwright/latest";
        QTest::addRow("https with a path") << "https://court.example/api/" << "https://court.example/api/v1/axwright/latest";
        QTest::addRow("http on 127.0.0.1") << "http://127.0.0.1:8080" << "http://127.0.0.1:8080/v1/axwright/latest";
        QTest::addRow("http on ::1") << "http://[::1]:8080" << "http://[::1]:8080/v1/axwright/latest";
        QTest::addRow("http elsewhere") << "http://example.com" << "";
        QTest::addRow("https without a host") << "https:court" << "";
        QTest::addRow("ftp") << "ftp://court.example" << "";
        QTest::addRow("nothing") << "" << "";
    }

    void theEndpointFollowsTheCourt()
    {
        QFETCH(QString, base);
        QFETCH(QString, endpoint);
        m_check->setBaseURL(QUrl(base));
        QCOMPARE(m_check->endpoint(), endpoint.isEmpty() ? QUrl() : QUrl(endpoint));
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
        QSignalSpy ended(m_check.get(), &UpdateCheck::checkEnded);
        setLastCheck(0);
        m_check->checkIfDue();
        QTest::qWait(500);
        QCOMPARE(ended.size(), 1);
        QCOMPARE(m_court->connectionCount(), 0);
        QVERIFY(!m_check->hasAvailable());
        QVERIFY(lastCheck() >= start);
    }

    // The stamp is state: it lives in the state folder, and only an absolute $XDG_STATE_HOME names one.
    void theStampLivesInTheStateFolder_data()
    {
        QTest::addColumn<QString>("setting"); // "(unset)" for no variable
        QTest::addColumn<QString>("folder");  // below the test's home
        QTest::addRow("absolute") << m_home.filePath(QStringLiteral("elsewhere")) << QStringLiteral("elsewhere");
        QTest::addRow("relative is ignored") << QStringLiteral("elsewhere") << QStringLiteral(".local/state");
        QTest::addRow("empty") << QString() << QStringLiteral(".local/state");
        QTest::addRow("unset") << QStringLiteral("(unset)") << QStringLiteral(".local/state");
    }

    void theStampLivesInTheStateFolder()
    {
        QFETCH(QString, setting);
        QFETCH(QString, folder);
        const auto kept = qgetenv("XDG_STATE_HOME");
        if (setting == QLatin1String("(unset)"))
            qunsetenv("XDG_STATE_HOME");
        else
            qputenv("XDG_STATE_HOME", setting.toUtf8());
        const auto path = UpdateStamp::filePath();
        UpdateStamp::write(1234.5);
        const bool written = QFile::exists(path);
        const auto read = UpdateStamp::read();
        UpdateStamp::clear();
        qputenv("XDG_STATE_HOME", kept);
        QCOMPARE(path, m_home.filePath(folder + QStringLiteral("/Cantorex/Axwright/state.ini")));
        QVERIFY(written);
        QCOMPARE(read, 1234.5);
        QVERIFY(!QSettings().contains(lastCheckKey));
    }

    // A stamp an older office kept among the preferences is taken over once and removed there;
    // where both places hold one, the later check counts.
    void theOldStampIsTakenOver_data()
    {
        QTest::addColumn<std::optional<double>>("oldAgo");   // seconds before now, in the preferences
        QTest::addColumn<std::optional<double>>("stateAgo"); // seconds before now, in the state file
        QTest::addColumn<std::optional<double>>("keptAgo");
        QTest::addColumn<bool>("asks");
        using D = std::optional<double>;
        QTest::addRow("old place, an hour ago") << D(3600) << D() << D(3600) << false;
        QTest::addRow("old place, two days ago") << D(2 * 86400) << D() << D(2 * 86400) << true;
        QTest::addRow("both, the old one later") << D(3600) << D(3 * 86400) << D(3600) << false;
        QTest::addRow("both, the state's later") << D(3 * 86400) << D(3600) << D(3600) << false;
        QTest::addRow("state folder only") << D() << D(3600) << D(3600) << false;
    }

    void theOldStampIsTakenOver()
    {
        QFETCH(std::optional<double>, oldAgo);
        QFETCH(std::optional<double>, stateAgo);
        QFETCH(std::optional<double>, keptAgo);
        QFETCH(bool, asks);
        m_court->setDefault(manifestPath, Answer::json(200, manifestJson(QStringLiteral("2.0"))));
        const double start = std::floor(nowSeconds());
        if (stateAgo)
            UpdateStamp::write(start - *stateAgo);
        if (oldAgo) {
            QSettings().setValue(lastCheckKey, start - *oldAgo);
            QSettings().sync();
        }
        QSignalSpy ended(m_check.get(), &UpdateCheck::checkEnded);
        m_check->checkIfDue();
        QSettings().sync();
        QVERIFY(!QSettings().contains(lastCheckKey));
        QVERIFY(!QFile(TestHome::settingsPath()).open(QIODevice::ReadOnly)
                || !QFile(TestHome::settingsPath()).readAll().contains(lastCheckKey.toUtf8()));
        if (asks) {
            QVERIFY(ended.wait(30000));
            QCOMPARE(m_court->requestCount(), 1);
            QVERIFY(stateFileStamp().value_or(0) >= start);
            return;
        }
        // Not due: the stamp was not renewed, as a check that starts renews it before it asks.
        QCOMPARE(stateFileStamp(), std::optional(start - *keptAgo));
        // Taken over once: asking again reads the state folder alone.
        m_check->checkIfDue();
        QCOMPARE(stateFileStamp(), std::optional(start - *keptAgo));
        QCOMPARE(ended.size(), 0);
    }

    // A state folder that cannot be written loses nothing: the old stamp stays where it was and still counts.
    void anUnwritableStateFolderKeepsTheOldStamp()
    {
        const auto blocked = m_home.filePath(QStringLiteral("blocked-state"));
        QFile file(blocked);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        const auto kept = qgetenv("XDG_STATE_HOME");
        qputenv("XDG_STATE_HOME", blocked.toUtf8());
        const double stamp = std::floor(nowSeconds()) - 3600;
        QSettings().setValue(lastCheckKey, stamp);
        // What the check decides by: the old stamp, an hour old, so no check is due.
        const double read = UpdateStamp::read();
        const bool stillThere = QSettings().value(lastCheckKey, 0.0).toDouble() == stamp;
        QSettings().remove(lastCheckKey);
        qputenv("XDG_STATE_HOME", kept);
        QCOMPARE(read, stamp);
        QVERIFY(stillThere);
    }

    // A court whose certificate does not hold is only logged, with the reason: no banner, no fault,
    // nothing sent, and the check waits a day like any other that failed.
    void anUntrustedCourtIsLoggedOnly_data()
    {
        QTest::addColumn<bool>("expired"); // else: another host's
        QTest::addColumn<QString>("reason");
        QTest::addRow("expired") << true << "certificate has expired";
        QTest::addRow("another host's") << false << "no alternative certificate subject name matches";
    }

    void anUntrustedCourtIsLoggedOnly()
    {
        QFETCH(bool, expired);
        QFETCH(QString, reason);
        if (!QSslSocket::supportsSsl())
            QSKIP("no TLS backend on this machine");
        const TestAuthority authority;
        const auto day = std::chrono::seconds(86400);
        const auto issued = expired ? authority.issue({"localhost", {"localhost"}, -30 * day, -day})
                                    : authority.issue({"court.example", {"court.example"}});
        m_court = std::make_unique<TestCourt>();
        QVERIFY(m_court->listenSecurely(issued.certificate, issued.key));
        m_court->setDefault(manifestPath, Answer::json(200, manifestJson(QStringLiteral("2.0"))));
        CourtLink::setTestSeam(CourtLink::TestSeam{{}, authority.certificate()});
        m_check->setBaseURL(m_court->baseURL());
        LogCapture log;
        QSignalSpy ended(m_check.get(), &UpdateCheck::checkEnded);
        const double start = nowSeconds();
        setLastCheck(0);
        m_check->checkIfDue();
        QVERIFY(ended.wait(30000));
        QVERIFY(!m_check->hasAvailable());
        QCOMPARE(m_court->requestCount(), 0);
        QVERIFY(lastCheck() >= start);
        QVERIFY(log.has(QtWarningMsg, QStringLiteral("axwright.update"), QStringLiteral("certificate was not trusted")));
        QVERIFY(log.has(QtWarningMsg, QStringLiteral("axwright.update"), reason));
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
