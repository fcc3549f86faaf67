#pragma once

#include "records/CondemnedTrack.h"
#include "records/Expected.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// One subject whose sentence was stayed, as the disposition records it.
struct StayedEntry
{
    int index = 0;          // zero-based position in the run's list
    CondemnedTrack track;
    QString reason;
};

// The plain-text record of one sentence: written whole before the first strike, its disposition
// appended after the run. The only place the names of deleted tracks survive.
// What a roll says of the library its sentences are carried out upon; by default the office's Music.
struct RollWording
{
    // "N sentences to be carried out upon <library>."
    QString library = QStringLiteral("the Apple Music library");
    // The lines on getting the struck back.
    QStringList readmission = {QStringLiteral("This roll is written before the axe falls. What is struck"),
                               QStringLiteral("from the library lives on here, and may be re-admitted only"),
                               QStringLiteral("by hand, from the Apple Music catalog.")};
};

class MortuaryRoll
{
public:
    // What became of a run's subjects, as its roll records it at the end.
    struct Disposition
    {
        int struck = 0;
        int alreadyGone = 0;
        QList<StayedEntry> stayed;
        int unheard = 0; // the final sentences never carried out
        bool halted = false;
        QDateTime at;    // when the run ended
    };

    // Documents/Cantorex/Mortuary Rolls, not created here.
    [[nodiscard]] static QString folderURL();

    // Creates the folder and a new roll file, written atomically and synced to disk before it
    // returns. Fails with a readable description; no file is left behind then. Names, artists,
    // albums and lengths are written as given, except that each character ending a line (CR, LF,
    // VT, FF, U+0085, U+2028, U+2029) becomes "␤" (U+2424), so every subject keeps its one row.
    // An issue time outside years 1 to 9999 leaves the date out of the warrant line. Temporary
    // rolls abandoned by writes that never finished are removed first.
    [[nodiscard]] static Expected<MortuaryRoll, QString> write(const QList<CondemnedTrack> &condemned,
                                                               std::optional<QDateTime> byWarrant,
                                                               const QDateTime &at, const RollWording &wording = {});
    // The same roll for the given rows of a roster, in their order, without a list of their own.
    [[nodiscard]] static Expected<MortuaryRoll, QString> write(const QList<CondemnedTrack> &roster,
                                                               const QList<int> &rows,
                                                               std::optional<QDateTime> byWarrant,
                                                               const QDateTime &at, const RollWording &wording = {});

    // Never fails outwardly and never truncates; a removed file stays removed. A reason is written
    // on its one line, like the names.
    void appendDisposition(const Disposition &disposition) const;

    // The absolute path of the roll file.
    [[nodiscard]] QString fileURL() const { return m_fileURL; }

private:
    explicit MortuaryRoll(QString fileURL) : m_fileURL(std::move(fileURL)) {}
    QString m_fileURL;
};
