/*
 * Checks how a read orders and marks The Block under a warrant, with no engine, library or court
 * involved. block() and warrant() turn short texts into rows and subjects, the tests pass these to
 * Arrangement::arrange(), withoutDuplicates() or settleRead(), and describe() turns arranged rows
 * back into text, so a table shows input and result side by side. marks() adds the choices of an
 * earlier read to the input. One large case compares settleRead() with the same rule written out
 * plainly in the test.
 */
#include "engine/Arrangement.h"

#include <QTest>

// The pure steps of a read: how the rows of The Block are ordered and marked under a warrant.
class TestArrangement : public QObject
{
    Q_OBJECT

    // "pid:name:artist" rows and "name:artist" subjects keep the tables readable.
    static QList<CondemnedTrack> block(const QStringList &rows)
    {
        // A part missing from the text comes out empty, since value() doesn't fail past the end.
        // Album, year and time are the same for each row, which gives arrange() a known album to
        // look for afterwards.
        QList<CondemnedTrack> tracks;
        for (const auto &row : rows) {
            const auto parts = row.split(u':');
            CondemnedTrack track;
            track.persistentID = parts.value(0);
            track.name = parts.value(1);
            track.artist = parts.value(2);
            track.album = QStringLiteral("Album");
            track.year = 2001;
            track.time = QStringLiteral("3:00");
            tracks.append(track);
        }
        return tracks;
    }

    // The issue time is what tells one warrant from another in marks(); the other tests leave it
    // at the default.
    static Warrant warrant(const QStringList &subjects, double issuedAt = 1000)
    {
        Warrant result;
        result.issuedAt = issuedAt;
        for (const auto &subject : subjects) {
            const auto parts = subject.split(u':');
            result.subjects.append(WarrantSubject{QStringLiteral("cat"), parts.value(0), parts.value(1)});
        }
        return result;
    }

    // A row as the tables write it: its persistent ID, or "absent n name:artist" after the key was checked.
    static QString describe(const CondemnedTrack &row)
    {
        // Anything wrong with an absent row is returned as text, so it shows up in the comparison
        // of the lists, at the row's own place.
        if (!row.isAbsent())
            return row.persistentID;
        const auto prefix = QStringLiteral("absent\u00B7");
        if (!row.absentKey.startsWith(prefix))
            return QStringLiteral("bad absent key ") + row.absentKey;
        const auto rest = row.absentKey.mid(prefix.size());
        // The first dot after the prefix ends the number, so a dot inside the key does no harm.
        // From absent·1·key, rest is 1·key: the number is 1, and what follows is compared with
        // Warrant::key().
        const auto dot = rest.indexOf(QChar(0x00B7));
        const auto key = rest.mid(dot + 1);
        // An absent row carries a name and an artist and nothing more: an album, a year, a time or
        // a strike state other than pending makes it bad.
        if (key != Warrant::key(row.name, row.artist) || !row.album.isEmpty() || row.year != 0 || !row.time.isEmpty()
            || !(row.strikeState == CondemnedTrack::StrikeState::pending()))
            return QStringLiteral("bad absent row ") + row.absentKey;
        return QStringLiteral("absent %1 %2:%3").arg(rest.left(dot), row.name, row.artist);
    }

    // 60,000 rows with a duplicate now and then, of a row some way back; three rows share each name.
    static QList<CondemnedTrack> longBlock()
    {
        const int count = 60000;
        QList<CondemnedTrack> rows;
        rows.reserve(count);
        for (int i = 0; i < count; ++i) {
            // Row 36 repeats track 16, so the ID P16 comes twice. A repeated track has remainder
            // 16 and is never itself a repeat, so its first occurrence is always in the list. This
            // gives 1,621 duplicates and 58,379 distinct rows.
            const int track = i % 37 == 36 ? i - 20 : i; // a duplicate now and then, of a row some way back
            CondemnedTrack row;
            row.persistentID = QStringLiteral("P%1").arg(track);
            // Tracks 5, 20005 and 40005 are all Song 5, but their bands are 5, 6 and 0, so a match
            // on the name alone would pick the wrong rows.
            row.name = QStringLiteral("Song %1").arg(track % 20000); // three rows share each name
            row.artist = QStringLiteral("Band %1").arg(track % 7);
            row.album = QStringLiteral("Album %1").arg(i); // tells a duplicate from its first
            row.year = 1900 + i % 100;
            row.time = QStringLiteral("%1:00").arg(i % 10);
            rows.append(row);
        }
        return rows;
    }

