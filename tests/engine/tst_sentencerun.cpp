/*
 * Runs a SentenceRun against a scripted library and compares what the run says through its signals
 * with what the library was asked to do. The test builds the orders and the roster, connects its
 * listeners, and only then starts the run, so that signals sent during start() are heard too. The
 * run gets the roster through a callback that returns a reference, so the roster is declared
 * before the run and outlives it. The cases cover a full run, a halt, withdrawn consent, an
 * abandoned run and a run without a library.
 */
#include "engine/SentenceRun.h"

#include "music/MusicVoice.h"

#include <QSignalSpy>
#include <QTest>

using StrikeState = CondemnedTrack::StrikeState;

namespace {

// A library that answers each strike as its script says, in order, and counts what it was asked.
class ScriptedHost final : public MusicHost
{
public:
    explicit ScriptedHost(QList<StrikeAnswer> answers) : m_answers(std::move(answers)) {}

    // The subjects come from the test's own roster, so there is no Block to offer here.
    QCoro::Task<BlockRead> readBlock() override { co_return BlockRead::failed(BlockRead::Kind::NoBlock, {}); }
    // The subject is taken by value, so the coroutine's frame holds its own copy for as long as it
    // lives.
    QCoro::Task<StrikeAnswer> strike(CondemnedTrack subject) override
    {
        struck.append(subject.persistentID);
        // The ID has just been appended, so the first strike reads answer 0. Past the end of the
        // script each strike is answered as struck, which lets a test pass an empty script.
        co_return m_answers.value(struck.size() - 1, StrikeAnswer::of(StrikeAnswer::Kind::Struck));
    }
    const MusicVoice &voice() const override { return MusicVoice::office(); }
    LibraryPlace libraryPlace() const override { return {}; }
    QUrl consentSettingsPage() const override { return {}; }
    QUrl struckPlace() const override { return {}; }

    // Holds the ID of each order given, whatever the answer was, so its size counts orders and not
    // successes.
    QStringList struck;

private:
    QList<StrikeAnswer> m_answers;
};

// A word not listed here means struck.
StrikeAnswer answerNamed(const QString &name)
{
    if (name == QStringLiteral("gone"))
        return StrikeAnswer::of(StrikeAnswer::Kind::AlreadyGone);
    if (name == QStringLiteral("stayed"))
        return StrikeAnswer::of(StrikeAnswer::Kind::Stayed);
    if (name == QStringLiteral("fault"))
        return StrikeAnswer::failed(StrikeAnswer::Kind::Fault, {MusicFault::generalError, QStringLiteral("no")});
    if (name == QStringLiteral("consent"))
        return StrikeAnswer::failed(StrikeAnswer::Kind::ConsentWithheld, {MusicFault::consentWithheld, QStringLiteral("no")});
    return StrikeAnswer::of(StrikeAnswer::Kind::Struck);
}

QString stateWord(const StrikeState &state)
{
    switch (state.kind()) {
    case StrikeState::Kind::Struck: return QStringLiteral("struck");
    case StrikeState::Kind::AlreadyGone: return QStringLiteral("gone");
    // A failure is told apart by its text: this exact wording becomes "refused" and any other
    // reason becomes "unverified". In the table a fault leads to the first and a stayed answer to
    // the second.
    case StrikeState::Kind::Failed: return state == StrikeState::failed(QStringLiteral("MUSIC REFUSED THE ORDER"))
                                               ? QStringLiteral("refused")
                                               : QStringLiteral("unverified");
    default: return QStringLiteral("pending");
    }
}

// The number in the ID is the row, so T2 in an expected text is row 2 of the roster.
QList<CondemnedTrack> rosterOf(int n)
{
    QList<CondemnedTrack> roster;
    for (int i = 0; i < n; ++i) {
        CondemnedTrack track;
        track.persistentID = QStringLiteral("T%1").arg(i);
        track.name = QStringLiteral("Song %1").arg(i);
        track.artist = QStringLiteral("Band");
        roster.append(track);
    }
    return roster;
}

} // namespace

// A run on its own: what it says for each answer, where it ends, the court told once, and an
// abandoned run silent from then on.
class TestSentenceRun : public QObject
{
    Q_OBJECT

