#pragma once

#include "court/Warrant.h"
#include "engine/Arrangement.h"
#include "music/MusicHost.h"
#include "records/CondemnedTrack.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QSet>
#include <functional>
#include <memory>
#include <optional>

class Court;
class WorkerThread;

// One read of The Block: a pause in which a later read may take its place, the court's warrant
// brought up to date, the library read, the rows settled (duplicates out, arranged, marked) off
// the window's thread. At each step it asks whether it is still wanted and, once it is not,
// touches nothing more. It goes once it is done.
class RosterRead : public QObject
{
    Q_OBJECT

public:
    // What it reads with, asked for at each step: the engine may be handed others meanwhile.
    struct Sources
    {
        std::function<MusicHost *()> host;
        std::function<Court *()> court;
        std::function<std::optional<Warrant>()> rosterWarrant; // the warrant the roster stands under
        std::function<bool()> wanted;                           // it may still land
        WorkerThread *settler = nullptr;
    };

    // rosterThen, marksThen: the user's choices when the read was asked for.
    RosterRead(Sources sources, QList<CondemnedTrack> rosterThen, QSet<QString> marksThen, QObject *parent = nullptr);

    void start();

Q_SIGNALS:
    // The library answered with no tracks: the reason.
    void faulted(const BlockRead &answer);
    // The settled roster, to be taken up whole.
    void landed(const std::shared_ptr<ReadOutcome> &outcome);

private:
    QCoro::Task<> steps();
    [[nodiscard]] bool stillWanted() const;

    Sources m_sources;
    QList<CondemnedTrack> m_rosterThen;
    QSet<QString> m_marksThen;
};
