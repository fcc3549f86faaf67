/*
 * Assembles an invented office as one value: a warrant, a roster with its marks, and the scene to
 * show. The warrant and the first rows of the roster are both built from named(), so they agree in
 * names and order, and one more subject stands for a track the Block lacks. Beside that, it
 * settles the store page's address once per process and holds the callback that starts a capture,
 * which has to be installed before startCapture() can do anything.
 */
#include "demo/AxwrightDemo.h"

#include "court/Warrant.h"
#include "demo/DemoLog.h"
#include "records/CondemnedTrack.h"

#include <QDateTime>
#include <QSet>

namespace AxwrightDemo {

namespace {

const QString defaultStorePage = QStringLiteral("https://apps.cantorex.app/court");
const QString absentName = QStringLiteral("Hold Music");
const QString absentArtist = QStringLiteral("The Call Center Choir");
// Never sent anywhere: the office only needs to believe it is paired.
const QString placeholderToken = QStringLiteral("DEMO");
constexpr qint64 warrantAgeSeconds = 22 * 60;

// The one slot that setCaptureStarter() fills and startCapture() reads. It is built on first use,
// so neither depends on the order in which static objects are set up, and it stays empty until a
// starter is installed.
std::function<void()> &captureStarter()
{
    static std::function<void()> start;
    return start;
}

CondemnedTrack trackOf(const QString &persistentID, const Subject &subject)
{
    // The values go in by position, so a change to the field order of CondemnedTrack must be
    // followed here.
    return CondemnedTrack{persistentID, subject.name,   subject.artist, subject.album, subject.year,
                          subject.time, QString(),      CondemnedTrack::StrikeState::pending()};
}

Warrant inventedWarrant()
{
    Warrant warrant;
    // issuedAt counts milliseconds: with the clock at 1,700,000,000 s, less 1,320 s, it becomes
    // 1,699,998,680,000. The clock is read on each call, so states made in different seconds carry
    // different warrants, and settleRead() keeps earlier marks only when issuedAt is equal.
    warrant.issuedAt = double(QDateTime::currentSecsSinceEpoch() - warrantAgeSeconds) * 1000.0;
    for (const auto &subject : named())
        warrant.subjects.append(WarrantSubject{QStringLiteral("demo"), subject.name, subject.artist});
    warrant.subjects.append(WarrantSubject{QStringLiteral("demo"), absentName, absentArtist});
    warrant.servedAt = 0;
    return warrant;
}

} // namespace

const QList<Subject> &named()
{
    static const QList<Subject> subjects{
        {QStringLiteral("Parking Lot Sermon"), QStringLiteral("Fourth of Never"), QStringLiteral("Asphalt Hymnal"), 2019,
         QStringLiteral("3:41")},
        {QStringLiteral("Ringtone (Extended Mix)"), QStringLiteral("Autoplay"), QStringLiteral("Default Settings"), 2021,
         QStringLiteral("4:07")},
        {QStringLiteral("Corporate Retreat"), QStringLiteral("The Onboarding"), QStringLiteral("Synergy"), 2020,
         QStringLiteral("3:12")},
        {QStringLiteral("Seventeen Minutes of Rain"), QStringLiteral("Ambient Regret"), QStringLiteral("Weather Indoors"),
         2018, QStringLiteral("17:02")},
        {QStringLiteral("Skip"), QStringLiteral("Loud Neighbors"), QStringLiteral("Thin Walls"), 2022,
         QStringLiteral("1:58")},
        {QStringLiteral("Sponsored Post"), QStringLiteral("The Feed"), QStringLiteral("Algorithm & Blues"), 2023,
         QStringLiteral("2:34")},
        {QStringLiteral("Podcast Intro (Sponsored)"), QStringLiteral("The Ad Read"), QStringLiteral("Brought to You By"),
         2022, QStringLiteral("0:47")},
        {QStringLiteral("Hotel Lobby Jazz"), QStringLiteral("The Continental"), QStringLiteral("Checkout at Eleven"), 2017,
         QStringLiteral("5:19")},
        {QStringLiteral("Ambient Anxiety"), QStringLiteral("Open Plan"), QStringLiteral("Headphones On"), 2024,
         QStringLiteral("6:23")},
    };
    return subjects;
}

const QList<Subject> &standing()
{
    static const QList<Subject> subjects{
        {QStringLiteral("Free Trial"), QStringLiteral("Cancel Anytime"), QStringLiteral("Terms Apply"), 2023,
         QStringLiteral("2:47")},
        {QStringLiteral("Reply All"), QStringLiteral("CC The Room"), QStringLiteral("Out of Office"), 2021,
         QStringLiteral("3:26")},
        {QStringLiteral("Loading Screen"), QStringLiteral("Buffer Season"), QStringLiteral("Please Wait"), 2023,
         QStringLiteral("3:03")},
        {QStringLiteral("Notification"), QStringLiteral("Do Not Disturb"), QStringLiteral("Badge Count"), 2020,
         QStringLiteral("2:12")},
        {QStringLiteral("Beige Apartment"), QStringLiteral("The Security Deposit"), QStringLiteral("Move-In Ready"), 2019,
         QStringLiteral("4:31")},
    };
    return subjects;
}

QUrl courtURL()
{
    // The environment is read at the first call only; a later change to the variable has no
    // effect.
    static const QUrl url = [] {
        const auto configured = QUrl(qEnvironmentVariable("AXWRIGHT_STORE_URL"), QUrl::StrictMode);
        // A bare path is valid but relative, and a file URL may lack a host; both fall back to the
        // built-in page. An unset variable gives an empty, invalid URL and falls back too, but
        // without the warning.
        const bool usable = configured.isValid() && !configured.isRelative() && !configured.host().isEmpty();
        if (!usable && qEnvironmentVariableIsSet("AXWRIGHT_STORE_URL"))
            qCWarning(lcDemo, "AXWRIGHT_STORE_URL is not an absolute URL with a host; the built-in page is used.");
        return usable ? configured : QUrl(defaultStorePage);
    }();
    return url;
}

void setCaptureStarter(std::function<void()> start)
{
    captureStarter() = std::move(start);
}

InventedState inventedState()
{
    InventedState state;
    state.capturing = launchedForCapture();
    state.scene = state.capturing ? shotScene() : QStringLiteral("roster");
    state.token = placeholderToken;
    state.warrant = inventedWarrant();

    const auto &namedSubjects = named();
    for (int i = 0; i < namedSubjects.size(); ++i) {
        const auto id = QStringLiteral("demo-") + QString::number(i);
        state.roster.append(trackOf(id, namedSubjects.at(i)));
        // Leaves one named row unmarked, "demo-7", so eight of the nine start marked. The test
        // goes by the name's text, so renaming that subject in named() would mark all nine.
        if (namedSubjects.at(i).name != QStringLiteral("Hotel Lobby Jazz"))
            state.marked.insert(id);
    }
    CondemnedTrack absent;
    absent.name = absentName;
    absent.artist = absentArtist;
    absent.absentKey = QStringLiteral("absent\u00B71\u00B7") + Warrant::key(absentName, absentArtist);
    state.roster.append(absent);
    // Counts the absent entry as well, 9 + 1 = 10, which is the length of the warrant's section at
    // the head of the roster.
    state.warrantNamedCount = int(namedSubjects.size()) + 1;
    const auto &standingSubjects = standing();
    // These rows follow the warrant's section and stay unmarked; their own prefix keeps
    // "standing-0" from clashing with "demo-0".
    for (int j = 0; j < standingSubjects.size(); ++j)
        state.roster.append(trackOf(QStringLiteral("standing-") + QString::number(j), standingSubjects.at(j)));
    return state;
}

void startCapture()
{
    // Calling an empty std::function throws, so without an installed starter nothing happens.
    if (const auto &start = captureStarter())
        start();
}

} // namespace AxwrightDemo
