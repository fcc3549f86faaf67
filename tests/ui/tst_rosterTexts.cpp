/*
 * Checks the exact wording that RosterTexts gives for sample counts, moments, phases and strike
 * states, comparing whole strings so that a changed separator, digit or dropped clause fails.
 * Where a text depends on several inputs, a data function lists them with the expected string and
 * its partner feeds each row to the function under test; the remaining slots compare a few fixed
 * calls directly. The cases build on no shared fixture, but the local-zone test changes the
 * process's time zone and must put it back before the next one runs.
 */
#include "RosterTexts.h"

#include <QTest>
#include <QTimeZone>
#include <time.h>

// The roster's and the oath section's texts that depend on counts, dates and rules.
class RosterTextsTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs a slot with the one of the same name plus _data and runs it once per row, so
    // renaming one means renaming both.
    void tally_data();
    void tally();
    void stamp_data();
    void stamp();
    void stampUsesTheLocalZone();
    void lines();
    void rowNumber_data();
    void rowNumber();
    void strikeLabel_data();
    void strikeLabel();
    void rowSpoken_data();
    void rowSpoken();
    void oathLine();
};

// The absent are counted among the named, so the remainder is rows minus named alone: 17 rows with
// 5 named leave 12, whether or not 1 of the 5 is absent. A clause whose count is zero is left out,
// except the leading one, which stays even as 0 NAMED.
void RosterTextsTest::tally_data()
{
    QTest::addColumn<int>("named");
    QTest::addColumn<int>("absent");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("tally");
    // The literal goes into a QString column through Qt Test's own conversion, which reads it as
    // UTF-8; the middle dots rely on that.
    QTest::addRow("all three") << 5 << 1 << 17
                               << "5 NAMED BY THE COURT · 1 ABSENT FROM THIS LIBRARY · 12 MORE ON THE BLOCK, LEFT STANDING";
    QTest::addRow("section holds every row") << 3 << 1 << 3 << "3 NAMED BY THE COURT · 1 ABSENT FROM THIS LIBRARY";
    QTest::addRow("none absent") << 2 << 0 << 4 << "2 NAMED BY THE COURT · 2 MORE ON THE BLOCK, LEFT STANDING";
    QTest::addRow("named only") << 4 << 0 << 4 << "4 NAMED BY THE COURT";
    QTest::addRow("warrant names none") << 0 << 0 << 6 << "0 NAMED BY THE COURT · 6 MORE ON THE BLOCK, LEFT STANDING";
    QTest::addRow("empty warrant, empty roster") << 0 << 0 << 0 << "0 NAMED BY THE COURT";
    QTest::addRow("no grouping of digits") << 1200 << 0 << 101200
                                           << "1200 NAMED BY THE COURT · 100000 MORE ON THE BLOCK, LEFT STANDING";
}

void RosterTextsTest::tally()
{
    QFETCH(int, named);
    QFETCH(int, absent);
    QFETCH(int, rows);
    QFETCH(QString, tally);
    QCOMPARE(RosterTexts::warrantTally(named, absent, rows), tally);
}

// The moment fixes an instant and the zone column says where it is read, so the two may differ.
void RosterTextsTest::stamp_data()
{
    QTest::addColumn<QDateTime>("moment");
    QTest::addColumn<QString>("zone");
    QTest::addColumn<QString>("stamp");
    const QTimeZone berlin("Europe/Berlin");
    QTest::addRow("afternoon") << QDateTime(QDate(2026, 3, 7), QTime(14, 5), berlin) << "Europe/Berlin"
                               << "7 MARCH 2026 AT 14:05";
    QTest::addRow("midnight, two-digit day")
        << QDateTime(QDate(2025, 12, 31), QTime(0, 0), berlin) << "Europe/Berlin" << "31 DECEMBER 2025 AT 00:00";
    // Rounding up here would move the minute, the day and the month at once, to 1 March at 00:00.
    QTest::addRow("seconds are dropped, not rounded")
        << QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59, 999), berlin) << "Europe/Berlin" << "29 FEBRUARY 2024 AT 23:59";
    // 14:05 in Berlin is 13:05 UTC in winter, which is 08:05 in New York.
    QTest::addRow("same moment elsewhere")
        << QDateTime(QDate(2026, 3, 7), QTime(14, 5), berlin) << "America/New_York" << "7 MARCH 2026 AT 08:05";
    QTest::addRow("summer time") << QDateTime(QDate(2026, 7, 1), QTime(9, 30), QTimeZone::utc()) << "Europe/Berlin"
                                 << "1 JULY 2026 AT 11:30";
    QTest::addRow("the epoch") << QDateTime::fromMSecsSinceEpoch(0, QTimeZone::utc()) << "UTC" << "1 JANUARY 1970 AT 00:00";
    // Seconds are negative here, so the date must count backwards from 1970.
    QTest::addRow("before the epoch") << QDateTime(QDate(1969, 5, 4), QTime(6, 7), QTimeZone::utc()) << "UTC"
                                      << "4 MAY 1969 AT 06:07";
}

