/*
 * Writes mortuary rolls into homes made for the test and checks their text, names and
 * dispositions, and what is reported and left behind when the disk refuses. MortuaryRoll::write()
 * gives a roll or an error text, appendDisposition() adds to that roll's file, and the tests read
 * it back through contents() and lines(). Without a warrant the column headings stand at index 10
 * and row n at 10 + n; a warrant moves both down by three. Signal actions, size limits and the
 * default locale belong to the whole process, so tests that change them can affect later ones.
 */
#include "roll/MortuaryRoll.h"
#include "support/LogCapture.h"
#include "support/TestHome.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTest>

#include <QRegularExpression>

#include <csignal>
#include <limits>
#include <memory>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// The roll files: their text byte for byte, their names, and what happens when the disk says no.
class TestMortuaryRoll : public QObject
{
    Q_OBJECT

private:
    // Replaced by init() before every test function and every data row. Many tests write at the
    // same second, 14:05:09, and a second roll of one name is refused, so they need a folder with
    // no earlier roll in it.
    std::unique_ptr<TestHome> m_home;

    static CondemnedTrack track(const QString &name, const QString &artist, const QString &album, int year,
                                const QString &time)
    {
        return CondemnedTrack{QStringLiteral("PID-") + name, name, artist, album, year, time, {}, {}};
    }
    // Local means the zone main() sets, Europe/London, so the hour given here is the hour the roll
    // prints.
    static QDateTime local(int y, int mo, int d, int h, int mi, int s = 0)
    {
        return QDateTime(QDate(y, mo, d), QTime(h, mi, s));
    }
    static QByteArray contents(const QString &path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return file.readAll();
    }
    // Only the empty piece after the closing newline is dropped, so two lines that each end in a
    // newline give two entries. An empty line elsewhere stays in the list, which sentenceLines()
    // needs to prove there are none.
    static QStringList lines(const QByteArray &bytes)
    {
        auto all = QString::fromUtf8(bytes).split(u'\n');
        if (!all.isEmpty() && all.last().isEmpty())
            all.removeLast();
        return all;
    }
    // The lines as any reader may break them: at every character Unicode counts as ending a line.
    static QStringList readerLines(const QByteArray &bytes)
    {
        // CR LF stands first in the alternation so that the pair counts as one break; tried
        // singly, it would give an extra empty line.
        static const QRegularExpression breaks(QStringLiteral("\\r\\n|[\\n\\v\\f\\r\\x{85}\\x{2028}\\x{2029}]"));
        auto all = QString::fromUtf8(bytes).split(breaks);
        if (!all.isEmpty() && all.last().isEmpty())
            all.removeLast();
        return all;
    }
    static int countOf(const QStringList &lines, const QString &line) { return int(lines.count(line)); }
    static int countStarting(const QStringList &lines, const QString &start)
    {
        return int(std::count_if(lines.begin(), lines.end(), [&](const QString &l) { return l.startsWith(start); }));
    }
    QString documents() const { return m_home->documents(); }
    // Lists names relative to path, each folder before its content: a folder a holding b gives a
    // and a/b. Hidden and System are asked for so that dot files, pipes and broken links show up
    // too, since a leftover temporary would otherwise go unseen. A folder that does not exist
    // gives an empty list.
    QStringList everythingUnder(const QString &path) const
    {
        QStringList found;
        QDir dir(path);
        for (const auto &entry : dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
            found << entry.fileName();
            if (entry.isDir())
                for (const auto &inner : everythingUnder(entry.filePath()))
                    found << entry.fileName() + u'/' + inner;
        }
        return found;
    }
    // The lines the roll gained from one disposition.
    static QStringList appended(const MortuaryRoll &roll, int struck, int gone, const QList<StayedEntry> &stayed,
                                int unheard, bool halted)
    {
        // The size before the append marks where the new text starts, so earlier dispositions in
        // the same file are left out of the answer. With no readable file both reads are empty and
        // the answer is an empty list.
        const auto before = contents(roll.fileURL()).size();
        roll.appendDisposition({struck, gone, stayed, unheard, halted, local(2026, 3, 7, 14, 6, 30)});
        return lines(contents(roll.fileURL()).mid(before));
    }

private Q_SLOTS:
    void init()
    {
        // A home of its own for every test: Documents is $HOME/Documents, with no user-dirs file to say otherwise.
        m_home = std::make_unique<TestHome>(TestHome::Documents::Absent);
        QVERIFY(m_home->isValid());
    }

    // Must run before the tests that set the action of SIGXFSZ themselves:
    // fileThatCannotBeWritten() leaves it ignored, and after that this check would pass whatever
    // the program does at start-up. Qt Test runs the slots in the order they are declared.
    void fileSizeSignalIgnoredFromStartUp()
    {
        // Before any roll is written: every program holding the roll writes its files under a
        // size limit without the signal that would end it.
        struct sigaction current{};
        QCOMPARE(::sigaction(SIGXFSZ, nullptr, &current), 0);
        QVERIFY(current.sa_handler == SIG_IGN);
    }

    // Asking for the folder works out its path and nothing more; it is write() that makes it. The
    // home starts with no Documents, so a folder made too early would show.
    void folderIsUnderDocumentsAndNotMade()
    {
        QCOMPARE(MortuaryRoll::folderURL(), documents() + QStringLiteral("/Cantorex/Mortuary Rolls"));
        QVERIFY(!QFileInfo::exists(documents()));
    }

