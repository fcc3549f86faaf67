/*
 * Checks the figures a RunTally keeps over a RosterModel by reaching the same end in several ways.
 * Each table row spells a roster, its marks, the strike outcomes and later mark flips as short
 * words, which the helpers turn into tracks and states. The model is changed first and the tally
 * is then told of the change, since the old state comes back from the model. New tallies next
 * recount the finished roster, with and without the flags that allow a shorter count, and must
 * give the same text. The count of unheard subjects is tested apart, as it does not come from the
 * roster.
 */
#include "engine/Arrangement.h"
#include "engine/RosterModel.h"
#include "engine/RunTally.h"

#include <QTest>

using StrikeState = CondemnedTrack::StrikeState;

// The aftermath's tallies, kept step by step as a run and the marks move, and counted afresh over
// the same roster: both must agree with what the user sees.
class TestRunTally : public QObject
{
    Q_OBJECT

    static QStringList words(const QString &text) { return text.split(u' ', Qt::SkipEmptyParts); }

    // An unknown word gives pending, and so does the empty one, so "C" and "C=pending" mean the
    // same in a roster.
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
            // The split yields at least one part, because words() drops empty ones. Without a "="
            // there is no second part, and value(1) below then gives an empty string rather than
            // failing.
            const auto parts = word.split(u'=');
            CondemnedTrack track;
            // The key takes the row number the track is about to get, so two absent subjects in
            // one roster differ: in "A B _ C D" it ends in 2. The persistentID of such a row stays
            // empty.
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

    // Gives the first row with this ID, or -1 when no row has it. Absent subjects cannot be found
    // this way, as their ID is empty and words() yields no empty word.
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
    // The braces fill Counts by position, and its last three fields are plain ints, so a changed
    // field order would still compile and mix up the figures.
    static Counts countsOf(const RunTally &tally) { return {tally.struck(), tally.stayedLines(), tally.reprieved(), tally.absent(), tally.markedTracks()}; }
    // The tests compare these texts instead of the structs, so a failure prints the five figures
    // side by side.
    static QString describe(const Counts &c)
    {
        return QStringLiteral("struck %1 · stayed [%2] · reprieved %3 · absent %4 · marked %5")
            .arg(c.struck).arg(c.stayed.join(QStringLiteral(", "))).arg(c.reprieved).arg(c.absent).arg(c.marked);
    }

private Q_SLOTS:
    // Values are streamed into the columns by position, so each row must follow the order and
    // types declared here. Stayed subjects are given by ID alone, and counts() expands them to
    // full lines.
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
        // A found gone counts with the struck, so A and B give 2. C and D failed and are stayed,
        // and E, pending and unmarked, is the one reprieved.
        QTest::addRow("every outcome") << "A B C D E" << "A B C D" << -1 << "A=struck B=gone C=failed D=failed" << ""
                                       << 2 << "C D" << 1 << 0 << 4;
        // B and C are still pending, but their marks keep them from counting as reprieved, and
        // they are not stayed either.
        QTest::addRow("halted: the unheard stay pending") << "A B C" << "A B C" << -1 << "A=struck" << ""
                                                          << 1 << "" << 0 << 0 << 3;
        // A retry narrows the marks to the stayed: what an earlier run struck or found gone was not spared.
        QTest::addRow("retry: struck or gone earlier is never reprieved")
            << "A=struck B=gone C=failed D=struck E" << "C" << -1 << "" << "" << 3 << "C" << 1 << 0 << 1;
        // C goes back to pending first, which must take its stayed line away. Then it is struck,
        // and A, B and D from before make 4 with it.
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
        // The section is the first three rows: A, B and the absent one. The flips unmark B and
        // mark D, so B is reprieved, C lies beyond the section and is not, and the marks are A and
        // D.
        QTest::addRow("warrant: marks moved in and beyond its section") << "A B _ C D" << "A B" << 3 << "" << "B D"
                                                                        << 0 << "" << 1 << 1 << 2;
        QTest::addRow("warrant: struck in its section") << "A B _ C" << "A B C" << 3 << "A=struck B=gone C=failed"
                                                        << "" << 2 << "C" << 0 << 1 << 3;
        // Z has no row, so one mark is counted, not two.
        QTest::addRow("marks naming no track are not counted") << "A B" << "A Z" << -1 << "" << "" << 0 << "" << 1 << 0 << 1;
        // Nine rows are named but two exist, so the count has to stop at the end of the roster.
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
        // Only a negative number means no warrant; 0 would be a warrant whose section is empty.
        const auto warrantSection = section < 0 ? std::nullopt : std::optional<int>(section);
        QStringList stayedLines;
        for (const QString &id : words(stayed))
            stayedLines.append(QStringLiteral("Song %1 · Band").arg(id));
        const Counts expected{struck, stayedLines, reprieved, absent, marked};

