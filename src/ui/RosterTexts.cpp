/*
 * Builds the fixed English lines shown and spoken for the roster, a run and the oath from counts,
 * moments and states passed in by the caller. Nothing is remembered between calls. The larger
 * texts are put together from the smaller ones: a spoken row joins the row number, the mark box
 * name and the strike label, and the run summary extends the run line. Parts that would say
 * nothing, such as a zero count of stayed, are mostly left out.
 */
#include "RosterTexts.h"

#include <QAbstractItemModel>
#include <QDateTime>
#include <QQmlEngine>
#include <array>
#include <cmath>

namespace {
const QString dot = QStringLiteral(" · ");

// The stamp never follows the user's language: the court's records read the same everywhere.
const std::array<const char *, 12> monthNames = {"JANUARY", "FEBRUARY", "MARCH",     "APRIL",   "MAY",      "JUNE",
                                                 "JULY",    "AUGUST",   "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};

QString twoDigits(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}
} // namespace

RosterTexts *RosterTexts::create(QQmlEngine *, QJSEngine *)
{
    // Made on the first request and returned to each later one; C++ ownership keeps a QML engine
    // from deleting what another may still use.
    static RosterTexts *texts = [] {
        auto *instance = new RosterTexts;
        QQmlEngine::setObjectOwnership(instance, QQmlEngine::CppOwnership);
        return instance;
    }();
    return texts;
}

QString RosterTexts::warrantTally(int warrantNamedCount, int absentCount, int rosterCount)
{
    QString tally = QString::number(warrantNamedCount) + QStringLiteral(" NAMED BY THE COURT");
    if (absentCount > 0)
        tally += dot + QString::number(absentCount) + QStringLiteral(" ABSENT FROM THIS LIBRARY");
    // With 5 named and a roster of 17 the rest is 12. A roster no longer than the warrant gives
    // zero or less, and the part is dropped.
    const int rest = rosterCount - warrantNamedCount;
    if (rest > 0)
        tally += dot + QString::number(rest) + QStringLiteral(" MORE ON THE BLOCK, LEFT STANDING");
    return tally;
}

QString RosterTexts::stamp(double secondsSince1970, const QTimeZone &zone)
{
    // A moment outside what a clock can name (a court's garbled issue time) gets no stamp
    // rather than a wrong one.
    const double milliseconds = std::floor(secondsSince1970 * 1000.0);
    // Just under the largest qint64, about 9.22e18, so the cast below cannot overflow. NaN and
    // infinity are caught by the isfinite test.
    constexpr double limit = 9.0e18;
    if (!std::isfinite(milliseconds) || std::abs(milliseconds) > limit)
        return {};
    // An invalid zone falls back to UTC. Example: 0 seconds in UTC gives "1 JANUARY 1970 AT
    // 00:00".
    const QDateTime moment = QDateTime::fromMSecsSinceEpoch(qint64(milliseconds), zone.isValid() ? zone : QTimeZone::utc());
    if (!moment.isValid())
        return {};
    const QDate date = moment.date();
    const QTime time = moment.time();
    // The year of the era, as a calendar prints it: there is no year 0 and no minus sign.
    const int year = date.year() > 0 ? date.year() : -date.year();
    // The month index is in range because an invalid moment has already returned. The year is
    // padded to four digits, so year 44 reads 0044.
    return QStringLiteral("%1 %2 %3 AT %4:%5")
        .arg(date.day())
        .arg(QLatin1String(monthNames[size_t(date.month() - 1)]))
        .arg(year, 4, 10, QLatin1Char('0'))
        .arg(twoDigits(time.hour()), twoDigits(time.minute()));
}

QString RosterTexts::stamp(double secondsSince1970)
{
    return stamp(secondsSince1970, QTimeZone::systemTimeZone());
}

QString RosterTexts::warrantLine(double issuedAtMilliseconds)
{
    // The argument is in milliseconds while stamp() takes seconds.
    return QStringLiteral("BY WARRANT OF THE COURT · ISSUED ") + stamp(issuedAtMilliseconds / 1000.0);
}

QString RosterTexts::sourceLine(int rosterCount)
{
    return QStringLiteral("AS RECEIVED FROM THE BLOCK · ") + QString::number(rosterCount) + QStringLiteral(" SUBJECTS");
}

QString RosterTexts::markedLine(int markedCount)
{
    return QString::number(markedCount) + QStringLiteral(" MARKED FOR EXECUTION");
}

QString RosterTexts::runLine(int currentSentence, int markedTrackCount)
{
    return QStringLiteral("CARRYING OUT SENTENCE %1 OF %2").arg(currentSentence).arg(markedTrackCount);
}

QString RosterTexts::rowNumber(int index)
{
    // Widened before adding one, so the largest int does not overflow. Index 0 gives 001 and 999
    // gives 1000.
    return QStringLiteral("%1").arg(qint64(index) + 1, 3, 10, QLatin1Char('0'));
}

QString RosterTexts::title(Phase::Kind phase)
{
    return phase == Phase::Kind::Executing ? QStringLiteral("THE SENTENCE IS BEING CARRIED OUT")
                                           : QStringLiteral("ROSTER OF THE CONDEMNED");
}

// A settled strike is named first, whether or not a run is going, so its result still shows after
// the run. Only a pending row depends on the other two flags: in a run it is AWAITS or SPARED by
// its mark, and outside one the label is empty.
QString RosterTexts::strikeLabel(Strike::Kind strikeState, bool executing, bool marked)
{
    switch (strikeState) {
    case Strike::Kind::Struck:
    case Strike::Kind::AlreadyGone: return QStringLiteral("STRUCK");
    case Strike::Kind::Failed: return QStringLiteral("STAYED");
    case Strike::Kind::Pending: break;
    }
    if (!executing)
        return {};
    return marked ? QStringLiteral("AWAITS") : QStringLiteral("SPARED");
}

// Absence outranks the strike state. An empty label means a pending row outside a run, and then
// the mark is spoken: index 0, "A", "B", marked, gives "001 · A · B · MARKED".
QString RosterTexts::rowSpoken(int index, const QString &name, const QString &artist, bool absent,
                               Strike::Kind strikeState, bool executing, bool marked)
{
    QString standing = absent ? QStringLiteral("ABSENT") : strikeLabel(strikeState, executing, marked);
    if (standing.isEmpty())
        standing = marked ? QStringLiteral("MARKED") : QStringLiteral("NOT MARKED");
    return rowNumber(index) + QStringLiteral(" · ") + markBoxName(name, artist) + QStringLiteral(" · ") + standing;
}

QString RosterTexts::rowSpokenAt(QAbstractItemModel *model, int row, bool executing)
{
    if (!model || row < 0 || row >= model->rowCount())
        return {};
    const auto names = model->roleNames();
    const auto at = model->index(row, 0);
    // Roles are found by name, so the model's role numbers may change freely but its role names
    // may not. A name the model lacks is asked for as role -1.
    const auto value = [&](const char *role) { return model->data(at, names.key(QByteArray(role), -1)); };
    return rowSpoken(row, value("name").toString(), value("artist").toString(), value("absent").toBool(),
                     Strike::Kind(value("strikeState").toInt()), executing, value("marked").toBool());
}

QString RosterTexts::markBoxName(const QString &name, const QString &artist)
{
    return artist.isEmpty() ? name : name + QStringLiteral(" · ") + artist;
}

QString RosterTexts::runSummary(int currentSentence, int markedTrackCount, int struck, int stayed)
{
    // The struck are told even at zero; the stayed only from one up.
    QString line = runLine(currentSentence, markedTrackCount) + QStringLiteral(" · ") + QString::number(struck)
        + QStringLiteral(" STRUCK");
    if (stayed > 0)
        line += QStringLiteral(" · ") + QString::number(stayed) + QStringLiteral(" STAYED");
    return line;
}

QString RosterTexts::dividerLine()
{
    return QStringLiteral("BELOW · THE REST OF THE BLOCK · THE WARRANT NAMES NONE OF THEM");
}

// Without a standing warrant the count is ignored.
QString RosterTexts::oathLine(bool hasStanding, int subjectCount)
{
    if (!hasStanding)
        return QStringLiteral("SWORN TO THE COURT · NO WARRANT WAITS · RELEASE THE OATH");
    return QStringLiteral("SWORN TO THE COURT · A WARRANT WAITS · ") + QString::number(subjectCount)
        + QStringLiteral(" NAMED · RELEASE THE OATH");
}