    void workedExample()
    {
        const QList<CondemnedTrack> condemned{
            track("First Song", "Some Artist", "Some Album", 2009, "3:41"),
            track("Second Song", "Other Artist", "Other Album", 0, ""),
        };
        const auto roll = MortuaryRoll::write(condemned, local(2026, 3, 7, 9, 30), local(2026, 3, 7, 14, 5, 9));
        QVERIFY2(roll, qPrintable(roll ? QString() : roll.error()));
        QCOMPARE(roll->fileURL(), MortuaryRoll::folderURL() + QStringLiteral("/Mortuary Roll · 2026-03-07 · 14.05.09.txt"));
        // Fields not named keep their defaults, so the counts line has no part for gone or
        // unheard. The entry's index counts from 0 and the roll from 1: index 1 is № 002.
        roll->appendDisposition({.struck = 1,
                                 .stayed = {StayedEntry{1, condemned[1], QStringLiteral("Music refused the order.")}},
                                 .at = local(2026, 3, 7, 14, 6, 9)});

        const QByteArray expected = QStringLiteral(
            "══════════════════════════════════════════════════\n"
            "CANTOREX · THE AXWRIGHT\n"
            "MORTUARY ROLL\n"
            "══════════════════════════════════════════════════\n"
            "Drawn up 7 March 2026 at 14:05, by decree of the crown.\n"
            "2 sentences to be carried out upon the Apple Music library.\n"
            "Served upon a warrant of the court, issued 7 March 2026 at 09:30.\n"
            "The court named every subject below. This office added none\n"
            "of its own.\n"
            "This roll is written before the axe falls. What is struck\n"
            "from the library lives on here, and may be re-admitted only\n"
            "by hand, from the Apple Music catalog.\n"
            "──────────────────────────────────────────────────\n"
            "№    SUBJECT · ARTIST · ALBUM · YEAR · LENGTH\n"
            "001  First Song · Some Artist · Some Album · 2009 · 3:41\n"
            "002  Second Song · Other Artist · Other Album · ···· · ·:··\n"
            "──────────────────────────────────────────────────\n"
            "DISPOSITION · appended 7 March 2026 at 14:06\n"
            "1 STRUCK · 1 STAYED\n"
            "STAYED: № 002 · Music refused the order. The subject remains on the Block.\n"
            "══════════════════════════════════════════════════\n"
            "END OF RECORD\n").toUtf8();
        const QByteArray actual = contents(roll->fileURL());
        QCOMPARE(lines(actual).size(), 22);
        QCOMPARE(actual, expected);
        // Exactly one file, and no temporary left beside it.
        QCOMPARE(everythingUnder(MortuaryRoll::folderURL()), QStringList{"Mortuary Roll · 2026-03-07 · 14.05.09.txt"});
    }

    // Each row gives one instant, the stamp its file name must carry and the words its text must
    // carry. The zone has to be converted, not just printed: 12:00 UTC on 1 July is 13:00 in
    // London, and 01:02:03 at one hour east of UTC is 00:02:03 there in January.
    void datesInEnglishAndLocalTime_data()
    {
        QTest::addColumn<QDateTime>("at");
        QTest::addColumn<QString>("stamp");
        QTest::addColumn<QString>("prose");
        // London keeps GMT in winter and BST from the last Sunday of March.
        QTest::addRow("summer time from UTC") << QDateTime(QDate(2026, 7, 1), QTime(12, 0, 0), Qt::UTC)
                                               << "2026-07-01 · 13.00.00" << "1 July 2026 at 13:00";
        QTest::addRow("winter from UTC") << QDateTime(QDate(2025, 12, 31), QTime(23, 59, 59), Qt::UTC)
                                          << "2025-12-31 · 23.59.59" << "31 December 2025 at 23:59";
        QTest::addRow("from another zone") << QDateTime(QDate(2026, 1, 2), QTime(1, 2, 3), Qt::OffsetFromUTC, 3600)
                                            << "2026-01-02 · 00.02.03" << "2 January 2026 at 00:02";
        QTest::addRow("midnight local") << local(2026, 2, 9, 0, 0, 0) << "2026-02-09 · 00.00.00" << "9 February 2026 at 00:00";
        QTest::addRow("september") << local(2027, 9, 10, 8, 7, 6) << "2027-09-10 · 08.07.06" << "10 September 2027 at 08:07";
    }
    void datesInEnglishAndLocalTime()
    {
        QFETCH(QDateTime, at);
        QFETCH(QString, stamp);
        QFETCH(QString, prose);
        // The user's language must not leak into the roll.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        // An empty list still makes a roll, which keeps this test to its dates. The default locale
        // is changed back before the first check, because a failed check returns at once and would
        // leave German to the tests after it.
        const auto roll = MortuaryRoll::write({}, at, at);
        QLocale::setDefault(QLocale::c());
        QVERIFY2(roll, qPrintable(roll ? QString() : roll.error()));
        QCOMPARE(QFileInfo(roll->fileURL()).fileName(), QStringLiteral("Mortuary Roll · ") + stamp + QStringLiteral(".txt"));
        const auto text = lines(contents(roll->fileURL()));
        QCOMPARE(text.at(4), QStringLiteral("Drawn up ") + prose + QStringLiteral(", by decree of the crown."));
        QCOMPARE(text.at(6), QStringLiteral("Served upon a warrant of the court, issued ") + prose + u'.');
    }

    // A music folder's roll names the folder and where the struck can be got back; its path is outside
    // text like any name, and keeps to its one line.
    void aLibrarysOwnWording()
    {
        // The newline in the path must come out as U+2424, the visible sign for a newline, or it
        // would split the sentence line in two and shift everything below it.
        const RollWording wording{QStringLiteral("the music folder /home/u/Mu\nsic"),
                                  {QStringLiteral("This roll is written before the axe falls. What is struck"),
                                   QStringLiteral("from the folder lies in this computer's Trash, and may be"),
                                   QStringLiteral("restored from there by hand until the Trash is emptied.")}};
        const QList<CondemnedTrack> condemned{track("Song", "A", "B", 2000, "1:00")};
        const auto roll = MortuaryRoll::write(condemned, std::nullopt, local(2026, 3, 7, 14, 5, 9), wording);
        QVERIFY(roll);
        const auto text = lines(contents(roll->fileURL()));
        QCOMPARE(text.mid(5, 4), (QStringList{
                                     QStringLiteral("1 sentence to be carried out upon the music folder /home/u/Mu\u2424sic."),
                                     QStringLiteral("This roll is written before the axe falls. What is struck"),
                                     QStringLiteral("from the folder lies in this computer's Trash, and may be"),
                                     QStringLiteral("restored from there by hand until the Trash is emptied."),
                                 }));
        QCOMPARE(text.at(10), QStringLiteral("№    SUBJECT · ARTIST · ALBUM · YEAR · LENGTH"));
        QCOMPARE(text.size(), 12);
    }

