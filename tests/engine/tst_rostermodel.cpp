#include "engine/Arrangement.h"
#include "engine/RosterModel.h"

#include <QSignalSpy>
#include <QTest>

using StrikeState = CondemnedTrack::StrikeState;

// The roster model holds the rows, their marks and their index, and says itself what changed:
// the rows whose mark or strike moved, and nothing else; a replacement as one reset.
class TestRosterModel : public QObject
{
    Q_OBJECT

    static QStringList words(const QString &text) { return text.split(u' ', Qt::SkipEmptyParts); }
    static QSet<QString> setOf(const QString &text)
    {
        const auto list = words(text);
        return {list.cbegin(), list.cend()};
    }

    // "A B _ A": a track per word, "_" a subject the library lacks.
    static QList<CondemnedTrack> rosterOf(const QString &pattern)
    {
        QList<CondemnedTrack> roster;
        for (const QString &word : words(pattern)) {
            CondemnedTrack track;
            if (word == QStringLiteral("_"))
                track.absentKey = QStringLiteral("absent·%1").arg(roster.size());
            else
                track.persistentID = word;
            track.name = QStringLiteral("Song ") + word;
            track.artist = QStringLiteral("Band");
            roster.append(track);
        }
        return roster;
    }

    static QList<int> rowsChanged(const QSignalSpy &spy, int role)
    {
        QList<int> rows;
        for (const auto &call : spy) {
            const auto from = call.at(0).value<QModelIndex>();
            const auto to = call.at(1).value<QModelIndex>();
            const auto roles = call.at(2).value<QList<int>>();
            if (roles == QList<int>{role})
                for (int row = from.row(); row <= to.row(); ++row)
                    rows.append(row);
            else
                rows.append(-1000); // a change said for the wrong roles
        }
        return rows;
    }

    static QList<int> markedRoles(const RosterModel &model)
    {
        QList<int> rows;
        for (int row = 0; row < model.rowCount(); ++row) {
            if (model.data(model.index(row), RosterModel::MarkedRole).toBool())
                rows.append(row);
        }
        return rows;
    }

private Q_SLOTS:
    void marksReplaced_data()
    {
        QTest::addColumn<QString>("roster");
        QTest::addColumn<bool>("fromRead"); // the read's own index (no ID twice), else one built
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QList<int>>("changed"); // rows told their mark moved
        QTest::addColumn<QList<int>>("marked");  // the marked rows afterwards
        QTest::addColumn<int>("markedTracks");

        QTest::addRow("one mark added") << "A B C" << true << "A" << "A C" << QList<int>{2} << QList<int>{0, 2} << 2;
        QTest::addRow("every mark gone") << "A B C" << true << "A B C" << "" << QList<int>{0, 1, 2} << QList<int>{} << 0;
        QTest::addRow("all marked, absent rows never") << "A _ B" << true << "" << "A B" << QList<int>{0, 2} << QList<int>{0, 2} << 2;
        QTest::addRow("a mark naming no row is not a marked track") << "A B" << true << "A" << "A Z" << QList<int>{} << QList<int>{0} << 1;
        QTest::addRow("seeded twice: every row of a marked ID") << "A B A" << false << "" << "A" << QList<int>{0, 2} << QList<int>{0, 2} << 1;
        QTest::addRow("the same marks: nothing said") << "A B" << true << "B" << "B" << QList<int>{} << QList<int>{1} << 1;
    }
    void marksReplaced()
    {
        QFETCH(QString, roster);
        QFETCH(bool, fromRead);
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(QList<int>, changed);
        QFETCH(QList<int>, marked);
        QFETCH(int, markedTracks);
        const auto rows = rosterOf(roster);
        RosterModel model;
        model.replace(rows, setOf(before), fromRead ? std::optional(Arrangement::rowsByID(rows)) : std::nullopt, false);
        QSignalSpy data(&model, &RosterModel::dataChanged);
        QSignalSpy reset(&model, &RosterModel::modelReset);
        const auto was = model.replaceMarks(setOf(after));
        QCOMPARE(was, setOf(before));
        QCOMPARE(rowsChanged(data, RosterModel::MarkedRole), changed);
        QCOMPARE(reset.size(), 0);
        QCOMPARE(model.markedRows(), marked);
        QCOMPARE(markedRoles(model), marked);
        QCOMPARE(model.markedTracks(), markedTracks);
    }

    // A mark set or cleared, and a strike, each say their own row and role only.
    void rowChanges()
    {
        const auto rows = rosterOf(QStringLiteral("A B _ C"));
        RosterModel model;
        model.replace(rows, setOf(QStringLiteral("A")), Arrangement::rowsByID(rows), true);
        QCOMPARE(model.absent(), 1);
        QSignalSpy data(&model, &RosterModel::dataChanged);

        QVERIFY(model.setMark(3, true));
        QVERIFY(!model.setMark(3, true)); // already marked: nothing to say
        QVERIFY(!model.setMark(2, true)); // an absent subject is never marked
        QCOMPARE(rowsChanged(data, RosterModel::MarkedRole), QList<int>{3});
        QCOMPARE(model.markedRows(), (QList<int>{0, 3}));
        QCOMPARE(model.markedTracks(), 2);
        QVERIFY(model.setMark(0, false));
        QCOMPARE(model.markedRows(), QList<int>{3});
        QCOMPARE(model.marked(), setOf(QStringLiteral("C")));

        data.clear();
        const auto was = model.setStrikeState(1, StrikeState::struck());
        QCOMPARE(was, StrikeState::pending());
        QCOMPARE(rowsChanged(data, RosterModel::StrikeStateRole), QList<int>{1});
        QCOMPARE(model.data(model.index(1), RosterModel::StrikeStateRole).value<StrikeState::Kind>(), StrikeState::Kind::Struck);
        QCOMPARE(model.setStrikeState(1, StrikeState::pending()), StrikeState::struck());
    }

    // A replacement is one reset; the count is said only when it moves; what was held is handed back.
    void replaced()
    {
        RosterModel model;
        QSignalSpy reset(&model, &RosterModel::modelReset);
        QSignalSpy count(&model, &RosterModel::countChanged);
        auto before = model.replace(rosterOf(QStringLiteral("A B")), setOf(QStringLiteral("A")), std::nullopt, true);
        QCOMPARE(reset.size(), 1);
        QCOMPARE(count.size(), 1);
        QVERIFY(before.rows.isEmpty());
        before = model.replace(rosterOf(QStringLiteral("C D")), setOf(QStringLiteral("A")), std::nullopt, false);
        QCOMPARE(reset.size(), 2);
        QCOMPARE(count.size(), 1); // still two rows
        QCOMPARE(before.rows.size(), 2);
        QCOMPARE(before.rows.first().persistentID, QStringLiteral("A"));
        QVERIFY(before.marked.isEmpty()); // the same marks are kept, not handed back
        QCOMPARE(before.rowOf.value(QStringLiteral("B"), noRow), 1);
        QCOMPARE(model.rowOf(QStringLiteral("D")), 1);
        QCOMPARE(model.rowOf(QStringLiteral("A")), noRow);
        QCOMPARE(model.markedTracks(), 0); // "A" names no row now
        QCOMPARE(model.markedRows(), QList<int>{});
    }
};

QTEST_GUILESS_MAIN(TestRosterModel)
#include "tst_rostermodel.moc"
