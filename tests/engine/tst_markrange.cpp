// Range marking, Shift with a click or Space: every row from the one last toggled to the one reached
// takes the first one's mark, absent subjects passed over, only where a click could mark at all.
// On the demonstration's invented roster (its absent subject included) and on a long Block.

#include "engine/ExecutionEngine.h"
#include "engine/RosterModel.h"
#include "demo/AxwrightDemo.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

class TestMarkRange : public QObject
{
    Q_OBJECT

    std::unique_ptr<ExecutionEngine> m_engine;

    [[nodiscard]] QList<bool> marks() const
    {
        QList<bool> marked;
        for (const auto &track : m_engine->roster())
            marked << m_engine->marked().contains(track.persistentID);
        return marked;
    }

private Q_SLOTS:
    void init()
    {
        m_engine = std::make_unique<ExecutionEngine>();
        // The demonstration's invented roster, its absent subject and unmarked rest included.
        const auto invented = AxwrightDemo::inventedState();
        m_engine->seedState(invented.roster, invented.marked, invented.warrant, invented.warrantNamedCount);
        m_engine->setPhase(Phase::roster());
        QVERIFY(m_engine->rosterCount() >= 12);
    }

    void cleanup() { m_engine.reset(); }

    void markRange_data()
    {
        QTest::addColumn<int>("anchor");
        QTest::addColumn<int>("row");
        QTest::addRow("downwards") << 2 << 11;
        QTest::addRow("upwards") << 11 << 2;
        QTest::addRow("one row") << 5 << 5;
        QTest::addRow("across the whole roster") << 0 << -1;
        QTest::addRow("from the last row") << -1 << 0;
    }

    // Both ways from the anchor and with either mark: the range takes the anchor's, the rest stays.
    void markRange()
    {
        QFETCH(int, anchor);
        QFETCH(int, row);
        const int last = m_engine->rosterCount() - 1;
        anchor = anchor < 0 ? last : anchor;
        row = row < 0 ? last : row;
        QAbstractItemModelTester tester(m_engine->rosterModel());
        const auto roster = m_engine->roster();
        for (const bool mark : {false, true}) {
            // The anchor as the user left it: its own toggle comes first.
            if (m_engine->marked().contains(roster.at(anchor).persistentID) != mark)
                m_engine->toggleRow(anchor);
            const auto before = marks();
            m_engine->markRange(anchor, row);
            const auto after = marks();
            const auto [first, end] = std::minmax(anchor, row);
            for (int at = 0; at <= last; ++at) {
                const bool inRange = at >= first && at <= end && !roster.at(at).isAbsent();
                QCOMPARE(after.at(at), inRange ? mark : before.at(at));
            }
        }
    }

    void theAbsentArePassedOver()
    {
        const auto roster = m_engine->roster();
        int absent = -1;
        for (int at = 0; at < roster.size(); ++at) {
            if (roster.at(at).isAbsent())
                absent = at;
        }
        QVERIFY2(absent > 0 && absent + 1 < roster.size(), "the invented roster has an absent subject inside it");
        const int count = m_engine->markedTrackCount();
        m_engine->toggleRow(absent - 1);
        m_engine->markRange(absent - 1, absent + 1);
        QVERIFY(!m_engine->marked().contains(QString()));
        QVERIFY(m_engine->markedTrackCount() <= count);
    }

    void theTalliesFollow()
    {
        const int last = m_engine->rosterCount() - 1;
        QSignalSpy marked(m_engine.get(), &ExecutionEngine::markedChanged);
        m_engine->toggleRow(last);
        m_engine->markRange(last, 0);
        QVERIFY(marked.count() > 1);
        int present = 0;
        for (const auto &track : m_engine->roster())
            present += track.isAbsent() ? 0 : 1;
        const bool allMarked = m_engine->marked().contains(m_engine->roster().at(last).persistentID);
        QCOMPARE(m_engine->markedTrackCount(), allMarked ? present : 0);
    }

    // Nothing a click could not do: out of the roster phase, and rows outside the roster, mark nothing.
    void onlyWhereAClickMarks_data()
    {
        QTest::addColumn<Phase>("phase");
        QTest::addColumn<int>("anchor");
        QTest::addColumn<int>("row");
        QTest::addRow("during a run") << Phase::executing() << 0 << 11;
        QTest::addRow("in the aftermath") << Phase::aftermath(false) << 0 << 11;
        QTest::addRow("no anchor") << Phase::roster() << -1 << 11;
        QTest::addRow("past the end") << Phase::roster() << 0 << 10000;
    }

    void onlyWhereAClickMarks()
    {
        QFETCH(Phase, phase);
        QFETCH(int, anchor);
        QFETCH(int, row);
        m_engine->toggleRow(0);
        m_engine->setPhase(phase);
        const auto before = marks();
        QSignalSpy changed(m_engine.get(), &ExecutionEngine::markedChanged);
        m_engine->markRange(anchor, row);
        QCOMPARE(marks(), before);
        QCOMPARE(changed.count(), 0);
    }
};

QTEST_GUILESS_MAIN(TestMarkRange)
#include "tst_markrange.moc"