    struct Heard
    {
        QStringList answered;
        QList<int> sentences;
        QList<int> unheard;
        QList<int> served;
        QList<Phase> ended;
    };

    // The lambdas write into heard by reference, so it must still exist whenever the run speaks.
    // With the run as context object, the connections end with it.
    static void listen(SentenceRun &run, Heard &heard)
    {
        QObject::connect(&run, &SentenceRun::sentenceBegun, &run, [&heard](int s) { heard.sentences.append(s); });
        QObject::connect(&run, &SentenceRun::answered, &run, [&heard](const QString &id, const StrikeState &state) {
            heard.answered.append(id + u'=' + stateWord(state));
        });
        QObject::connect(&run, &SentenceRun::unheard, &run, [&heard](int n) { heard.unheard.append(n); });
        QObject::connect(&run, &SentenceRun::served, &run, [&heard](int n) { heard.served.append(n); });
        QObject::connect(&run, &SentenceRun::ended, &run, [&heard](const Phase &next) { heard.ended.append(next); });
    }

    // Sentences the first n rows in order, so n must not exceed the roster's size. The pause is
    // zero to keep the tests quick, and the timeout of 60 seconds is far beyond the 5 seconds they
    // wait, so it does not decide an outcome.
    static SentenceRun::Orders ordersFor(std::shared_ptr<MusicHost> host, int n, bool warrant)
    {
        auto subjects = std::make_shared<RunSubjects>();
        for (int i = 0; i < n; ++i)
            subjects->rows.append(i);
        std::optional<Warrant> standing;
        if (warrant)
            standing = Warrant{};
        return {.host = std::move(host), .subjects = subjects, .roll = std::nullopt, .warrantToReport = standing,
                .pause = std::chrono::milliseconds(0), .timeout = std::chrono::milliseconds(60000)};
    }

private Q_SLOTS:
    void answers_data()
    {
        QTest::addColumn<QString>("script");   // the host's answers, in order
        QTest::addColumn<int>("haltAfter");    // a halt heard after this many answers; -1 none
        QTest::addColumn<bool>("warrant");     // a warrant stands, so the court hears of the service
        QTest::addColumn<QString>("answered"); // what the run said of each subject
        QTest::addColumn<int>("unheard");      // -1: nothing said of the unheard
        QTest::addColumn<int>("served");       // -1: the court told nothing
        QTest::addColumn<QString>("ended");
        QTest::addColumn<int>("strikes");      // the orders the library was given

        // Served is 2 because the struck T0 and the gone T1 both count, while the unverified T2
        // and the refused T3 do not. The unheard are reported as 0 here, which differs from -1,
        // where no such signal comes.
        QTest::addRow("every outcome") << "struck gone stayed fault" << -1 << true
                                       << "T0=struck T1=gone T2=unverified T3=refused" << 0 << 2 << "aftermath" << 4;
        QTest::addRow("no warrant: the court told nothing") << "struck struck" << -1 << false
                                                            << "T0=struck T1=struck" << 0 << -1 << "aftermath" << 2;
        // The halt comes with the second answer, so T2 and T3 are never ordered: 2 strikes and 2
        // unheard.
        QTest::addRow("halted between strikes") << "struck struck struck struck" << 2 << true
                                                << "T0=struck T1=struck" << 2 << 2 << "aftermath halted" << 2;
        // T1 was ordered, so there are 2 strikes, but the refusal of consent ends the run without
        // an answer for T1. Only T0 is served.
        QTest::addRow("consent withdrawn: the rest unheard") << "struck consent struck struck" << -1 << true
                                                              << "T0=struck" << -1 << 1 << "consentWithheld interrupted" << 2;
    }
    void answers()
    {
        QFETCH(QString, script);
        QFETCH(int, haltAfter);
        QFETCH(bool, warrant);
        QFETCH(QString, answered);
        QFETCH(int, unheard);
        QFETCH(int, served);
        QFETCH(QString, ended);
        QFETCH(int, strikes);
        QList<StrikeAnswer> answers;
        for (const auto &word : script.split(u' '))
            answers.append(answerNamed(word));
        // One subject per word of the script, so the host's default answer is not needed in these
        // cases.
        const int n = int(answers.size());
        const auto roster = rosterOf(n);
        auto host = std::make_shared<ScriptedHost>(answers);
        // The return type must be written out: left to deduction, the lambda would return a copy
        // of the list instead of a reference to it.
        SentenceRun run(ordersFor(host, n, warrant), [&roster]() -> const QList<CondemnedTrack> & { return roster; });
        Heard heard;
        listen(run, heard);
        // Connected after listen(), and slots run in the order they were connected, so the current
        // answer is already in the list when its size is read. A haltAfter of -1 matches no size.
        QObject::connect(&run, &SentenceRun::answered, &run, [&] {
            if (heard.answered.size() == haltAfter)
                run.halt();
        });
        QSignalSpy end(&run, &SentenceRun::ended);
        run.start();
        // wait() only notices a signal that comes while it waits. If the run had already ended
        // inside start(), it would give false after 5 seconds, and the second test accepts that
        // end.
        QVERIFY(end.wait(5000) || !end.isEmpty());

        QCOMPARE(heard.answered.join(u' '), answered);
        // Comparing whole lists also proves how often the signal came: once with this number, or
        // not at all.
        QCOMPARE(heard.unheard, unheard < 0 ? QList<int>{} : QList<int>{unheard});
        QCOMPARE(heard.served, served < 0 ? QList<int>{} : QList<int>{served});
        QCOMPARE(heard.ended.size(), 1);
        const auto &next = heard.ended.first();
        // Builds the words used in the table, such as "aftermath halted", from the phase's name
        // and its two flags.
        QCOMPARE(next.name() + (next.halted() ? QStringLiteral(" halted") : QString())
                     + (next.interrupted() ? QStringLiteral(" interrupted") : QString()),
                 ended);
        // Each sentence is begun before its strike, and none after the run stops striking.
        QCOMPARE(host->struck.size(), strikes);
        QCOMPARE(heard.sentences.size(), strikes);
    }

