#pragma once

#include <QString>
#include <optional>

// One track of the stand-in library. Music may lack any of its fields but the persistent ID.
struct LibraryTrack
{
    QString persistentID;
    std::optional<QString> name;
    std::optional<QString> artist;
    std::optional<QString> album;
    std::optional<qint32> year;
    std::optional<double> duration; // seconds

    // The length as Music displays it: m:ss, or h:mm:ss from an hour on; none without a duration.
    [[nodiscard]] std::optional<QString> timeText() const;
    [[nodiscard]] static QString timeText(double seconds);
    // The duration in whole seconds as the time text shows it (rounded; 0 for nonsense).
    [[nodiscard]] static qint64 wholeSeconds(double seconds);
    [[nodiscard]] static QString timeTextOfWholeSeconds(qint64 total);
};
