#pragma once

#include <QString>
#include <optional>

// What an audio file's tags and stream say of it, read with TagLib.
struct FileTags
{
    QString title;  // empty when the file has none
    QString artist;
    QString album;
    int year = 0;                 // 0: none
    std::optional<qint64> seconds; // the length, rounded to whole seconds; none when unknown
};

class TagReader
{
public:
    // The tags of the file at path; none when TagLib cannot read it as audio.
    [[nodiscard]] static std::optional<FileTags> read(const QString &path);
};