    // 3,000 subjects naming rows all through the long Block, some twice, some under two spellings,
    // one in eleven absent.
    static Warrant longWarrant()
    {
        Warrant under;
        under.issuedAt = 5;
        for (int s = 0; s < 3000; ++s) {
            // Steps of 7919 scatter the subjects over the first 25,000 tracks, so the court's
            // order is far from the Block's. Subject 1 asks for track 7919, subject 4 for track
            // 6676.
            const int track = (s * 7919) % 25000;
            // The other subjects differ from the rows in case and blanks, so they match by the key
            // alone. A few of them are absent too: subject 40 asks for track 16760, but the Block
            // has a duplicate of track 16740 in that place.
            if (s % 11 == 0)
                under.subjects.append({QStringLiteral("c"), QStringLiteral("Nobody %1").arg(s), QStringLiteral("None")});
            else
                under.subjects.append({QStringLiteral("c"), QStringLiteral("SONG  %1").arg(track % 20000),
                                       QStringLiteral("band %1").arg(track % 7)});
        }
        return under;
    }

private Q_SLOTS:
    void arrange_data()
    {
        // expected holds describe() texts in order, named the persistent IDs of the rows found,
        // and namedRows the number of those rows and the absent entries together.
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QStringList>("subjects");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QStringList>("named");
        QTest::addColumn<int>("namedRows");

        QTest::addRow("no subjects: the Block as it is")
            << QStringList{"a:One:X", "b:Two:Y"} << QStringList{} << QStringList{"a", "b"} << QStringList{} << 0;
        QTest::addRow("2 of 5 named, in the court's order")
            << QStringList{"a:One:X", "b:Two:Y", "c:Three:Z", "d:Four:W", "e:Five:V"}
            << QStringList{"Four:W", "Two:Y"} << QStringList{"d", "b", "a", "c", "e"} << QStringList{"d", "b"} << 2;
        QTest::addRow("same subject twice: one group")
            << QStringList{"a:One:X", "b:Two:Y"} << QStringList{"Two:Y", "Two:Y"} << QStringList{"b", "a"}
            << QStringList{"b"} << 1;
        // The second spelling has the same key as the first, so it adds no entry, and the first
        // spelling is the one kept. Also Gone then gets number 2, not 3.
        QTest::addRow("same absent subject twice: one entry, the counter moves once")
            << QStringList{"a:One:X"} << QStringList{"Gone:G", "gone : g", "Also Gone:H"}
            << QStringList{"absent 1 Gone:G", "absent 2 Also Gone:H", "a"} << QStringList{} << 2;
        // One subject can take several rows, so namedRows is 3 although the warrant has a single
        // subject.
        QTest::addRow("three rows for one subject, together in Block order")
            << QStringList{"p:Song:Band", "q:Other:Band", "r:Song:Band", "s:Song:Band"} << QStringList{"Song:Band"}
            << QStringList{"p", "r", "s", "q"} << QStringList{"p", "r", "s"} << 3;
        QTest::addRow("case and blanks ignored")
            << QStringList{"a:  HELLO   world :The\tBand", "b:Other:X"} << QStringList{"hello World:the band"}
            << QStringList{"a", "b"} << QStringList{"a"} << 1;
        QTest::addRow("accents are not folded")
            << QStringList{"a:Cafe:X"} << QStringList{QStringLiteral("Caf\u00E9:X")}
            << QStringList{QStringLiteral("absent 1 Caf\u00E9:X"), "a"} << QStringList{} << 1;
        // The row writes the accent as a combining mark of its own and the subject as part of the
        // letter; the key must treat the two as the same text.
        QTest::addRow("composed and decomposed letters match")
            << QStringList{QStringLiteral("a:Cafe\u0301:X")} << QStringList{QStringLiteral("Caf\u00E9:X")}
            << QStringList{"a"} << QStringList{"a"} << 1;
        // Joined by a mere blank, both would read Hello World Tour, so the key has to keep the
        // place where the name ends.
        QTest::addRow("the separator keeps name and artist apart")
            << QStringList{"a:Hello:World Tour"} << QStringList{"Hello World:Tour"}
            << QStringList{"absent 1 Hello World:Tour", "a"} << QStringList{} << 1;
        QTest::addRow("empty Block, two absent subjects")
            << QStringList{} << QStringList{"Missing:M", "Lost:L"}
            << QStringList{"absent 1 Missing:M", "absent 2 Lost:L"} << QStringList{} << 2;
        // The number counts absent subjects only, so the third subject is absent 2. Two rows found
        // and two absent entries make 4.
        QTest::addRow("absent and present interleaved")
            << QStringList{"a:One:X", "b:Two:Y", "c:Three:Z"} << QStringList{"Nope:N", "Three:Z", "Nada:D", "One:X"}
            << QStringList{"absent 1 Nope:N", "c", "absent 2 Nada:D", "a", "b"} << QStringList{"c", "a"} << 4;
    }
    void arrange()
    {
        QFETCH(QStringList, rows);
        QFETCH(QStringList, subjects);
        QFETCH(QStringList, expected);
        QFETCH(QStringList, named);
        QFETCH(int, namedRows);

        const auto result = Arrangement::arrange(block(rows), warrant(subjects));
        QStringList got;
        for (const auto &row : result.rows)
            got.append(describe(row));
        QCOMPARE(got, expected);
        // Absent rows have no persistent ID and so no place in this set; they count in namedRows.
        QCOMPARE(result.named, QSet<QString>(named.begin(), named.end()));
        QCOMPARE(result.namedRows, namedRows);
        // Rows read from the Block keep every field.
        for (const auto &row : result.rows) {
            // Absent rows are passed over, since describe() has already required their album to be
            // empty.
            if (!row.isAbsent())
                QCOMPARE(row.album, QStringLiteral("Album"));
        }
    }

