/*
 * Tests WarrantOffice over real sockets: pairing by a code, fetching the standing warrant,
 * reporting it served, releasing the pairing, and judging which court addresses may be asked. A
 * test scripts the TestCourt's answers per path, makes an office through office(), waits on its
 * coroutines, and then compares the office's state, the token store and the requests the court
 * recorded. Court and store are made anew in init() for each data row. A token has to be stored
 * before its office is made, and CourtLink's static test seam has to be cleared after a test.
 */
#include "court/CourtAddress.h"
#include "court/CourtConnection.h"
#include "court/CourtLink.h"
#include "court/TokenStore.h"
#include "court/WarrantOffice.h"
#include "support/CourtTexts.h"
#include "support/LogCapture.h"
#include "support/SilentListener.h"
#include "support/TestCertificates.h"
#include "support/TestCourt.h"
#include "support/TestHome.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkInterface>
#include <QScopeGuard>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QSslSocket>
#include <QTest>

#include <memory>

using namespace std::chrono_literals;
using Answer = TestCourt::Answer;

// The data tables hold their cells by meta-type, so a struct used as a column has to be known to
// Qt's meta-type system.
Q_DECLARE_METATYPE(TestAuthority::Subject)

namespace {

// A servedAt of 0 is what makes this warrant a standing one; refreshOutcomes_data() has the same
// shape with a time in that field, and there no warrant stands.
const QByteArray standingJson =
    R"({"warrant":{"issuedAt":1700000000000,"servedAt":0,"subjects":[{"catalogID":"c1","name":"Song","artist":"Band"}]}})";

// Has one subject, just like standingJson, so a count of 1 cannot tell the two apart. The tests
// look at the subject's name instead: "Old" means this warrant was kept, "Song" that the fetched
// one replaced it.
Warrant earlierWarrant()
{
    return Warrant{1600000000000.0, {{QStringLiteral("c0"), QStringLiteral("Old"), QStringLiteral("Act")}}, 0};
}

// Every header name the office itself chose, as it went out on the wire.
bool hasExactHeaderName(const TestCourt::Request &request, const QByteArray &name)
{
    // The list compares bytes, so a name sent as "Content-Type" does not match "content-type".
    return request.headerNames().contains(name);
}

} // namespace

// The warrant office against a real court on 127.0.0.1.
class TestWarrantOffice : public QObject
{
    Q_OBJECT

    TestHome m_home;
    std::unique_ptr<TestCourt> m_court;
    // Offices hold a plain pointer to this store. They are locals of the tests, so they are
    // destroyed before cleanup() runs and before init() replaces the store.
    std::unique_ptr<TokenStore> m_store;

    // An office talking to the test court, with token already stored when given.
    std::unique_ptr<WarrantOffice> office(std::optional<QString> token = std::nullopt)
    {
        // Written before the office is made, because the office takes its token from the store;
        // tests call refresh() right after this function returns.
        if (token)
            QCoro::waitFor(m_store->write(*token));
        auto made = std::make_unique<WarrantOffice>(m_store.get());
        made->setBaseURL(m_court->baseURL());
        return made;
    }

    // Brings an office to a state with a standing warrant and a fault, to see what an answer keeps.
    static void seedStandingAndFault(WarrantOffice &office)
    {
        // The two-character code is turned down before anything is sent, so the fault is set
        // without using up an answer of the court or adding to its recorded requests. A failing
        // QCOMPARE leaves only this helper, not the test that called it.
        office.setStanding(earlierWarrant());
        QCoro::waitFor(office.swear(QStringLiteral("ab")));
        QCOMPARE(office.fault(), faultFive);
    }

    static bool hasRequestsInFlight(const WarrantOffice &office)
    {
        // Finds connections that are QObject children of the office. A report can outlive its
        // office, so the tests ask this after swear() and refresh() rather than after
        // reportServed().
        return !office.findChildren<CourtConnection *>().isEmpty();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // When this fails in initTestCase(), QTest runs none of the test functions, so no test
        // works without the home it needs.
        QVERIFY(m_home.isValid());
    }

    void init()
    {
        // QTest calls init() before each data row, so queued answers, recorded requests and
        // connection counts start from nothing every time.
        m_court = std::make_unique<TestCourt>();
        QVERIFY(m_court->listen());
        m_store = std::make_unique<TokenStore>(QStringLiteral("Axwright-test"), QStringLiteral("office-token"),
                                               TokenStore::Places::FileOnly);
        QCoro::waitFor(m_store->remove());
    }

    void cleanup()
    {
        m_court.reset();
        QCoro::waitFor(m_store->remove());
        // The seam is static and would outlast the test: a later one would go on using the extra
        // authority or the scripted addresses.
        CourtLink::setTestSeam(std::nullopt);
    }

