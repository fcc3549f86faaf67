/*
 * Drives MusicScripting without Music: a ScriptedHost stands where the real script host would,
 * records each source and event it is sent, and hands back canned answers in order. Bridge wires
 * the two together and keeps the record, which the tests read after the host itself has been moved
 * away. On that footing the tests check the script's exact text, the events built for its two
 * handlers, how six parallel lists become tracks, and how errors and strike answers are judged.
 * Descriptor, the value type that carries arguments and answers, is tested by itself as well.
 */
#include "music/AppleEvent.h"
#include "music/Descriptor.h"
#include "music/MusicScripting.h"
#include "music/ScriptHost.h"
#include "support/TrackLines.h"

#include <QRegularExpression>
#include <QTest>
#include <algorithm>
#include <deque>
#include <memory>

using Outcome = MusicScripting::StrikeOutcome;
using Answer = Expected<Descriptor, ScriptErrorInfo>;

// Lets these types travel through the test tables, which store values by meta-type. The macro
// specializes a Qt template, so it stands outside the unnamed namespace.
Q_DECLARE_METATYPE(Descriptor)
Q_DECLARE_METATYPE(std::optional<Descriptor>)

namespace {

// A host that records what it is sent and answers from a script of canned results and errors.
class ScriptedHost : public ScriptHost
{
public:
    // What the host was sent, in order of arrival. It is held by shared pointer, so it stays
    // readable once the host belongs to MusicScripting, and even after the host is destroyed.
    struct Record
    {
        QStringList sources;
        std::vector<AppleEvent> events;
    };

    explicit ScriptedHost(std::shared_ptr<Record> record) : m_record(std::move(record)) {}

    // Empty means the script compiles; set it before the host is handed over.
    std::optional<ScriptErrorInfo> compileError;
    // Taken from the front, one for each execute(), so a test must queue them in the order of its
    // calls.
    std::deque<Answer> answers;

    // Records the source even when it is about to report an error, so a failed creation can still
    // be checked for what it tried to compile.
    std::optional<ScriptErrorInfo> compile(const QString &source) override
    {
        m_record->sources.append(source);
        return compileError;
    }

    // The event is recorded before an answer is sought, so a call that finds no answer still
    // leaves its trace.
    Answer execute(const AppleEvent &event) override
    {
        m_record->events.push_back(event);
        // front() on an empty deque is undefined, so a call too many gets an error of its own,
        // which shows up in the test's result.
        if (answers.empty())
            return ScriptErrorInfo::of(-1, QStringLiteral("no canned answer"));
        Answer answer = answers.front();
        answers.pop_front();
        return answer;
    }

private:
    std::shared_ptr<Record> m_record;
};

// Decodes as UTF-8, so literals with curly quotes or ¬ come through as the characters they show.
Descriptor text(const char *value)
{
    return Descriptor::text(QString::fromUtf8(value));
}

// With no values this gives an empty list, which is not the same as a missing value; several rows
// rest on that difference.
Descriptor texts(std::initializer_list<const char *> values)
{
    Descriptor list = Descriptor::list();
    for (const char *value : values)
        list.append(text(value));
    return list;
}

Descriptor list(std::initializer_list<Descriptor> items)
{
    return Descriptor::list(QList<Descriptor>(items));
}

// Builds integer items, not texts, since a year given as text is not accepted as a year.
Descriptor years(std::initializer_list<qint32> values)
{
    Descriptor list = Descriptor::list();
    for (qint32 value : values)
        list.append(Descriptor::integer(value));
    return list;
}

const Descriptor missing = Descriptor::missingValue();
// Stands for an answer that is neither text nor integer nor missing, known by its type code.
const Descriptor real = Descriptor::other(fourCharCode("doub"));

// The six lists of a well-formed Block of three tracks.
Descriptor threeTracks()
{
    // The data lies in columns: item n of each list belongs to track n. The lists come in the
    // script's order of ID, name, artist, album, year and time. The year -12 checks that a sign
    // survives.
    return list({texts({"A1", "B2", "C3"}), texts({"One", "Two", "Three"}), texts({"Ann", "Bob", "Cy"}),
                 texts({"Alpha", "Beta", "Gamma"}), years({1999, 2005, -12}), texts({"3:41", "10:02", "1:02:05"})});
}

// An expected track as plain values; year is a number, while time stays the text that Music gives.
struct Row
{
    QString persistentID, name, artist, album;
    qint32 year;
    QString time;
};

// One line to a track, such as "A1|One|Ann|Alpha|1999|3:41". Comparing the joined text lets a
// failed QCOMPARE print both sides, and it checks order and count along with the fields.
QString describe(const QList<Row> &rows)
{
    QStringList lines;
    for (const Row &r : rows)
        lines.append(QStringLiteral("%1|%2|%3|%4|%5|%6").arg(r.persistentID, r.name, r.artist, r.album).arg(r.year).arg(r.time));
    return lines.join(QLatin1Char('\n'));
}

// Owns the scripting object under test and a share in its host's record. With no compile error
// set, creation is expected to succeed.
struct Bridge
{
    std::shared_ptr<ScriptedHost::Record> record = std::make_shared<ScriptedHost::Record>();
    std::unique_ptr<MusicScripting> scripting;

