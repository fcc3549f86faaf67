#pragma once

// The Mortuary Roll's text as the end-to-end test expects it, built independently of the roll's
// code, and the roll files on disk.

#include "roll/MortuaryRoll.h"
#include "support/StandInLibrary.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <optional>

namespace e2e {

// A moment as the roll's prose writes it, in this process's time zone: 7 March 2026 at 15:00.
inline QString prose(const QDateTime &moment)
{
    static const char *const months[] = {"January", "February", "March",     "April",   "May",      "June",
                                         "July",    "August",   "September", "October", "November", "December"};
    const auto local = moment.toLocalTime();
    return QStringLiteral("%1 %2 %3 at %4:%5")
        .arg(local.date().day())
        .arg(QLatin1String(months[local.date().month() - 1]))
        .arg(local.date().year())
        .arg(local.time().hour(), 2, 10, QLatin1Char('0'))
        .arg(local.time().minute(), 2, 10, QLatin1Char('0'));
}

// The prose of every minute from `from` to `to`: a disposition is appended somewhere between.
inline QStringList proseBetween(const QDateTime &from, const QDateTime &to)
{
    QStringList all;
    auto minute = from.toLocalTime();
    minute.setTime(QTime(minute.time().hour(), minute.time().minute()));
    for (; minute <= to; minute = minute.addSecs(60))
        all << prose(minute);
    return all;
}

// The local moment a roll's file name stamps, "Mortuary Roll · yyyy-MM-dd · HH.mm.ss.txt";
// invalid when the name is not of that form.
inline QDateTime stampOf(const QString &fileName)
{
    static const QRegularExpression form(QStringLiteral(
        "^Mortuary Roll \u00B7 (\\d{4})-(\\d{2})-(\\d{2}) \u00B7 (\\d{2})\\.(\\d{2})\\.(\\d{2})\\.txt$"));
    const auto match = form.match(fileName);
    if (!match.hasMatch())
        return {};
    const auto n = [&](int i) { return match.captured(i).toInt(); };
    return QDateTime(QDate(n(1), n(2), n(3)), QTime(n(4), n(5), n(6)));
}

inline QStringList rollFiles()
{
    QDir folder(MortuaryRoll::folderURL());
    return folder.entryList(QDir::Files, QDir::Name);
}

inline QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct RollRow
{
    Song song;
    QString time; // the length as Music shows it, empty when it gave none
};

const QString heavyRule = QString(50, QChar(0x2550));
const QString lightRule = QString(50, QChar(0x2500));

// The lines a roll is written with, before any disposition.
// What the roll says of its library: the office's Music, or a music folder at its path.
struct RollLibrary
{
    QString named = QStringLiteral("the Apple Music library");
    QStringList readmission{QStringLiteral("This roll is written before the axe falls. What is struck"),
                            QStringLiteral("from the library lives on here, and may be re-admitted only"),
                            QStringLiteral("by hand, from the Apple Music catalog.")};

    static RollLibrary folder(const QString &path)
    {
        return {QStringLiteral("the music folder ") + path,
                {QStringLiteral("This roll is written before the axe falls. What is struck"),
                 QStringLiteral("from the folder lies in this computer's Trash, and may be"),
                 QStringLiteral("restored from there by hand until the Trash is emptied.")}};
    }
};

inline QStringList rollHead(const QString &drawnUp, const std::optional<QString> &issued, const QList<RollRow> &rows,
                            const RollLibrary &library = {})
{
    QStringList lines{heavyRule, QStringLiteral("CANTOREX · THE AXWRIGHT"), QStringLiteral("MORTUARY ROLL"), heavyRule,
                      QStringLiteral("Drawn up %1, by decree of the crown.").arg(drawnUp),
                      QStringLiteral("%1 %2 to be carried out upon %3.")
                          .arg(rows.size())
                          .arg(rows.size() == 1 ? "sentence" : "sentences", library.named)};
    if (issued) {
        lines << QStringLiteral("Served upon a warrant of the court, issued %1.").arg(*issued)
              << QStringLiteral("The court named every subject below. This office added none") << QStringLiteral("of its own.");
    }
    lines << library.readmission << lightRule << QStringLiteral("№    SUBJECT · ARTIST · ALBUM · YEAR · LENGTH");
    int number = 0;
    for (const auto &row : rows) {
        const auto year = row.song.year && *row.song.year >= 1 ? QString::number(*row.song.year) : QStringLiteral("····");
        lines << QStringLiteral("%1  %2 · %3 · %4 · %5 · %6")
                     .arg(++number, 3, 10, QLatin1Char('0'))
                     .arg(row.song.name, row.song.artist, row.song.album, year,
                          row.time.isEmpty() ? QStringLiteral("·:··") : row.time);
    }
    return lines;
}

// The disposition block: its header's time, the tally line and the STAYED lines.
inline QStringList disposition(const QString &appended, const QString &tally, const QStringList &stayed = {})
{
    QStringList lines{lightRule, QStringLiteral("DISPOSITION · appended ") + appended, tally};
    lines << stayed << heavyRule << QStringLiteral("END OF RECORD");
    return lines;
}

inline QByteArray fileText(const QStringList &lines)
{
    return (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
}

} // namespace e2e
