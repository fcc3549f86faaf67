#pragma once

#include "records/CondemnedTrack.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QUrl>

class MusicVoice;

// What a library said when it failed: the number and the message a screen or the roll shows.
struct MusicFault
{
    int number = 0;
    QString message;

    // The numbers the office's Music gives, kept so that a fault reads the same on every host.
    static constexpr int consentWithheld = -1743; // the user has not let the office command the library
    static constexpr int noSuchObject = -1728;    // the playlist or track asked for does not exist
    static constexpr int timedOut = -1712;        // no answer within the time allowed
    static constexpr int generalError = -2700;    // the library failed otherwise
    static constexpr int blockShifted = -90001;   // The Block changed while it was being read
};

// What a read of The Block gave.
struct BlockRead
{
    enum class Kind {
        Tracks,          // The Block's tracks, in playlist order, duplicates included
        NoBlock,         // the library holds no playlist "The Block"
        ConsentWithheld, // the library will not take the office's orders
        Unavailable,     // the library could not be read; the fault says why
        TimedOut,        // the library did not answer in time
    };

    Kind kind = Kind::Unavailable;
    QList<CondemnedTrack> tracks;
    MusicFault fault; // for every kind but Tracks

    static BlockRead of(QList<CondemnedTrack> tracks) { return BlockRead{Kind::Tracks, std::move(tracks), {}}; }
    static BlockRead failed(Kind kind, MusicFault fault) { return BlockRead{kind, {}, std::move(fault)}; }
};

// What striking one subject gave.
struct StrikeAnswer
{
    enum class Kind {
        Struck,          // verified and removed from the library
        Stayed,          // the track at that key wore another name or artist: nothing removed
        AlreadyGone,     // no track at that key any more
        ConsentWithheld, // the library stopped taking the office's orders
        Fault,           // the library failed; nothing is known to be removed
    };

    Kind kind = Kind::Fault;
    MusicFault fault; // for ConsentWithheld and Fault

    static StrikeAnswer of(Kind kind) { return StrikeAnswer{kind, {}}; }
    static StrikeAnswer failed(Kind kind, MusicFault fault) { return StrikeAnswer{kind, std::move(fault)}; }
};

// Where a host's library is shown: a folder, with one file of it selected where the desktop can.
struct LibraryPlace
{
    QString folder;
    QString selected; // empty: the folder alone
};

// A library of this platform, as the office reads and strikes it. Every answer is worked out on the
// host's own worker thread and handed back on the thread that asked; the window never waits on a
// library. One call of each kind at a time is the engine's rule, not the host's.
//
// A host for the other platform's Music implements this with the office's two-handler script there:
// readBlock() calls "readblock" and turns its six parallel lists into tracks (a persistent ID that is
// empty is skipped, lists of unequal length give Unavailable with blockShifted); strike() calls
// "strike(pid, expectedname, expectedartist)", "STRUCK" giving Struck and anything else Stayed. Music's
// error numbers become the kinds: -1743 ConsentWithheld, -1728 NoBlock on a read and AlreadyGone on a
// strike, -1712 TimedOut, any other Unavailable or Fault with the number and message as Music gave them.
// Its consent page is the system's Automation settings.
class MusicHost
{
public:
    virtual ~MusicHost() = default;

    [[nodiscard]] virtual QCoro::Task<BlockRead> readBlock() = 0;
    // Uses the subject's persistent ID, name and artist, nothing else.
    [[nodiscard]] virtual QCoro::Task<StrikeAnswer> strike(CondemnedTrack subject) = 0;
    // A run's strikes are over (done, halted or cut short): whatever the host put off is done now.
    virtual void runEnded() {}

    // The texts of the screens and the roll that state facts of this library.
    [[nodiscard]] virtual const MusicVoice &voice() const = 0;
    // What "OPEN MUSIC" shows.
    [[nodiscard]] virtual LibraryPlace libraryPlace() const = 0;
    // The system's page where consent is granted; empty where consent is not kept by the system.
    [[nodiscard]] virtual QUrl consentSettingsPage() const { return {}; }
    // Where the struck went, to be got back from; empty when they are gone for good.
    [[nodiscard]] virtual QUrl struckPlace() const { return {}; }
};