    void sentenceLines_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("warrant");
        QTest::addColumn<QString>("sentences");
        QTest::addRow("none, no warrant") << 0 << false << "0 sentences to be carried out upon the Apple Music library.";
        QTest::addRow("one, warrant") << 1 << true << "1 sentence to be carried out upon the Apple Music library.";
        QTest::addRow("twelve, no warrant") << 12 << false << "12 sentences to be carried out upon the Apple Music library.";
    }
    void sentenceLines()
    {
        QFETCH(int, count);
        QFETCH(bool, warrant);
        QFETCH(QString, sentences);
        QList<CondemnedTrack> condemned;
        for (int i = 0; i < count; ++i)
            condemned << track(QStringLiteral("Song %1").arg(i), "A", "B", 2000 + i, "1:00");
        const auto byWarrant = warrant ? std::optional(local(2026, 1, 1, 8, 0)) : std::nullopt;
        const auto roll = MortuaryRoll::write(condemned, byWarrant, local(2026, 3, 7, 14, 5, 9));
        QVERIFY(roll);
        const auto text = lines(contents(roll->fileURL()));
        QCOMPARE(text.at(5), sentences);
        // Where the wording starts: four banner lines, the date and the sentence line come before
        // it, and a warrant adds three more. Three wording lines and a rule lead to the headings
        // at header + 4, so twelve tracks without a warrant give 6 + 5 + 12 = 23 lines.
        const int header = warrant ? 9 : 6;
        QCOMPARE(text.at(header), QStringLiteral("This roll is written before the axe falls. What is struck"));
        QCOMPARE(text.at(header + 4), QStringLiteral("№    SUBJECT · ARTIST · ALBUM · YEAR · LENGTH"));
        QCOMPARE(text.size(), header + 5 + count);
        QVERIFY(!text.contains(QString())); // no blank lines anywhere
        if (warrant)
            QVERIFY(text.at(6).startsWith(QStringLiteral("Served upon a warrant of the court, issued 1 January 2026")));
        else
            QVERIFY(!text.join(u'\n').contains(QStringLiteral("warrant")));
    }

    void rowsAreWrittenVerbatim()
    {
        QList<CondemnedTrack> condemned;
        // 1001 rows take the numbering past three digits: 3 is padded to 003, while 1000 and 1001
        // are written in full.
        for (int i = 1; i <= 1001; ++i)
            condemned << track(QStringLiteral("S%1").arg(i), "A", "B", 1999, "4:04");
        // Spaces at either end of a name and separators inside it are kept. An empty artist or
        // album leaves nothing between its separators, whereas a year below 1 and an empty time
        // become dots.
        condemned[0] = track(" Name · with dots ", "Ärtist  ", "", -5, "");
        condemned[1] = track("Two", "", "Album", 1, "12:34:56");
        condemned[2] = track("Ünïcødé 🎵", "Дельфин", "東京", 0, "·");
        // Far longer than a row is expected to be, in every width of UTF-8.
        const QString longName = QStringLiteral("aé東🎵").repeated(5000);
        // One round of the pattern is 1 + 2 + 3 + 4 = 10 bytes of UTF-8, so each field is 50,000
        // bytes and the row, with four of them, over 200,000.
        condemned[3] = track(longName, longName, longName, 2020, longName);
        // A high surrogate with no partner has no UTF-8 form, so it comes out as U+FFFD; the x
        // before it and the rest of the row must survive.
        QString lone = QStringLiteral("x");
        lone += QChar(0xD800);
        condemned[4] = track(lone, "A", "B", 2000, "1:00");
        const auto roll = MortuaryRoll::write(condemned, std::nullopt, local(2026, 3, 7, 14, 5, 9));
        QVERIFY(roll);
        const auto text = lines(contents(roll->fileURL()));
        const auto row = [&](int number) { return text.at(10 + number); };
        QCOMPARE(row(1), QStringLiteral("001   Name · with dots  · Ärtist   ·  · ···· · ·:··"));
        QCOMPARE(row(2), QStringLiteral("002  Two ·  · Album · 1 · 12:34:56"));
        QCOMPARE(row(3), QStringLiteral("003  Ünïcødé 🎵 · Дельфин · 東京 · ···· · ·"));
        QCOMPARE(row(4), QStringLiteral("004  %1 · %1 · %1 · 2020 · %1").arg(longName));
        QCOMPARE(row(5), QStringLiteral("005  x\uFFFD · A · B · 2000 · 1:00"));
        QCOMPARE(row(10), QStringLiteral("010  S10 · A · B · 1999 · 4:04"));
        QCOMPARE(row(999), QStringLiteral("999  S999 · A · B · 1999 · 4:04"));
        QCOMPARE(row(1000), QStringLiteral("1000  S1000 · A · B · 1999 · 4:04"));
        QCOMPARE(row(1001), QStringLiteral("1001  S1001 · A · B · 1999 · 4:04"));
        QCOMPARE(text.size(), 11 + 1001);
        QVERIFY(contents(roll->fileURL()).endsWith("4:04\n"));
    }

    // Struck and stayed are counted even at 0; gone and unheard appear in the counts line only
    // when there are some. Halting by itself changes the heading alone, so it can stand with
    // nothing unheard.
    void disposition_data()
    {
        QTest::addColumn<int>("struck");
        QTest::addColumn<int>("gone");
        QTest::addColumn<QList<int>>("stayedIndexes");
        QTest::addColumn<int>("unheard");
        QTest::addColumn<bool>("halted");
        QTest::addColumn<QStringList>("expected");
        const QString light(50, QChar(0x2500));
        const QString heavy(50, QChar(0x2550));
        const QString at = QStringLiteral("DISPOSITION · appended 7 March 2026 at 14:06");
        const QString end = QStringLiteral("END OF RECORD");
        QTest::addRow("all struck: five lines") << 7 << 0 << QList<int>{} << 0 << false
                                                << QStringList{light, at, "7 STRUCK · 0 STAYED", heavy, end};
        QTest::addRow("halted, nothing unheard")
            << 2 << 0 << QList<int>{} << 0 << true
            << QStringList{light, at + " · HALTED BY THE CROWN", "2 STRUCK · 0 STAYED", heavy, end};
        QTest::addRow("one unheard")
            << 0 << 0 << QList<int>{} << 1 << true
            << QStringList{light, at + " · HALTED BY THE CROWN", "0 STRUCK · 0 STAYED · 1 UNHEARD",
                           "UNHEARD: the final 1 sentence of this roll went unexecuted. They remain on the Block.", heavy,
                           end};
        // Index 1233 is numbered 1234 although the roll in this test has one row: the number comes
        // from the entry, not from looking the track up in the file. The entries keep the order
        // they were given in.
        QTest::addRow("everything")
            << 5 << 1 << QList<int>{0, 3, 1233} << 3 << true
            << QStringList{light,
                           at + " · HALTED BY THE CROWN",
                           "5 STRUCK · 3 STAYED · 1 ALREADY GONE · 3 UNHEARD",
                           "STAYED: № 001 · Reason 0. The subject remains on the Block.",
                           "STAYED: № 004 · Reason 3. The subject remains on the Block.",
                           "STAYED: № 1234 · Reason 1233. The subject remains on the Block.",
                           "UNHEARD: the final 3 sentences of this roll went unexecuted. They remain on the Block.",
                           heavy,
                           end};
        QTest::addRow("already gone only") << 0 << 4 << QList<int>{} << 0 << false
                                           << QStringList{light, at, "0 STRUCK · 0 STAYED · 4 ALREADY GONE", heavy, end};
    }
    void disposition()
    {
        QFETCH(int, struck);
        QFETCH(int, gone);
        QFETCH(QList<int>, stayedIndexes);
        QFETCH(int, unheard);
        QFETCH(bool, halted);
        QFETCH(QStringList, expected);
        const auto roll = MortuaryRoll::write({track("A", "B", "C", 1, "1:00")}, std::nullopt, local(2026, 3, 7, 14, 5, 9));
        QVERIFY(roll);
        const auto written = contents(roll->fileURL());
        QList<StayedEntry> stayed;
        for (int index : stayedIndexes)
            stayed << StayedEntry{index, track("Stayed", "X", "Y", 2, "2:00"), QStringLiteral("Reason %1.").arg(index)};
        QCOMPARE(appended(*roll, struck, gone, stayed, unheard, halted), expected);
        // The roll itself is left exactly as it was written.
        QVERIFY(contents(roll->fileURL()).startsWith(written));
    }

    void appendNeverCreatesOrTruncates()
    {
        const auto roll = MortuaryRoll::write({track("A", "B", "C", 1, "1:00")}, std::nullopt, local(2026, 3, 7, 14, 5, 9));
        QVERIFY(roll);
        const auto written = contents(roll->fileURL());
        QCOMPARE(appended(*roll, 1, 0, {}, 0, false).size(), 5);
        QCOMPARE(appended(*roll, 0, 1, {}, 0, false).size(), 5);
        QVERIFY(contents(roll->fileURL()).startsWith(written));
        QCOMPARE(lines(contents(roll->fileURL())).size(), lines(written).size() + 10);

        // Removed by the user: it stays removed, and nothing is raised.
        QVERIFY(QFile::remove(roll->fileURL()));
        // An append that opened the file so as to create it would bring back a roll with a
        // disposition and no rows.
        roll->appendDisposition({.struck = 1, .stayed = {}, .at = local(2026, 3, 7, 14, 6)});
        QVERIFY(!QFileInfo::exists(roll->fileURL()));
        QVERIFY(everythingUnder(MortuaryRoll::folderURL()).isEmpty());

        // Something else in its place is left alone, and a pipe without a reader does not hold the caller.
        QVERIFY(QDir().mkdir(roll->fileURL()));
        roll->appendDisposition({.struck = 1, .stayed = {}, .at = local(2026, 3, 7, 14, 6)});
        QVERIFY(QFileInfo(roll->fileURL()).isDir());
        QVERIFY(QDir().rmdir(roll->fileURL()));
        // Opening a pipe for writing waits for a reader unless O_NONBLOCK is given, so an append
        // that opened it plainly would hang the test here.
        QCOMPARE(::mkfifo(QFile::encodeName(roll->fileURL()).constData(), 0600), 0);
        roll->appendDisposition({.struck = 1, .stayed = {}, .at = local(2026, 3, 7, 14, 6)});
        QVERIFY(!QFileInfo(roll->fileURL()).isFile());
    }

    // The run does not wait on its disposition, so one that cannot be appended is told in the log alone.
    void aDispositionNotAppendedIsAWarning_data()
    {
        QTest::addColumn<QString>("inPlace");
        QTest::addColumn<bool>("warned");
        QTest::addRow("the roll as written") << QStringLiteral("roll") << false;
        QTest::addRow("removed by the user") << QStringLiteral("nothing") << true;
        QTest::addRow("a folder in its place") << QStringLiteral("folder") << true;
    }

    // The roll is written first and then taken away or replaced, so the append alone meets the
    // obstacle. The row that leaves the roll in place expects no warning, which guards against a
    // warning given every time.
    void aDispositionNotAppendedIsAWarning()
    {
        QFETCH(QString, inPlace);
        QFETCH(bool, warned);
        const auto roll = MortuaryRoll::write({track("A", "B", "C", 1, "1:00")}, std::nullopt, local(2026, 3, 7, 14, 5, 9));
        QVERIFY(roll);
        if (inPlace != QStringLiteral("roll"))
            QVERIFY(QFile::remove(roll->fileURL()));
        if (inPlace == QStringLiteral("folder"))
            QVERIFY(QDir().mkdir(roll->fileURL()));

        LogCapture log;
        appended(*roll, 1, 0, {}, 0, false);
        const auto name = QFileInfo(roll->fileURL()).fileName();
        QCOMPARE(log.has(QtWarningMsg, QStringLiteral("axwright.roll"), name), warned);
        QCOMPARE(log.mentions(QStringLiteral("could not be appended")), warned);
        if (inPlace == QStringLiteral("folder"))
            QVERIFY(QDir().rmdir(roll->fileURL()));
        else
            QFile::remove(roll->fileURL());
    }

    void folderThatCannotBeMade_data()
    {
        QTest::addColumn<QString>("inTheWay");
        QTest::addRow("Documents is a file") << "Documents";
        QTest::addRow("Cantorex is a file") << "Documents/Cantorex";
        QTest::addRow("Mortuary Rolls is a file") << "Documents/Cantorex/Mortuary Rolls";
    }
    void folderThatCannotBeMade()
    {
        // A file in the way stops the folder whoever runs the test (permission bits do not stop root).
        QFETCH(QString, inTheWay);
        const QString blocker = m_home->path() + u'/' + inTheWay;
        QVERIFY(QDir().mkpath(QFileInfo(blocker).path()));
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();

        const auto roll = MortuaryRoll::write({track("A", "B", "C", 1, "1:00")}, std::nullopt, local(2026, 3, 7, 14, 5, 9));
        QVERIFY(!roll);
        QVERIFY2(roll.error().contains(MortuaryRoll::folderURL()), qPrintable(roll.error()));
        QVERIFY2(roll.error().contains(QStringLiteral("could not be created")), qPrintable(roll.error()));
        // The reason must read as ENOTDIR in all three rows, also where the file stands in place
        // of the last folder, for which mkdir() by itself answers EEXIST.
        QVERIFY2(roll.error().contains(qt_error_string(ENOTDIR)), qPrintable(roll.error()));
        QVERIFY(QFileInfo(blocker).isFile());
        QCOMPARE(QFileInfo(blocker).size(), 0);
    }

    void fileThatCannotBeWritten()
    {
        // A file-size limit makes the write itself fail partway, for root as for anyone.
        QList<CondemnedTrack> condemned;
        for (int i = 0; i < 500; ++i)
            condemned << track(QStringLiteral("Song %1").arg(i), "Artist", "Album", 2001, "3:00");
        // A write past the limit raises SIGXFSZ, which ends the process by default. With the
        // signal ignored the write fails with EFBIG instead, the error the test looks for below.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit previous{};
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &previous), 0);
        rlimit small = previous;
        // Only the soft limit is lowered. The hard limit stays as it was, so the process may raise
        // the soft one again after the write without special rights.
        small.rlim_cur = 4096;
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
        const auto roll = MortuaryRoll::write(condemned, std::nullopt, local(2026, 3, 7, 14, 5, 9));
        ::setrlimit(RLIMIT_FSIZE, &previous);

        // The old limit is back before this first check of the result, as a failed check returns
        // and would leave 4096 bytes as the limit for later tests.
        QVERIFY(!roll);
        const QString name = MortuaryRoll::folderURL() + QStringLiteral("/Mortuary Roll · 2026-03-07 · 14.05.09.txt");
        QVERIFY2(roll.error().contains(name), qPrintable(roll.error()));
        QVERIFY2(roll.error().contains(qt_error_string(EFBIG)), qPrintable(roll.error()));
        // Neither the roll nor a half-written temporary is left behind.
        QVERIFY(QFileInfo(MortuaryRoll::folderURL()).isDir());
        QCOMPARE(everythingUnder(MortuaryRoll::folderURL()), QStringList());

        // Once the disk has room again the same roll is written whole.
        const auto retried = MortuaryRoll::write(condemned, std::nullopt, local(2026, 3, 7, 14, 5, 9));
        QVERIFY(retried);
        QCOMPARE(lines(contents(retried->fileURL())).size(), 11 + 500);
    }

    // The first eight rows hold what readerLines() splits on, the others characters that must pass
    // unchanged. The characters on either side of NEL and of the two separators, such as U+0084
    // and U+2027, guard against a replaced range that is one too wide.
    void outsideLineBreaksStayInTheirRow_data()
    {
        QTest::addColumn<QString>("character");
        QTest::addColumn<QString>("written");
        const QString mark = QStringLiteral("\u2424");
        QTest::addRow("LF") << "\n" << mark;
        QTest::addRow("CR") << "\r" << mark;
        QTest::addRow("CR LF") << "\r\n" << mark + mark;
        QTest::addRow("VT") << "\v" << mark;
        QTest::addRow("FF") << "\f" << mark;
        QTest::addRow("NEL") << QStringLiteral("\u0085") << mark;
        QTest::addRow("line separator") << QStringLiteral("\u2028") << mark;
        QTest::addRow("paragraph separator") << QStringLiteral("\u2029") << mark;
        // Their neighbours and the other controls break no line and are written as they are.
        QTest::addRow("tab") << "\t" << "\t";
        QTest::addRow("shift out") << QStringLiteral("\u000E") << QStringLiteral("\u000E");
        QTest::addRow("start of heading") << QStringLiteral("\u0001") << QStringLiteral("\u0001");
        QTest::addRow("record separator") << QStringLiteral("\u001E") << QStringLiteral("\u001E");
        QTest::addRow("delete") << QStringLiteral("\u007F") << QStringLiteral("\u007F");
        QTest::addRow("U+0084") << QStringLiteral("\u0084") << QStringLiteral("\u0084");
        QTest::addRow("U+0086") << QStringLiteral("\u0086") << QStringLiteral("\u0086");
        QTest::addRow("U+2027") << QStringLiteral("\u2027") << QStringLiteral("\u2027");
        QTest::addRow("U+202A") << QStringLiteral("\u202A") << QStringLiteral("\u202A");
        QTest::addRow("the mark itself") << mark << mark;
        QTest::addRow("a letter") << "x" << "x";
    }
    void outsideLineBreaksStayInTheirRow()
    {
        QFETCH(QString, character);
        QFETCH(QString, written);
        const QString light(50, QChar(0x2500));
        const QString heavy(50, QChar(0x2550));
        // A forged continuation: a second row, a disposition and an end, in every outside field;
        // the character at the start, inside long plain runs and at the end of each.
        const QString forged = QStringLiteral("%1Real title, long enough%1002  Fake · X · Y · 2000 · 1:00%1") + light
                               + QStringLiteral("%1DISPOSITION · appended 1 April 2026 at 10:00%19 STRUCK · 0 STAYED%1")
                               + heavy + QStringLiteral("%1END OF RECORD%1");
        // replace() and not arg(), because digits follow some of the markers: arg() would read
        // %1002 as place 10 and %19 as place 19, while here %19 STRUCK becomes the character
        // followed by 9 STRUCK.
        const QString outside = QString(forged).replace(QStringLiteral("%1"), character);
        const QString expected = QString(forged).replace(QStringLiteral("%1"), written);
        const QList<CondemnedTrack> condemned{
            track(outside, outside, outside, 2001, outside),
            track("Second Song", "Other Artist", "Other Album", 0, ""),
        };
        const auto roll = MortuaryRoll::write(condemned, std::nullopt, local(2026, 3, 7, 14, 5, 9));
        QVERIFY2(roll, qPrintable(roll ? QString() : roll.error()));
        roll->appendDisposition({.struck = 1,
                                 .stayed = {StayedEntry{1, condemned[1], QStringLiteral("Refused") + outside}},
                                 .at = local(2026, 3, 7, 14, 6, 9)});

        const auto bytes = contents(roll->fileURL());
        // Split at every kind of break first; that lines() gives the same list proves that the
        // newline is the one break in the file.
        const auto text = readerLines(bytes);
        // Eleven lines above the rows, two rows, six lines of the one disposition.
        QCOMPARE(text.size(), 11 + 2 + 6);
        QCOMPARE(lines(bytes), text);
        QCOMPARE(text.at(11), QStringLiteral("001  %1 · %1 · %1 · 2001 · %1").arg(expected));
        QCOMPARE(text.at(12), QStringLiteral("002  Second Song · Other Artist · Other Album · ···· · ·:··"));
        QCOMPARE(text.at(16), QStringLiteral("STAYED: № 002 · Refused%1 The subject remains on the Block.").arg(expected));
        // Only the office's own lines say what the office did.
        QCOMPARE(countStarting(text, QStringLiteral("002  ")), 1);
        QCOMPARE(countStarting(text, QStringLiteral("DISPOSITION")), 1);
        QCOMPARE(countStarting(text, QStringLiteral("DISPOSITION · appended 7 March 2026 at 14:06")), 1);
        QCOMPARE(countStarting(text, QStringLiteral("9 STRUCK")), 0);
        // One light rule stands above the headings and one opens the disposition; two heavy ones
        // enclose the banner and one comes before the end. The rules inside the forged text stay
        // in the middle of a line and are not counted.
        QCOMPARE(countOf(text, light), 2);
        QCOMPARE(countOf(text, heavy), 3);
        QCOMPARE(countOf(text, QStringLiteral("END OF RECORD")), 1);
        QCOMPARE(text.last(), QStringLiteral("END OF RECORD"));

        // In every place of names of every length around the eight units copied at once.
        QList<CondemnedTrack> placed;
        QStringList expectedRows;
        // Every position in every length gives 1 + 2 + … + 26 = 351 rows. Length 3 with the
        // character at 1 makes a, the character and A for the title, A for the artist and a for
        // the album.
        for (int length = 1; length <= 26; ++length) {
            for (int at = 0; at < length; ++at) {
                const QString before = QStringLiteral("abcdefghijklmnopqrstuvwxyz").left(at);
                const QString after = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ").left(length - at - 1);
                placed << track(before + character + after, after, before, 1, QStringLiteral("1:00"));
                // placed already holds the new track, so its size is the row number, counted from
                // 1. The three texts go in with one arg() call, which does not search text just
                // put in for further markers.
                expectedRows << QStringLiteral("%1  %2 · %3 · %4 · 1 · 1:00")
                                    .arg(placed.size(), 3, 10, QChar(u'0'))
                                    .arg(before + written + after, after, before);
            }
        }
        // A second later than the roll above, because the name with 14.05.09 is already taken in
        // this folder and would be refused.
        const auto placedRoll = MortuaryRoll::write(placed, std::nullopt, local(2026, 3, 7, 14, 5, 10));
        QVERIFY2(placedRoll, qPrintable(placedRoll ? QString() : placedRoll.error()));
        const auto placedText = readerLines(contents(placedRoll->fileURL()));
        QCOMPARE(placedText.mid(11), expectedRows);
    }

    // A date outside the years 1 to 9999 is left out of the line, but the warrant is still told.
    // In year 1 London was 1 minute 15 seconds behind UTC, so noon UTC is 11:58:45 there and is
    // printed as 11:58, the seconds dropped.
    void issueDateNoCalendarHolds_data()
    {
        QTest::addColumn<QDateTime>("issued");
        QTest::addColumn<QString>("line");
        const QString undated = QStringLiteral("Served upon a warrant of the court.");
        // What an issuedAt of ±1e300, NaN or infinity becomes on its way from milliseconds.
        QTest::addRow("the least milliseconds")
            << QDateTime::fromMSecsSinceEpoch(std::numeric_limits<qint64>::min(), Qt::UTC) << undated;
        QTest::addRow("the most milliseconds")
            << QDateTime::fromMSecsSinceEpoch(std::numeric_limits<qint64>::max(), Qt::UTC) << undated;
        QTest::addRow("invalid") << QDateTime() << undated;
        // QDate has no year 0 and makes this date invalid, whereas the year -1 of the next row is
        // a valid date that is left out for its range.
        QTest::addRow("year 0 does not exist") << QDateTime(QDate(0, 6, 1), QTime(12, 0), Qt::UTC) << undated;
        QTest::addRow("before year 1") << QDateTime(QDate(-1, 6, 1), QTime(12, 0), Qt::UTC) << undated;
        QTest::addRow("far before") << QDateTime::fromMSecsSinceEpoch(-qint64(1e17), Qt::UTC) << undated;
        QTest::addRow("past 9999") << QDateTime(QDate(10000, 1, 1), QTime(12, 0), Qt::UTC) << undated;
        QTest::addRow("far past") << QDateTime::fromMSecsSinceEpoch(qint64(1e17), Qt::UTC) << undated;
        // The edges of the calendar are still dates; London kept local mean time then.
        QTest::addRow("year 1") << QDateTime(QDate(1, 6, 1), QTime(12, 0), Qt::UTC)
                                << "Served upon a warrant of the court, issued 1 June 0001 at 11:58.";
        QTest::addRow("year 9999") << QDateTime(QDate(9999, 12, 31), QTime(23, 59), Qt::UTC)
                                   << "Served upon a warrant of the court, issued 31 December 9999 at 23:59.";
    }
    void issueDateNoCalendarHolds()
    {
        QFETCH(QDateTime, issued);
        QFETCH(QString, line);
        // issued goes in as a value even when it is an invalid date, so the roll has its warrant
        // lines: nine lines before the wording, five from there to the headings, and one row, 15
        // in all.
        const auto roll = MortuaryRoll::write({track("A", "B", "C", 1, "1:00")}, issued, local(2026, 3, 7, 14, 5, 9));
        QVERIFY2(roll, qPrintable(roll ? QString() : roll.error()));
        const auto text = lines(contents(roll->fileURL()));
        // Still a roll served upon a warrant, with the court's lines where they belong.
        QCOMPARE(text.size(), 9 + 5 + 1);
        QCOMPARE(text.at(5), QStringLiteral("1 sentence to be carried out upon the Apple Music library."));
        QCOMPARE(text.at(6), line);
        QCOMPARE(text.at(7), QStringLiteral("The court named every subject below. This office added none"));
        QCOMPARE(text.at(8), QStringLiteral("of its own."));
        QCOMPARE(text.at(9), QStringLiteral("This roll is written before the axe falls. What is struck"));
    }

    // The folder first holds abandoned temporaries, near misses, and things of other kinds under a
    // matching name, then also a temporary held by a living process, and at last that same one
    // after the process is killed. The full listing is compared each time, so a file removed by
    // mistake shows as well as one left behind.
    void abandonedTemporariesAreRemoved()
    {
        const QString folder = MortuaryRoll::folderURL();
        QVERIFY(QDir().mkpath(folder));
        const auto make = [&](const QString &name, const QByteArray &bytes) {
            QFile file(folder + u'/' + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(bytes), bytes.size());
        };
        // Left by writes that never finished: the name a write uses, and no writer holding it.
        const QStringList abandoned{".mortuary-roll-k3j9x0q.tmp", ".mortuary-roll-3w5e11264sgsf.tmp",
                                    ".mortuary-roll-0.tmp"};
        for (const auto &name : abandoned)
            make(name, "══════════════\nCANTOREX · THE AX");
        // Everything else is the user's, or someone else's.
        const QStringList others{"notes.txt", ".mortuary-roll-k3j9x0q.txt", "mortuary-roll-k3j9x0q.tmp",
                                 ".mortuary-roll-.tmp", ".mortuary-roll-K3J9X0Q.tmp", ".mortuary-roll-k3j 9x.tmp",
                                 ".mortuary-roll-3w5e11264sgsf0.tmp", ".mortuary-roll-k3j9x0q.tmp~"};
        // Apart from notes.txt, these come close to the pattern: another ending, no leading dot,
        // nothing between prefix and ending, capitals, a space, or a character after .tmp. The
        // fourteen characters of 3w5e11264sgsf0 are kept, while the name with the thirteen of
        // 3w5e11264sgsf above is removed.
        for (const auto &name : others)
            make(name, "keep me");
        // From here on the names match and the kind does not: a folder, a link and a pipe. The
        // sweep must leave all three, and must not wait on the pipe or reach through the link to
        // the file outside.
        QVERIFY(QDir().mkdir(folder + QStringLiteral("/.mortuary-roll-folder.tmp")));
        make(QStringLiteral(".mortuary-roll-folder.tmp/inside"), "keep me");
        make(QStringLiteral("../outside.tmp"), "keep me");
        QVERIFY(QFile::link(folder + QStringLiteral("/../outside.tmp"), folder + QStringLiteral("/.mortuary-roll-link.tmp")));
        QCOMPARE(::mkfifo(QFile::encodeName(folder + QStringLiteral("/.mortuary-roll-fifo.tmp")).constData(), 0600), 0);
        // This write already meets the abandoned files. Its finished roll then has to outlive the
        // next sweep unchanged.
        const auto earlier = MortuaryRoll::write({track("Earlier", "A", "B", 1, "1:00")}, std::nullopt, local(2026, 3, 6, 9, 0));
        QVERIFY(earlier);
        const auto earlierBytes = contents(earlier->fileURL());

        // A write in progress in another process holds its temporary; it is killed later.
        const QString busy = QStringLiteral(".mortuary-roll-inprogress7.tmp");
        const QByteArray busyPath = QFile::encodeName(folder + u'/' + busy);
        int ready[2];
        QCOMPARE(::pipe2(ready, O_CLOEXEC), 0);
        const pid_t writer = ::fork();
        QVERIFY(writer >= 0);
        // The child never leaves this block, so it runs none of the checks or destructors that
        // follow; returning would set two processes running the rest of the test.
        if (writer == 0) {
            ::close(ready[0]);
            const int fd = ::open(busyPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            // The lock is what marks the temporary as in use. It goes with the open descriptor,
            // which the child never closes, so it lasts until the process dies. The three
            // characters are three bytes each, hence 9.
            const bool held = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::write(fd, "═══", 9) == 9;
            const char said = held ? 'y' : 'n';
            [[maybe_unused]] const auto sent = ::write(ready[1], &said, 1);
            for (;;)
                ::pause();
        }
        // However the test ends, the writer ends with it.
        struct Reaper
        {
            // Set to 0 once the writer has been waited for. Its number may then belong to another
            // process, and kill() with 0 would signal this process's own group, so the destructor
            // does nothing unless the value is above 0.
            pid_t pid;
            ~Reaper()
            {
                if (pid > 0) {
                    ::kill(pid, SIGKILL);
                    ::waitpid(pid, nullptr, 0);
                }
            }
        } reaper{writer};
        ::close(ready[1]);
        // The read waits until the child has taken its lock, or failed to. The parent's own
        // writing end is closed before it, so a child that dies without a word gives end of file,
        // not an endless wait.
        char said = 0;
        QCOMPARE(::read(ready[0], &said, 1), ssize_t(1));
        ::close(ready[0]);
        QCOMPARE(said, 'y');

        const auto roll = MortuaryRoll::write({track("A", "B", "C", 1, "1:00")}, std::nullopt, local(2026, 3, 7, 14, 5, 9));
        QVERIFY2(roll, qPrintable(roll ? QString() : roll.error()));
        QStringList expected = others;
        expected << ".mortuary-roll-folder.tmp" << ".mortuary-roll-folder.tmp/inside" << ".mortuary-roll-link.tmp"
                 << ".mortuary-roll-fifo.tmp" << QFileInfo(earlier->fileURL()).fileName()
                 << QFileInfo(roll->fileURL()).fileName() << busy;
        auto found = everythingUnder(folder);
        found.sort();
        expected.sort();
        QCOMPARE(found, expected);
        QCOMPARE(contents(earlier->fileURL()), earlierBytes);
        QCOMPARE(contents(folder + QStringLiteral("/notes.txt")), QByteArray("keep me"));
        QCOMPARE(contents(folder + QStringLiteral("/../outside.tmp")), QByteArray("keep me"));

        // Killed mid-write: its temporary is abandoned now, and the next write takes it away.
        QCOMPARE(::kill(writer, SIGKILL), 0);
        // Waiting for the child makes sure that its descriptor is closed and the lock gone before
        // the next write; kill() by itself may return sooner.
        int status = 0;
        QCOMPARE(::waitpid(writer, &status, 0), writer);
        reaper.pid = 0;
        QVERIFY(WIFSIGNALED(status));
        QVERIFY(QFileInfo::exists(QFile::decodeName(busyPath)));
        const auto next = MortuaryRoll::write({track("A", "B", "C", 1, "1:00")}, std::nullopt, local(2026, 3, 7, 14, 5, 10));
        QVERIFY2(next, qPrintable(next ? QString() : next.error()));
        expected.removeOne(busy);
        expected << QFileInfo(next->fileURL()).fileName();
        found = everythingUnder(folder);
        found.sort();
        expected.sort();
        QCOMPARE(found, expected);
    }

    // A long roll is encoded and written in batches: every row still stands once, in order, whole,
    // whatever batch it fell in.
    void aLongRollKeepsEveryRowInOrder()
    {
        const int count = 100000;
        QList<CondemnedTrack> condemned;
        condemned.reserve(count);
        const auto nameOf = [](int i) {
            // Rows of every width of UTF-8, so that batch ends fall after every kind of row.
            static const QStringList tails = {QString(), QStringLiteral("é"), QStringLiteral("é東"),
                                              QStringLiteral("é東🎵"), QStringLiteral("é東🎵x")};
            // i % 5 chooses a tail of 0, 2, 5, 9 or 10 bytes: 7 gives Row 7 é東. The rows are built
            // and checked with the same function, so both sides agree on the name.
            return QStringLiteral("Row %1 ").arg(i) + tails.at(i % 5);
        };
        for (int i = 1; i <= count; ++i)
            condemned << track(nameOf(i), QStringLiteral("Artist %1").arg(i % 97), QString(), 1900 + i % 100, "3:00");
        const auto roll = MortuaryRoll::write(condemned, std::nullopt, local(2026, 3, 7, 14, 5, 9));
        QVERIFY(roll);
        const auto text = lines(contents(roll->fileURL()));
        QCOMPARE(text.size(), 11 + count);
        QCOMPARE(text.at(10), QStringLiteral("№    SUBJECT · ARTIST · ALBUM · YEAR · LENGTH"));
        for (int i = 1; i <= count; ++i) {
            // Row 100000 is 100000, two spaces, Row 100000 with its trailing space, Artist 90,
            // nothing for the album, 1900 and 3:00. The width of 3 is a minimum, so longer numbers
            // are not cut.
            const auto expected = QStringLiteral("%1  %2 · Artist %3 ·  · %4 · 3:00")
                                      .arg(i, 3, 10, QChar(u'0'))
                                      .arg(nameOf(i))
                                      .arg(i % 97)
                                      .arg(1900 + i % 100);
            if (text.at(10 + i) != expected)
                QFAIL(qPrintable(QStringLiteral("row %1 reads \"%2\"").arg(i).arg(text.at(10 + i))));
        }
    }

    // Whatever the program had set for SIGXFSZ, a write over the limit must come back as an error.
    // The short rolls soon pass 4096 bytes; the long ones, at about 50 bytes a row, come to some 5
    // million and pass 3 << 20, which is 3,145,728, partway through.
    void fileSizeLimitFailsTheWrite_data()
    {
        QTest::addColumn<QString>("disposition");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("limit");
        QTest::addRow("signal at its default") << "default" << 500 << 4096;
        QTest::addRow("signal ignored") << "ignored" << 500 << 4096;
        QTest::addRow("a handler of the program's own") << "handler" << 500 << 4096;
        // Past the first batch, where the writes go on as the rest is encoded.
        QTest::addRow("long roll, signal at its default") << "default" << 100000 << (3 << 20);
        QTest::addRow("long roll, a handler of the program's own") << "handler" << 100000 << (3 << 20);
    }
    void fileSizeLimitFailsTheWrite()
    {
        QFETCH(QString, disposition);
        QFETCH(int, rows);
        QFETCH(int, limit);
        // The handler is a lambda turned into a plain function pointer, so it can capture nothing
        // and counts in a static. volatile sig_atomic_t is a type a signal handler may write to. A
        // static outlives the data row, hence the reset.
        static volatile sig_atomic_t handled = 0;
        handled = 0;
        struct sigaction chosen{}, before{};
        sigemptyset(&chosen.sa_mask);
        if (disposition == u"handler")
            chosen.sa_handler = [](int) { handled = handled + 1; };
        else
            chosen.sa_handler = disposition == u"default" ? SIG_DFL : SIG_IGN;
        QCOMPARE(::sigaction(SIGXFSZ, &chosen, &before), 0);

        QList<CondemnedTrack> condemned;
        for (int i = 0; i < rows; ++i)
            condemned << track(QStringLiteral("Song %1").arg(i), "Artist", "Album", 2001, "3:00");
        rlimit previous{};
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &previous), 0);
        rlimit small = previous;
        small.rlim_cur = rlim_t(limit);
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
        // Still here after the write: the limit is a failure to report, not the end of the office.
        const auto roll = MortuaryRoll::write(condemned, std::nullopt, local(2026, 3, 7, 14, 5, 9));
        ::setrlimit(RLIMIT_FSIZE, &previous);
        // One call puts the earlier action back and reports in after what was in force when
        // write() returned, which the checks at the end need.
        struct sigaction after{};
        ::sigaction(SIGXFSZ, &before, &after);

        QVERIFY(!roll);
        QVERIFY2(roll.error().endsWith(QStringLiteral(" could not be written: ") + qt_error_string(EFBIG)),
                 qPrintable(roll.error()));
        QCOMPARE(qt_error_string(EFBIG), QStringLiteral("File too large"));
        QCOMPARE(everythingUnder(MortuaryRoll::folderURL()), QStringList());
        // A handler of the program's own must still be in place and have been called once, so the
        // failing write is not repeated. Where the default was set, ignoring takes its place, and
        // an action of ignoring stays.
        if (disposition == u"handler") {
            QVERIFY(after.sa_handler == chosen.sa_handler);
            QCOMPARE(int(handled), 1);
        } else {
            QVERIFY(after.sa_handler == SIG_IGN);
        }
    }

    // A roll's name goes down to the second, so two runs in one second ask for one file. The later
    // one must be refused and name the path in its error.
    void anEarlierRollIsNeverReplaced()
    {
        const auto at = local(2026, 3, 7, 14, 5, 9);
        const auto first = MortuaryRoll::write({track("Gone Forever", "A", "B", 1, "1:00")}, std::nullopt, at);
        QVERIFY(first);
        first->appendDisposition({.struck = 1, .stayed = {}, .at = at});
        const auto kept = contents(first->fileURL());

        // The same second again: the first roll is the only record of what its run deleted.
        const auto second = MortuaryRoll::write({track("Other", "A", "B", 1, "1:00")}, std::nullopt, at);
        QVERIFY(!second);
        QVERIFY2(second.error().contains(first->fileURL()), qPrintable(second.error()));
        QCOMPARE(contents(first->fileURL()), kept);
        QCOMPARE(everythingUnder(MortuaryRoll::folderURL()).size(), 1);

        const auto later = MortuaryRoll::write({track("Other", "A", "B", 1, "1:00")}, std::nullopt, at.addSecs(1));
        QVERIFY(later);
        QCOMPARE(everythingUnder(MortuaryRoll::folderURL()).size(), 2);
    }
};

// TZ is set ahead of the application object and the first local time. The expected texts depend on
// London time: 12:00 UTC in July must print as 13:00, and noon UTC in year 1 as 11:58.
int main(int argc, char **argv)
{
    // The roll is written in the user's time zone; fix one before anything reads it.
    qputenv("TZ", "Europe/London");
    QCoreApplication app(argc, argv);
    TestMortuaryRoll test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mortuaryroll.moc"
