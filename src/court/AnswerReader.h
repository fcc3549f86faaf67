#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <utility>

// Reads one HTTP/1.x answer as its bytes arrive, within fixed bounds: the status line and headers
// (interim 1xx answers and chunk trailers included) may take 64 KiB in all, the body 16 MiB. A
// court that sends more is known as soon as the bound is passed, never after the whole of it.
class AnswerReader
{
public:
    static constexpr qsizetype headLimit = 64 * 1024;
    static constexpr qsizetype bodyLimit = 16 * 1024 * 1024;
    // A chunk-size line is a number with perhaps an extension: anything longer is not one.
    static constexpr qsizetype chunkLineLimit = 4 * 1024;

    enum class Progress
    {
        More,     // nothing decided yet
        Whole,    // status, headers and body all read
        TooLarge, // a valid status, then a body past the limit
        NotHttp,  // bytes that break HTTP's grammar
        Broken,   // cut short, or a line past its limit: the answer never arrived whole
    };

    // Takes the next bytes of the line. Once the answer is decided, later bytes are ignored.
    Progress take(QByteArrayView bytes);
    // The court has closed the line: an answer delimited by the close ends here; any other is
    // cut short.
    Progress closed();

    [[nodiscard]] Progress progress() const { return m_progress; }
    // The final status, once the status line is read (0 before).
    [[nodiscard]] int status() const { return m_status; }
    [[nodiscard]] QByteArray takeBody() { return std::exchange(m_body, {}); }

private:
    enum class Phase
    {
        StatusLine,
        Headers,
        Length,     // a body of a known length
        UntilClose, // a body that ends with the connection
        ChunkSize,
        ChunkData,
        ChunkEnd,
        Trailers,
        Done,
    };

    enum class Line
    {
        Partial,
        Whole,   // in m_line, without its CR LF
        TooLong, // past limit bytes, line end included
    };

    // Collects a line up to its LF from the front of bytes.
    Line collectLine(QByteArrayView &bytes, qsizetype limit, bool countsAsHead);
    void statusLine();
    void headerLine();
    void contentLength(const QByteArray &value);
    void transferEncoding(const QByteArray &value);
    void headEnded();
    void chunkSizeLine();
    void takeBodyBytes(QByteArrayView &bytes);
    void reserveForUnknownLength();
    void decide(Progress progress);
    [[nodiscard]] bool mayBeStatusLine() const;

    Phase m_phase = Phase::StatusLine;
    Progress m_progress = Progress::More;
    QByteArray m_line;
    bool m_lineDone = false;
    qsizetype m_headBytes = 0;
    int m_status = 0;
    qint64 m_contentLength = -1;
    bool m_chunked = false;
    qint64 m_left = 0;
    QByteArray m_body;
};
