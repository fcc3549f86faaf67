#include "engine/Arrangement.h"
#include "engine/RunTally.h"

#include <QTest>

using StrikeState = CondemnedTrack::StrikeState;

// The aftermath's tallies, kept step by step as a run and the marks move, and counted afresh over
// the same roster: both must agree with what the user sees.
class TestRunTally : public QObject
{
    Q_OBJECT

    static QStringList words(const QString &text) { return text.split(u' ', Qt::SkipEmptyParts); }

    static StrikeState stateNamed(const QString &name)
    {
        if (name == QStringLiteral("struck"))
            return StrikeState::struck();
        if (name == QStringLiteral("gone"))
            return StrikeState::alreadyGone();
        if (name == QStringLiteral("failed"))
            return StrikeState::failed(QStringLiteral("MUSIC REFUSED THE ORDER"));
        return StrikeState::pending();
    }

    // "A B=struck _": a track per word with its state after "=", "_" a subject the library lacks.
    static QList<CondemnedTrack> rosterOf(const QString &pattern)
    {
        QList<CondemnedTrack> roster;
        for (const QString &word : words(pattern)) {
            const auto parts = word.split(u'=');
            CondemnedTrack track;
            if (parts.first() == QStringLiteral("_"))
                track.absentKey = QStringLiteral("absent·%1").arg(roster.size());
            else
                track.persistentID = parts.first();
            track.name = QStringLiteral("Song ") + parts.first();
            track.artist = QStringLiteral("Band");
            track.strikeState = stateNamed(parts.value(1));
            roster.append(track);
        }
        return roster;
    }

    static int rowOf(const QList<CondemnedTrack> &roster, const QString &id)
    {
        for (int row = 0; row < roster.size(); ++row) {
            if (roster.at(row).persistentID == id)
                return row;
        }
        return -1;
    }

