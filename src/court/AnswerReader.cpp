#include "court/AnswerReader.h"

#include <algorithm>

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

int hexValue(char c)
{
    if (isDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A header name's characters (RFC 9110's tchar).
bool isNameChar(char c)
{
    const auto u = uchar(c);
    if (u >= 0x80 || u <= 0x20 || u == 0x7f)
        return false;
    return !QByteArrayView("\"(),/:;<=>?@[\\]{}").contains(c);
}

// Text a field value or reason may hold: anything but control characters, tab excepted.
bool isFieldText(QByteArrayView text)
{
    return std::none_of(text.begin(), text.end(), [](char c) {
        const auto u = uchar(c);
        return (u < 0x20 && c != '\t') || u == 0x7f;
    });
}

bool sameName(QByteArrayView a, QByteArrayView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

AnswerReader::Progress AnswerReader::take(QByteArrayView bytes)
{
    while (m_progress == Progress::More && !bytes.isEmpty()) {
        switch (m_phase) {
        case Phase::StatusLine: {
            const auto line = collectLine(bytes, headLimit, true);
            if (!mayBeStatusLine())
                decide(Progress::NotHttp);
            else if (line == Line::TooLong)
                decide(Progress::Broken);
            else if (line == Line::Whole)
                statusLine();
            break;
        }
        case Phase::Headers:
            if (const auto line = collectLine(bytes, headLimit, true); line == Line::TooLong)
                decide(Progress::Broken);
            else if (line == Line::Whole)
                headerLine();
            break;
        case Phase::Length:
            takeBodyBytes(bytes);
            if (m_left == 0)
                decide(Progress::Whole);
            break;
        case Phase::UntilClose:
            if (m_body.size() + bytes.size() > bodyLimit) {
                decide(Progress::TooLarge);
                break;
            }
            m_body.append(bytes);
            bytes = {};
            break;
        case Phase::ChunkSize:
            if (const auto line = collectLine(bytes, chunkLineLimit, false); line == Line::TooLong)
                decide(Progress::Broken);
            else if (line == Line::Whole)
                chunkSizeLine();
            break;
        case Phase::ChunkData:
            takeBodyBytes(bytes);
            if (m_left == 0)
                m_phase = Phase::ChunkEnd;
            break;
        case Phase::ChunkEnd:
            // Nothing but the line end may follow a chunk's data.
            if (const auto line = collectLine(bytes, 2, false); line == Line::TooLong)
                decide(Progress::NotHttp);
            else if (line == Line::Whole && !m_line.isEmpty())
                decide(Progress::NotHttp);
            else if (line == Line::Whole)
                m_phase = Phase::ChunkSize;
            break;
        case Phase::Trailers:
            // Trailer fields are read past, but count against the head's bound.
            if (const auto line = collectLine(bytes, headLimit, true); line == Line::TooLong)
                decide(Progress::Broken);
            else if (line == Line::Whole && m_line.isEmpty())
                decide(Progress::Whole);
            else if (line == Line::Whole && !isFieldText(m_line))
                decide(Progress::NotHttp);
            break;
        case Phase::Done:
            return m_progress;
        }
    }
    return m_progress;
}

AnswerReader::Progress AnswerReader::closed()
{
    if (m_progress == Progress::More)
        decide(m_phase == Phase::UntilClose ? Progress::Whole : Progress::Broken);
    return m_progress;
}

AnswerReader::Line AnswerReader::collectLine(QByteArrayView &bytes, qsizetype limit, bool countsAsHead)
{
    if (m_lineDone) {
        m_line.clear();
        m_lineDone = false;
    }
    const auto end = bytes.indexOf('\n');
    const auto piece = end < 0 ? bytes : bytes.first(end + 1);
    const bool tooLong = m_line.size() + piece.size() > limit
        || (countsAsHead && m_headBytes + piece.size() > headLimit);
    if (tooLong) {
        // Enough of it is kept to tell a status line from noise.
        m_line.append(piece.first(std::min<qsizetype>(piece.size(), std::max<qsizetype>(0, 16 - m_line.size()))));
        bytes = {};
        return Line::TooLong;
    }
    bytes = bytes.sliced(piece.size());
    if (countsAsHead)
        m_headBytes += piece.size();
    m_line.append(piece);
    if (end < 0)
        return Line::Partial;
    m_line.chop(1);
    if (m_line.endsWith('\r'))
        m_line.chop(1);
    m_lineDone = true;
    return Line::Whole;
}

bool AnswerReader::mayBeStatusLine() const
{
    // "HTTP/1.x NNN", then a space before the reason or the line's end.
    static constexpr QByteArrayView shape("HTTP/1.# ###");
    const auto known = std::min(m_line.size(), shape.size());
    for (qsizetype i = 0; i < known; ++i) {
        const char c = m_line.at(i);
        if (shape.at(i) == '#' ? !isDigit(c) : c != shape.at(i))
            return false;
    }
    if (m_line.size() <= shape.size())
        return true;
    const char next = m_line.at(shape.size());
    return next == ' ' || next == '\r' || next == '\n';
}

void AnswerReader::statusLine()
{
    // The line is whole: its start was checked as it came.
    if (m_line.size() < 12 || !isFieldText(m_line)) {
        decide(Progress::NotHttp);
        return;
    }
    m_status = m_line.mid(9, 3).toInt();
    if (m_status < 100 || m_status > 599) {
        decide(Progress::NotHttp);
        return;
    }
    m_contentLength = -1;
    m_chunked = false;
    m_phase = Phase::Headers;
}

void AnswerReader::headerLine()
{
    if (m_line.isEmpty()) {
        headEnded();
        return;
    }
    const auto colon = m_line.indexOf(':');
    // A line folded onto the one before is obsolete and refused, as is a name with odd characters.
    if (colon <= 0 || !std::all_of(m_line.cbegin(), m_line.cbegin() + colon, isNameChar) || !isFieldText(m_line)) {
        decide(Progress::NotHttp);
        return;
    }
    const auto name = QByteArrayView(m_line).first(colon);
    const auto value = m_line.mid(colon + 1).trimmed();
    if (sameName(name, "content-length"))
        contentLength(value);
    else if (sameName(name, "transfer-encoding"))
        transferEncoding(value);
}

void AnswerReader::contentLength(const QByteArray &value)
{
    if (value.isEmpty() || !std::all_of(value.begin(), value.end(), isDigit)) {
        decide(Progress::NotHttp);
        return;
    }
    // Any length of more digits than this is past the body's bound anyway.
    const qint64 length = value.size() > 15 ? qint64(bodyLimit) + 1 : value.toLongLong();
    if (m_contentLength >= 0 && m_contentLength != length) {
        decide(Progress::NotHttp);
        return;
    }
    m_contentLength = length;
}

void AnswerReader::transferEncoding(const QByteArray &value)
{
    // Chunked is the only coding the office reads; an answer in any other it cannot take.
    if (m_chunked || value.compare("chunked", Qt::CaseInsensitive) != 0) {
        decide(Progress::NotHttp);
        return;
    }
    m_chunked = true;
}

void AnswerReader::headEnded()
{
    if (m_status < 200) {
        // An interim answer: the final one follows. Nothing here asked to switch protocols.
        if (m_status == 101)
            decide(Progress::NotHttp);
        else
            m_phase = Phase::StatusLine;
        return;
    }
    // Both framings at once is how answers are smuggled: refused.
    if (m_chunked && m_contentLength >= 0) {
        decide(Progress::NotHttp);
    } else if (m_status == 204 || m_status == 304) {
        decide(Progress::Whole);
    } else if (m_chunked) {
        reserveForUnknownLength();
        m_phase = Phase::ChunkSize;
    } else if (m_contentLength > bodyLimit) {
        decide(Progress::TooLarge);
    } else if (m_contentLength == 0) {
        decide(Progress::Whole);
    } else if (m_contentLength > 0) {
        m_body.reserve(m_contentLength);
        m_left = m_contentLength;
        m_phase = Phase::Length;
    } else {
        reserveForUnknownLength();
        m_phase = Phase::UntilClose;
    }
}

void AnswerReader::chunkSizeLine()
{
    qsizetype digits = 0;
    qint64 size = 0;
    for (; digits < m_line.size() && hexValue(m_line.at(digits)) >= 0; ++digits) {
        // Past the bound the exact size no longer matters; it only must not overflow.
        if (size <= bodyLimit)
            size = size * 16 + hexValue(m_line.at(digits));
    }
    const auto rest = QByteArrayView(m_line).sliced(digits).trimmed();
    if (digits == 0 || (!rest.isEmpty() && !rest.startsWith(';')) || !isFieldText(rest)) {
        decide(Progress::NotHttp);
        return;
    }
    if (size == 0) {
        m_phase = Phase::Trailers;
    } else if (m_body.size() + size > bodyLimit) {
        decide(Progress::TooLarge);
    } else {
        m_left = size;
        m_phase = Phase::ChunkData;
    }
}

void AnswerReader::takeBodyBytes(QByteArrayView &bytes)
{
    const auto size = std::min<qint64>(m_left, bytes.size());
    m_body.append(bytes.first(size));
    bytes = bytes.sliced(size);
    m_left -= size;
}

void AnswerReader::reserveForUnknownLength()
{
    // Room for the whole bound at once: growing step by step would copy the body each time and,
    // near the bound, hold it twice. Pages never written to cost no memory.
    m_body.reserve(bodyLimit);
}

void AnswerReader::decide(Progress progress)
{
    m_progress = progress;
    m_phase = Phase::Done;
    m_line.clear();
    if (progress == Progress::Whole)
        m_body.squeeze();
    else
        m_body = QByteArray();
}