void RosterTextsTest::stamp()
{
    QFETCH(QDateTime, moment);
    QFETCH(QString, zone);
    QFETCH(QString, stamp);
    // Dividing by 1000.0 keeps the fraction: the 999 ms row reaches the function as .999 seconds.
    // Integer division would drop it beforehand and the rounding case would prove nothing.
    const double seconds = double(moment.toMSecsSinceEpoch()) / 1000.0;
    QCOMPARE(RosterTexts::stamp(seconds, QTimeZone(zone.toUtf8())), stamp);
}

void RosterTextsTest::stampUsesTheLocalZone()
{
    // A warrant's issue time is in milliseconds; the line shows it in the user's zone.
    const QByteArray saved = qgetenv("TZ");
    // TZ belongs to the whole process, and tzset makes the C library read it again. Tokyo is nine
    // hours ahead of UTC, so 05:05 must show as 14:05.
    qputenv("TZ", "Asia/Tokyo");
    tzset();
    const double issuedAt = double(QDateTime(QDate(2026, 3, 7), QTime(5, 5), QTimeZone::utc()).toMSecsSinceEpoch());
    const QString line = RosterTexts::warrantLine(issuedAt);
    // A null value means TZ was not set at all; it is then removed, since an empty TZ is a setting
    // of its own.
    if (saved.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", saved);
    // Restored before the comparison, because a failing QCOMPARE returns at once and would leave
    // later tests in Tokyo time.
    tzset();
    QCOMPARE(line, QStringLiteral("BY WARRANT OF THE COURT · ISSUED 7 MARCH 2026 AT 14:05"));

    // A garbled issue time gives no stamp instead of a wrong one.
    QCOMPARE(RosterTexts::stamp(qQNaN()), QString());
    QCOMPARE(RosterTexts::stamp(qInf()), QString());
    // This one is finite, so a check for NaN and infinity alone lets it through; as milliseconds
    // it is far beyond a 64-bit integer.
    QCOMPARE(RosterTexts::stamp(1e300), QString());
}

// Counts are put in as bare digits: no thousands separator, no singular for 1, and zero is still
// spelled out. Of the phases tried, Executing alone changes the title.
void RosterTextsTest::lines()
{
    QCOMPARE(RosterTexts::sourceLine(1), QStringLiteral("AS RECEIVED FROM THE BLOCK · 1 SUBJECTS"));
    QCOMPARE(RosterTexts::sourceLine(12000), QStringLiteral("AS RECEIVED FROM THE BLOCK · 12000 SUBJECTS"));
    QCOMPARE(RosterTexts::markedLine(0), QStringLiteral("0 MARKED FOR EXECUTION"));
    QCOMPARE(RosterTexts::markedLine(1500), QStringLiteral("1500 MARKED FOR EXECUTION"));
    QCOMPARE(RosterTexts::runLine(3, 7), QStringLiteral("CARRYING OUT SENTENCE 3 OF 7"));
    QCOMPARE(RosterTexts::title(Phase::Kind::Executing), QStringLiteral("THE SENTENCE IS BEING CARRIED OUT"));
    QCOMPARE(RosterTexts::title(Phase::Kind::Roster), QStringLiteral("ROSTER OF THE CONDEMNED"));
    QCOMPARE(RosterTexts::title(Phase::Kind::Aftermath), QStringLiteral("ROSTER OF THE CONDEMNED"));
}

// The number is the zero-based index plus one, padded to at least three digits and never cut: 9
// gives 010, 999 gives 1000.
void RosterTextsTest::rowNumber_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("number");
    QTest::addRow("first") << 0 << "001";
    QTest::addRow("tenth") << 9 << "010";
    QTest::addRow("999th") << 998 << "999";
    QTest::addRow("1000th") << 999 << "1000";
    QTest::addRow("100000th") << 99999 << "100000";
}

void RosterTextsTest::rowNumber()
{
    QFETCH(int, index);
    QFETCH(QString, number);
    QCOMPARE(RosterTexts::rowNumber(index), number);
}