    void duplicates()
    {
        // The persistent ID alone decides: a:Renamed:Z goes although its name and artist differ.
        // The rows that stay keep their order.
        const auto rows = Arrangement::withoutDuplicates(block({"a:One:X", "b:Two:Y", "a:Renamed:Z", "c:Three:W", "b:Again:Y"}));
        QStringList ids;
        for (const auto &row : rows)
            ids.append(row.persistentID);
        QCOMPARE(ids, (QStringList{"a", "b", "c"}));
        QCOMPARE(rows.first().name, QStringLiteral("One")); // the first occurrence wins
    }

    // The marks of a read: defaults, the earlier choices, and when they count.
    void marks_data()
    {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QStringList>("subjects"); // empty: no standing warrant
        // The two issue times steer each case. Equal times, or 0 for both, keep the earlier
        // choices; different times drop them for the defaults.
        QTest::addColumn<double>("issuedAt");
        QTest::addColumn<double>("earlierIssuedAt"); // 0: the roster had no warrant
        QTest::addColumn<QStringList>("reprieved");
        QTest::addColumn<QStringList>("marks");
        QTest::addColumn<QStringList>("expected");

        const QStringList five{"a:One:X", "b:Two:Y", "c:Three:Z", "d:Four:W", "e:Five:V"};
        QTest::addRow("first read, no warrant: all marked")
            << five << QStringList{} << 0.0 << 0.0 << QStringList{} << QStringList{}
            << QStringList{"a", "b", "c", "d", "e"};
        // e is in neither earlier set, which is what makes it a newcomer.
        QTest::addRow("no warrant both times: an unmark survives, a newcomer is marked")
            << five << QStringList{} << 0.0 << 0.0 << QStringList{"b"} << QStringList{"a", "c", "d"}
            << QStringList{"a", "c", "d", "e"};
        QTest::addRow("a subject that left the Block leaves the marks")
            << QStringList{"a:One:X"} << QStringList{} << 0.0 << 0.0 << QStringList{} << QStringList{"a", "z"}
            << QStringList{"a"};
        QTest::addRow("warrant names 2 of 5")
            << five << QStringList{"Two:Y", "Four:W"} << 7.0 << 0.0 << QStringList{} << QStringList{"a", "b", "c"}
            << QStringList{"b", "d"};
        // An earlier choice wins over the warrant: d is named but was reprieved, a is not named
        // but was marked.
        QTest::addRow("same warrant: an unmarked named and a marked unnamed both survive")
            << five << QStringList{"Two:Y", "Four:W"} << 7.0 << 7.0 << QStringList{"d", "c", "e"} << QStringList{"a", "b"}
            << QStringList{"a", "b"};
        // d and e are both new; d is named and gets a mark, e is not and gets none.
        QTest::addRow("same warrant: a newcomer is marked only if named")
            << five << QStringList{"Two:Y", "Four:W"} << 7.0 << 7.0 << QStringList{"a", "c"} << QStringList{"b"}
            << QStringList{"b", "d"};
        // The earlier choices for a, b, c and d are the opposite of the defaults, so one that
        // leaked through would show.
        QTest::addRow("warrant changed: back to the defaults")
            << five << QStringList{"Two:Y", "Four:W"} << 8.0 << 7.0 << QStringList{"b", "d"} << QStringList{"a", "c"}
            << QStringList{"b", "d"};
        QTest::addRow("warrant appeared: back to the defaults")
            << five << QStringList{"Two:Y"} << 8.0 << 0.0 << QStringList{"b"} << QStringList{"a", "c", "d", "e"}
            << QStringList{"b"};
        QTest::addRow("warrant gone: everything marked again")
            << five << QStringList{} << 0.0 << 8.0 << QStringList{"a", "b"} << QStringList{"c"}
            << QStringList{"a", "b", "c", "d", "e"};
    }
    void marks()
    {
        QFETCH(QStringList, rows);
        QFETCH(QStringList, subjects);
        QFETCH(double, issuedAt);
        QFETCH(double, earlierIssuedAt);
        QFETCH(QStringList, reprieved);
        QFETCH(QStringList, marks);
        QFETCH(QStringList, expected);

        std::optional<Warrant> standing;
        // An issue time of 0 becomes no warrant at all, not a warrant without subjects.
        if (issuedAt > 0)
            standing = warrant(subjects, issuedAt);
        EarlierChoices earlier{QSet<QString>(reprieved.begin(), reprieved.end()), QSet<QString>(marks.begin(), marks.end()),
                               std::nullopt};
        // The earlier warrant names someone else entirely, yet with an equal issue time the
        // choices must survive: the issue time identifies the warrant, not its subjects.
        if (earlierIssuedAt > 0)
            earlier.rosterWarrant = warrant({"Someone:S"}, earlierIssuedAt);
        const auto outcome = settleRead(block(rows), standing, earlier);
        QCOMPARE(outcome.marked, QSet<QString>(expected.begin(), expected.end()));
        QCOMPARE(outcome.rosterWarrant.has_value(), standing.has_value());
    }

