#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <utility>

// What the office checks of an answer beyond what libcurl does, as curl hands the answer over:
// the head one line at a time (interim 1xx answers and chunk trailers included), then the body,
// already unchunked. The head may take 64 KiB in all and the body 16 MiB, both counted as they
// arrive. The head's grammar is the strict one the office has always held courts to: a status
// line of HTTP/1.x with a status of 100 to 599, header names of token characters, no control
// character in a value, one Content-Length at most and only chunked as a transfer coding, never
// both framings at once; a line folded onto the one before is read as one line, its fold a space
// (RFC 9112 §5.2). Curl takes much of that more loosely, and an answer cut off in its head as
// whole: an answer is one only once headEnded().
class AnswerChecks
{
public:
    static constexpr qsizetype headLimit = 64 * 1024;
    static constexpr qsizetype bodyLimit = 16 * 1024 * 1024;

    enum class Verdict
    {
        Reading,  // nothing against the answer so far
        NotHttp,  // bytes that break HTTP's grammar
        TooLarge, // a valid head, then a body past its bound
        Broken,   // the head past its bound: the answer never arrived whole
    };

    // One line of the head, or of the trailers after the body, with its line end.
    Verdict headerLine(QByteArrayView line);
    // The next bytes of the body.
    Verdict bodyBytes(QByteArrayView bytes);
    // A chunk size longer than any number the body's bound allows (curl's own word on it).
    void chunkPastTheBound();

    [[nodiscard]] Verdict verdict() const { return m_verdict; }
    // The final answer's head has ended with its blank line, and nothing was against it.
    [[nodiscard]] bool headEnded() const { return m_phase == Phase::Body && m_verdict == Verdict::Reading; }
    // The final status once its status line is read (0 before); kept for an answer too large.
    [[nodiscard]] int status() const { return m_status; }
    [[nodiscard]] QByteArray takeBody()
    {
        m_body.squeeze();
        return std::exchange(m_body, {});
    }

private:
    enum class Phase
    {
        StatusLine,
        Headers,
        Body, // and the trailers after it
    };

    void statusLine(QByteArrayView line);
    void headerField(QByteArrayView line);
    // The field held back until the next line shows whether it continues.
    void settleField();
    void endHead();
    Verdict decide(Verdict verdict);

    Phase m_phase = Phase::StatusLine;
    Verdict m_verdict = Verdict::Reading;
    qsizetype m_headBytes = 0;
    int m_status = 0;
    QByteArray m_field; // name, colon and value, folds replaced by a space
    qint64 m_contentLength = -1;
    bool m_chunked = false;
    QByteArray m_body;
};