        // Step by step, as the engine keeps them through a run and the marks that follow.
        QSet<QString> marked_;
        for (const QString &id : words(marks))
            marked_.insert(id);
        RosterModel model;
        // The last argument is false because the marks may name something outside the roster, as Z
        // does in one row.
        model.replace(rosterOf(roster), marked_, std::nullopt, false);
        RunTally kept(model);
        // This is the starting point. After it the tally is only told of single changes, so a
        // wrong step is not covered up by another full count.
        kept.recount(warrantSection, false);
        for (const QString &outcome : words(outcomes)) {
            const auto parts = outcome.split(u'=');
            const int row = rowOf(model.rows(), parts.at(0));
            QVERIFY(row >= 0);
            const auto to = stateNamed(parts.at(1));
            // The model returns the state the row had before, and the tally needs both ends of the
            // move to take the row out of one figure and put it in another.
            const auto from = model.setStrikeState(row, to);
            kept.noteStateChange(row, from, to);
        }
        for (const QString &id : words(toggles)) {
            const int row = rowOf(model.rows(), id);
            // Read before setMark changes it, since this decides which way the mark is flipped.
            const bool marking = !model.marked().contains(id);
            QVERIFY(model.setMark(row, marking));
            kept.noteMark(row, marking);
        }
        QCOMPARE(describe(countsOf(kept)), describe(expected));

        // Afresh over the roster as it now stands.
        const QList<CondemnedTrack> rows = model.rows();
        // The toggles may have moved the marks, so the set the case began with no longer serves.
        marked_ = model.marked();
        RosterModel standing;
        standing.replace(rows, marked_, std::nullopt, false);
        RunTally afresh(standing);
        afresh.recount(warrantSection, false);
        QCOMPARE(describe(countsOf(afresh)), describe(expected));
        // The texts hold the stayed lines but not their row numbers, so the rows are compared on
        // their own.
        QCOMPARE(afresh.stayedRows(), kept.stayedRows());

        // Marks known to name roster tracks, and a read's pending rows, take the short ways.
        const bool marksFromRoster = std::all_of(marked_.cbegin(), marked_.cend(), [&](const QString &id) { return rowOf(rows, id) >= 0; });
        if (marksFromRoster) {
            RosterModel knownRoster;
            knownRoster.replace(rows, marked_, std::nullopt, true);
            RunTally known(knownRoster);
            known.recount(warrantSection, false);
            QCOMPARE(describe(countsOf(known)), describe(expected));
        }
        // The true given to recount below stands for a roster with no strike state set, so one
        // struck, gone or failed row rules this check out.
        const bool allPending = std::all_of(rows.cbegin(), rows.cend(), [](const CondemnedTrack &t) { return t.strikeState == StrikeState::pending(); });
        if (allPending) {
            RosterModel readRoster;
            readRoster.replace(rows, marked_, Arrangement::rowsByID(rows), marksFromRoster);
            RunTally read(readRoster);
            read.recount(warrantSection, true);
            QCOMPARE(describe(countsOf(read)), describe(expected));
        }
    }

    // setUnheard tells whether the value moved: going from 0 to 3 gives true, and setting 3 again
    // gives false.
    void unheardMovesOnlyOnChange()
    {
        const RosterModel roster;
        RunTally tally(roster);
        QCOMPARE(tally.unheard(), 0);
        QVERIFY(tally.setUnheard(3));
        QVERIFY(!tally.setUnheard(3));
        QCOMPARE(tally.unheard(), 3);
        // A recount of the roster leaves the last run's unheard alone.
        tally.recount(std::nullopt, false);
        QCOMPARE(tally.unheard(), 3);
    }
};

// Runs under a QCoreApplication, so no display is needed. The moc include after it is required
// because the Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(TestRunTally)
#include "tst_runtally.moc"