    void tidy_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("tidied");
        QTest::addRow("lower case") << "abc12" << "ABC12";
        QTest::addRow("dash") << "abc-12" << "ABC12";
        QTest::addRow("blanks and a sixth character") << "a b c 1 2 x" << "ABC12";
        // The order shows here: capitals first, then the filter, then the cut to five. The sharp s
        // becomes two letters, so four characters give the five of "SSA12"; filtering first would
        // drop it and leave "A12".
        QTest::addRow("sharp s becomes SS") << QString::fromUtf8("\u00dfa12") << "SSA12";
        QTest::addRow("ligature fi becomes FI") << QString::fromUtf8("\ufb01123") << "FI123";
        QTest::addRow("accented letters dropped") << QString::fromUtf8("\u00e9ab\u00c712") << "AB12";
        // Both are a letter and a digit by Unicode's reckoning, so a test for letters and digits
        // in general would let them through; only A to Z and 0 to 9 may stay.
        QTest::addRow("other scripts' letters and digits dropped")
            << QString::fromUtf8("\u0416\u0663ab12c") << "AB12C";
        // This character takes two UTF-16 units in a QString, and neither half may be left behind.
        QTest::addRow("emoji dropped") << QString::fromUtf8("a\U0001F480b12c") << "AB12C";
        QTest::addRow("empty") << "" << "";
        QTest::addRow("too long") << "abcdefgh" << "ABCDE";
    }

    void tidy()
    {
        QFETCH(QString, code);
        QFETCH(QString, tidied);
        QCOMPARE(WarrantOffice::tidy(code), tidied);
    }

    void swearSendsTheTidiedCodeThenFetchesTheWarrant_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QByteArray>("body");
        QTest::addRow("lower case") << "abc12" << QByteArray(R"({"code":"ABC12"})");
        // Tidied step by step: capitals give "SSX-1-2", dropping the dashes gives "SSX12", which
        // is already five long.
        QTest::addRow("sharp s") << QString::fromUtf8("\u00dfx-1-2") << QByteArray(R"({"code":"SSX12"})");
    }

    void swearSendsTheTidiedCodeThenFetchesTheWarrant()
    {
        QFETCH(QString, code);
        QFETCH(QByteArray, body);
        m_court->enqueue(claimPath, Answer::json(200, R"({"token":"tok-granted","extra":1})"));
        // The delay opens a gap between the grant and the warrant. An office that ended the oath
        // on the grant alone would be caught in it, with no standing warrant yet.
        m_court->enqueue(fetchPath, Answer::json(200, standingJson).after(300ms));
        auto office = this->office();

        // The warrant is fetched before the oath counts as done.
        int fetchesWhenSworn = -1;
        bool standingWhenSworn = false;
        // The signal comes at the start of the oath as well as at its end, so the lambda takes its
        // reading only once swearing() is false. The count stays -1 if that moment never comes.
        connect(office.get(), &WarrantOffice::swearingChanged, this, [&] {
            if (!office->swearing()) {
                fetchesWhenSworn = int(m_court->requests(fetchPath).size());
                standingWhenSworn = office->hasStanding();
            }
        });
        QCoro::waitFor(office->swear(code));

        QCOMPARE(office->token(), QStringLiteral("tok-granted"));
        QCOMPARE(office->fault(), std::nullopt);
        QVERIFY(!office->swearing());
        QCOMPARE(fetchesWhenSworn, 1);
        QVERIFY(standingWhenSworn);
        QCOMPARE(office->standingSubjectCount(), 1);
        QCOMPARE(QCoro::waitFor(m_store->read()), QStringLiteral("tok-granted"));

        const auto claims = m_court->requests(claimPath);
        QCOMPARE(claims.size(), 1);
        QCOMPARE(claims[0].method, QByteArray("POST"));
        QCOMPARE(claims[0].body, body);
        QVERIFY(hasExactHeaderName(claims[0], "content-type"));
        QCOMPARE(claims[0].header("content-type"), QByteArray("application/json"));
        // No pairing exists yet when the claim is made, so there is no token to send; the fetch
        // below is the first request to carry one.
        QVERIFY(!claims[0].hasHeader("x-axwright-token"));

        // value(0) yields an empty request when the list is empty, so a missing fetch fails the
        // comparisons instead of reading past the end.
        const auto fetch = m_court->requests(fetchPath).value(0);
        QCOMPARE(fetch.method, QByteArray("GET"));
        QVERIFY(hasExactHeaderName(fetch, "x-axwright-token"));
        QCOMPARE(fetch.header("x-axwright-token"), QByteArray("tok-granted"));
        QVERIFY(fetch.body.isEmpty());
    }

    void swearWithAShortCodeSendsNothing()
    {
        auto office = this->office();
        QSignalSpy swearing(office.get(), &WarrantOffice::swearingChanged);
        // Five characters as typed but four once tidied, "ABC1": the length is judged after
        // tidying.
        QCoro::waitFor(office->swear(QStringLiteral("AB-C1")));
        QCOMPARE(office->fault(), faultFive);
        QVERIFY(!office->swearing());
        // The code is refused before the oath begins, so the office never counts as swearing, not
        // even for a moment.
        QCOMPARE(swearing.size(), 0);
        QVERIFY(!hasRequestsInFlight(*office));
        // Runs the event loop for a while, so that a connection opened late would still reach the
        // court and be counted.
        QTest::qWait(200);
        QCOMPARE(m_court->connectionCount(), 0);
    }

    void aSecondSwearWhileOneIsInFlightChangesNothing()
    {
        // Holds the first claim open for 400 ms, long enough for the two calls below to run while
        // it is pending. The 404 gives it a fault of its own, so its end can be told from theirs.
        m_court->enqueue(claimPath, Answer::plain(404).after(400ms));
        auto office = this->office();
        // A QCoro task starts running at the call and goes on to its first suspension, so
        // swearing() is already true on the next line. The task is kept in order to wait for it
        // further down.
        auto first = office->swear(QStringLiteral("abc12"));
        QVERIFY(office->swearing());
        QSignalSpy faults(office.get(), &WarrantOffice::faultChanged);

        // A malformed code would set the five-character fault, a good one a second claim: neither happens.
        QCoro::waitFor(office->swear(QStringLiteral("ab")));
        QCoro::waitFor(office->swear(QStringLiteral("xyz99")));
        QCOMPARE(faults.size(), 0);
        QCOMPARE(office->fault(), std::nullopt);
        QVERIFY(office->swearing());

        QCoro::waitFor(first);
        QCOMPARE(office->fault(), faultUnknownCode);
        QVERIFY(!office->swearing());
        QCOMPARE(m_court->requests(claimPath).size(), 1);
        // The body is the first call's code, so "xyz99" neither replaced the claim under way nor
        // was put off until after it.
        QCOMPARE(m_court->requests(claimPath)[0].body, QByteArray(R"({"code":"ABC12"})"));
    }

    void swearOutcomes_data()
    {
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<QString>("fault");
        // The faults fall into groups: a 200 without a usable token is a wrong answer, 404 and 429
        // have faults of their own, any other answer is a refusal, and a broken line is no answer.
        QTest::addRow("empty token") << Answer::json(200, R"({"token":""})") << faultWrongly;
        QTest::addRow("token is a number") << Answer::json(200, R"({"token":5})") << faultWrongly;
        QTest::addRow("no token key") << Answer::json(200, R"({"tok":"x"})") << faultWrongly;
        QTest::addRow("not JSON") << Answer::json(200, "token=x") << faultWrongly;
        // The body is 10,485,760 bytes. Whatever the office does with that much, the result has to
        // be a wrong answer, not a missing one.
        QTest::addRow("huge body") << Answer::huge(10 * 1024 * 1024) << faultWrongly;
        QTest::addRow("404") << Answer::plain(404) << faultUnknownCode;
        QTest::addRow("429") << Answer::plain(429) << faultTooMany;
        QTest::addRow("500") << Answer::plain(500) << faultRefused;
        QTest::addRow("401") << Answer::plain(401) << faultRefused;
        // The token in the body is well formed, but the claim accepts exactly 200 and not the
        // whole 2xx range. The report, by contrast, is content with any 2xx.
        QTest::addRow("201 with a token") << Answer::json(201, R"({"token":"t"})") << faultRefused;
        // The fault is the one for a refusal, so the 307 itself is taken as the court's last word,
        // and the code is not posted on to another address.
        QTest::addRow("redirect is not followed")
            << Answer::plain(307).withHeader("Location", "http://127.0.0.1:9/v1/warrant/claim") << faultRefused;
        QTest::addRow("status line out of range") << Answer::garbage("HTTP/1.1 20 OK\r\nContent-Length: 0\r\n\r\n")
                                                  << faultRefused;
        // Bytes that are not HTTP are an answer, if not a good one; a line that broke is none.
        QTest::addRow("not HTTP") << Answer::garbage() << faultRefused;
        QTest::addRow("dropped without an answer") << Answer::dropped() << faultNoAnswer;
        // The head promises 90 bytes and 13 arrive. Those 13 would parse as a valid grant, so the
        // length has to be checked before the body is believed.
        QTest::addRow("body cut short") << Answer::garbage("HTTP/1.1 200 OK\r\nContent-Length: 90\r\n\r\n{\"token\":\"t\"}")
                                        << faultNoAnswer;
    }

    void swearOutcomes()
    {
        QFETCH(Answer, answer);
        QFETCH(QString, fault);
        // Set as the default rather than queued, so a repeated claim would meet the same answer
        // and could not change the outcome.
        m_court->setDefault(claimPath, answer);
        auto office = this->office();
        QCoro::waitFor(office->swear(QStringLiteral("abc12")));
        QCOMPARE(office->fault(), fault);
        QCOMPARE(office->token(), std::nullopt);
        QVERIFY(!office->swearing());
        // Reading the store as well as the office makes sure that a failed claim leaves nothing
        // for the next launch to find.
        QCOMPARE(QCoro::waitFor(m_store->read()), std::nullopt);
        QCOMPARE(m_court->requests(fetchPath).size(), 0);
    }

    // The token goes out as a header value: one a header cannot carry as it is would add
    // headers of the court's choosing to every later request. Such an answer is a wrong one.
    void aTokenAHeaderCannotCarryIsAWrongAnswer_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addRow("CR") << QStringLiteral("tok\rx");
        QTest::addRow("LF") << QStringLiteral("tok\nx");
        QTest::addRow("CR LF and a Host of the court's choosing") << QStringLiteral("tok\r\nHost: evil.example");
        QTest::addRow("LF and a second token") << QStringLiteral("tok\nx-axwright-token: evil");
        QTest::addRow("NUL") << (QStringLiteral("tok") + QChar(0) + QStringLiteral("x"));
        QTest::addRow("DEL") << QStringLiteral("tok\x7f");
        QTest::addRow("tab") << QStringLiteral("tok\tx");
        QTest::addRow("escape") << QStringLiteral("tok\x1b[2J");
        QTest::addRow("space inside") << QStringLiteral("tok x");
        // Trimming would turn this into a usable "tok". The row requires a refusal, so that a
        // token is used exactly as granted or not at all.
        QTest::addRow("space around") << QStringLiteral(" tok ");
        QTest::addRow("non-ASCII letter") << QString::fromUtf8("t\u00f6k");
        // This character and the next one lie outside ASCII but may be treated as line breaks, so
        // a check for CR and LF alone would miss them.
        QTest::addRow("line separator") << QString::fromUtf8("tok\u2028x");
        QTest::addRow("next line") << QString::fromUtf8("tok\u0085x");
        // The length is the only thing wrong with this token. Together with the 94 characters
        // accepted in everyVisibleCharacterIsATokenCharacter(), it places the limit somewhere from
        // 94 to 4096.
        QTest::addRow("longer than a header should carry") << QString(4097, QLatin1Char('t'));
    }

    void aTokenAHeaderCannotCarryIsAWrongAnswer()
    {
        QFETCH(QString, token);
        // QJsonDocument escapes the control characters, so the answer is valid JSON and the office
        // decodes the raw character. Unescaped, it could fail in the JSON parser with the same
        // fault, and the token check would go untested.
        const auto answer = QJsonDocument(QJsonObject{{QStringLiteral("token"), token}}).toJson(QJsonDocument::Compact);
        m_court->enqueue(claimPath, Answer::json(200, answer));
        // The court would answer a fetch or a report gladly, so it is the office that holds them
        // back; each would also show in the request count below.
        m_court->setDefault(fetchPath, Answer::json(200, standingJson));
        m_court->setDefault(servedPath, Answer::json(200, "{}"));
        auto office = this->office();
        QSignalSpy tokens(office.get(), &WarrantOffice::tokenChanged);
        QCoro::waitFor(office->swear(QStringLiteral("abc12")));
        QCOMPARE(office->fault(), faultWrongly);
        QVERIFY(!office->hasToken());
        QCOMPARE(tokens.size(), 0);
        QCOMPARE(QCoro::waitFor(m_store->read()), std::nullopt);
        // Beyond reading back nothing, the store must not even have made its file for a token that
        // was turned down.
        QVERIFY(!QFile::exists(m_store->filePath()));

        // Unpaired: no fetch goes out, nor a report (one would show below with some other token).
        QCoro::waitFor(office->refresh());
        office->setStanding(earlierWarrant());
        office->reportServed(1);
        // The single request is the claim itself.
        QCOMPARE(m_court->requestCount(), 1);

        // Sworn afterwards with a good token: what goes out carries that token and nothing else.
        m_court->enqueue(claimPath, Answer::json(200, R"({"token":"tok-good"})"));
        QCoro::waitFor(office->swear(QStringLiteral("abc12")));
        QCOMPARE(office->token(), QStringLiteral("tok-good"));
        office->reportServed(1);
        // Two claims, the second oath's fetch and its report make four; the refused token added
        // nothing beyond its claim.
        QVERIFY(m_court->waitForRequests(4));
        const auto sent = m_court->requests();
        QCOMPARE(m_court->requests(fetchPath).size(), 1);
        QCOMPARE(m_court->requests(servedPath).size(), 1);
        // Goes through every request, the first claim included. Each must have exactly one Host
        // header, naming the test court, and no header may contain the marker word that two of the
        // rows try to smuggle in.
        for (const auto &request : sent) {
            int hosts = 0;
            for (const auto &[name, value] : request.headers) {
                QVERIFY2(!value.contains("evil") && !name.contains("evil"), name + ": " + value);
                if (name.compare("host", Qt::CaseInsensitive) == 0) {
                    ++hosts;
                    QCOMPARE(value, m_court->baseURL().authority().toUtf8());
                }
            }
            QCOMPARE(hosts, 1);
            // A claim is sent without a pairing, so it is left out of the token check.
            if (request.path != claimPath)
                QCOMPARE(request.header("x-axwright-token"), QByteArray("tok-good"));
        }
    }

    // The rule refuses only what a header cannot carry: every visible ASCII character is a token character.
    void everyVisibleCharacterIsATokenCharacter()
    {
        QString token;
        // Runs from 0x21, the exclamation mark, to 0x7E, the tilde: 94 characters. The space at
        // 0x20 and DEL at 0x7F lie just outside and are refused above. Quote and backslash are
        // among the 94, so JSON escaping has to come out right as well.
        for (char16_t c = 0x21; c <= 0x7E; ++c)
            token.append(QChar(c));
        const auto answer = QJsonDocument(QJsonObject{{QStringLiteral("token"), token}}).toJson(QJsonDocument::Compact);
        m_court->enqueue(claimPath, Answer::json(200, answer));
        m_court->setDefault(fetchPath, Answer::json(200, standingJson));
        auto office = this->office();
        QCoro::waitFor(office->swear(QStringLiteral("abc12")));
        QCOMPARE(office->fault(), std::nullopt);
        QCOMPARE(office->token(), token);
        QCOMPARE(QCoro::waitFor(m_store->read()), token);
        QCOMPARE(m_court->requests(fetchPath).value(0).header("x-axwright-token"), token.toLatin1());
    }

    // The court granted a token, but there is nowhere to keep it: a pairing gone at the next launch
    // is no pairing, so the office stays unsworn and says so.
    void aTokenKeptNowhereLeavesTheOfficeUnsworn()
    {
        // A default, because the test claims twice: once with nowhere to keep the token and once
        // after the place is back.
        m_court->setDefault(claimPath, Answer::json(200, R"({"token":"tok-homeless"})"));
        m_court->setDefault(fetchPath, Answer::json(200, standingJson));
        const auto folder = QFileInfo(m_store->filePath()).absolutePath();
        // The folder is removed and a plain file takes its name, so the store cannot create the
        // folder again nor write a token inside it.
        QVERIFY(QDir(folder).removeRecursively());
        {
            // The inner scope closes the file, so the obstacle is in place on disk before the
            // office tries to store anything.
            QFile obstacle(folder);
            QVERIFY(obstacle.open(QIODevice::WriteOnly));
            obstacle.write("not a folder");
        }
        // A failed check returns from the test early, and the obstacle would then block the store
        // of every later test. After a full run the path is a folder again, which QFile::remove()
        // does not delete.
        const auto unblock = qScopeGuard([&] { QFile::remove(folder); });
        auto office = this->office();
        QSignalSpy tokens(office.get(), &WarrantOffice::tokenChanged);
        QCoro::waitFor(office->swear(QStringLiteral("abc12")));
        QCOMPARE(office->fault(), faultNotKept);
        QVERIFY(!office->hasToken());
        QVERIFY(!office->hasStanding());
        QVERIFY(!office->swearing());
        QCOMPARE(tokens.size(), 0);
        // The token is stored before it is used: when storing fails, the warrant is not fetched
        // either, although the court would have sent one.
        QCOMPARE(m_court->requests(fetchPath).size(), 0);
        QCOMPARE(QCoro::waitFor(m_store->read()), std::nullopt);

        // Once there is a place again, the next oath holds.
        QVERIFY(QFile::remove(folder));
        QCoro::waitFor(office->swear(QStringLiteral("abc12")));
        QCOMPARE(office->fault(), std::nullopt);
        QCOMPARE(office->token(), QStringLiteral("tok-homeless"));
        QCOMPARE(QCoro::waitFor(m_store->read()), QStringLiteral("tok-homeless"));
    }

    // An https court whose certificate does not hold: the office says so in its own fault, the
    // reason goes to the log, and nothing reaches the court, neither claim, fetch nor report.
    void anUntrustedCourtIsNamedAsSuch_data()
    {
        using Subject = TestAuthority::Subject;
        QTest::addColumn<Subject>("subject");
        QTest::addColumn<bool>("trusted"); // whether its authority is trusted
        QTest::addColumn<QString>("reason"); // in the log
        const auto day = std::chrono::seconds(86400);
        const QStringList localhost{QStringLiteral("localhost")};
        // The last two values are offsets from now: valid from thirty days ago until one day ago.
        // The name and the authority are right, so the date is the only thing wrong.
        QTest::addRow("expired") << Subject{"localhost", localhost, -30 * day, -day} << true
                                 << "certificate has expired";
        QTest::addRow("another host's") << Subject{"court.example", {"court.example"}} << true
                                        << "no alternative certificate subject name matches";
        // The common name matches, yet the certificate must fail: once alternative names are
        // present, they alone decide.
        QTest::addRow("the host in its common name alone, other alternative names")
            << Subject{"localhost", {"court.example"}} << true << "no alternative certificate subject name matches";
        QTest::addRow("signed by no authority this machine trusts") << Subject{"localhost", localhost} << false
                                                                    << "unable to get local issuer certificate";
    }

    void anUntrustedCourtIsNamedAsSuch()
    {
        QFETCH(TestAuthority::Subject, subject);
        QFETCH(bool, trusted);
        QFETCH(QString, reason);
        if (!QSslSocket::supportsSsl())
            QSKIP("no TLS backend on this machine");
        const TestAuthority authority;
        const auto issued = authority.issue(subject);
        QVERIFY(!issued.certificate.isEmpty());
        // Takes the place of the plain court from init(). It has to happen before office() is
        // called, which copies the court's address into the new office.
        m_court = std::make_unique<TestCourt>();
        QVERIFY(m_court->listenSecurely(issued.certificate, issued.key));
        m_court->setDefault(claimPath, Answer::json(200, R"({"token":"tok-granted"})"));
        m_court->setDefault(fetchPath, Answer::json(200, standingJson));
        m_court->setDefault(servedPath, Answer::plain(200));
        // Without the seam the test's own authority is unknown to this machine, which is just what
        // the untrusted row needs.
        if (trusted)
            CourtLink::setTestSeam(CourtLink::TestSeam{{}, authority.certificate()});
        LogCapture log;

        auto office = this->office();
        QCoro::waitFor(office->swear(QStringLiteral("abc12")));
        QCOMPARE(office->fault(), faultUntrusted);
        QVERIFY(!office->hasToken());
        QVERIFY(!office->swearing());
        QVERIFY(log.has(QtWarningMsg, QStringLiteral("axwright.court"), QStringLiteral("certificate was not trusted")));
        QVERIFY(log.has(QtWarningMsg, QStringLiteral("axwright.court"), reason));

        // Sworn before: the fetch keeps the standing warrant and the fault, and says why in the log.
        office->setToken(QStringLiteral("tok-1"));
        office->setStanding(earlierWarrant());
        // The claim has already logged the same reason; clearing the log makes sure that the match
        // below comes from the refresh.
        log.clear();
        QCoro::waitFor(office->refresh());
        QCOMPARE(office->token(), QStringLiteral("tok-1"));
        QCOMPARE(office->standing()->subjects.value(0).name, QStringLiteral("Old"));
        QCOMPARE(office->fault(), faultUntrusted);
        QVERIFY(log.has(QtWarningMsg, QStringLiteral("axwright.court"), reason));
        WarrantOffice::Timeouts timeouts;
        timeouts.reportRetryDelay = 50ms;
        office->setTimeouts(timeouts);
        office->reportServed(1);
        // The warning comes when the report is given up, after its second attempt, so the count of
        // 0 that follows covers both attempts as well as the claim and the fetch.
        QTRY_VERIFY_WITH_TIMEOUT(log.has(QtWarningMsg, QStringLiteral("axwright.court"),
                                         QStringLiteral("report of service failed")), 10000);
        QCOMPARE(m_court->requestCount(), 0);

        // The same court, trusted and valid: the office pairs.
        const auto good = authority.issue({QStringLiteral("localhost"), {QStringLiteral("localhost")}});
        m_court = std::make_unique<TestCourt>();
        QVERIFY(m_court->listenSecurely(good.certificate, good.key));
        // The new court listens on a port of its own, so the office has to be given the address
        // again.
        office->setBaseURL(m_court->baseURL());
        m_court->setDefault(claimPath, Answer::json(200, R"({"token":"tok-granted"})"));
        m_court->setDefault(fetchPath, Answer::json(200, standingJson));
        // Needed for the row that ran without the seam; for the others it sets the same authority
        // once more.
        CourtLink::setTestSeam(CourtLink::TestSeam{{}, authority.certificate()});
        office->release();
        QCoro::waitFor(office->swear(QStringLiteral("abc12")));
        QCOMPARE(office->fault(), std::nullopt);
        QCOMPARE(office->token(), QStringLiteral("tok-granted"));
        QCOMPARE(office->standingSubjectCount(), 1);
    }

    // A court whose name resolves to an address the network cannot reach first (a silent listener
    // on [::1]) and a live one second: swearing and every refresh take well under a second, as the
    // addresses are raced, rather than each using up its time-out on the first.
    void aDeadFirstAddressStillPairsWithinASecond_data()
    {
        QTest::addColumn<bool>("secure");
        QTest::addColumn<QString>("host");
        QTest::addRow("http, localhost") << false << "localhost";
        QTest::addRow("https, a named court") << true << "court.example";
    }

    void aDeadFirstAddressStillPairsWithinASecond()
    {
        QFETCH(bool, secure);
        QFETCH(QString, host);
        const TestAuthority authority;
        const auto issued = authority.issue({host, {host}});
        SilentListener silent;
        bool listening = false;
        // The silent listener needs the very port number the court has, but on [::1], where it may
        // be taken. Each try makes a new court and so a new chance; the test is skipped after
        // twenty failures.
        for (int attempt = 0; attempt < 20 && !listening; ++attempt) {
            m_court = std::make_unique<TestCourt>();
            listening = (secure ? m_court->listenSecurely(issued.certificate, issued.key) : m_court->listen())
                && silent.listen(QHostAddress(QHostAddress::LocalHostIPv6), m_court->port());
        }
        if (!listening)
            QSKIP("this machine has no IPv6 loopback to leave silent");
        m_court->setDefault(claimPath, Answer::json(200, R"({"token":"tok-raced"})"));
        m_court->setDefault(fetchPath, Answer::json(200, standingJson));
        const auto port = QByteArray::number(m_court->port());
        // The entry reads host, port, then the addresses in order, with the silent one first. An
        // office that tried them one after another would have to wait on it before reaching the
        // court.
        CourtLink::setTestSeam(CourtLink::TestSeam{{host.toUtf8() + ':' + port + ":[::1],127.0.0.1"},
                                                   secure ? authority.certificate() : QByteArray()});
        auto office = this->office();
        // office() set the court's usual address; this one carries the host name, so that the
        // scripted addresses apply and the certificate is checked against that name.
        office->setBaseURL(m_court->baseURL(host));

        QElapsedTimer clock;
        clock.start();
        QCoro::waitFor(office->swear(QStringLiteral("abc12")));
        // Covers both the claim and the warrant's fetch, since swear() ends only after the fetch.
        // The clock is then restarted, so the refresh is measured by itself.
        const auto sworn = clock.elapsed();
        QCOMPARE(office->fault(), std::nullopt);
        QCOMPARE(office->token(), QStringLiteral("tok-raced"));
        QCOMPARE(office->standingSubjectCount(), 1);
        clock.restart();
        QCoro::waitFor(office->refresh());
        const auto refreshed = clock.elapsed();
        qInfo("sworn, warrant fetched, in %lld ms; refreshed in %lld ms", sworn, refreshed);
        QVERIFY2(sworn < 1000, qPrintable(QString::number(sworn)));
        QVERIFY2(refreshed < 1000, qPrintable(QString::number(refreshed)));
        QCOMPARE(m_court->requests(claimPath).size(), 1);
        // One fetch belongs to the oath and one to the refresh. The counts also show that racing
        // the addresses does not send a request twice.
        QCOMPARE(m_court->requests(fetchPath).size(), 2);
    }

    void aCourtThatIsNotThereDidNotAnswer()
    {
        QUrl address;
        {
            TestCourt gone;
            QVERIFY(gone.listen());
            address = gone.baseURL();
        } // the port is closed now
        auto office = this->office();
        // Replaces the address of the live court from init(), which would otherwise have answered.
        office->setBaseURL(address);
        QCoro::waitFor(office->swear(QStringLiteral("abc12")));
        QCOMPARE(office->fault(), faultNoAnswer);
    }

    void timeOutsAreReal()
    {
        m_court->setDefault(claimPath, Answer::never());
        m_court->setDefault(fetchPath, Answer::never());
        auto office = this->office(QStringLiteral("tok"));
        WarrantOffice::Timeouts timeouts;
        // The limits are 300 ms, while the macros below allow 15 seconds. The wide margin only
        // keeps a slow machine from failing the test.
        timeouts.fetch = 300ms;
        timeouts.claim = 300ms;
        office->setTimeouts(timeouts);
        office->setStanding(earlierWarrant());

        bool refreshed = false;
        // The coroutine reads its captures through the closure, so the closure must outlive it.
        auto refreshing = [&]() -> QCoro::Task<> {
            co_await office->refresh();
            refreshed = true;
        };
        auto refresh = refreshing();
        // Polled rather than awaited with QCoro::waitFor(): if the time-out never struck, waiting
        // on the task would hang, whereas this fails.
        QTRY_VERIFY_WITH_TIMEOUT(refreshed, 15000);
        QCOMPARE(office->token(), QStringLiteral("tok"));
        QCOMPARE(office->standingSubjectCount(), 1);

        office->release();
        auto swear = office->swear(QStringLiteral("abc12"));
        QTRY_VERIFY_WITH_TIMEOUT(!office->swearing(), 15000);
        QCOMPARE(office->fault(), faultNoAnswer);
        // A claim that timed out is not sent again.
        QCOMPARE(m_court->requests(claimPath).size(), 1);
    }

    void refreshOutcomes_data()
    {
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<int>("subjects"); // -1: no standing warrant
        QTest::addColumn<bool>("keptOld"); // the earlier warrant stays
        const Answer served = Answer::json(
            200, R"({"warrant":{"issuedAt":1,"servedAt":1700000000001,"subjects":[{"catalogID":"c","name":"n","artist":"a"}]}})");
        QTest::addRow("standing warrant") << Answer::json(200, standingJson) << 1 << false;
        // The servedAt is not 0, so the answer is valid but nothing stands any more, and the
        // earlier warrant goes. Null and an empty envelope have the same effect.
        QTest::addRow("served warrant") << served << -1 << false;
        QTest::addRow("null warrant") << Answer::json(200, R"({"warrant":null})") << -1 << false;
        QTest::addRow("empty envelope") << Answer::json(200, "{}") << -1 << false;
        QTest::addRow("not JSON") << Answer::json(200, "<html>") << 1 << true;
        // A missing servedAt is not read as 0. The answer counts as malformed, and the earlier
        // warrant stays.
        QTest::addRow("warrant without servedAt")
            << Answer::json(200, R"({"warrant":{"issuedAt":1,"subjects":[]}})") << 1 << true;
        QTest::addRow("huge body") << Answer::huge(10 * 1024 * 1024) << 1 << true;
        // The body is a perfectly good warrant named "Song", but the status decides: the earlier
        // one has to stay.
        QTest::addRow("404") << Answer::json(404, standingJson) << 1 << true;
        QTest::addRow("500") << Answer::plain(500) << 1 << true;
        QTest::addRow("403") << Answer::plain(403) << 1 << true;
        QTest::addRow("not HTTP") << Answer::garbage() << 1 << true;
        QTest::addRow("dropped") << Answer::dropped() << 1 << true;
        // Cut off in its head, a 401 is no answer: the pairing stays.
        QTest::addRow("401 cut off in its head") << Answer::garbage("HTTP/1.1 401 Unauthorized\r\nContent-Le") << 1
                                                 << true;
        QTest::addRow("401 cut off after its status line") << Answer::garbage("HTTP/1.1 401 Unauthorized\r\n") << 1
                                                           << true;
    }

    // Every answer but 401 leaves the token and the fault alone.
    void refreshOutcomes()
    {
        QFETCH(Answer, answer);
        QFETCH(int, subjects);
        QFETCH(bool, keptOld);
        m_court->setDefault(fetchPath, answer);
        auto office = this->office(QStringLiteral("tok-1"));
        // The fault is set beforehand so that the test can tell whether a refresh clears or
        // replaces it; starting without one, a cleared fault would go unseen.
        seedStandingAndFault(*office);

        QCoro::waitFor(office->refresh());
        QCOMPARE(office->token(), QStringLiteral("tok-1"));
        QCOMPARE(office->fault(), faultFive);
        QCOMPARE(office->hasStanding(), subjects >= 0);
        if (subjects >= 0)
            QCOMPARE(office->standingSubjectCount(), subjects);
        if (keptOld)
            QCOMPARE(office->standing()->subjects.value(0).name, QStringLiteral("Old"));
        else if (subjects >= 0)
            QCOMPARE(office->standing()->subjects.value(0).name, QStringLiteral("Song"));

        const auto fetches = m_court->requests(fetchPath);
        // Asks for at least one fetch, not exactly one; the details are checked on the first.
        QVERIFY(!fetches.isEmpty());
        QCOMPARE(fetches[0].method, QByteArray("GET"));
        QVERIFY(hasExactHeaderName(fetches[0], "x-axwright-token"));
        QCOMPARE(fetches[0].header("x-axwright-token"), QByteArray("tok-1"));
        QVERIFY(!fetches[0].hasHeader("content-type"));
    }

    void refreshAnswered401Unpairs()
    {
        m_court->setDefault(fetchPath, Answer::plain(401));
        auto office = this->office(QStringLiteral("tok-1"));
        seedStandingAndFault(*office);
        // A complete 401 means that the court no longer knows the token. Unlike the answers in
        // refreshOutcomes(), it takes the token, the warrant and the stored copy, and replaces the
        // earlier fault.
        QCoro::waitFor(office->refresh());
        QCOMPARE(office->token(), std::nullopt);
        QVERIFY(!office->hasStanding());
        QCOMPARE(office->fault(), faultForgotten);
        QCOMPARE(QCoro::waitFor(m_store->read()), std::nullopt);
        // A new office finds no pairing either.
        QCOMPARE(this->office()->token(), std::nullopt);
    }

    void refreshWithoutATokenClearsTheWarrantAndSendsNothing()
    {
        auto office = this->office();
        office->setStanding(earlierWarrant());
        QCoro::waitFor(office->refresh());
        QVERIFY(!office->hasStanding());
        QVERIFY(!hasRequestsInFlight(*office));
        QTest::qWait(200);
        QCOMPARE(m_court->connectionCount(), 0);
    }

    void theLastRefreshToArriveWins()
    {
        const QByteArray two =
            R"({"warrant":{"issuedAt":2,"servedAt":0,"subjects":[{"catalogID":"a","name":"A","artist":"X"},{"catalogID":"b","name":"B","artist":"Y"}]}})";
        // The two answers differ in their number of subjects, 2 against 1, so the count shows
        // whose warrant is in place.
        m_court->enqueue(fetchPath, Answer::json(200, two).after(500ms));
        m_court->enqueue(fetchPath, Answer::json(200, standingJson));
        auto office = this->office(QStringLiteral("tok"));
        auto slow = office->refresh();
        // The queue is served in order of arrival. Waiting until the first request is in makes
        // sure that it gets the slow answer and the second refresh the quick one.
        QVERIFY(m_court->waitForRequests(1));
        QCoro::waitFor(office->refresh());
        QCOMPARE(office->standingSubjectCount(), 1);
        QCoro::waitFor(slow);
        // The count goes from 1 to 2: the older request answered later and still replaced the
        // newer one's warrant, as both were made under the same token.
        QCOMPARE(office->standingSubjectCount(), 2);
    }

    // An answer about a pairing that was released meanwhile is not applied to the present one.
    void anAnswerForAReleasedTokenChangesNothing_data()
    {
        QTest::addColumn<Answer>("answer");
        QTest::addRow("warrant") << Answer::json(200, standingJson).after(400ms);
        // The harder case: applied blindly, this late 401 would throw away the new pairing and set
        // a fault for it.
        QTest::addRow("401") << Answer::plain(401).after(400ms);
    }

    void anAnswerForAReleasedTokenChangesNothing()
    {
        QFETCH(Answer, answer);
        m_court->enqueue(fetchPath, answer);
        auto office = this->office(QStringLiteral("old-token"));
        auto pending = office->refresh();
        // The release must come after the request has left with the old token, or there would be
        // no late answer to ignore.
        QVERIFY(m_court->waitForRequests(1));
        office->release();
        office->setToken(QStringLiteral("new-token"));
        QCoro::waitFor(pending);
        QCOMPARE(office->token(), QStringLiteral("new-token"));
        QVERIFY(!office->hasStanding());
        QCOMPARE(office->fault(), std::nullopt);
    }

    void reportSendsTheCount_data()
    {
        QTest::addColumn<int>("struck");
        QTest::addColumn<QByteArray>("body");
        QTest::addRow("three") << 3 << QByteArray(R"({"struck":3})");
        QTest::addRow("none") << 0 << QByteArray(R"({"struck":0})");
        // A count below zero is raised to 0, so the -3 goes out as a report of none struck.
        QTest::addRow("negative is sent as none") << -3 << QByteArray(R"({"struck":0})");
    }

    void reportSendsTheCount()
    {
        QFETCH(int, struck);
        QFETCH(QByteArray, body);
        m_court->setDefault(servedPath, Answer::json(200, "{}"));
        auto office = this->office(QStringLiteral("tok-r"));
        office->setStanding(earlierWarrant());
        QSignalSpy faults(office.get(), &WarrantOffice::faultChanged);
        office->reportServed(struck);
        // Asked before the event loop has run again: the warrant is gone as soon as the report is
        // made, without waiting for the court's answer.
        QVERIFY(!office->hasStanding());
        QVERIFY(m_court->waitForRequests(1));
        const auto report = m_court->requests(servedPath).value(0);
        QCOMPARE(report.method, QByteArray("POST"));
        QCOMPARE(report.body, body);
        QVERIFY(hasExactHeaderName(report, "content-type"));
        QVERIFY(hasExactHeaderName(report, "x-axwright-token"));
        QCOMPARE(report.header("content-type"), QByteArray("application/json"));
        QCOMPARE(report.header("x-axwright-token"), QByteArray("tok-r"));
        QCOMPARE(office->token(), QStringLiteral("tok-r"));
        QCOMPARE(faults.size(), 0);
    }

    void reportWithoutATokenSendsNothingButClearsTheWarrant()
    {
        auto office = this->office();
        office->setStanding(earlierWarrant());
        office->reportServed(4);
        QVERIFY(!office->hasStanding());
        // Gives a stray report time to connect before the count is read.
        QTest::qWait(300);
        QCOMPARE(m_court->connectionCount(), 0);
    }

    // The second attempt follows any answer but a 2xx; there is never a third.
    void reportAttempts_data()
    {
        QTest::addColumn<Answer>("first");
        QTest::addColumn<int>("attempts");
        QTest::addRow("200") << Answer::plain(200) << 1;
        QTest::addRow("204") << Answer::plain(204) << 1;
        QTest::addRow("299") << Answer::plain(299) << 1;
        // The first status past the 2xx range, next to 299 above, which still counts as success.
        QTest::addRow("300") << Answer::plain(300) << 2;
        QTest::addRow("404") << Answer::plain(404) << 2;
        QTest::addRow("500") << Answer::plain(500) << 2;
    }

    void reportAttempts()
    {
        QFETCH(Answer, first);
        QFETCH(int, attempts);
        m_court->enqueue(servedPath, first);
        // Whatever follows the first answer fails too, so an office that kept trying until it
        // succeeded would go beyond two.
        m_court->setDefault(servedPath, Answer::plain(500));
        auto office = this->office(QStringLiteral("tok"));
        WarrantOffice::Timeouts timeouts;
        timeouts.reportRetryDelay = 200ms;
        office->setTimeouts(timeouts);
        office->reportServed(1);
        QVERIFY(m_court->waitForRequests(attempts));
        // One second is five times the retry delay of 200 ms, so a surplus attempt would have
        // arrived by then.
        QTest::qWait(1000);
        QCOMPARE(m_court->requests(servedPath).size(), attempts);
    }

    // Two 503s: two requests at least four seconds apart, then silence; neither a release nor
    // the end of the office stops a report already on its way.
    void reportAnswered503TwiceIsAbandonedAfterTwoAttempts()
    {
        m_court->setDefault(servedPath, Answer::plain(503));
        auto office = this->office(QStringLiteral("tok"));
        // The time-outs are left as they are, so this test measures the real retry delay. The
        // office is released and destroyed at once, long before the second attempt is due.
        office->reportServed(2);
        office->release();
        office.reset();

        QVERIFY(m_court->waitForRequests(2, 20s));
        const auto reports = m_court->requests(servedPath);
        QCOMPARE(reports.size(), 2);
        QVERIFY2(reports[1].arrivedMs - reports[0].arrivedMs >= 4000,
                 qPrintable(QStringLiteral("%1 ms apart").arg(reports[1].arrivedMs - reports[0].arrivedMs)));
        QCOMPARE(reports[1].body, QByteArray(R"({"struck":2})"));
        // The second attempt still carries the token although the pairing was released in between:
        // a report keeps what it was started with.
        QCOMPARE(reports[1].header("x-axwright-token"), QByteArray("tok"));
        // Waits longer than the four seconds required between attempts, so that a third one would
        // have time to show.
        QTest::qWait(5000);
        QCOMPARE(m_court->requests(servedPath).size(), 2);
    }

    void anOfficeGoneWhileAClaimWaitsIsSafe()
    {
        m_court->setDefault(claimPath, Answer::never());
        m_court->setDefault(fetchPath, Answer::never());
        auto office = this->office(QStringLiteral("tok"));
        bool ended = false;
        // Once its wait is over the coroutine touches only the flag, never the office, which is
        // gone by then. Both the closure and the flag outlive the task.
        auto claiming = [&]() -> QCoro::Task<> {
            co_await office->swear(QStringLiteral("abc12"));
            ended = true;
        };
        auto claim = claiming();
        auto fetch = office->refresh();
        // Both requests are with the court, which never answers them, so both coroutines are
        // suspended when the office is destroyed.
        QVERIFY(m_court->waitForRequests(2));
        office.reset();
        // Destroying the office has to finish its waiting coroutines; left suspended, they would
        // keep their callers waiting for good.
        QTRY_VERIFY(ended);
        QVERIFY(fetch.isReady());
    }

    void courtAddresses_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<bool>("permitted");
        QTest::addRow("built-in") << QString::fromLatin1(CourtAddress::defaultBaseURL) << true;
        QTest::addRow("https elsewhere") << "https://example.com" << true;
        QTest::addRow("https with port") << "https://example.com:8443" << true;
        QTest::addRow("http loopback") << "http://127.0.0.1:8080" << true;
        QTest::addRow("http loopback range") << "http://127.8.9.10" << true;
        QTest::addRow("http IPv6 loopback") << "http://[::1]:99" << true;
        QTest::addRow("http localhost") << "http://localhost:1" << true;
        QTest::addRow("http localhost in capitals") << "http://LOCALHOST" << true;
        QTest::addRow("http elsewhere") << "http://example.com" << false;
        QTest::addRow("http private address") << "http://10.0.0.1" << false;
        QTest::addRow("http any address") << "http://0.0.0.0:80" << false;
        // Begins like a loopback address but is a name that can lead anywhere, so the host has to
        // be judged as a whole and not by its beginning.
        QTest::addRow("look-alike host") << "http://127.0.0.1.example.com" << false;
        QTest::addRow("localhost look-alike") << "http://localhost.example.com" << false;
        QTest::addRow("ftp loopback") << "ftp://127.0.0.1" << false;
        QTest::addRow("file") << "file:///tmp/court" << false;
        QTest::addRow("no host") << "https://" << false;
        QTest::addRow("relative") << "court.cantorex.app" << false;
        QTest::addRow("does not parse") << "https://exa mple.com" << false;
        QTest::addRow("empty") << "" << false;
    }

    void courtAddresses()
    {
        QFETCH(QString, base);
        QFETCH(bool, permitted);
        const QUrl url(base, QUrl::StrictMode);
        QCOMPARE(CourtAddress::isPermitted(url), permitted);
        // For these bases an endpoint exists exactly when the base is permitted, so a caller that
        // builds its address this way cannot skip the check.
        QCOMPARE(CourtAddress::endpoint(url, QStringLiteral("/v1/warrant")).has_value(), permitted);
    }

    void endpointsJoinTheBaseAndThePath()
    {
        QCOMPARE(CourtAddress::endpoint(QUrl("https://court.cantorex.app"), "/v1/warrant")->toString(),
                 QStringLiteral("https://court.cantorex.app/v1/warrant"));
        // The base ends in a slash and the path begins with one; the result must have a single
        // slash between them.
        QCOMPARE(CourtAddress::endpoint(QUrl("http://127.0.0.1:5/"), "/v1/warrant/claim")->toString(),
                 QStringLiteral("http://127.0.0.1:5/v1/warrant/claim"));
        // The scheme and host are fine here, but a base with a query gives no endpoint.
        QVERIFY(!CourtAddress::endpoint(QUrl("https://court.cantorex.app/?x=1"), "/v1/warrant"));
    }

    void theCourtAddressComesFromTheEnvironment()
    {
        qputenv("AXWRIGHT_COURT_URL", "http://127.0.0.1:4321");
        QCOMPARE(WarrantOffice::courtBaseURL(), QUrl("http://127.0.0.1:4321"));
        // The second comparison shows that the environment is read at each call and not remembered
        // from the first.
        qunsetenv("AXWRIGHT_COURT_URL");
        QCOMPARE(WarrantOffice::courtBaseURL(), QUrl("https://court.cantorex.app"));
    }

    // A court that is neither https nor on loopback is treated as one that does not answer,
    // even when it is this very machine under another address.
    void aCourtElsewhereInTheClearIsNeverAsked_data()
    {
        QTest::addColumn<bool>("thisMachine");
        QTest::addRow("example.com") << false;
        QTest::addRow("this machine's own network address") << true;
    }

    void aCourtElsewhereInTheClearIsNeverAsked()
    {
        QFETCH(bool, thisMachine);
        QUrl base(QStringLiteral("http://example.com"));
        if (thisMachine) {
            m_court = std::make_unique<TestCourt>();
            // Listens on every IPv4 address, so the court really could be reached at the address
            // chosen below. That no connection arrives is then the office's doing.
            QVERIFY(m_court->listen(QHostAddress::AnyIPv4));
            const auto addresses = QNetworkInterface::allAddresses();
            const auto own = std::find_if(addresses.begin(), addresses.end(), [](const QHostAddress &address) {
                return address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback();
            });
            if (own == addresses.end())
                QSKIP("This machine has no network address but loopback.");
            base = QUrl(QStringLiteral("http://%1:%2").arg(own->toString()).arg(m_court->port()));
        }
        QVERIFY(!CourtAddress::isPermitted(base));
        m_court->setDefault(claimPath, Answer::json(200, R"({"token":"t"})"));
        m_court->setDefault(fetchPath, Answer::json(200, R"({"warrant":null})"));
        m_court->setDefault(servedPath, Answer::plain(200));

        auto office = this->office(QStringLiteral("tok"));
        office->setBaseURL(base);
        office->setStanding(earlierWarrant());
        QCoro::waitFor(office->refresh());
        QVERIFY(!hasRequestsInFlight(*office));
        QCOMPARE(office->token(), QStringLiteral("tok"));
        // Handled like a fetch without an answer: the token and the standing warrant stay as they
        // were.
        QCOMPARE(office->standingSubjectCount(), 1);
        office->reportServed(3);
        // The report goes nowhere, yet the warrant is cleared, just as when the court can be
        // reached.
        QVERIFY(!office->hasStanding());

        office->release();
        QCoro::waitFor(office->swear(QStringLiteral("abc12")));
        QVERIFY(!hasRequestsInFlight(*office));
        QCOMPARE(office->fault(), faultNoAnswer);
        QCOMPARE(office->token(), std::nullopt);
        QTest::qWait(500);
        QCOMPARE(m_court->connectionCount(), 0);
    }

    void releaseForgetsEverything()
    {
        m_court->setDefault(fetchPath, Answer::json(200, standingJson));
        auto office = this->office(QStringLiteral("tok"));
        seedStandingAndFault(*office);
        office->release();
        QCOMPARE(office->token(), std::nullopt);
        QVERIFY(!office->hasStanding());
        QCOMPARE(office->fault(), std::nullopt);
        // The release reaches the store as well; otherwise the next office made on it would be
        // paired again.
        QCOMPARE(QCoro::waitFor(m_store->read()), std::nullopt);
    }

    void theDemonstrationLeavesTheStoredTokenAlone()
    {
        m_court->setDefault(fetchPath, Answer::json(200, standingJson));
        QCoro::waitFor(m_store->write(QStringLiteral("real-token")));
        // A launch into the demonstration: the office's own store set aside from the start.
        auto office = std::make_unique<WarrantOffice>(nullptr);
        office->setBaseURL(m_court->baseURL());
        // Without a store there is nothing to load, so the office starts unpaired although a token
        // lies in m_store.
        QCOMPARE(office->token(), std::nullopt);

        QSignalSpy tokens(office.get(), &WarrantOffice::tokenChanged);
        QSignalSpy standings(office.get(), &WarrantOffice::standingChanged);
        office->setToken(QStringLiteral("seeded"));
        office->setToken(QStringLiteral("seeded"));
        office->setStanding(earlierWarrant());
        office->setStanding(earlierWarrant());
        // Each value was set twice but announced once. The two warrants are separate objects, so
        // they are compared by content.
        QCOMPARE(tokens.size(), 1);
        QCOMPARE(standings.size(), 1);
        QCOMPARE(QCoro::waitFor(m_store->read()), QStringLiteral("real-token"));

        office->release();
        QCOMPARE(office->token(), std::nullopt);
        QCOMPARE(QCoro::waitFor(m_store->read()), QStringLiteral("real-token"));
        QCOMPARE(m_court->connectionCount(), 0);

        // Leaves a fault behind, so that the check after the restoration shows it being cleared.
        QCoro::waitFor(office->swear(QStringLiteral("ab")));
        // setStore() hands back the store used until now, here the null pointer the office was
        // made with.
        QCOMPARE(office->setStore(m_store.get()), nullptr);
        office->restoreAfterDemonstration();
        QCOMPARE(office->token(), QStringLiteral("real-token"));
        QCOMPARE(office->fault(), std::nullopt);
        // The token is back at once, but the warrant comes from a fetch that the restoration
        // starts by itself, so it has to be polled for.
        QTRY_VERIFY(office->hasStanding());
        QCOMPARE(m_court->requests(fetchPath).value(0).header("x-axwright-token"), QByteArray("real-token"));
    }
};

QTEST_GUILESS_MAIN(TestWarrantOffice)
#include "tst_warrantoffice.moc"
