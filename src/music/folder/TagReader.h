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

// Reads tags read-only, of every container TagLib knows, chosen by the name's extension as
// players choose, else by the content; a WAV's RIFF INFO and an AIFF's own text chunks speak
// when the file carries no ID3 tag.
class TagReader
{
public:
    // The tags of the file at path; none when TagLib cannot read it as audio.
    [[nodiscard]] static std::optional<FileTags> read(const QString &path);
    // The tags of the file open at this descriptor (which stays open and is never written),
    // its name giving the container's kind.
    [[nodiscard]] static std::optional<FileTags> read(int fd, const QString &fileName);
};