    struct Counts
    {
        int struck;
        QStringList stayed;
        int reprieved;
        int absent;
        int marked;
        bool operator==(const Counts &) const = default;
    };
    static Counts countsOf(const RunTally &tally) { return {tally.struck(), tally.stayedLines(), tally.reprieved(), tally.absent(), tally.markedTracks()}; }
    static QString describe(const Counts &c)
    {
        return QStringLiteral("struck %1 · stayed [%2] · reprieved %3 · absent %4 · marked %5")
            .arg(c.struck).arg(c.stayed.join(QStringLiteral(", "))).arg(c.reprieved).arg(c.absent).arg(c.marked);
    }

private Q_SLOTS:
    void counts_data()
    {
        QTest::addColumn<QString>("roster");   // the rows and their states before the run
        QTest::addColumn<QString>("marks");
        QTest::addColumn<int>("section");      // rows the warrant names; -1 without a warrant
        QTest::addColumn<QString>("outcomes"); // strike states set in order, "ID=state"
        QTest::addColumn<QString>("toggles");  // marks flipped afterwards
        QTest::addColumn<int>("struck");
        QTest::addColumn<QString>("stayed");
        QTest::addColumn<int>("reprieved");
        QTest::addColumn<int>("absent");
        QTest::addColumn<int>("marked");

        QTest::addRow("nothing marked") << "A B C" << "" << -1 << "" << "" << 0 << "" << 3 << 0 << 0;
        QTest::addRow("every mark struck") << "A B C" << "A B C" << -1 << "A=struck B=struck C=struck" << ""
                                           << 3 << "" << 0 << 0 << 3;
        QTest::addRow("every outcome") << "A B C D E" << "A B C D" << -1 << "A=struck B=gone C=failed D=failed" << ""
                                       << 2 << "C D" << 1 << 0 << 4;
        QTest::addRow("halted: the unheard stay pending") << "A B C" << "A B C" << -1 << "A=struck" << ""
                                                          << 1 << "" << 0 << 0 << 3;
        // A retry narrows the marks to the stayed: what an earlier run struck or found gone was not spared.
        QTest::addRow("retry: struck or gone earlier is never reprieved")
            << "A=struck B=gone C=failed D=struck E" << "C" << -1 << "" << "" << 3 << "C" << 1 << 0 << 1;
        QTest::addRow("retry: the stayed struck at last")
            << "A=struck B=gone C=failed D=struck E" << "C" << -1 << "C=pending C=struck" << "" << 4 << "" << 1 << 0 << 1;
        QTest::addRow("retry: the stayed already gone")
            << "A=struck C=failed E" << "C" << -1 << "C=pending C=gone" << "" << 2 << "" << 1 << 0 << 1;
        QTest::addRow("retry: stayed again") << "A=struck C=failed E" << "C" << -1 << "C=pending C=failed" << ""
                                             << 1 << "C" << 1 << 0 << 1;
        QTest::addRow("unmarking a struck subject does not reprieve it") << "A B" << "A B" << -1 << "A=struck" << "A"
                                                                         << 1 << "" << 0 << 0 << 1;
        QTest::addRow("unmarking a pending subject reprieves it") << "A B C" << "A B C" << -1 << "" << "B"
                                                                  << 0 << "" << 1 << 0 << 2;
        QTest::addRow("warrant: only its section is reprieved") << "A B _ C D" << "A" << 3 << "" << ""
                                                                << 0 << "" << 1 << 1 << 1;
        QTest::addRow("warrant: marks moved in and beyond its section") << "A B _ C D" << "A B" << 3 << "" << "B D"
                                                                        << 0 << "" << 1 << 1 << 2;
        QTest::addRow("warrant: struck in its section") << "A B _ C" << "A B C" << 3 << "A=struck B=gone C=failed"
                                                        << "" << 2 << "C" << 0 << 1 << 3;
        QTest::addRow("marks naming no track are not counted") << "A B" << "A Z" << -1 << "" << "" << 0 << "" << 1 << 0 << 1;
        QTest::addRow("a warrant longer than the roster") << "A B" << "" << 9 << "" << "" << 0 << "" << 2 << 0 << 0;
    }
    void counts()
    {
        QFETCH(QString, roster);
        QFETCH(QString, marks);
        QFETCH(int, section);
        QFETCH(QString, outcomes);
        QFETCH(QString, toggles);
        QFETCH(int, struck);
        QFETCH(QString, stayed);
        QFETCH(int, reprieved);
        QFETCH(int, absent);
        QFETCH(int, marked);
        const auto warrantSection = section < 0 ? std::nullopt : std::optional<int>(section);
        QStringList stayedLines;
        for (const QString &id : words(stayed))
            stayedLines.append(QStringLiteral("Song %1 · Band").arg(id));
        const Counts expected{struck, stayedLines, reprieved, absent, marked};

        // Step by step, as the engine keeps them through a run and the marks that follow.
        QList<CondemnedTrack> rows = rosterOf(roster);
        QSet<QString> marked_;
        for (const QString &id : words(marks))
            marked_.insert(id);
        RowIndex index = Arrangement::rowsByID(rows);
        RunTally kept(rows, marked_, index);
        kept.recount(warrantSection, false, false);
        for (const QString &outcome : words(outcomes)) {
            const auto parts = outcome.split(u'=');
            const int row = rowOf(rows, parts.at(0));
            QVERIFY(row >= 0);
            const auto from = rows.at(row).strikeState;
            rows[row].strikeState = stateNamed(parts.at(1));
            kept.noteStateChange(row, from, rows.at(row).strikeState);
        }
        for (const QString &id : words(toggles)) {
            const bool marking = !marked_.contains(id);
            if (marking)
                marked_.insert(id);
            else
                marked_.remove(id);
            kept.noteMark(rowOf(rows, id), marking);
        }
        QCOMPARE(describe(countsOf(kept)), describe(expected));

        // Afresh over the roster as it now stands.
        RunTally afresh(rows, marked_, index);
        afresh.recount(warrantSection, false, false);
        QCOMPARE(describe(countsOf(afresh)), describe(expected));
        QCOMPARE(afresh.stayedRows(), kept.stayedRows());

        // Marks known to name roster tracks, and a read's pending rows, take the short ways.
        const bool marksFromRoster = std::all_of(marked_.cbegin(), marked_.cend(), [&](const QString &id) { return rowOf(rows, id) >= 0; });
        if (marksFromRoster) {
            RunTally known(rows, marked_, index);
            known.recount(warrantSection, true, false);
            QCOMPARE(describe(countsOf(known)), describe(expected));
        }
        const bool allPending = std::all_of(rows.cbegin(), rows.cend(), [](const CondemnedTrack &t) { return t.strikeState == StrikeState::pending(); });
        if (allPending) {
            RunTally read(rows, marked_, index);
            read.recount(warrantSection, marksFromRoster, true);
            QCOMPARE(describe(countsOf(read)), describe(expected));
        }
    }

    void unheardMovesOnlyOnChange()
    {
        const QList<CondemnedTrack> rows;
        const QSet<QString> marks;
        const RowIndex index;
        RunTally tally(rows, marks, index);
        QCOMPARE(tally.unheard(), 0);
        QVERIFY(tally.setUnheard(3));
        QVERIFY(!tally.setUnheard(3));
        QCOMPARE(tally.unheard(), 3);
        // A recount of the roster leaves the last run's unheard alone.
        tally.recount(std::nullopt, true, false);
        QCOMPARE(tally.unheard(), 3);
    }
};

QTEST_GUILESS_MAIN(TestRunTally)
#include "tst_runtally.moc"
