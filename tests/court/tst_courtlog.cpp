/*
 * Drives a WarrantOffice through pairing, refresh and report against a TestCourt that answers
 * badly, while a LogCapture records what is logged. Each test prepares the store with useStore(),
 * queues the court's answers, starts the capture and then makes the office, so that the capture
 * covers the office's whole life. The tests poll the log for an expected warning before they
 * search it for the token. init() gives each data row a new court, and cleanup() wipes the stored
 * token.
 */
#include "court/TokenStore.h"
#include "court/WarrantOffice.h"
#include "support/CourtTexts.h"
#include "support/LogCapture.h"
#include "support/TestCourt.h"
#include "support/TestHome.h"

#include <QCoroTask>
#include <QTest>

#include <memory>

using namespace std::chrono_literals;
using Answer = TestCourt::Answer;

Q_DECLARE_METATYPE(TokenStore::Places)

namespace {

// Long and unlike any word the office writes, so that any piece of it in the log is found.
const auto knownToken = QStringLiteral("tok-Zq7Xv2Lm9Pw4Rk8Ne3Ty6Ub1Jh5");
const QByteArray standingJson =
    R"({"warrant":{"issuedAt":1700000000000,"servedAt":0,"subjects":[{"catalogID":"c1","name":"Song","artist":"Band"}]}})";
const auto courtCategory = QStringLiteral("axwright.court");

QByteArray grant(const QString &token)
{
    // The token goes in without JSON escaping, so a caller can pass escapes of its own: a
    // backslash followed by r or n in the granted text reaches the office's parser as an escape
    // and becomes a real CR or LF.
    return QByteArrayLiteral(R"({"token":")") + token.toUtf8() + QByteArrayLiteral(R"("})");
}

} // namespace

// What the court link writes to the log: its failures as warnings, and never the court's token.
class TestCourtLog : public QObject
{
    Q_OBJECT

    TestHome m_home;
    std::unique_ptr<TestCourt> m_court;
    // The office gets a plain pointer to this store, so the store has to outlive it; the offices
    // are locals of the tests and are gone before cleanup() resets it.
    std::unique_ptr<TokenStore> m_store;

    std::unique_ptr<WarrantOffice> office()
    {
        auto made = std::make_unique<WarrantOffice>(m_store.get());
        made->setBaseURL(m_court->baseURL());
        WarrantOffice::Timeouts timeouts;
        timeouts.reportRetryDelay = 50ms;
        made->setTimeouts(timeouts);
        return made;
    }

    void useStore(TokenStore::Places places)
    {
        m_store = std::make_unique<TokenStore>(QStringLiteral("Axwright-log-test"), QStringLiteral("log-token"), places);
        // A token left under the same names by an earlier run could be loaded by the next office,
        // so the entry is wiped first.
        QCoro::waitFor(m_store->remove());
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
    }

    void init()
    {
        m_court = std::make_unique<TestCourt>();
        QVERIFY(m_court->listen());
    }

    void cleanup()
    {
        m_court.reset();
        if (m_store)
            QCoro::waitFor(m_store->remove());
        m_store.reset();
    }

    // A pairing, a refresh and a report, each answered in a way that makes the office say something.
    void theTokenNeverReachesTheLog_data()
    {
        QTest::addColumn<TokenStore::Places>("places");
        QTest::addColumn<QString>("granted");
        QTest::addColumn<Answer>("fetched");
        QTest::addColumn<Answer>("reported");
        QTest::addColumn<QString>("said");
        // The object is never closed, so parsing fails on a body that holds the token: a message
        // quoting that body would give it away.
        const auto garbled = Answer::json(200, "{\"warrant\": " + knownToken.toUtf8());
        QTest::addRow("secret store, a garbled warrant, a report refused twice")
            << TokenStore::Places::SecretStoreThenFile << knownToken << garbled << Answer::plain(503)
            << QStringLiteral("report of service failed");
        QTest::addRow("private file, a fetch cut off, a report cut off twice")
            << TokenStore::Places::FileOnly << knownToken << Answer::dropped() << Answer::dropped()
            << QStringLiteral("report of service failed");
        QTest::addRow("private file, a fetch answered 500, a report in garbage")
            << TokenStore::Places::FileOnly << knownToken << Answer::plain(500) << Answer::garbage()
            << QStringLiteral("report of service failed");
        QTest::addRow("a token no header can carry")
            << TokenStore::Places::FileOnly << knownToken + QStringLiteral("\\r\\nx-more: 1") << Answer::plain(200)
            << Answer::plain(200) << QStringLiteral("answered the claim wrongly");
    }