    explicit Bridge(std::deque<Answer> answers)
    {
        // The answers must be in place before create(), as the host is out of reach once it has
        // been moved.
        auto host = std::make_unique<ScriptedHost>(record);
        host->answers = std::move(answers);
        scripting = MusicScripting::create(std::move(host));
    }
};

// Only ID, name and artist are chosen by the caller, since those are the three arguments a strike
// sends; the rest is fixed filler.
CondemnedTrack subject(const QString &id, const QString &name, const QString &artist)
{
    return CondemnedTrack{id, name, artist, QStringLiteral("Some Album"), 2001, QStringLiteral("3:00"), QString(),
                          CondemnedTrack::StrikeState::pending()};
}

} // namespace

class TestMusicScripting : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void scriptText()
    {
        const QString source = MusicScripting::scriptSource();
        // Bytes against characters: ¬ takes two bytes in UTF-8 and occurs three times, so 709
        // characters make 712 bytes. Any other character outside ASCII would upset the sum.
        QCOMPARE(source.toUtf8().size(), 712);
        QCOMPARE(source.size(), 709);
        QVERIFY(!source.endsWith(QLatin1Char('\n')));
        QVERIFY(!source.contains(QLatin1Char('\r')));
        QVERIFY(!source.contains(QLatin1Char('\t')));

        const QStringList lines = source.split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 20);
        int continued = 0;
        for (const QString &line : lines) {
            // Measures the leading blanks by removing them and comparing lengths. An empty line
            // gives 0 and passes.
            const qsizetype indent = line.size() - QString(line).remove(QRegularExpression(QStringLiteral("^ +"))).size();
            QVERIFY2(indent % 4 == 0, qPrintable(line));
            QVERIFY2(!line.endsWith(QLatin1Char(' ')), qPrintable(line));
            // ¬ at the end of a line is AppleScript's sign that the statement goes on in the next;
            // the one return statement is spread over four lines and so needs three.
            if (line.endsWith(QStringLiteral(" \u00AC")))
                ++continued;
        }
        QCOMPARE(continued, 3);
        // Indexes count from 0, so this is the fourth line of the script, where the return
        // statement starts.
        QVERIFY(lines.at(3).endsWith(QStringLiteral("persistent ID of every track of p, \u00AC")));
        QVERIFY(lines.at(4).endsWith(QStringLiteral("artist of every track of p, \u00AC")));
        QVERIFY(lines.at(5).endsWith(QStringLiteral("year of every track of p, \u00AC")));

        // Typed out again, apart from the code, so that a slip in either shows.
        const char *expected = R"(on readblock()
    tell application "Music"
        set p to first user playlist whose name is "The Block"
        return {persistent ID of every track of p, ¬
            name of every track of p, artist of every track of p, ¬
            album of every track of p, year of every track of p, ¬
            time of every track of p}
    end tell
end readblock

on strike(pid, expectedname, expectedartist)
    tell application "Music"
        set t to first track of library playlist 1 whose persistent ID is pid
        if (name of t is not expectedname) or (artist of t is not expectedartist) then
            return "MISMATCH"
        end if
        delete t
        return "STRUCK"
    end tell