    // A long Block, with duplicates and a warrant that names rows all through it (some twice, some
    // under two spellings, some absent), settles exactly as the plain rule says: every row whole,
    // in its place, found by its persistent ID.
    void aLongBlockSettlesAsTheRuleSays()
    {
        const auto rows = longBlock();
        const auto under = longWarrant();

        // The rule, plainly.
        QList<CondemnedTrack> distinct;
        QSet<QString> seen;
        for (const auto &row : rows) {
            if (!seen.contains(row.persistentID)) {
                seen.insert(row.persistentID);
                distinct.append(row);
            }
        }
        QStringList expected;
        QSet<QString> keysListed;
        QSet<QString> named;
        std::vector<char> placed(size_t(distinct.size()), 0);
        // Pointers into distinct, which is complete by now and must not change again. A null
        // stands for an absent subject and keeps this list in step with expected.
        QList<const CondemnedTrack *> expectedRows;
        QHash<QString, QList<qsizetype>> rowsOfKey; // in Block order
        for (qsizetype i = 0; i < distinct.size(); ++i)
            rowsOfKey[Warrant::key(distinct.at(i).name, distinct.at(i).artist)].append(i);
        int absent = 0;
        for (const auto &subject : under.subjects) {
            // The key ignores case and extra blanks, so the subject SONG  7919 by band 2 finds the
            // row Song 7919 by Band 2.
            const auto key = Warrant::key(subject.name, subject.artist);
            if (keysListed.contains(key))
                continue;
            keysListed.insert(key);
            const auto matching = rowsOfKey.value(key);
            for (const qsizetype i : matching) {
                // Notes the row as used, so that the loop over the remaining rows doesn't list it
                // a second time.
                placed[size_t(i)] = 1;
                named.insert(distinct.at(i).persistentID);
                expected.append(distinct.at(i).persistentID);
                expectedRows.append(&distinct.at(i));
            }
            if (matching.isEmpty()) {
                expected.append(QStringLiteral("absent %1 %2:%3").arg(++absent).arg(subject.name, subject.artist));
                expectedRows.append(nullptr);
            }
        }
        // Taken before the unnamed rows are added, so it counts just the rows found and the absent
        // entries.
        const int namedRows = int(expected.size());
        for (qsizetype i = 0; i < distinct.size(); ++i) {
            if (!placed[size_t(i)]) {
                expected.append(distinct.at(i).persistentID);
                expectedRows.append(&distinct.at(i));
            }
        }

        // The raw rows go in, duplicates included, and with no earlier choices the marks must be
        // the defaults: exactly the rows the warrant names.
        const auto outcome = settleRead(rows, under, {});
        QStringList got;
        for (const auto &row : outcome.roster)
            got.append(describe(row));
        // The sizes are checked first, because the loop reads both lists at the same index.
        QCOMPARE(got.size(), expected.size());
        for (qsizetype i = 0; i < got.size(); ++i) {
            // Compared one by one, so that a failure names the first wrong row instead of pointing
            // at two lists of more than 58,000 entries.
            if (got.at(i) != expected.at(i))
                QFAIL(qPrintable(QStringLiteral("row %1 is %2, not %3").arg(i).arg(got.at(i), expected.at(i))));
            const auto *want = expectedRows.at(i);
            // An absent row has no persistent ID to look up, and describe() has already checked
            // its fields.
            if (!want)
                continue;
            const auto &row = outcome.roster.at(i);
            // The album tells which duplicate was kept: P16 must come with Album 16, not Album 36.
            QVERIFY(row.name == want->name && row.artist == want->artist && row.album == want->album
                    && row.year == want->year && row.time == want->time);
            const auto &id = row.persistentID;
            // An ID missing from the index gives noRow. The index holds places in the arranged
            // roster, absent rows included, not places in the Block.
            QCOMPARE(outcome.rowIndex.value(id, noRow), int(i));
        }
        QCOMPARE(outcome.warrantNamedCount, namedRows);
        QCOMPARE(outcome.marked, named);
        // Guards against an empty success: the data must really hold absent subjects and more than
        // a thousand named rows.
        QVERIFY(absent > 0 && named.size() > 1000);
    }

    void absentSubjectsAreNeverMarked()
    {
        // With an empty Block, both subjects become absent rows. They count as named by the
        // warrant but have no persistent ID to be marked by.
        const auto outcome = settleRead({}, warrant({"Missing:M", "Lost:L"}), {});
        QCOMPARE(outcome.roster.size(), 2);
        QCOMPARE(outcome.warrantNamedCount, 2);
        QVERIFY(outcome.marked.isEmpty());
    }
};

// Needs no display: this main makes a QCoreApplication.
QTEST_GUILESS_MAIN(TestArrangement)
#include "tst_arrangement.moc"
