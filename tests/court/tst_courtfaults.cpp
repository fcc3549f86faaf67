#include "court/CourtLink.h"
#include "court/TokenStore.h"
#include "court/WarrantOffice.h"
#include "support/CourtTexts.h"
#include "support/TestCertificates.h"
#include "support/TestCourt.h"
#include "support/TestHome.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <sys/resource.h>
#include <memory>
#include <random>
#include <vector>

using namespace std::chrono_literals;
using Answer = TestCourt::Answer;

namespace {

constexpr auto childVariable = "AXWRIGHT_COURTFAULTS_CHILD";
constexpr qsizetype tenMegabytes = 10 * 1024 * 1024;
constexpr auto stall = 400ms; // every time-out, shortened

const QByteArray goodWarrant =
    R"({"warrant":{"issuedAt":1700000000000,"servedAt":0,"subjects":[{"catalogID":"c1","name":"Song","artist":"Band"}]}})";
const QByteArray warrantHead = R"({"warrant":{"issuedAt":1700000000000,"servedAt":0,"subjects":[)";
const QByteArray subjectJson = R"({"catalogID":"c","name":"Name","artist":"Artist"},)";

// The same bytes every run: noise that never begins like HTTP.
QByteArray noise(qsizetype size)
{
    std::mt19937 random(20260307);
    QByteArray bytes(size, Qt::Uninitialized);
    for (auto &byte : bytes)
        byte = char(random() & 0xff);
    bytes[0] = '\x01';
    return bytes;
}

QByteArray repeated(const QByteArray &piece, qsizetype size)
{
    QByteArray bytes;
    bytes.reserve(size + piece.size());
    while (bytes.size() < size)
        bytes += piece;
    return bytes;
}

Warrant earlierWarrant()
{
    return Warrant{1600000000000.0, {{QStringLiteral("c0"), QStringLiteral("Old"), QStringLiteral("Act")}}, 0};
}

// The process's resident memory, in kilobytes, as the kernel counts it: now, and at its peak
// since the peak was last reset.
qint64 statusField(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const auto &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

bool resetPeakMemory()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

// A court that writes its answer a chunk at a time as the line drains, so that however long the
// answer, the court itself holds little memory: what the process gains is the office's. It can
// also dribble its answer a byte at a time, for ever.
class StreamingCourt : public QObject
{
public:
    struct Script
    {
        QByteArray head;          // sent first, whole
        QByteArray piece;         // then repeated until `length` bytes of it are sent (-1: for ever)
        qint64 length = 0;
        QByteArray tail;          // then this, and the connection is closed
        std::chrono::milliseconds dribble{0}; // a byte of piece at this interval instead of at full speed
    };

    StreamingCourt()
    {
        QVERIFY(m_server.listen(QHostAddress::LocalHost));
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (auto *socket = m_server.nextPendingConnection())
                serve(socket);
        });
    }

    void setScript(Script script) { m_script = std::move(script); }
    [[nodiscard]] QUrl baseURL() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort())); }
    [[nodiscard]] int requests() const { return m_requests; }
    [[nodiscard]] qint64 bytesSent() const { return m_sent; }

private:
    void serve(QTcpSocket *socket)
    {
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            *buffer += socket->readAll();
            const auto end = buffer->indexOf("\r\n\r\n");
            if (end < 0 || buffer->isNull())
                return;
            // Whatever follows (a claim's body) is of no interest; answer once per connection.
            *buffer = QByteArray();
            ++m_requests;
            start(socket);
        });
    }

    void start(QTcpSocket *socket)
    {
        const Script script = m_script;
        socket->write(script.head);
        m_sent += script.head.size();
        auto left = std::make_shared<qint64>(script.length);
        auto offset = std::make_shared<qsizetype>(0);
        QPointer<QTcpSocket> guard(socket);
        const auto finish = [this, guard, script] {
            if (!guard)
                return;
            guard->write(script.tail);
            m_sent += script.tail.size();
            guard->disconnectFromHost();
        };
        if (script.dribble > 0ms) {
            auto *timer = new QTimer(socket);
            connect(timer, &QTimer::timeout, socket, [=, this] {
                if (*left == 0) {
                    timer->stop();
                    finish();
                    return;
                }
                guard->write(script.piece.mid(*offset, 1));
                ++m_sent;
                *offset = (*offset + 1) % script.piece.size();
                if (*left > 0)
                    --*left;
            });
            timer->start(script.dribble);
            return;
        }
        const auto pump = [=, this] {
            if (!guard)
                return;
            while (*left != 0 && guard->bytesToWrite() < 256 * 1024) {
                qint64 size = script.piece.size();
                if (*left > 0)
                    size = std::min<qint64>(size, *left);
                guard->write(script.piece.constData(), size);
                m_sent += size;
                if (*left > 0)
                    *left -= size;
            }
            if (*left == 0 && guard->bytesToWrite() == 0 && guard->property("finished").isNull()) {
                guard->setProperty("finished", true);
                finish();
            }
        };
        connect(socket, &QTcpSocket::bytesWritten, socket, pump);
        pump();
    }

    QTcpServer m_server;
    Script m_script;
    int m_requests = 0;
    qint64 m_sent = 0;
};