void RosterTextsTest::strikeLabel_data()
{
    QTest::addColumn<Strike::Kind>("state");
    QTest::addColumn<bool>("executing");
    QTest::addColumn<bool>("marked");
    QTest::addColumn<QString>("label");
    // A settled outcome outranks both flags, so all four combinations must give the same label.
    // AlreadyGone reads as STRUCK too.
    for (bool executing : {false, true}) {
        for (bool marked : {false, true}) {
            // The suffix keeps the row names distinct, as in "struck run marked", so a failure
            // names its combination.
            const auto suffix = QStringLiteral(" %1 %2").arg(executing ? "run" : "rest", marked ? "marked" : "unmarked");
            QTest::addRow("struck%s", qPrintable(suffix)) << Strike::Kind::Struck << executing << marked << "STRUCK";
            QTest::addRow("gone%s", qPrintable(suffix)) << Strike::Kind::AlreadyGone << executing << marked << "STRUCK";
            QTest::addRow("failed%s", qPrintable(suffix)) << Strike::Kind::Failed << executing << marked << "STAYED";
        }
    }
    QTest::addRow("awaits") << Strike::Kind::Pending << true << true << "AWAITS";
    QTest::addRow("spared") << Strike::Kind::Pending << true << false << "SPARED";
    // Outside a run a pending row has no word of its own, and the empty label must hold for both
    // values of the mark.
    QTest::addRow("mark box, marked") << Strike::Kind::Pending << false << true << "";
    QTest::addRow("mark box, unmarked") << Strike::Kind::Pending << false << false << "";
}

void RosterTextsTest::strikeLabel()
{
    QFETCH(Strike::Kind, state);
    QFETCH(bool, executing);
    QFETCH(bool, marked);
    QFETCH(QString, label);
    QCOMPARE(RosterTexts::strikeLabel(state, executing, marked), label);
}

void RosterTextsTest::rowSpoken_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("artist");
    QTest::addColumn<bool>("absent");
    QTest::addColumn<Strike::Kind>("state");
    QTest::addColumn<bool>("executing");
    QTest::addColumn<bool>("marked");
    QTest::addColumn<QString>("spoken");
    QTest::addColumn<QString>("box");
    QTest::addRow("marked") << 0 << "Artist" << false << Strike::Kind::Pending << false << true << "001 · Song · Artist · MARKED"
                            << "Song · Artist";
    QTest::addRow("unmarked") << 41 << "Artist" << false << Strike::Kind::Pending << false << false
                              << "042 · Song · Artist · NOT MARKED" << "Song · Artist";
    // Marked is true here as well: absence wins over the mark.
    QTest::addRow("absent") << 2 << "Artist" << true << Strike::Kind::Pending << false << true << "003 · Song · Artist · ABSENT"
                            << "Song · Artist";
    QTest::addRow("struck") << 0 << "Artist" << false << Strike::Kind::Struck << false << true << "001 · Song · Artist · STRUCK"
                            << "Song · Artist";
    QTest::addRow("stayed") << 0 << "Artist" << false << Strike::Kind::Failed << true << true << "001 · Song · Artist · STAYED"
                            << "Song · Artist";
    QTest::addRow("awaits in a run") << 0 << "Artist" << false << Strike::Kind::Pending << true << true
                                     << "001 · Song · Artist · AWAITS" << "Song · Artist";
    QTest::addRow("spared in a run") << 0 << "Artist" << false << Strike::Kind::Pending << true << false
                                     << "001 · Song · Artist · SPARED" << "Song · Artist";
    // An empty artist takes its separator with it, in both texts.
    QTest::addRow("no artist") << 0 << "" << false << Strike::Kind::Pending << false << true << "001 · Song · MARKED" << "Song";
}

void RosterTextsTest::rowSpoken()
{
    QFETCH(int, index);
    QFETCH(QString, artist);
    QFETCH(bool, absent);
    QFETCH(Strike::Kind, state);
    QFETCH(bool, executing);
    QFETCH(bool, marked);
    QFETCH(QString, spoken);
    QFETCH(QString, box);
    const auto name = QStringLiteral("Song");
    QCOMPARE(RosterTexts::rowSpoken(index, name, artist, absent, state, executing, marked), spoken);
    QCOMPARE(RosterTexts::markBoxName(name, artist), box);
}

void RosterTextsTest::oathLine()
{
    QCOMPARE(RosterTexts::oathLine(false, 0), QStringLiteral("SWORN TO THE COURT · NO WARRANT WAITS · RELEASE THE OATH"));
    QCOMPARE(RosterTexts::oathLine(true, 3), QStringLiteral("SWORN TO THE COURT · A WARRANT WAITS · 3 NAMED · RELEASE THE OATH"));
    // The flag decides whether a warrant waits, not the count, so a waiting warrant naming nobody
    // still says 0 NAMED.
    QCOMPARE(RosterTexts::oathLine(true, 0), QStringLiteral("SWORN TO THE COURT · A WARRANT WAITS · 0 NAMED · RELEASE THE OATH"));
}

// Only strings are built here, so a core application without a display is enough.
QTEST_GUILESS_MAIN(RosterTextsTest)
#include "tst_rosterTexts.moc"
