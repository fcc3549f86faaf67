#pragma once

#include "court/Warrant.h"
#include "records/CondemnedTrack.h"
#include "engine/RowIndex.h"

#include <QList>
#include <QSet>
#include <QString>
#include <optional>

// The pure steps of a read: duplicates out, the rows arranged under the court's warrant, the marks.
struct Arrangement
{
    QList<CondemnedTrack> rows; // the arranged roster
    QSet<QString> named;        // persistent IDs of the rows the warrant names
    int namedRows = 0;          // length of the warrant section: matched rows plus absent subjects

    // The warrant's subjects first (their tracks, or an absent entry), then the rest in Block order.
    // The rows are moved into the result.
    [[nodiscard]] static Arrangement arrange(QList<CondemnedTrack> block, const Warrant &under);

    // The first of every persistent ID, in order.
    [[nodiscard]] static QList<CondemnedTrack> withoutDuplicates(QList<CondemnedTrack> tracks);
    // The first row of every persistent ID of a roster; absent subjects have none.
    [[nodiscard]] static RowIndex rowsByID(const QList<CondemnedTrack> &roster);
};

// Everything a completed read hands back to the engine.
struct ReadOutcome
{
    QList<CondemnedTrack> roster;
    QSet<QString> marked;
    std::optional<Warrant> rosterWarrant;
    int warrantNamedCount = 0;
    RowIndex rowIndex; // persistent ID → its row in roster
};

// What the user had chosen when the read was asked for.
struct EarlierChoices
{
    QSet<QString> reprieved; // roster IDs that were not marked
    QSet<QString> marks;     // the marks as they were
    std::optional<Warrant> rosterWarrant;
};

// Duplicates removed, the rows arranged under the standing warrant (if any) and marked: the user's
// choices survive only while the warrant stays the same.
[[nodiscard]] ReadOutcome settleRead(QList<CondemnedTrack> tracks, const std::optional<Warrant> &standing,
                                     const EarlierChoices &earlier);