    void theTokenNeverReachesTheLog()
    {
        QFETCH(TokenStore::Places, places);
        QFETCH(QString, granted);
        QFETCH(Answer, fetched);
        QFETCH(Answer, reported);
        QFETCH(QString, said);
        useStore(places);
        m_court->enqueue(claimPath, Answer::json(200, grant(granted)));
        m_court->enqueue(fetchPath, Answer::json(200, standingJson));
        // Swearing fetches the warrant itself and uses up the good answer above, so this one goes
        // to the refresh().
        m_court->enqueue(fetchPath, fetched);
        m_court->setDefault(servedPath, reported);
        LogCapture log;

        auto office = this->office();
        QCoro::waitFor(office->swear(QStringLiteral("abc12")));
        if (office->hasToken()) {
            QCOMPARE(office->token(), granted);
            QCoro::waitFor(office->refresh());
            office->reportServed(3);
            // One claim, two fetches and two attempts at the report make five; in the rows that
            // get here the report's answer is a failure both times.
            QVERIFY(m_court->waitForRequests(5));
        }
        // What the office says last shows that the capture heard it all.
        QTRY_VERIFY_WITH_TIMEOUT(log.has(QtWarningMsg, courtCategory, said), 30000);
        for (const auto &entry : log.entries())
            QVERIFY2(!entry.message.contains(knownToken), qPrintable(entry.category));
    }

    // The report is the one request nobody waits for: when it fails for good, only the log tells.
    void aFailedReportIsAWarningOfTheCourt_data()
    {
        QTest::addColumn<Answer>("first");
        QTest::addColumn<Answer>("second");
        QTest::addColumn<QString>("last");
        // The reason expected is that of the second attempt: after 500 and then 503 the log must
        // say status 503.
        QTest::addRow("refused twice") << Answer::plain(500) << Answer::plain(503) << QStringLiteral("status 503");
        QTest::addRow("redirected, then cut off") << Answer::plain(302) << Answer::dropped()
                                                  << QStringLiteral("no answer");
        QTest::addRow("cut off, then garbage") << Answer::dropped() << Answer::garbage()
                                               << QStringLiteral("not HTTP");
    }

    void aFailedReportIsAWarningOfTheCourt()
    {
        QFETCH(Answer, first);
        QFETCH(Answer, second);
        QFETCH(QString, last);
        useStore(TokenStore::Places::FileOnly);
        QVERIFY(QCoro::waitFor(m_store->write(knownToken)));
        m_court->enqueue(servedPath, first);
        m_court->enqueue(servedPath, second);
        LogCapture log;

        auto office = this->office();
        QTRY_VERIFY(office->hasToken());
        office->reportServed(2);
        QVERIFY(m_court->waitForRequests(2));
        QTRY_VERIFY_WITH_TIMEOUT(log.has(QtWarningMsg, courtCategory, QStringLiteral("report of service failed")), 30000);
        // Checked without waiting, so the reason must be logged no later than the failure message
        // polled for above.
        QVERIFY(log.has(QtWarningMsg, courtCategory, last));
        QVERIFY(!log.mentions(knownToken));
    }
};

QTEST_GUILESS_MAIN(TestCourtLog)
#include "tst_courtlog.moc"
