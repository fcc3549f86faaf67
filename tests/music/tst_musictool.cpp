/*
 * Runs the axwright-music program as a child process on throwaway libraries and judges it by exit
 * code, output text, error text and the bytes left on disk. Many tests make a fresh sample library
 * first, act on it through the tool, then open the same path in this process with a StandInHost
 * inside HostAnswers, so that tool and office are held against each other; the sample folder test
 * does so with a FolderHost. The tests share the tool's path, one temporary directory and a serial
 * number that keeps their paths apart. initTestCase has to come first, since it finds the program
 * and clears the setting that could name another library.
 */
#include "music/folder/FolderHost.h"
#include "music/standin/MusicLibrary.h"
#include "music/standin/StandInHost.h"
#include "support/FileBytes.h"
#include "support/HostAnswers.h"
#include "support/TestHome.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <sqlite3.h>

namespace {

// What one finished child process left behind. A run that could not be completed keeps the
// defaults, so a comparison with an expected exit code of 0, 1 or 2 fails by itself.
struct Run
{
    // -1 stands for a process that did not start, ran out of time or crashed.
    int exitCode = -1;
    QString out;
    QString err;
};

// A field as list prints it, read back.
QString unescaped(const QString &field)
{
    QString text;
    for (qsizetype i = 0; i < field.size(); ++i) {
        // A backslash that ends the field has nothing after it to escape and is kept as it is.
        if (field[i] != QLatin1Char('\\') || i + 1 == field.size()) {
            text += field[i];
            continue;
        }
        // Stepping over the escaped character here keeps it from being read again as the start of
        // another escape: backslash, backslash, t gives a backslash and a t, not a backslash and a
        // tab.
        const QChar next = field[++i];
        // Besides t, n and r, the character after the backslash stands for itself, which is how a
        // doubled backslash becomes one.
        text += next == QLatin1Char('t') ? QChar('\t') : next == QLatin1Char('n') ? QChar('\n') : next == QLatin1Char('r') ? QChar('\r') : next;
    }
    return text;
}

} // namespace

// axwright-music as a user runs it: a real process on a real library file.
class TestMusicTool : public QObject
{
    Q_OBJECT

    TestHome m_home;
    // Deleted with its contents when the test object goes, so the tests need no clean-up of their
    // own.
    QTemporaryDir m_dir;
    // Empty until initTestCase sets it; run() and the tests that start a process themselves depend
    // on it.
    QString m_tool;
    // Raised before each use and shared by libraries, input files and sample folders. Numbers may
    // skip within one kind, but no path comes up twice.
    int m_serial = 0;

