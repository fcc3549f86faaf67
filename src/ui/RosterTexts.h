#pragma once

#include "records/CondemnedTrack.h"
#include "records/Phase.h"

#include <QObject>
#include <QString>
#include <QTimeZone>
#include <QtQml/qqmlregistration.h>

class QAbstractItemModel;
class QQmlEngine;
class QJSEngine;

// The roster screen's and the oath section's texts that depend on counts, dates and rules.
class RosterTexts : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    static RosterTexts *create(QQmlEngine *, QJSEngine *);

    // "5 NAMED BY THE COURT · 1 ABSENT FROM THIS LIBRARY · 12 MORE ON THE BLOCK, LEFT STANDING";
    // the absent and the rest are left out when there are none.
    Q_INVOKABLE static QString warrantTally(int warrantNamedCount, int absentCount, int rosterCount);

    // A moment as the court's stamp: "7 MARCH 2026 AT 14:05", fixed English month names.
    [[nodiscard]] static QString stamp(double secondsSince1970, const QTimeZone &zone);
    // The same in the user's current time zone.
    Q_INVOKABLE static QString stamp(double secondsSince1970);

    // "BY WARRANT OF THE COURT · ISSUED " and the stamp of a warrant issued at this many milliseconds.
    Q_INVOKABLE static QString warrantLine(double issuedAtMilliseconds);
    // "AS RECEIVED FROM THE BLOCK · N SUBJECTS", SUBJECTS whatever the count.
    Q_INVOKABLE static QString sourceLine(int rosterCount);
    // "N MARKED FOR EXECUTION".
    Q_INVOKABLE static QString markedLine(int markedCount);
    // "CARRYING OUT SENTENCE 3 OF 7".
    Q_INVOKABLE static QString runLine(int currentSentence, int markedTrackCount);
    // The 1-based row number, at least three digits: 001, 042, 1000.
    Q_INVOKABLE static QString rowNumber(int index);
    // The title while the phase is executing, and in every other phase.
    Q_INVOKABLE static QString title(Stage::Kind phase);

    // What a row's last cell says for its strike state during or outside a run; empty where the
    // row shows its mark box instead.
    Q_INVOKABLE static QString strikeLabel(Strike::Kind strikeState, bool executing, bool marked);

    // What assistive technology reads for a row: number, name, artist and where the subject
    // stands, "001 · NAME · ARTIST · MARKED"; an empty artist is left out.
    Q_INVOKABLE static QString rowSpoken(int index, const QString &name, const QString &artist, bool absent,
                                         Strike::Kind strikeState, bool executing, bool marked);
    // The same for row `row` of a roster model (by its roles "name", "artist", "absent",
    // "strikeState" and "marked"); empty past its end.
    Q_INVOKABLE static QString rowSpokenAt(QAbstractItemModel *model, int row, bool executing);
    // A mark box's name: the subject and its artist, "NAME · ARTIST", or the name alone.
    Q_INVOKABLE static QString markBoxName(const QString &name, const QString &artist);

    // What a screen reader is told of a run as it goes: "CARRYING OUT SENTENCE 3 OF 7 · 2 STRUCK",
    // with the stayed when there are any.
    Q_INVOKABLE static QString runSummary(int currentSentence, int markedTrackCount, int struck, int stayed);
    // Where the warrant's section ends and the rest of the Block begins.
    Q_INVOKABLE static QString dividerLine();
    // The sworn office's line: whether a warrant waits, and how many it names.
    Q_INVOKABLE static QString oathLine(bool hasStanding, int subjectCount);
};