// The CPU time this process has used so far, in milliseconds: the office and the courts in it.
qint64 cpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval &time) { return qint64(time.tv_sec) * 1000 + time.tv_usec / 1000; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

QByteArray httpHead(qint64 length, int status = 200)
{
    return "HTTP/1.1 " + QByteArray::number(status) + " OK\r\nContent-Type: application/json\r\nContent-Length: "
        + QByteArray::number(length) + "\r\nConnection: close\r\n\r\n";
}

} // namespace

// The office under a court that answers nonsense, too much, nothing, or never: it keeps its
// standing warrant and token, shows the fault the claim deserves, stays within its memory,
// and takes the next good answer.
class TestCourtFaults : public QObject
{
    Q_OBJECT

    TestHome m_home;
    std::unique_ptr<TestCourt> m_court;
    std::unique_ptr<TokenStore> m_store;

    std::unique_ptr<WarrantOffice> office(const QUrl &base, std::optional<QString> token = std::nullopt)
    {
        QCoro::waitFor(m_store->remove());
        if (token)
            QCoro::waitFor(m_store->write(*token));
        auto made = std::make_unique<WarrantOffice>(m_store.get());
        made->setBaseURL(base);
        WarrantOffice::Timeouts timeouts;
        timeouts.fetch = stall;
        timeouts.claim = stall;
        timeouts.report = stall;
        timeouts.reportRetryDelay = 100ms;
        made->setTimeouts(timeouts);
        return made;
    }

    // The office's own time-outs, for the good answer that follows a bad one.
    static WarrantOffice::Timeouts ownTimeouts() { return WarrantOffice::Timeouts{}; }

    // A standing warrant and a fault, to see that a bad answer keeps both.
    static void seed(WarrantOffice &office)
    {
        office.setStanding(earlierWarrant());
        QCoro::waitFor(office.swear(QStringLiteral("ab")));
        QCOMPARE(office.fault(), faultFive);
    }

    // Runs a task to its end within a limit; the time it took.
    static qint64 finish(QCoro::Task<> task, std::chrono::milliseconds limit = 30s)
    {
        QElapsedTimer clock;
        clock.start();
        bool done = false;
        // The coroutine reads its captures through the closure, so the closure must outlive it.
        auto watching = [&]() -> QCoro::Task<> {
            co_await task;
            done = true;
        };
        auto watched = watching();
        [&] { QTRY_VERIFY_WITH_TIMEOUT(done, int(limit.count())); }();
        return done ? clock.elapsed() : -1;
    }