    // Starts the tool, waits for its end and gathers what it said. The default environment is
    // evaluated at each call, so it already lacks the variable that initTestCase removed.
    Run run(const QStringList &arguments, const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
    {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(m_tool, arguments);
        Run result;
        // False for a process that failed to start as well as for one still running after 60
        // seconds. While waiting, QProcess also drains both output pipes, so a long listing cannot
        // block the child.
        if (!process.waitForFinished(60000)) {
            process.kill();
            // Waits for the killed child to be gone before its QProcess is destroyed.
            process.waitForFinished();
            return result;
        }
        // The exit code means nothing after a crash, so a crash is turned into -1 and cannot pass
        // for a real answer.
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        result.out = QString::fromUtf8(process.readAllStandardOutput());
        result.err = QString::fromUtf8(process.readAllStandardError());
        return result;
    }

    // Makes a new sample library through the tool itself and returns its path. Nothing here
    // creates the sample-N directory, so init has to. Tests count on its contents: 20 tracks, and
    // 13 entries on The Block.
    QString sampleLibrary()
    {
        const QString path = m_dir.filePath(QStringLiteral("sample-%1/Music Library.sqlite").arg(++m_serial));
        const Run made = run({QStringLiteral("--library"), path, QStringLiteral("init"), QStringLiteral("--sample")});
        // QVERIFY returns without a value and so cannot stand in a function that returns a
        // QString. qFatal ends the whole run instead, as the tests that call this have nothing to
        // work on without a library.
        if (made.exitCode != 0)
            qFatal("init --sample failed: %s", qPrintable(made.err));
        return path;
    }

    // Skipping empty parts drops the piece after the final line break, so the size is the number
    // of rows: "a\nb\n" gives 2, not 3.
    static QStringList lines(const QString &text)
    {
        return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private Q_SLOTS:
    // Qt Test calls this before the first test and runs none of them if it fails.
    void initTestCase()
    {
        QVERIFY(m_home.isValid() && m_dir.isValid());
        // A setting in the developer's own shell would otherwise be inherited by the children and
        // name a library for the runs without --library.
        qunsetenv("AXWRIGHT_MUSIC_LIBRARY");
        m_tool = QDir(qEnvironmentVariable("AXWRIGHT_BIN_DIR")).filePath(QStringLiteral("axwright-music"));
        // Stops here with the path in the message, rather than letting test after test fail with
        // -1.
        QVERIFY2(QFileInfo(m_tool).isExecutable(), qPrintable(m_tool));
    }

    // Pins down the sample's numbers, on which the counts in later tests rest.
    void sampleLibraryAndItsBlock()
    {
        const QString path = sampleLibrary();
        const Run shown = run({QStringLiteral("--library"), path, QStringLiteral("block"), QStringLiteral("show")});
        QCOMPARE(shown.exitCode, 0);
        const QStringList block = lines(shown.out);
        QCOMPARE(block.size(), 13);

        QSet<QString> ids;
        int withoutArtist = 0;
        for (const QString &line : block) {
            const QStringList fields = line.split(QLatin1Char('\t'));
            // The fields are ID, name, artist, album, year and time. An absent value leaves an
            // empty field, and split keeps those, so the count stays 6.
            QCOMPARE(fields.size(), 6);
            QVERIFY2(QRegularExpression(QStringLiteral("^[0-9A-F]{16}$")).match(fields[0]).hasMatch(), qPrintable(line));
            // The set drops repeats, so 13 rows with one track entered twice come to 12 IDs.
            ids.insert(fields[0]);
            if (fields[2].isEmpty())
                ++withoutArtist;
        }
        QCOMPARE(ids.size(), 12); // a dozen tracks, one of them twice
        QCOMPARE(withoutArtist, 1);

        const Run listed = run({QStringLiteral("--library"), path, QStringLiteral("list")});
        QCOMPARE(listed.exitCode, 0);
        QCOMPARE(lines(listed.out).size(), 20);

        // The office reads the same Block.
        auto scripting = std::make_unique<HostAnswers>(std::make_unique<StandInHost>(path, 2000));
        const auto read = scripting->readBlock();
        QVERIFY(read);
        QCOMPARE(read.value().size(), 13);
        // The text before the first tab is the ID. Comparing the first entries shows that both
        // sides begin the Block with the same track.
        QCOMPARE(read.value().first().persistentID, block.first().section(QLatin1Char('\t'), 0, 0));
    }

    void addPrintsTheNewID()
    {
        const QString path = sampleLibrary();
        const Run added = run({QStringLiteral("--library"), path, QStringLiteral("add"), QStringLiteral("--name"),
                               QStringLiteral("Tin Roof, Étude"), QStringLiteral("--artist"), QStringLiteral("Nobody In Particular"),
                               QStringLiteral("--year"), QStringLiteral("1987"), QStringLiteral("--duration"), QStringLiteral("3725")});
        QCOMPARE(added.exitCode, 0);
        // The output is the bare ID and a line break, which makes it fit to pass on to the next
        // command once trimmed.
        const QString id = added.out.trimmed();
        QVERIFY2(QRegularExpression(QStringLiteral("^[0-9A-F]{16}$")).match(id).hasMatch(), qPrintable(added.out));

        const Run listed = run({QStringLiteral("--library"), path, QStringLiteral("list")});
        // 3725 seconds are 3600 + 120 + 5, hence 1:02:05. The two tabs after the artist enclose
        // the album that was not given.
        QVERIFY(listed.out.contains(id + QStringLiteral("\tTin Roof, Étude\tNobody In Particular\t\t1987\t1:02:05\n")));

        QCOMPARE(run({QStringLiteral("--library"), path, QStringLiteral("block"), QStringLiteral("add"), id}).exitCode, 0);
        const QStringList block = lines(run({QStringLiteral("--library"), path, QStringLiteral("block"), QStringLiteral("show")}).out);
        // The sample's 13 entries and the new one, which goes to the end.
        QCOMPARE(block.size(), 14);
        QVERIFY(block.last().startsWith(id));

        // Renamed behind the office's back, the strike no longer matches.
        QCOMPARE(run({QStringLiteral("--library"), path, QStringLiteral("rename"), id, QStringLiteral("--name"), QStringLiteral("Other")}).exitCode, 0);
        auto scripting = std::make_unique<HostAnswers>(std::make_unique<StandInHost>(path, 2000));
        // Carries the name from before the rename. The ID still belongs to the track and the
        // artist is unchanged, so the mismatch comes from the name: a strike wants more than a
        // known ID.
        const CondemnedTrack subject{id, QStringLiteral("Tin Roof, Étude"), QStringLiteral("Nobody In Particular"), {}, 0, {}, {}, {}};
        QCOMPARE(scripting->strike(subject).value(), HostAnswers::Outcome::Mismatch);
    }

    // Without --library the tool takes its path from AXWRIGHT_MUSIC_LIBRARY. The variable is put
    // in a copy of the environment handed to these runs, so this process and the other tests stay
    // without it.
    void theSettingNamesTheLibrary()
    {
        const QString path = m_dir.filePath(QStringLiteral("from-setting.sqlite"));
        auto environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("AXWRIGHT_MUSIC_LIBRARY"), path);
        QCOMPARE(run({QStringLiteral("init")}, environment).exitCode, 0);
        QVERIFY(QFile::exists(path));
        // Succeeds because a plain init leaves no Block. On a sample library, which has one, the
        // same command ends with 1.
        QCOMPARE(run({QStringLiteral("block"), QStringLiteral("create")}, environment).exitCode, 0);
        QCOMPARE(run({QStringLiteral("consent"), QStringLiteral("withhold")}, environment).exitCode, 0);
        QCOMPARE(run({QStringLiteral("consent"), QStringLiteral("show")}, environment).out, QStringLiteral("withheld\n"));

        auto scripting = std::make_unique<HostAnswers>(std::make_unique<StandInHost>(path, 2000));
        // Withheld consent reaches the office as an error with this number, not as an empty Block.
        QCOMPARE(scripting->readBlock().error().number, -1743);
        QCOMPARE(run({QStringLiteral("consent"), QStringLiteral("grant")}, environment).exitCode, 0);
        // The same host object answers again after the grant without being made anew, and a Block
        // with no entries counts as a successful read.
        QVERIFY(scripting->readBlock());
    }

    // The office keeps the library open between its events; what the tool does in between is seen.
    void consentWithheldBetweenTwoStrikes()
    {
        const QString path = sampleLibrary();
        const QStringList block = lines(run({QStringLiteral("--library"), path, QStringLiteral("block"), QStringLiteral("show")}).out);
        // Guards the two index accesses below, which would be out of range on a shorter list.
        QVERIFY(block.size() >= 2);
        // Builds a subject from the row's ID, name and artist. The remaining fields stay empty,
        // and the strikes below succeed without them.
        const auto subject = [](const QString &line) {
            const QStringList fields = line.split(QLatin1Char('\t'));
            return CondemnedTrack{fields[0], fields[1], fields[2], {}, 0, {}, {}, {}};
        };
        // One host serves the whole test. A new one after each tool run would not show whether a
        // change is seen through a library already in use.
        auto scripting = std::make_unique<HostAnswers>(std::make_unique<StandInHost>(path, 2000));
        QCOMPARE(scripting->strike(subject(block[0])).value(), HostAnswers::Outcome::Struck);

        QCOMPARE(run({QStringLiteral("--library"), path, QStringLiteral("consent"), QStringLiteral("withhold")}).exitCode, 0);
        const auto refused = scripting->strike(subject(block[1]));
        // A refusal is an error, separate from outcomes such as Struck and Mismatch.
        QVERIFY(!refused);
        QCOMPARE(refused.error().number, -1743);
        QCOMPARE(scripting->readBlock().error().number, -1743);

        QCOMPARE(run({QStringLiteral("--library"), path, QStringLiteral("consent"), QStringLiteral("grant")}).exitCode, 0);
        // The very strike that was refused now goes through, so the refusal had not taken the
        // track away.
        QCOMPARE(scripting->strike(subject(block[1])).value(), HostAnswers::Outcome::Struck);
    }

    void libraryRecreatedByTheToolBetweenTwoEvents()
    {
        const QString path = sampleLibrary();
        const QStringList block = lines(run({QStringLiteral("--library"), path, QStringLiteral("block"), QStringLiteral("show")}).out);
        const QStringList first = block.value(0).split(QLatin1Char('\t'));
        // value(0) gives an empty string for an empty list, which splits into one field; this
        // check then fails before the indexes below are used.
        QCOMPARE(first.size(), 6);
        auto scripting = std::make_unique<HostAnswers>(std::make_unique<StandInHost>(path, 2000));
        const CondemnedTrack subject{first[0], first[1], first[2], {}, 0, {}, {}, {}};
        // Makes the host use the old file before it is replaced. Without this strike the host
        // might first open the library after the change, and the test would show nothing.
        QCOMPARE(scripting->strike(subject).value(), HostAnswers::Outcome::Struck);

        // Removed and made anew by the user, and used by the tool before the office asks again.
        QVERIFY(QFile::remove(path));
        QCOMPARE(run({QStringLiteral("--library"), path, QStringLiteral("init")}).exitCode, 0);
        // The new library comes from a plain init, so its Block has to be created before a track
        // can be put on it.
        QCOMPARE(run({QStringLiteral("--library"), path, QStringLiteral("block"), QStringLiteral("create")}).exitCode, 0);
        const Run added = run({QStringLiteral("--library"), path, QStringLiteral("add"), QStringLiteral("--name"), QStringLiteral("Fresh")});
        QCOMPARE(added.exitCode, 0);
        QCOMPARE(run({QStringLiteral("--library"), path, QStringLiteral("block"), QStringLiteral("add"), added.out.trimmed()}).exitCode, 0);
        QCOMPARE(lines(run({QStringLiteral("--library"), path, QStringLiteral("list")}).out).size(), 1);

        const auto read = scripting->readBlock();
        QVERIFY(read);
        QCOMPARE(read.value().size(), 1);
        // The old library held the sample's tracks. One entry named Fresh can come only from the
        // new file at the same path.
        QCOMPARE(read.value().first().name, QStringLiteral("Fresh"));
        // Ends the host before the last listing, so that the count also shows what its closing
        // leaves in the new file: still one track.
        scripting.reset();
        QCOMPARE(lines(run({QStringLiteral("--library"), path, QStringLiteral("list")}).out).size(), 1);
    }

    void help()
    {
        // No library is named or made here; asking for help must work without one and print to
        // standard output.
        for (const QString &flag : {QStringLiteral("--help"), QStringLiteral("-h")}) {
            const Run helped = run({flag});
            QCOMPARE(helped.exitCode, 0);
            QVERIFY(helped.out.startsWith(QStringLiteral("Usage: axwright-music")));
        }
    }

    void version()
    {
        const Run asked = run({QStringLiteral("--version")});
        QCOMPARE(asked.exitCode, 0);
        // The version macro has to be a string literal, as it is joined to its neighbours at
        // compile time. The whole output is compared, line break included.
        QCOMPARE(asked.out, QStringLiteral("axwright-music " AXWRIGHT_VERSION "\n"));
    }

    // Output that cannot be written is a failure the caller hears of.
    void writeErrorsAreReported_data()
    {
        // Qt Test runs the slot of the same name without _data once per row, and QFETCH there
        // finds the value by this column name.
        QTest::addColumn<QStringList>("arguments");
        QTest::addRow("list") << QStringList{"list"};
        QTest::addRow("list --json") << QStringList{"list", "--json"};
        QTest::addRow("block show") << QStringList{"block", "show"};
        QTest::addRow("help") << QStringList{"--help"};
        QTest::addRow("version") << QStringList{"--version"};
    }
    void writeErrorsAreReported()
    {
        QFETCH(QStringList, arguments);
        // On Linux, writes to this device fail as if the disk were full, which brings about the
        // write error without filling one.
        if (!QFileInfo::exists(QStringLiteral("/dev/full")))
            QSKIP("this system has no /dev/full");
        const QString path = sampleLibrary();
        QProcess process;
        process.setStandardOutputFile(QStringLiteral("/dev/full"));
        // --library goes in front of each row's arguments, --help and --version included.
        process.start(m_tool, QStringList{QStringLiteral("--library"), path} + arguments);
        QVERIFY(process.waitForFinished(60000));
        // Started here directly rather than through run(), because standard output has to go to
        // the device; the crash check that run() does is therefore made by hand.
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 1);
        QVERIFY(QString::fromUtf8(process.readAllStandardError()).contains(QStringLiteral("could not be written")));
    }

