#include "roll/MortuaryRoll.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>

// The roll files: their text byte for byte, their names, and what happens when the disk says no.
class TestMortuaryRoll : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_home;

    static CondemnedTrack track(const QString &name, const QString &artist, const QString &album, int year,
                                const QString &time)
    {
        return CondemnedTrack{QStringLiteral("PID-") + name, name, artist, album, year, time, {}, {}};
    }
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
    static QStringList lines(const QByteArray &bytes)
    {
        auto all = QString::fromUtf8(bytes).split(u'\n');
        if (!all.isEmpty() && all.last().isEmpty())
            all.removeLast();
        return all;
    }
    QString documents() const { return m_home->path() + QStringLiteral("/Documents"); }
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
        const auto before = contents(roll.fileURL()).size();
        roll.appendDisposition(struck, gone, stayed, unheard, halted, local(2026, 3, 7, 14, 6, 30));
        return lines(contents(roll.fileURL()).mid(before));
    }

private Q_SLOTS:
    void init()
    {
        // A home of its own for every test: Documents is $HOME/Documents, with no user-dirs file to say otherwise.
        m_home = std::make_unique<QTemporaryDir>();
        QVERIFY(m_home->isValid());
        qputenv("HOME", QFile::encodeName(m_home->path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home->path() + QStringLiteral("/.config")));
    }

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
        roll->appendDisposition(1, 0, {StayedEntry{1, condemned[1], QStringLiteral("Music refused the order.")}}, 0,
                                false, local(2026, 3, 7, 14, 6, 9));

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
        const auto roll = MortuaryRoll::write({}, at, at);
        QLocale::setDefault(QLocale::c());
        QVERIFY2(roll, qPrintable(roll ? QString() : roll.error()));
        QCOMPARE(QFileInfo(roll->fileURL()).fileName(), QStringLiteral("Mortuary Roll · ") + stamp + QStringLiteral(".txt"));
        const auto text = lines(contents(roll->fileURL()));
        QCOMPARE(text.at(4), QStringLiteral("Drawn up ") + prose + QStringLiteral(", by decree of the crown."));
        QCOMPARE(text.at(6), QStringLiteral("Served upon a warrant of the court, issued ") + prose + u'.');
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
        for (int i = 1; i <= 1001; ++i)
            condemned << track(QStringLiteral("S%1").arg(i), "A", "B", 1999, "4:04");
        condemned[0] = track(" Name · with dots ", "Ärtist  ", "", -5, "");
        condemned[1] = track("Two", "", "Album", 1, "12:34:56");
        condemned[2] = track("Ünïcødé 🎵", "Дельфин", "東京", 0, "·");
        // Far longer than a row is expected to be, in every width of UTF-8.
        const QString longName = QStringLiteral("aé東🎵").repeated(5000);
        condemned[3] = track(longName, longName, longName, 2020, longName);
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
        roll->appendDisposition(1, 0, {}, 0, false, local(2026, 3, 7, 14, 6));
        QVERIFY(!QFileInfo::exists(roll->fileURL()));
        QVERIFY(everythingUnder(MortuaryRoll::folderURL()).isEmpty());

        // Something else in its place is left alone, and a pipe without a reader does not hold the caller.
        QVERIFY(QDir().mkdir(roll->fileURL()));
        roll->appendDisposition(1, 0, {}, 0, false, local(2026, 3, 7, 14, 6));
        QVERIFY(QFileInfo(roll->fileURL()).isDir());
        QVERIFY(QDir().rmdir(roll->fileURL()));
        QCOMPARE(::mkfifo(QFile::encodeName(roll->fileURL()).constData(), 0600), 0);
        roll->appendDisposition(1, 0, {}, 0, false, local(2026, 3, 7, 14, 6));
        QVERIFY(!QFileInfo(roll->fileURL()).isFile());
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
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit previous{};
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &previous), 0);
        rlimit small = previous;
        small.rlim_cur = 4096;
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
        const auto roll = MortuaryRoll::write(condemned, std::nullopt, local(2026, 3, 7, 14, 5, 9));
        ::setrlimit(RLIMIT_FSIZE, &previous);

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

    void anEarlierRollIsNeverReplaced()
    {
        const auto at = local(2026, 3, 7, 14, 5, 9);
        const auto first = MortuaryRoll::write({track("Gone Forever", "A", "B", 1, "1:00")}, std::nullopt, at);
        QVERIFY(first);
        first->appendDisposition(1, 0, {}, 0, false, at);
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

int main(int argc, char **argv)
{
    // The roll is written in the user's time zone; fix one before anything reads it.
    qputenv("TZ", "Europe/London");
    QCoreApplication app(argc, argv);
    TestMortuaryRoll test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mortuaryroll.moc"