end strike)";
        // Compared as bytes, so this source file must itself be kept in UTF-8. The raw literal
        // closes right after "end strike", in keeping with the check that no line feed ends the
        // script.
        QCOMPARE(source.toUtf8(), QByteArray(expected));
    }

    void descriptorLists()
    {
        // Positions count from 1, as in AppleScript, and an insertion may go at most one past the
        // end. "b" goes in, "a" at 1 pushes it back, "c" at 3 is appended; with three items, 5
        // would leave a gap and 0 is no position, so both are refused and the list stays as it
        // was.
        Descriptor list = Descriptor::list();
        QVERIFY(list.insert(text("b"), 1));
        QVERIFY(list.insert(text("a"), 1));
        QVERIFY(list.insert(text("c"), 3));
        QVERIFY(!list.insert(text("x"), 5));
        QVERIFY(!list.insert(text("x"), 0));
        QCOMPARE(list, texts({"a", "b", "c"}));
        QCOMPARE(list.item(1)->textValue(), QStringLiteral("a"));
        QVERIFY(!list.item(0));
        QVERIFY(!list.item(4));

        Descriptor scalar = text("x");
        // A text is not a list of one: it takes no items, counts none and yields none.
        QVERIFY(!scalar.insert(text("y"), 1));
        QCOMPARE(scalar.itemCount(), 0);
        QVERIFY(!scalar.item(1));
        // No coercion: only a text has a text value, only an integer an integer value.
        QCOMPARE(Descriptor::integer(7).textValue(), std::nullopt);
        // A text of digits is still not an integer. Reading an answer relies on this strictness to
        // tell a usable field from an unusable one.
        QCOMPARE(text("7").int32Value(), std::nullopt);
        QCOMPARE(missing.textValue(), std::nullopt);
        QCOMPARE(real.textValue(), std::nullopt);
        QCOMPARE(real.int32Value(), std::nullopt);
        // Values of other kinds are still told apart by their type codes.
        QVERIFY(!(real == Descriptor::other(fourCharCode("ldt "))));
    }

    // Long enough that the removed items span many pages, which go back to the system; the
    // items left must come through whole, whatever the steps.
    void leadingItemsRemoved_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("step");
        QTest::addRow("one at a time") << 600 << 1;
        // 20000 is not a multiple of 129: after 155 steps 5 items are left, so the last step asks
        // for more than remain.
        QTest::addRow("steps across page edges") << 20000 << 129;
        QTest::addRow("steps of many pages") << 50000 << 4096;
        // The first step leaves a single item and the second asks for 4999 more, which must simply
        // empty the list.
        QTest::addRow("one step short of the end") << 5000 << 4999;
        QTest::addRow("more than there are") << 3000 << 7000;
    }
    void leadingItemsRemoved()
    {
        QFETCH(int, count);
        QFETCH(int, step);
        Descriptor list = Descriptor::list();
        // Every third item is an integer and the others are texts, so both kinds have to survive
        // the removals. The value follows from the index, which lets the loop below work out what
        // to expect.
        for (int i = 0; i < count; ++i)
            list.append(i % 3 ? Descriptor::text(QStringLiteral("item %1").arg(i)) : Descriptor::integer(i));
        // Copied before anything is removed; the removals must not reach it.
        const Descriptor before = list;
        for (int removed = 0; removed < count;) {
            list.removeLeading(step);
            // Capped as the list itself must cap it: with 3000 items and a step of 7000, removed
            // becomes 3000 and the count expected is 0.
            removed = std::min(count, removed + step);
            QCOMPARE(list.itemCount(), count - removed);
            for (int position = 1; position <= list.itemCount(); ++position) {
                // Turns a position counted from 1 in what is left into the index at which the item
                // was made. With 129 removed, position 1 is index 129, an integer since 129
                // divides by 3.
                const int i = removed + position - 1;
                const Descriptor expected = i % 3 ? Descriptor::text(QStringLiteral("item %1").arg(i)) : Descriptor::integer(i);
                // Fails by hand so that the message names the lost item and the number removed,
                // which a bare comparison of descriptors would not tell.
                if (!(*list.item(position) == expected))
                    QFAIL(qPrintable(QStringLiteral("item %1 lost after removing %2").arg(i).arg(removed)));
            }
        }
        // A copy made before is a value of its own.
        QCOMPARE(before.itemCount(), count);
        // The last item is reached and is a scalar, so the copy is whole to its end.
        QCOMPARE(before.item(count)->itemCount(), 0);
        // What is left grows again at either end.
        QVERIFY(list.insert(text("first"), 1));
        // The loop has emptied the list by now, so "first" went in at position 1 of nothing, and
        // this makes it a list of two.
        QVERIFY(list.append(text("last")));
        QCOMPARE(list.item(1)->textValue(), QStringLiteral("first"));
        QCOMPARE(list.item(list.itemCount())->textValue(), QStringLiteral("last"));

        Descriptor scalar = text("x");
        // Removing from a text does nothing, just as removing zero or fewer items from a list does
        // below.
        scalar.removeLeading(1);
        QCOMPARE(scalar, text("x"));
        list.removeLeading(0);
        list.removeLeading(-1);
        QCOMPARE(list.item(1)->textValue(), QStringLiteral("first"));
    }

    void createFailsWhenTheScriptDoesNotCompile_data()
    {
        // Each entry is optional because a script error may lack its number, its message or both;
        // an empty optional stands for an absent entry.
        QTest::addColumn<std::optional<Descriptor>>("number");
        QTest::addColumn<std::optional<Descriptor>>("message");
        QTest::addRow("syntax error") << std::optional(Descriptor::integer(-2741)) << std::optional(text("Expected end of line."));
        QTest::addRow("empty information") << std::optional<Descriptor>() << std::optional<Descriptor>();
    }
    void createFailsWhenTheScriptDoesNotCompile()
    {
        QFETCH(std::optional<Descriptor>, number);
        QFETCH(std::optional<Descriptor>, message);
        auto record = std::make_shared<ScriptedHost::Record>();
        auto host = std::make_unique<ScriptedHost>(record);
        host->compileError = ScriptErrorInfo{number, message};
        // Failure shows as a null pointer. The source must have been compiled once and no event
        // sent, so nothing runs from a script that did not compile.
        QVERIFY(!MusicScripting::create(std::move(host)));
        QCOMPARE(record->sources, QStringList{MusicScripting::scriptSource()});
        QVERIFY(record->events.empty());

        // No host at all ends the same way, with null and not a crash.
        QVERIFY(!MusicScripting::create(std::unique_ptr<ScriptHost>()));
    }

    void callBuildsTheSubroutineEvent()
    {
        // The answers are queued in the order of the calls: the lists for readBlock(), then
        // "STRUCK" for strike().
        Bridge bridge({Answer(threeTracks()), Answer(text("STRUCK"))});
        QVERIFY(bridge.scripting);
        QVERIFY(bridge.scripting->readBlock());
        // Quotes and ¬ in the name would matter if it were pasted into the script's text. It
        // travels as an argument instead and must arrive unchanged, as must the empty artist,
        // which keeps its place in the list.
        QVERIFY(bridge.scripting->strike(subject(QStringLiteral("A1"), QStringLiteral("One ¬ “x”"), QStringLiteral(""))));
        const auto &events = bridge.record->events;
        QCOMPARE(events.size(), size_t(2));

        // One entry for each event: readblock takes no arguments, strike takes ID, name and artist
        // in the order its handler declares them.
        const Descriptor expectedArguments[2] = {Descriptor::list(), texts({"A1", "One ¬ “x”", ""})};
        const char *handlers[2] = {"readblock", "strike"};
        for (int i = 0; i < 2; ++i) {
            const AppleEvent &event = events.at(i);
            QCOMPARE(event.eventClass(), fourCharCode("ascr"));
            QCOMPARE(event.eventID(), fourCharCode("psbr"));
            QVERIFY(event.target().isCurrentProcess());
            QCOMPARE(event.returnID(), qint16(-1));
            QCOMPARE(event.transactionID(), 0);
            // The order counts as well as the presence: the handler's name first, then the
            // argument list.
            QCOMPARE(event.keywords(), (QList<FourCharCode>{fourCharCode("snam"), fourCharCode("----")}));
            QCOMPARE(*event.parameter(fourCharCode("snam")), text(handlers[i]));
            // The list is there even when empty.
            QCOMPARE(*event.parameter(fourCharCode("----")), expectedArguments[i]);
        }
    }

    void readBlock_data()
    {
        // result is the whole answer of the host; tracks is what must be read from it. All rows
        // here must succeed, even those with an unusable answer, which reads as an empty Block.
        QTest::addColumn<Descriptor>("result");
        QTest::addColumn<QList<Row>>("tracks");

        QTest::addRow("three tracks in order")
            << threeTracks()
            << QList<Row>{{"A1", "One", "Ann", "Alpha", 1999, "3:41"},
                          {"B2", "Two", "Bob", "Beta", 2005, "10:02"},
                          {"C3", "Three", "Cy", "Gamma", -12, "1:02:05"}};
        QTest::addRow("empty Block") << list({texts({}), texts({}), texts({}), texts({}), years({}), texts({})}) << QList<Row>{};
        // With any number of lists but six, the answer is read as an empty Block and not as an
        // error.
        QTest::addRow("five lists") << list({texts({"A"}), texts({"N"}), texts({"R"}), texts({"L"}), years({1})}) << QList<Row>{};
        QTest::addRow("seven lists")
            << list({texts({"A"}), texts({"N"}), texts({"R"}), texts({"L"}), years({1}), texts({"1:00"}), texts({"x"})})
            << QList<Row>{};
        QTest::addRow("a text, not a list") << text("A1") << QList<Row>{};
        QTest::addRow("missing value") << missing << QList<Row>{};
        // Without a list of IDs the answer counts as empty. Compare the refused rows further down,
        // where the IDs are a list but a later column is not.
        QTest::addRow("item 1 missing")
            << list({missing, texts({"N"}), texts({"R"}), texts({"L"}), years({1}), texts({"1:00"})}) << QList<Row>{};

        // Skipping an ID drops that position from all six columns: F is sixth, so it keeps "f",
        // "6" and year 6 and does not slide up to the second values.
        QTest::addRow("empty, missing and non-text IDs skipped")
            << list({list({text("A"), text(""), missing, Descriptor::integer(42), real, text("F")}),
                     texts({"a", "b", "c", "d", "e", "f"}), texts({"1", "2", "3", "4", "5", "6"}),
                     texts({"", "", "", "", "", ""}), years({1, 2, 3, 4, 5, 6}), texts({"", "", "", "", "", ""})})
            << QList<Row>{{"A", "a", "1", "", 1, ""}, {"F", "f", "6", "", 6, ""}};
        QTest::addRow("names: missing, non-text, empty")
            << list({texts({"A", "B", "C"}), list({missing, real, text("")}), texts({"r", "r", "r"}), texts({"l", "l", "l"}),
                     years({1, 1, 1}), texts({"t", "t", "t"})})
            << QList<Row>{{"A", "Untitled subject", "r", "l", 1, "t"},
                          {"B", "Untitled subject", "r", "l", 1, "t"},
                          {"C", "", "r", "l", 1, "t"}};
        // Nothing is converted: the integer 5 does not become the artist "5", nor the text "1999"
        // the year 1999. They fall back to an empty text and 0, and the track itself is kept.
        QTest::addRow("artist, album, time missing or not text; year missing or not an integer")
            << list({texts({"A", "B", "C"}), texts({"n", "n", "n"}), list({missing, Descriptor::integer(5), text("R")}),
                     list({missing, real, text("L")}), list({missing, text("1999"), Descriptor::integer(0)}),
                     list({missing, Descriptor::integer(221), text("3:41")})})
            << QList<Row>{{"A", "n", "", "", 0, ""}, {"B", "n", "", "", 0, ""}, {"C", "n", "R", "L", 0, "3:41"}};
        // The same ID twice gives two tracks; the reader does not merge them.
        QTest::addRow("duplicates passed through")
            << list({texts({"D", "E", "D"}), texts({"x", "y", "x"}), texts({"", "", ""}), texts({"", "", ""}), years({0, 0, 0}),
                     texts({"", "", ""})})
            << QList<Row>{{"D", "x", "", "", 0, ""}, {"E", "y", "", "", 0, ""}, {"D", "x", "", "", 0, ""}};
    }
    void readBlock()
    {
        QFETCH(Descriptor, result);
        QFETCH(QList<Row>, tracks);
        Bridge bridge({Answer(result)});
        const auto read = bridge.scripting->readBlock();
        QVERIFY(read);
        QCOMPARE(describe(read.value()), describe(tracks));
        // A track fresh from the Block carries no absentKey and is still pending, whatever its
        // other fields hold.
        for (const CondemnedTrack &track : read.value()) {
            QVERIFY(track.absentKey.isEmpty());
            QVERIFY(track.strikeState == CondemnedTrack::StrikeState::pending());
        }
    }

    // An answer read in several stretches, a skipped ID at a stretch's edge, the answer shared
    // with the host, which keeps its own copy whole.
    void readBlockOfALongAnswer()
    {
        const int count = 10000;
        QList<Descriptor> columns[6];
        QList<Row> rows;
        for (int i = 0; i < count; ++i) {
            // Indexes 4095 and 4096 lie on either side of a multiple of 4096, and 9999 is the
            // last. A reader working in stretches has to keep all columns in step across both
            // places.
            const bool skipped = i == 4095 || i == 4096 || i == 9999;
            const QString id = skipped ? QString() : QStringLiteral("ID%1").arg(i);
            const QString name = QStringLiteral("Name %1").arg(i);
            const QString artist = QStringLiteral("Artist %1").arg(i % 7);
            const qint32 year = 1900 + i % 100;
            const QString time = QStringLiteral("%1:00").arg(i % 60);
            columns[0].append(Descriptor::text(id));
            columns[1].append(Descriptor::text(name));
            columns[2].append(Descriptor::text(artist));
            // Every fifth album is missing and is expected as an empty string, so the fallback is
            // exercised all along the answer.
            columns[3].append(i % 5 ? Descriptor::text(QStringLiteral("Album")) : missing);
            columns[4].append(Descriptor::integer(year));
            columns[5].append(Descriptor::text(time));
            if (!skipped)
                rows.append(Row{id, name, artist, i % 5 ? QStringLiteral("Album") : QString(), year, time});
        }
        QList<Descriptor> lists;
        for (QList<Descriptor> &column : columns)
            lists.append(Descriptor::list(std::move(column)));
        // The answer is held here twice while the bridge reads its own copy; any removal of items
        // during the reading must leave these two whole.
        const Descriptor answer = Descriptor::list(lists);
        const Descriptor kept = answer;
        Bridge bridge({Answer(answer)});
        const auto read = bridge.scripting->readBlock();
        QVERIFY(read);
        // Three IDs were left empty, so 9997 tracks remain.
        QCOMPARE(read.value().size(), count - 3);
        QCOMPARE(describe(read.value()), describe(rows));
        QCOMPARE(answer, kept);
        // Compares with a value worked out afresh, "Name 9999", so the check does not rest only on
        // two copies agreeing with each other.
        QCOMPARE(answer.item(2)->item(count)->textValue(), QStringLiteral("Name %1").arg(count - 1));
    }

    void readBlockRefusesShiftedLists_data()
    {
        QTest::addColumn<Descriptor>("result");
        // Only lengths matter in these rows. Once the columns differ in length, item n can no
        // longer be trusted to mean the same track in each, so the whole answer is refused.
        const Descriptor three = texts({"a", "b", "c"});
        QTest::addRow("3,3,3,3,2,3") << list({three, three, three, three, years({1, 2}), three});
        QTest::addRow("3,3,3,3,3,4") << list({three, three, three, three, years({1, 2, 3}), texts({"a", "b", "c", "d"})});
        // Six items, but one is no list. It is refused like a wrong length, since the columns
        // cannot be matched.
        QTest::addRow("list 4 missing") << list({three, three, three, missing, years({1, 2, 3}), three});
        QTest::addRow("list 6 a text") << list({three, three, three, three, years({1, 2, 3}), text("abc")});
        // An empty list of IDs is no shortcut to an empty Block: the other lengths are still
        // compared, and three names against no IDs is a refusal.
        QTest::addRow("IDs empty, names not") << list({texts({}), three, texts({}), texts({}), years({}), texts({})});
    }
    void readBlockRefusesShiftedLists()
    {
        QFETCH(Descriptor, result);
        Bridge bridge({Answer(result)});
        const auto read = bridge.scripting->readBlock();
        QVERIFY(!read);
        // This error is made by the reader itself: the host answered without one.
        QCOMPARE(read.error().number, -90001);
        QCOMPARE(read.error().message, QStringLiteral("The Block shifted while it was being read."));
    }

    void errors_data()
    {
        QTest::addColumn<std::optional<Descriptor>>("number");
        QTest::addColumn<std::optional<Descriptor>>("message");
        QTest::addColumn<int>("expectedNumber");
        QTest::addColumn<QString>("expectedMessage");
        // Wraps a descriptor in the exact type of the column, which the streamed value has to
        // match.
        const auto some = [](const Descriptor &d) { return std::optional<Descriptor>(d); };
        const QString refused = QStringLiteral("Music refused the order.");

        QTest::addRow("consent withheld") << some(Descriptor::integer(-1743))
                                          << some(text("Not authorized to send Apple events to Music.")) << -1743
                                          << "Not authorized to send Apple events to Music.";
        QTest::addRow("no such object") << some(Descriptor::integer(-1728)) << some(text("Can’t get user playlist.")) << -1728
                                        << "Can’t get user playlist.";
        QTest::addRow("timed out") << some(Descriptor::integer(-1712)) << some(text("AppleEvent timed out.")) << -1712
                                   << "AppleEvent timed out.";
        // An empty message is still a text and is passed on; the fallback is only for a message
        // that is absent or not a text.
        QTest::addRow("another number") << some(Descriptor::integer(-2700)) << some(text("")) << -2700 << "";
        QTest::addRow("no number") << std::optional<Descriptor>() << some(text("Odd.")) << 0 << "Odd.";
        // The number must be an integer. The text "-1743" is not converted, so it counts as 0 and
        // would not be recognized as withheld consent.
        QTest::addRow("number as text") << some(text("-1743")) << some(text("Odd.")) << 0 << "Odd.";
        QTest::addRow("number missing value") << some(missing) << some(text("Odd.")) << 0 << "Odd.";
        QTest::addRow("no message") << some(Descriptor::integer(-600)) << std::optional<Descriptor>() << -600 << refused;
        QTest::addRow("message not text") << some(Descriptor::integer(-600)) << some(Descriptor::integer(3)) << -600 << refused;
        QTest::addRow("neither entry") << std::optional<Descriptor>() << std::optional<Descriptor>() << 0 << refused;
        // The fallback message applies to a read, while a strike must still recognize the number
        // without any message.
        QTest::addRow("-1728 without message") << some(Descriptor::integer(-1728)) << std::optional<Descriptor>() << -1728 << refused;
    }
    void errors()
    {
        QFETCH(std::optional<Descriptor>, number);
        QFETCH(std::optional<Descriptor>, message);
        QFETCH(int, expectedNumber);
        QFETCH(QString, expectedMessage);
        const ScriptErrorInfo info{number, message};
        // Queued twice because the read and the strike each use up one answer.
        Bridge bridge({Answer(info), Answer(info)});

        const auto read = bridge.scripting->readBlock();
        QVERIFY(!read);
        QCOMPARE(read.error().number, expectedNumber);
        QCOMPARE(read.error().message, expectedMessage);

        // A strike decides -1728 itself: the track is gone already; every other error passes unchanged.
        const auto struck = bridge.scripting->strike(subject(QStringLiteral("A1"), QStringLiteral("n"), QStringLiteral("a")));
        // The number alone decides, so both rows with -1728 end here, with a successful result and
        // not an error.
        if (expectedNumber == -1728) {
            QVERIFY(struck);
            QCOMPARE(struck.value(), Outcome::AlreadyGone);
        } else {
            QVERIFY(!struck);
            QCOMPARE(struck.error().number, expectedNumber);
            QCOMPARE(struck.error().message, expectedMessage);
        }
    }

    void strikeAnswers_data()
    {
        // Only the exact text "STRUCK" counts as struck. Case, a trailing blank or a list around
        // the word each make it a mismatch, so an unclear answer is not reported as a track
        // struck.
        QTest::addColumn<Descriptor>("answer");
        QTest::addColumn<Outcome>("outcome");
        QTest::addRow("STRUCK") << text("STRUCK") << Outcome::Struck;
        QTest::addRow("struck") << text("struck") << Outcome::Mismatch;
        QTest::addRow("Struck with a blank") << text("STRUCK ") << Outcome::Mismatch;
        QTest::addRow("MISMATCH") << text("MISMATCH") << Outcome::Mismatch;
        QTest::addRow("empty text") << text("") << Outcome::Mismatch;
        QTest::addRow("an integer") << Descriptor::integer(1) << Outcome::Mismatch;
        QTest::addRow("missing value") << missing << Outcome::Mismatch;
        QTest::addRow("a list holding STRUCK") << texts({"STRUCK"}) << Outcome::Mismatch;
    }
    void strikeAnswers()
    {
        QFETCH(Descriptor, answer);
        QFETCH(Outcome, outcome);
        Bridge bridge({Answer(answer)});
        const auto struck = bridge.scripting->strike(subject(QStringLiteral("A1"), QStringLiteral("n"), QStringLiteral("a")));
        // Even a senseless answer is an outcome and not an error; errors come only when the host
        // reports one.
        QVERIFY(struck);
        QCOMPARE(struck.value(), outcome);
    }
};

// The tests need no window system, so a core application is enough.
QTEST_GUILESS_MAIN(TestMusicScripting)
#include "tst_musicscripting.moc"