    // Names with tabs, line breaks and backslashes come back from list and --json as they went in.
    void namesAreListedWithoutLoss()
    {
        const QString path = sampleLibrary();
        // The fourth name holds a real backslash followed by the letter t. It must not come back
        // as a tab, so it catches escapes that are undone in the wrong order.
        const QStringList names{"Tab\tin the middle", "Two\nlines", "Carriage\rreturn", "Back\\slash \\t", "Ünïcödé – 東京"};
        QByteArray json;
        // The compact form puts one object on one line, with line breaks inside a name written as
        // escapes, so the five names make five input lines.
        for (const QString &name : names)
            json += QJsonDocument(QJsonObject{{"name", name}, {"artist", name + "!"}}).toJson(QJsonDocument::Compact) + "\n";
        const QString input = m_dir.filePath(QStringLiteral("names-%1.jsonl").arg(++m_serial));
        QVERIFY(writeBytes(input, json));
        const Run imported = run({QStringLiteral("--library"), path, QStringLiteral("import"), input});
        QCOMPARE(imported.exitCode, 0);
        // One ID per imported line, in the order of the input, as the comparison with the rows
        // below relies on.
        const QStringList ids = lines(imported.out);
        QCOMPARE(ids.size(), names.size());

        const Run listed = run({QStringLiteral("--library"), path, QStringLiteral("list")});
        QCOMPARE(listed.exitCode, 0);
        // Skips the sample's 20 tracks; the imported ones follow them in the order they went in.
        const QStringList rows = lines(listed.out).mid(20);
        QCOMPARE(rows.size(), names.size());
        const Run asJson = run({QStringLiteral("--library"), path, QStringLiteral("list"), QStringLiteral("--json")});
        const QStringList objects = lines(asJson.out).mid(20);
        QCOMPARE(objects.size(), names.size());
        for (int i = 0; i < names.size(); ++i) {
            const QStringList fields = rows[i].split(QLatin1Char('\t'));
            // A tab or line break printed raw would change the number of fields or rows, so these
            // counts already test the escaping.
            QCOMPARE(fields.size(), 6);
            QCOMPARE(fields[0], ids[i]);
            QCOMPARE(unescaped(fields[1]), names[i]);
            QCOMPARE(unescaped(fields[2]), names[i] + QLatin1Char('!'));
            const QJsonObject object = QJsonDocument::fromJson(objects[i].toUtf8()).object();
            QCOMPARE(object.value("persistentID").toString(), ids[i]);
            QCOMPARE(object.value("name").toString(), names[i]);
            // isNull() is false for a key that is absent, so the album must be written out as
            // null.
            QVERIFY(object.value("album").isNull());
        }
        // What list prints, import takes back.
        const QString again = m_dir.filePath(QStringLiteral("names-%1.tsv").arg(++m_serial));
        QByteArray tsv;
        for (const QString &row : rows)
            tsv += row.section(QLatin1Char('\t'), 1, 3).toUtf8() + "\n";
        QVERIFY(writeBytes(again, tsv));
        QCOMPARE(run({QStringLiteral("--library"), path, QStringLiteral("import"), again}).exitCode, 0);
        // 20 sample tracks and the 5 from the first import are skipped, which leaves the second
        // import.
        const QStringList twice = lines(run({QStringLiteral("--library"), path, QStringLiteral("list")}).out).mid(20 + names.size());
        QCOMPARE(twice.size(), names.size());
        for (int i = 0; i < names.size(); ++i)
            QCOMPARE(twice[i].section(QLatin1Char('\t'), 1), rows[i].section(QLatin1Char('\t'), 1));
    }