    // Abandoned after its first answer, a run strikes nothing more and says nothing more.
    void abandonedSaysNothingMore()
    {
        const auto roster = rosterOf(3);
        auto host = std::make_shared<ScriptedHost>(QList<StrikeAnswer>{});
        SentenceRun run(ordersFor(host, 3, true), [&roster]() -> const QList<CondemnedTrack> & { return roster; });
        Heard heard;
        listen(run, heard);
        // Abandons the run from inside its own signal, after listen() has noted the answer, so the
        // run must cope with being stopped while it is still speaking.
        QObject::connect(&run, &SentenceRun::answered, &run, [&run] { run.abandon(); });
        run.start();
        QTRY_COMPARE(heard.answered.size(), 1);
        // A second run on the same library, begun after it, ends: the first would have struck by then.
        SentenceRun after(ordersFor(host, 1, false), [&roster]() -> const QList<CondemnedTrack> & { return roster; });
        QSignalSpy afterEnded(&after, &SentenceRun::ended);
        after.start();
        QVERIFY(afterEnded.wait(5000) || !afterEnded.isEmpty());
        // Both runs share this host: one T0 is from the first run and the other from the second,
        // which has a single subject. Had the first gone on, T1 would be here as well.
        QCOMPARE(host->struck, (QStringList{QStringLiteral("T0"), QStringLiteral("T0")}));
        QCOMPARE(heard.answered, QStringList{QStringLiteral("T0=struck")});
        QVERIFY(heard.unheard.isEmpty());
        QVERIFY(heard.served.isEmpty());
        QVERIFY(heard.ended.isEmpty());
    }

    // With no library nothing is heard: the run ends at once, halted, and the court hears nothing.
    void withoutAHost()
    {
        const auto roster = rosterOf(4);
        SentenceRun run(ordersFor(nullptr, 4, true), [&roster]() -> const QList<CondemnedTrack> & { return roster; });
        Heard heard;
        listen(run, heard);
        // No event loop turns between this call and the checks, so the run has to say everything
        // within start().
        run.start();
        QCOMPARE(heard.unheard, QList<int>{4});
        QVERIFY(heard.served.isEmpty());
        QCOMPARE(heard.ended.size(), 1);
        QCOMPARE(heard.ended.first(), Phase::aftermath(true));
        QVERIFY(heard.answered.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestSentenceRun)
#include "tst_sentencerun.moc"
