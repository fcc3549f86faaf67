#pragma once

#include <QString>
#include <optional>

// Real music folders made from nothing: short silences written as WAV files and tagged with
// TagLib, and a sample folder with The Block's playlist, for trying the office on files.
class SampleFolder
{
public:
    struct Track
    {
        QString title;
        std::optional<QString> artist; // none: the file carries no artist
        QString album;
        int year = 0;
        int seconds = 1; // of silence
    };

    // Each gives what went wrong, or nothing when it was done.

    // Writes a tagged audio file of silence at path (its folders made as needed), replacing any.
    [[nodiscard]] static std::optional<QString> writeTrack(const QString &path, const Track &track);
    // Changes the title and artist tags of the file at path.
    [[nodiscard]] static std::optional<QString> retag(const QString &path, const QString &title,
                                                               const std::optional<QString> &artist);
    // Makes a sample music folder at path: a few tagged files (accented names, one without an
    // artist) and "The Block.m3u8" listing most of them. The folder must be empty or missing.
    [[nodiscard]] static std::optional<QString> create(const QString &path);
};