    // Ten thousand tracks from standard input, tab-separated, in one transaction, onto The Block.
    void importTakesManyTracksAtOnce()
    {
        const QString path = sampleLibrary();
        QByteArray tsv;
        // The fields are name, artist, album, year and duration in seconds. Years cycle through
        // 1900 to 1999 and durations through 60 to 659, within the accepted bounds.
        for (int i = 0; i < 10000; ++i)
            tsv += "Imported " + QByteArray::number(i) + "\tChoir\tLong Night\t" + QByteArray::number(1900 + i % 100) + "\t"
                + QByteArray::number(60 + i % 600) + "\n";
        QProcess process;
        // With no file named, import reads standard input; --block also puts the new tracks on The
        // Block.
        process.start(m_tool, {QStringLiteral("--library"), path, QStringLiteral("import"), QStringLiteral("--block")});
        QVERIFY(process.waitForStarted());
        process.write(tsv);
        // Import needs the end of its input to know that no more lines follow. Data still queued
        // is written before the channel closes.
        process.closeWriteChannel();
        // Feeds the input and collects the IDs while it waits, so neither side stalls on a full
        // pipe.
        QVERIFY(process.waitForFinished(120000));
        QCOMPARE(process.exitCode(), 0);
        const QStringList ids = lines(QString::fromUtf8(process.readAllStandardOutput()));
        QCOMPARE(ids.size(), 10000);
        auto scripting = std::make_unique<HostAnswers>(std::make_unique<StandInHost>(path, 2000));
        const auto block = scripting->readBlock();
        QVERIFY(block);
        // The imported tracks are added to the sample's 13 entries, not put in their place.
        QCOMPARE(block.value().size(), 13 + 10000);
        QCOMPARE(block.value().last().persistentID, ids.last());
        QCOMPARE(block.value().last().name, QStringLiteral("Imported 9999"));
        QCOMPARE(block.value().last().year, 1999);
        // For i = 9999 the year is 1900 + 99 = 1999 and the duration 60 + 399 = 459 seconds, which
        // is 7:39.
        QCOMPARE(block.value().last().time, QStringLiteral("7:39"));
    }