    // One fetch by an office alone in a process of its own (this test, started again), so that
    // neither the court nor earlier rows count: what it gained at its peak (-1: the kernel cannot
    // tell) and how many subjects stand afterwards.
    static void fetchInAChild(const QUrl &base, double &gainedMB, int &standing)
    {
        QProcess child;
        auto environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(childVariable), base.toString());
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(child.state() == QProcess::NotRunning, 60000);
        const auto said = QString::fromUtf8(child.readAllStandardOutput()).trimmed().split(u' ');
        QVERIFY2(child.exitCode() == 0 && said.size() == 4 && said[0] == QStringLiteral("GAIN"),
                 qPrintable(said.join(u' ') + QString::fromUtf8(child.readAllStandardError())));
        gainedMB = said[1] == QStringLiteral("unknown") ? -1 : said[1].toDouble() / 1024.0;
        standing = said[3].toInt();
    }

    // Waits until the court has heard nothing new for a while; the requests it holds then.
    int quietCount() const
    {
        int seen = -1;
        while (seen != m_court->requestCount()) {
            seen = m_court->requestCount();
            QTest::qWait(int((stall * 4).count()));
        }
        return seen;
    }

    static void badAnswers()
    {
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<QString>("claimFault");
        QTest::addRow("10 MB of x in a 200") << Answer::huge(tenMegabytes) << faultWrongly;
        QTest::addRow("10 MB of noise, not HTTP") << Answer::garbage(noise(tenMegabytes)) << faultRefused;
        QTest::addRow("10 MB of nested brackets in a 200") << Answer::json(200, QByteArray(tenMegabytes, '['))
                                                           << faultWrongly;
        QTest::addRow("10 MB warrant that never closes")
            << Answer::json(200, warrantHead + repeated(subjectJson, tenMegabytes)) << faultWrongly;
        QTest::addRow("10 MB header line without an end")
            << Answer::garbage("HTTP/1.1 200 OK\r\nX-Filler: " + QByteArray(tenMegabytes, 'a')) << faultNoAnswer;
        QTest::addRow("10 MB body of a 500") << Answer::huge(tenMegabytes, 500) << faultRefused;
        QTest::addRow("a JSON array") << Answer::json(200, "[1,2,3]") << faultWrongly;
        QTest::addRow("short noise, not HTTP") << Answer::garbage() << faultRefused;
        QTest::addRow("dropped") << Answer::dropped() << faultNoAnswer;
        QTest::addRow("cut off after the status line") << Answer::garbage("HTTP/1.1 200 OK\r\n") << faultNoAnswer;
        QTest::addRow("body shorter than its length")
            << Answer::garbage("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n{\"token\":\"t\",\"warrant\":null}")
            << faultNoAnswer;
        QTest::addRow("stalled past the time-out") << Answer::never() << faultNoAnswer;
        QTest::addRow("answered after the time-out")
            << Answer::json(200, goodWarrant).after(stall * 4) << faultNoAnswer;
    }

    // One claim, one fetch and a report against the court answering so: one request per attempt.
    void countAttempts(const Answer &answer)
    {
        for (const auto &path : {claimPath, fetchPath, servedPath})
            m_court->setDefault(path, answer);
        auto office = this->office(m_court->baseURL());

        QVERIFY(finish(office->swear(QStringLiteral("abc12"))) >= 0);
        QCOMPARE(office->token(), std::nullopt);
        QCOMPARE(m_court->requests(claimPath).size(), 1);
        QCOMPARE(m_court->connectionCount(), 1);

        office->setToken(QStringLiteral("tok-1"));
        QVERIFY(finish(office->refresh()) >= 0);
        QCOMPARE(m_court->requests(fetchPath).size(), 1);
        QCOMPARE(m_court->connectionCount(), 2);

        office->reportServed(3);
        office.reset();
        QVERIFY(m_court->waitForRequests(4));
        QCOMPARE(quietCount(), 4);
        QCOMPARE(m_court->requests(servedPath).size(), 2);
        QCOMPARE(m_court->connectionCount(), 4);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        m_store = std::make_unique<TokenStore>(QStringLiteral("Axwright-test"), QStringLiteral("faults-token"),
                                               TokenStore::Places::FileOnly);
    }

    void init()
    {
        m_court = std::make_unique<TestCourt>();
        QVERIFY(m_court->listen());
    }

    void cleanup()
    {
        m_court.reset();
        QCoro::waitFor(m_store->remove());
        CourtLink::setTestSeam(std::nullopt);
    }

    void aBadFetchChangesNothingAndTheNextGoodOneIsTaken_data() { badAnswers(); }
    void aBadFetchChangesNothingAndTheNextGoodOneIsTaken()
    {
        QFETCH(Answer, answer);
        auto office = this->office(m_court->baseURL(), QStringLiteral("tok-1"));
        seed(*office);
        m_court->setDefault(fetchPath, answer);

        const auto took = finish(office->refresh());
        QVERIFY(took >= 0);
        QCOMPARE(office->token(), QStringLiteral("tok-1"));
        QCOMPARE(office->fault(), faultFive);
        QVERIFY(office->hasStanding());
        QCOMPARE(office->standing()->subjects.value(0).name, QStringLiteral("Old"));

        // Nothing of the bad answer is left to hold the good one up past its own time-out.
        office->setTimeouts(ownTimeouts());
        m_court->setDefault(fetchPath, Answer::json(200, goodWarrant));
        QVERIFY(finish(office->refresh()) >= 0);
        QVERIFY(office->hasStanding());
        QCOMPARE(office->standing()->subjects.value(0).name, QStringLiteral("Song"));
        QCOMPARE(office->token(), QStringLiteral("tok-1"));
        QCOMPARE(QCoro::waitFor(m_store->read()), QStringLiteral("tok-1"));
    }

    void aBadClaimGivesItsFaultAndTheNextGoodOneIsTaken_data() { badAnswers(); }
    void aBadClaimGivesItsFaultAndTheNextGoodOneIsTaken()
    {
        QFETCH(Answer, answer);
        QFETCH(QString, claimFault);
        auto office = this->office(m_court->baseURL());
        m_court->setDefault(claimPath, answer);
        m_court->setDefault(fetchPath, Answer::json(200, goodWarrant));

        QVERIFY(finish(office->swear(QStringLiteral("abc12"))) >= 0);
        QCOMPARE(office->fault(), claimFault);
        QCOMPARE(office->token(), std::nullopt);
        QVERIFY(!office->swearing());
        QCOMPARE(QCoro::waitFor(m_store->read()), std::nullopt);
        QCOMPARE(m_court->requests(fetchPath).size(), 0);

        office->setTimeouts(ownTimeouts());
        m_court->setDefault(claimPath, Answer::json(200, R"({"token":"granted"})"));
        QVERIFY(finish(office->swear(QStringLiteral("abc12"))) >= 0);
        QCOMPARE(office->fault(), std::nullopt);
        QCOMPARE(office->token(), QStringLiteral("granted"));
        QCOMPARE(QCoro::waitFor(m_store->read()), QStringLiteral("granted"));
        QCOMPARE(office->standingSubjectCount(), 1);
    }

    // The report of service never holds anyone up, whatever the court does, and comes to an end
    // after the office's two attempts: one request each, whatever became of the first.
    void aBadReportEndsAndIsForgotten_data()
    {
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<int>("fewest");
        QTest::addColumn<int>("most");
        QTest::addRow("503") << Answer::plain(503) << 2 << 2;
        QTest::addRow("10 MB body of a 500") << Answer::huge(tenMegabytes, 500) << 2 << 2;
        QTest::addRow("10 MB body of a 200 is taken") << Answer::huge(tenMegabytes) << 1 << 1;
        QTest::addRow("stalled past the time-out") << Answer::never() << 2 << 2;
        QTest::addRow("dropped") << Answer::dropped() << 2 << 2;
        QTest::addRow("10 MB of noise, not HTTP") << Answer::garbage(noise(tenMegabytes)) << 2 << 2;
        // This answer once made the report's ending free the connection under its own signal.
        QTest::addRow("10 MB header line without an end")
            << Answer::garbage("HTTP/1.1 200 OK\r\nX-Filler: " + QByteArray(tenMegabytes, 'a')) << 2 << 2;
    }
    void aBadReportEndsAndIsForgotten()
    {
        QFETCH(Answer, answer);
        QFETCH(int, fewest);
        QFETCH(int, most);
        auto office = this->office(m_court->baseURL(), QStringLiteral("tok-1"));
        office->setStanding(earlierWarrant());
        m_court->setDefault(servedPath, answer);
        QElapsedTimer clock;
        clock.start();
        office->reportServed(4);
        QVERIFY(clock.elapsed() < 1000); // returns at once
        QVERIFY(!office->hasStanding());
        office.reset(); // the report does not need the office
        QVERIFY(m_court->waitForRequests(fewest, 30s));
        // Quiet for a while: nothing more comes.
        const int seen = quietCount();
        QVERIFY2(seen >= fewest && seen <= most, qPrintable(QString::number(seen)));
        qInfo("the court received %d reports", seen);
    }

    // Stalls, drops and nonsense in turn on one office, then a good answer: it still works.
    void oneOfficeThroughManyFaults()
    {
        auto office = this->office(m_court->baseURL(), QStringLiteral("tok-1"));
        seed(*office);
        const QList<Answer> faults{Answer::never(), Answer::dropped(), Answer::garbage(noise(64 * 1024)),
                                   Answer::huge(tenMegabytes), Answer::plain(503), Answer::json(200, "{")};
        for (const auto &fault : faults) {
            m_court->setDefault(fetchPath, fault);
            QVERIFY(finish(office->refresh()) >= 0);
            QCOMPARE(office->standing()->subjects.value(0).name, QStringLiteral("Old"));
        }
        m_court->setDefault(fetchPath, Answer::json(200, goodWarrant));
        QVERIFY(finish(office->refresh()) >= 0);
        QCOMPARE(office->standing()->subjects.value(0).name, QStringLiteral("Song"));
        QCOMPARE(office->fault(), faultFive);
        QCOMPARE(office->token(), QStringLiteral("tok-1"));
    }

    // Several refreshes against a stalled court at once all end by the time-out.
    void concurrentRefreshesAgainstAStalledCourtAllEnd()
    {
        m_court->setDefault(fetchPath, Answer::never());
        auto office = this->office(m_court->baseURL(), QStringLiteral("tok-1"));
        office->setStanding(earlierWarrant());
        int ended = 0;
        auto refreshing = [&]() -> QCoro::Task<> {
            co_await office->refresh();
            ++ended;
        };
        std::vector<QCoro::Task<>> tasks;
        for (int i = 0; i < 8; ++i)
            tasks.push_back(refreshing());
        QTRY_COMPARE_WITH_TIMEOUT(ended, 8, 30000);
        QCOMPARE(office->standing()->subjects.value(0).name, QStringLiteral("Old"));
    }

    // What the office holds at its peak while it takes in a 10 MB answer. The office runs in a
    // process of its own (this test, started again), so neither the court nor earlier rows count.
    void memoryStaysBoundedUnderATenMegabyteAnswer_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<QByteArray>("piece");
        QTest::addColumn<qint64>("length"); // bytes of piece, repeated
        QTest::addColumn<QByteArray>("tail");
        QTest::addColumn<int>("standing"); // subjects standing afterwards
        const QByteArray x(64 * 1024, 'x');
        const QByteArray brackets(64 * 1024, '[');
        QTest::addRow("x") << httpHead(tenMegabytes) << x << qint64(tenMegabytes) << QByteArray() << 1;
        QTest::addRow("nested brackets") << httpHead(tenMegabytes) << brackets << qint64(tenMegabytes) << QByteArray() << 1;
        QTest::addRow("noise, not HTTP") << QByteArray() << noise(64 * 1024) << qint64(tenMegabytes) << QByteArray() << 1;
        QTest::addRow("a warrant that never closes") << httpHead(warrantHead.size() + tenMegabytes) + warrantHead
                                                     << subjectJson << qint64(tenMegabytes) << QByteArray() << 1;
        // A warrant that big is the court's right: it is taken whole.
        const qint64 subjects = tenMegabytes / subjectJson.size();
        const QByteArray last = R"({"catalogID":"last","name":"Last","artist":"One"}]}})";
        const qint64 pieces = subjects * subjectJson.size();
        QTest::addRow("a whole warrant of 10 MB") << httpHead(warrantHead.size() + pieces + last.size()) + warrantHead
                                                  << subjectJson << pieces << last << int(subjects) + 1;
    }
    void memoryStaysBoundedUnderATenMegabyteAnswer()
    {
        QFETCH(QByteArray, head);
        QFETCH(QByteArray, piece);
        QFETCH(qint64, length);
        QFETCH(QByteArray, tail);
        QFETCH(int, standing);
        StreamingCourt court;
        court.setScript({head, piece, length, tail, 0ms});
        double gainedMB = -1;
        int standingAfter = -1;
        fetchInAChild(court.baseURL(), gainedMB, standingAfter);
        if (QTest::currentTestFailed())
            return;
        if (gainedMB < 0)
            QSKIP("this kernel does not let a process reset its peak memory");
        qInfo("the office's peak gain: %.1f MB for %lld bytes sent", gainedMB, court.bytesSent());
        QVERIFY(court.bytesSent() >= (head.isEmpty() ? 5 : tenMegabytes));
        QCOMPARE(standingAfter, standing);
#if defined(__SANITIZE_ADDRESS__)
        // Freed memory waits in AddressSanitizer's quarantine and every block carries its guard
        // zones, so the peak measures the sanitizer rather than the office.
        QSKIP("the peak means nothing under AddressSanitizer");
#endif
        // Room for the answer, a copy and the parser's work on it; far from a runaway.
        QVERIFY2(gainedMB < 200, qPrintable(QString::number(gainedMB)));
    }

    // However the court breaks the line, each attempt is one request on one connection: the
    // claim is one, the fetch is one, the report is its two attempts and no more.
    void oneRequestPerAttempt_data()
    {
        QTest::addColumn<Answer>("answer");
        QTest::addRow("dropped") << Answer::dropped();
        QTest::addRow("dropped after a pause") << Answer::dropped().after(100ms);
        QTest::addRow("cut off after the status line") << Answer::garbage("HTTP/1.1 200 OK\r\n");
        QTest::addRow("not HTTP") << Answer::garbage();
        QTest::addRow("10 MB header line without an end")
            << Answer::garbage("HTTP/1.1 200 OK\r\nX-Filler: " + QByteArray(tenMegabytes, 'a'));
        QTest::addRow("stalled past the time-out") << Answer::never();
    }
    void oneRequestPerAttempt()
    {
        QFETCH(Answer, answer);
        countAttempts(answer);
    }

    // The same over https, the court's certificate trusted.
    void oneRequestPerAttemptOverHttps_data() { oneRequestPerAttempt_data(); }
    void oneRequestPerAttemptOverHttps()
    {
        QFETCH(Answer, answer);
        const TestAuthority authority;
        const auto issued = authority.issue({QStringLiteral("localhost"), {QStringLiteral("localhost")}});
        m_court = std::make_unique<TestCourt>();
        QVERIFY(m_court->listenSecurely(issued.certificate, issued.key));
        CourtLink::setTestSeam(CourtLink::TestSeam{{}, authority.certificate()});
        countAttempts(answer);
    }

    // A header line of 10 MB, or one that never ends, is cut off once it passes the head's bound:
    // little time, little work, little of it taken in, and the next good fetch is taken within
    // its own time-out. The time and CPU it took are printed, not judged.
    void aHeaderLineWithoutAnEndIsCutOff_data()
    {
        QTest::addColumn<qint64>("length"); // bytes of the line's filler; -1: for ever
        QTest::addRow("10 MB") << qint64(tenMegabytes);
        QTest::addRow("endless") << qint64(-1);
    }
    void aHeaderLineWithoutAnEndIsCutOff()
    {
        QFETCH(qint64, length);
        StreamingCourt court;
        court.setScript({"HTTP/1.1 200 OK\r\nX-Filler: ", QByteArray(64 * 1024, 'a'), length, QByteArray(), 0ms});
        auto office = this->office(court.baseURL(), QStringLiteral("tok-1"));
        office->setTimeouts(ownTimeouts());
        office->setStanding(earlierWarrant());

        const auto cpuBefore = cpuMs();
        const auto took = finish(office->refresh());
        const auto cpu = cpuMs() - cpuBefore;
        QVERIFY(took >= 0);
        qInfo("cut off after %lld ms of time and %lld ms of CPU; the court had sent %lld kB", took, cpu,
              court.bytesSent() >> 10);
        QCOMPARE(office->standing()->subjects.value(0).name, QStringLiteral("Old"));
        QVERIFY2(court.bytesSent() < tenMegabytes, qPrintable(QString::number(court.bytesSent())));

        court.setScript({httpHead(goodWarrant.size()), goodWarrant, goodWarrant.size(), QByteArray(), 0ms});
        QVERIFY(finish(office->refresh()) >= 0);
        QCOMPARE(office->standing()->subjects.value(0).name, QStringLiteral("Song"));
        QCOMPARE(court.requests(), 2);
    }

    // An answer without end, as fast as the line goes: what the office holds at its peak stays
    // near the body's bound of 16 MB, whatever the answer's framing.
    void memoryStaysNearTheCapUnderAnEndlessAnswer_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<QByteArray>("piece");
        const QByteArray x(64 * 1024, 'x');
        const QByteArray kilobyte(1024, 'x');
        QTest::addRow("chunked") << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n")
                                 << "10000\r\n" + x + "\r\n";
        QTest::addRow("chunked, small chunks with extensions")
            << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n") << "400;a=b\r\n" + kilobyte + "\r\n";
        QTest::addRow("no length, until the line closes")
            << QByteArray("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n") << x;
        QTest::addRow("a length of a terabyte") << httpHead(qint64(1) << 40) << x;
    }
    void memoryStaysNearTheCapUnderAnEndlessAnswer()
    {
        QFETCH(QByteArray, head);
        QFETCH(QByteArray, piece);
        StreamingCourt court;
        court.setScript({head, piece, -1, QByteArray(), 0ms});
        double gainedMB = -1;
        int standing = -1;
        fetchInAChild(court.baseURL(), gainedMB, standing);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(standing, 1);
        if (gainedMB < 0)
            QSKIP("this kernel does not let a process reset its peak memory");
        qInfo("the office's peak gain: %.1f MB for %lld MB sent", gainedMB, court.bytesSent() >> 20);
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("the peak means nothing under AddressSanitizer");
#endif
        // The body's bound of 16 MB and the socket's buffer, with a little room; a body grown step
        // by step would have been held twice near the bound.
        QVERIFY2(gainedMB < 24, qPrintable(QString::number(gainedMB)));
    }

    // A court that sends a byte now and then never lets an idle time-out fire; the fetch still
    // ends within its time, and the next good answer is taken.
    void aDribblingCourtIsCutOffInTime()
    {
        StreamingCourt court;
        court.setScript({httpHead(1000) + "{", QByteArray(" "), -1, QByteArray(), 50ms});
        auto office = this->office(court.baseURL(), QStringLiteral("tok-1"));
        office->setStanding(earlierWarrant());
        const auto took = finish(office->refresh());
        QVERIFY(took >= 0);
        qInfo("the fetch gave up after %lld ms under a %lld ms time-out", took, qint64(stall.count()));
        QVERIFY2(took < 10 * stall.count(), qPrintable(QString::number(took)));
        QCOMPARE(office->standing()->subjects.value(0).name, QStringLiteral("Old"));

        court.setScript({httpHead(goodWarrant.size()), goodWarrant, goodWarrant.size(), QByteArray(), 0ms});
        QVERIFY(finish(office->refresh()) >= 0);
        QCOMPARE(office->standing()->subjects.value(0).name, QStringLiteral("Song"));
    }

    // An answer without end, as fast as the line goes: the office stops taking it in, stays
    // within its memory and goes on.
    void anEndlessAnswerIsCutOff_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addRow("a length of a terabyte") << httpHead(qint64(1) << 40);
        QTest::addRow("no length, until the line closes")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n");
    }
    void anEndlessAnswerIsCutOff()
    {
        QFETCH(QByteArray, head);
        StreamingCourt court;
        court.setScript({head, QByteArray(64 * 1024, 'x'), -1, QByteArray(), 0ms});
        auto office = this->office(court.baseURL(), QStringLiteral("tok-1"));
        office->setStanding(earlierWarrant());
        const auto before = statusField("VmRSS:");
        const auto took = finish(office->refresh(), 60s);
        QVERIFY(took >= 0);
        const auto after = statusField("VmRSS:");
        qInfo("cut off after %lld ms and %lld MB sent; resident memory %lld MB before, %lld MB after", took,
              court.bytesSent() >> 20, before >> 10, after >> 10);
        QCOMPARE(office->standing()->subjects.value(0).name, QStringLiteral("Old"));
        QVERIFY2(after - before < 300 * 1024, qPrintable(QString::number(after - before)));
    }
};

// The office alone in this process: one fetch from the court at the given address, then what
// it gained at its peak (in kB), and how many subjects stand.
int runAsChild(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    WarrantOffice office(nullptr);
    office.setBaseURL(QUrl(qEnvironmentVariable(childVariable)));
    WarrantOffice::Timeouts timeouts;
    timeouts.fetch = 10s;
    office.setTimeouts(timeouts);
    office.setToken(QStringLiteral("tok-1"));
    office.setStanding(earlierWarrant());
    const bool measurable = resetPeakMemory();
    const auto before = statusField("VmRSS:");
    QCoro::waitFor(office.refresh());
    const auto peak = statusField("VmHWM:");
    const auto gain = measurable && before > 0 && peak > 0 ? QByteArray::number(peak - before) : QByteArray("unknown");
    std::printf("GAIN %s STANDING %d\n", gain.constData(), office.standingSubjectCount());
    return 0;
}

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet(childVariable))
        return runAsChild(argc, argv);
    QCoreApplication app(argc, argv);
    TestCourtFaults test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_courtfaults.moc"