    void importRefusesABadLineWhole_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("said");
        // The first line is good and the second bad, so the slot can show that the good one is not
        // kept either.
        QTest::addRow("a bad year") << QByteArray("A\tB\nC\tD\t\tnineteen\n") << "Line 2";
        QTest::addRow("six fields") << QByteArray("A\tB\tC\t1\t2\t3\n") << "Line 1";
        // The blank first line is passed over but still counted, so the number in the message fits
        // what an editor shows.
        QTest::addRow("a negative duration") << QByteArray("\nA\t\t\t\t-1\n") << "Line 2";
        QTest::addRow("an unknown escape") << QByteArray("A\\x\n") << "Line 1";
        QTest::addRow("broken JSON") << QByteArray("{\"name\":\"A\"}\n{\"name\":\n") << "Line 2";
        QTest::addRow("a number for a name") << QByteArray("{\"name\": 5}\n") << "Line 1: the name must be text.";
        QTest::addRow("a text for a year") << QByteArray("{\"name\":\"A\"}\n{\"name\":\"B\",\"year\":\"1999\"}\n")
                                           << "Line 2: the year must be";
        QTest::addRow("a year with a fraction") << QByteArray("{\"name\":\"A\",\"year\":1999.5}\n") << "Line 1: the year";
        QTest::addRow("a text for a duration") << QByteArray("{\"name\":\"A\",\"duration\":\"3:00\"}\n")
                                               << "Line 1: the duration";
        QTest::addRow("an artist that is a list") << QByteArray("{\"name\":\"A\",\"artist\":[\"B\"]}\n")
                                                  << "Line 1: the artist must be text.";
        // Year and duration are tried one step outside their ranges here; theBoundsAreTaken tries
        // the last values inside.
        QTest::addRow("year 0") << QByteArray("A\t\t\t0\n") << "Line 1: the year must be a whole number from 1 to 9999.";
        QTest::addRow("year 10000") << QByteArray("A\t\t\t10000\n") << "Line 1: the year";
        QTest::addRow("a duration past a day") << QByteArray("A\t\t\t\t86401\n") << "Line 1: the duration";
        // Valid JSON, but far beyond what an integer type can hold, so it has to be refused by its
        // size and not by its form.
        QTest::addRow("a duration of 1e99") << QByteArray("{\"name\":\"A\",\"duration\":1e99}\n") << "Line 1: the duration";
        QTest::addRow("no name") << QByteArray("A\n\tArtist\n") << "Line 2: a track needs a name.";
        QTest::addRow("no name in JSON") << QByteArray("{\"artist\":\"B\"}\n") << "Line 1: a track needs a name.";
    }
    void importRefusesABadLineWhole()
    {
        QFETCH(QByteArray, input);
        QFETCH(QString, said);
        const QString path = sampleLibrary();
        // The file's bytes from before the import, compared at the end. This is stricter than
        // counting tracks, as it also shows a change to anything else in the library.
        const QByteArray before = contents(path);
        // The name ends in .tsv for the JSON rows too, so the format has to be told from the
        // content.
        const QString file = m_dir.filePath(QStringLiteral("bad-%1.tsv").arg(++m_serial));
        QVERIFY(writeBytes(file, input));
        const Run refused = run({QStringLiteral("--library"), path, QStringLiteral("import"), file});
        QCOMPARE(refused.exitCode, 1);
        QVERIFY2(refused.err.contains(said), qPrintable(refused.err));
        // No ID is printed for the good lines ahead of the bad one, as a caller would take it for
        // a stored track.
        QVERIFY(refused.out.isEmpty());
        QCOMPARE(contents(path), before);
    }

    void removeTakesATrackOutOfEverything()
    {
        const QString path = sampleLibrary();
        // Cut at the first tab of the whole output, which leaves the ID of the first row.
        const QString id = run({QStringLiteral("--library"), path, QStringLiteral("block"), QStringLiteral("show")})
                               .out.section(QLatin1Char('\t'), 0, 0);
        // An empty ID would be contained in any output and spoil the checks below.
        QCOMPARE(id.size(), 16);
        QCOMPARE(run({QStringLiteral("--library"), path, QStringLiteral("remove"), id}).exitCode, 0);
        QVERIFY(!run({QStringLiteral("--library"), path, QStringLiteral("list")}).out.contains(id));
        // The search covers the whole listing, so a second entry of the same track would be found
        // too.
        QVERIFY(!run({QStringLiteral("--library"), path, QStringLiteral("block"), QStringLiteral("show")}).out.contains(id));
        QCOMPARE(lines(run({QStringLiteral("--library"), path, QStringLiteral("list")}).out).size(), 19);
    }

    // A sample music folder is real: tagged audio files the folder host reads, and their Block.
    void sampleFolderIsReal()
    {
        const QString folder = m_dir.filePath(QStringLiteral("Sample Music %1").arg(++m_serial));
        const Run made = run({QStringLiteral("init"), QStringLiteral("--sample-folder"), folder});
        QCOMPARE(made.exitCode, 0);
        QVERIFY(QFileInfo(folder + QStringLiteral("/The Block.m3u8")).isFile());
        auto scripting = std::make_unique<HostAnswers>(std::make_unique<FolderHost>(folder));
        const auto block = scripting->readBlock();
        QVERIFY(block);
        QStringList rows;
        // One string per track lets a failed comparison show the whole row. Year and time come
        // from the host's reading of the folder.
        for (const CondemnedTrack &track : block.value())
            rows.append(QStringList{track.name, track.artist, track.album, QString::number(track.year), track.time}.join(QLatin1Char('|')));
        // The rows are in the order of the Block, with one track listed twice and one without an
        // artist. The parentheses around the list keep its commas from being taken as separate
        // macro arguments.
        QCOMPARE(rows, (QStringList{
            "Lanterns Over Vell|The Quiet Ferrymen|Harbour Lights|2014|0:03",
            "Café Lumière|Élodie Marchetti|Rues Pâles|2016|0:04",
            "Paper Orchard|Mira Solenne|Paper Orchard|2019|0:02",
            "Untuned Piano No. 4||Found Sounds|2002|0:02",
            "Copper Wire Heart|Dunmore & Pell|Switchyard|2011|0:03",
            "Søndag på Ærø|Åse Nyberg|Øresund|2010|0:03",
            "Copper Wire Heart|Dunmore & Pell|Switchyard|2011|0:03",
        }));
        // Never over what stands there already.
        const QByteArray playlist = contents(folder + QStringLiteral("/The Block.m3u8"));
        // The same command as before. It now finds the folder filled and must fail with the
        // playlist's bytes unchanged.
        const Run again = run({QStringLiteral("init"), QStringLiteral("--sample-folder"), folder});
        QCOMPARE(again.exitCode, 1);
        QVERIFY(again.err.contains(QStringLiteral("not empty")));
        QCOMPARE(contents(folder + QStringLiteral("/The Block.m3u8")), playlist);
    }

    // Exit code 2 marks a command line that the tool cannot take, 1 a well-formed command that
    // fails on the library or a file. The rows are run against a sample library.
    void badCommandsLeaveTheLibraryUntouched_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addRow("no command") << QStringList{} << 2;
        QTest::addRow("unknown command") << QStringList{"drop"} << 2;
        QTest::addRow("unknown option") << QStringList{"list", "--force"} << 2;
        QTest::addRow("add without a name") << QStringList{"add", "--artist", "A"} << 2;
        QTest::addRow("add with a bad year") << QStringList{"add", "--name", "N", "--year", "nineteen"} << 2;
        QTest::addRow("add with a negative duration") << QStringList{"add", "--name", "N", "--duration", "-3"} << 2;
        // Number parsers commonly accept nan, and nan fails every ordered comparison, so a simple
        // test for too small or too large does not catch it.
        QTest::addRow("add with a duration of nan") << QStringList{"add", "--name", "N", "--duration", "nan"} << 2;
        QTest::addRow("add with a duration of 1e99") << QStringList{"add", "--name", "N", "--duration", "1e99"} << 2;
        QTest::addRow("add with a duration past a day") << QStringList{"add", "--name", "N", "--duration", "86401"} << 2;
        QTest::addRow("add with year -5") << QStringList{"add", "--name", "N", "--year", "-5"} << 2;
        QTest::addRow("add with year 0") << QStringList{"add", "--name", "N", "--year", "0"} << 2;
        QTest::addRow("add with year 10000") << QStringList{"add", "--name", "N", "--year", "10000"} << 2;
        QTest::addRow("option without its value") << QStringList{"add", "--name"} << 2;
        QTest::addRow("list with an operand") << QStringList{"list", "extra"} << 2;
        QTest::addRow("rename without --name") << QStringList{"rename", "0123456789ABCDEF"} << 2;
        // Differs from the row above by having its --name: the command is now complete, and it
        // fails on the missing track with 1 instead of 2.
        QTest::addRow("rename an unknown track") << QStringList{"rename", "0123456789ABCDEF", "--name", "N"} << 1;
        QTest::addRow("block add an unknown track") << QStringList{"block", "add", "0123456789ABCDEF"} << 1;
        // Text that does not look like an ID is answered like an unknown track, with 1, and must
        // leave the library's bytes as they were.
        QTest::addRow("block add with SQL for an ID") << QStringList{"block", "add", "x' OR '1'='1"} << 1;
        QTest::addRow("block remove an unknown track") << QStringList{"block", "remove", "0123456789ABCDEF"} << 1;
        // The sample library already has its Block, and a second one is refused.
        QTest::addRow("block create again") << QStringList{"block", "create"} << 1;
        QTest::addRow("unknown block action") << QStringList{"block", "shuffle"} << 2;
        QTest::addRow("block add without an ID") << QStringList{"block", "add"} << 2;
        QTest::addRow("unknown consent") << QStringList{"consent", "maybe"} << 2;
        QTest::addRow("init over the library") << QStringList{"init"} << 1;
        QTest::addRow("init --sample over the library") << QStringList{"init", "--sample"} << 1;
        QTest::addRow("init with a stray option") << QStringList{"init", "--name", "N"} << 2;
        QTest::addRow("remove an unknown track") << QStringList{"remove", "0123456789ABCDEF"} << 1;
        QTest::addRow("remove without an ID") << QStringList{"remove"} << 2;
        QTest::addRow("import a file not there") << QStringList{"import", "/nonexistent/tracks.tsv"} << 1;
        QTest::addRow("import two files") << QStringList{"import", "a.tsv", "b.tsv"} << 2;
        // The slot puts --library in front, and --sample-folder, which sampleFolderIsReal uses
        // without it, is refused beside it.
        QTest::addRow("a sample folder with a library") << QStringList{"init", "--sample-folder", "Sample Music"} << 2;
        QTest::addRow("list with --block") << QStringList{"list", "--block"} << 2;
    }
    void badCommandsLeaveTheLibraryUntouched()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        const QString path = sampleLibrary();
        const QByteArray before = contents(path);
        // Hidden entries are included, so a journal or temporary file left next to the library
        // would show up. entryList sorts by name, which makes the two lists comparable.
        const QStringList entries = QDir(QFileInfo(path).path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

        const Run refused = run(QStringList{QStringLiteral("--library"), path} + arguments);
        QCOMPARE(refused.exitCode, exitCode);
        // The message begins with the program's name and goes to standard error, leaving standard
        // output empty for callers that read it.
        QVERIFY(refused.err.startsWith(QStringLiteral("axwright-music: ")));
        QVERIFY(refused.out.isEmpty());
        QCOMPARE(contents(path), before);
        QCOMPARE(QDir(QFileInfo(path).path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), entries);
    }

    // A folder given as the library is named as what it is, a music folder, and left alone.
    void aFolderIsNoLibraryFile()
    {
        const QString folder = m_dir.filePath(QStringLiteral("Some Music"));
        QVERIFY(QDir().mkpath(folder));
        const Run refused = run({QStringLiteral("--library"), folder, QStringLiteral("list")});
        QCOMPARE(refused.exitCode, 1);
        QVERIFY2(refused.err.contains(QStringLiteral("is a folder, not a library file")), qPrintable(refused.err));
        // The message must give the full path.
        QVERIFY2(refused.err.contains(QFileInfo(folder).absoluteFilePath()), qPrintable(refused.err));
        // The folder was empty at the start, so this shows that no library or side file was put in
        // it.
        QVERIFY(QDir(folder).isEmpty());
    }

    // The bounds themselves are taken.
    void theBoundsAreTaken()
    {
        const QString path = sampleLibrary();
        // Years run from 1 to 9999 and durations from 0 to 86400 seconds, a full day. The pairs
        // test both lower and both upper ends.
        for (const QStringList &bounds : {QStringList{"--year", "1", "--duration", "0"}, QStringList{"--year", "9999", "--duration", "86400"}}) {
            const Run added = run(QStringList{QStringLiteral("--library"), path, QStringLiteral("add"), QStringLiteral("--name"), QStringLiteral("Edge")} + bounds);
            QCOMPARE(added.exitCode, 0);
        }
    }

    void aKilledWriterLeavesASoundLibrary()
    {
        const QString path = sampleLibrary();
        // Writers killed at moments spread over their run, some of them mid-transaction.
        for (int delay = 0; delay < 40; ++delay) {
            QProcess writer;
            writer.start(m_tool, {QStringLiteral("--library"), path, QStringLiteral("add"), QStringLiteral("--name"),
                                  QStringLiteral("Interrupted %1").arg(delay)});
            QVERIFY(writer.waitForStarted());
            // Waits 0 to 19 milliseconds, with two writers per step. The result is ignored, since
            // a writer may or may not be done by then.
            writer.waitForFinished(delay / 2);
            writer.kill();
            // The killed process has to be gone before the next writer, or the check below, opens
            // the file.
            writer.waitForFinished();
        }
        sqlite3 *db = nullptr;
        // Opened with SQLite directly, so the verdict does not depend on the tool's own reading.
        // sqlite3_open takes its path as UTF-8.
        QCOMPARE(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
        sqlite3_stmt *check = nullptr;
        QCOMPARE(sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr), SQLITE_OK);
        // A sound database gives a single row that reads ok; otherwise the rows describe what is
        // damaged.
        QCOMPARE(sqlite3_step(check), SQLITE_ROW);
        // Copied into a QString before the finalize, because the text belongs to the statement and
        // goes with it.
        const QString verdict = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(check, 0)));
        sqlite3_finalize(check);
        sqlite3_close(db);
        // Compared after the database is closed, as a failed QCOMPARE returns at once and would
        // leave it open.
        QCOMPARE(verdict, QStringLiteral("ok"));

        const Run listed = run({QStringLiteral("--library"), path, QStringLiteral("list")});
        QCOMPARE(listed.exitCode, 0);
        // How many of the 40 writers got their track in varies from run to run, so just the
        // sample's 20 are certain.
        QVERIFY(lines(listed.out).size() >= 20);
        auto scripting = std::make_unique<HostAnswers>(std::make_unique<StandInHost>(path, 2000));
        // The writers used add without touching The Block, which therefore keeps its 13 entries.
        QCOMPARE(scripting->readBlock().value().size(), 13);
    }

    void refusesWhatIsNoLibrary()
    {
        // No library: nothing is created but by init.
        const QString missing = m_dir.filePath(QStringLiteral("none/Music Library.sqlite"));
        const Run listed = run({QStringLiteral("--library"), missing, QStringLiteral("list")});
        QCOMPARE(listed.exitCode, 1);
        QVERIFY(listed.err.contains(QStringLiteral("init")));
        // The directory was missing as well, and a refused list must not create even that.
        QVERIFY(!QFileInfo::exists(QFileInfo(missing).path()));

        // A stranger's file: refused and left as it was.
        const QString stranger = m_dir.filePath(QStringLiteral("notes.txt"));
        QFile file(stranger);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("shopping: bread, eggs\n");
        // Closing writes the text out, so the tool finds the full file when it looks.
        file.close();
        // One command that reads and three that would write, as a write is what could spoil the
        // file.
        for (const QStringList &command : {QStringList{"list"}, QStringList{"block", "create"}, QStringList{"consent", "grant"},
                                           QStringList{"add", "--name", "N"}}) {
            const Run refused = run(QStringList{QStringLiteral("--library"), stranger} + command);
            QCOMPARE(refused.exitCode, 1);
            QVERIFY2(refused.err.contains(QStringLiteral("is not a Music library")), qPrintable(refused.err));
        }
        QCOMPARE(contents(stranger), QByteArray("shopping: bread, eggs\n"));
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The include after it brings in
// the moc output that Q_OBJECT requires for a class defined in a .cpp file.
QTEST_GUILESS_MAIN(TestMusicTool)
#include "tst_musictool.moc"
