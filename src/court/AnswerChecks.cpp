#include "court/AnswerChecks.h"

#include <algorithm>

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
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

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

} // namespace

AnswerChecks::Verdict AnswerChecks::headerLine(QByteArrayView line)
{
    if (m_verdict != Verdict::Reading)
        return m_verdict;
    m_headBytes += line.size();
    if (m_headBytes > headLimit)
        return decide(Verdict::Broken);
    if (line.endsWith('\n'))
        line.chop(1);
    if (line.endsWith('\r'))
        line.chop(1);
    switch (m_phase) {
    case Phase::StatusLine:
        statusLine(line);
        break;
    case Phase::Headers:
        if (line.isEmpty()) {
            settleField();
            if (m_verdict == Verdict::Reading)
                endHead();
        } else if (isBlank(line.front())) {
            // A fold continues the field before it; right after the status line there is none.
            if (m_field.isEmpty() || !isFieldText(line))
                return decide(Verdict::NotHttp);
            m_field += ' ';
            m_field += line.trimmed();
        } else {
            settleField();
            m_field = line.toByteArray();
        }
        break;
    case Phase::Body:
        // Trailer fields are read past, but count against the head's bound.
        if (!isFieldText(line))
            decide(Verdict::NotHttp);
        break;
    }
    return m_verdict;
}

AnswerChecks::Verdict AnswerChecks::bodyBytes(QByteArrayView bytes)
{
    if (m_verdict != Verdict::Reading)
        return m_verdict;
    if (m_phase != Phase::Body)
        return decide(Verdict::NotHttp);
    if (m_body.size() + bytes.size() > bodyLimit)
        return decide(Verdict::TooLarge);
    m_body.append(bytes);
    return m_verdict;
}

void AnswerChecks::chunkPastTheBound()
{
    if (headEnded())
        decide(Verdict::TooLarge);
}

void AnswerChecks::statusLine(QByteArrayView line)
{
    // "HTTP/1.x NNN", then a space before the reason or the line's end.
    static constexpr QByteArrayView shape("HTTP/1.# ###");
    if (line.size() < shape.size() || (line.size() > shape.size() && line.at(shape.size()) != ' ')
        || !isFieldText(line)) {
        decide(Verdict::NotHttp);
        return;
    }
    for (qsizetype i = 0; i < shape.size(); ++i) {
        const char c = line.at(i);
        if (shape.at(i) == '#' ? !isDigit(c) : c != shape.at(i)) {
            decide(Verdict::NotHttp);
            return;
        }
    }
    m_status = line.sliced(9, 3).toInt();
    // Nothing here asked to switch protocols.
    if (m_status < 100 || m_status > 599 || m_status == 101) {
        decide(Verdict::NotHttp);
        return;
    }
    m_contentLength = -1;
    m_chunked = false;
    m_field.clear();
    m_phase = Phase::Headers;
}

void AnswerChecks::settleField()
{
    if (m_field.isEmpty())
        return;
    const auto field = std::exchange(m_field, {});
    const auto colon = field.indexOf(':');
    if (colon <= 0 || !std::all_of(field.cbegin(), field.cbegin() + colon, isNameChar) || !isFieldText(field)) {
        decide(Verdict::NotHttp);
        return;
    }
    const auto name = QByteArrayView(field).first(colon);
    const auto value = field.mid(colon + 1).trimmed();
    if (sameName(name, "content-length")) {
        if (value.isEmpty() || !std::all_of(value.begin(), value.end(), isDigit)) {
            decide(Verdict::NotHttp);
            return;
        }
        // Any length of more digits than this is past the body's bound anyway.
        const qint64 length = value.size() > 15 ? qint64(bodyLimit) + 1 : value.toLongLong();
        if (m_contentLength >= 0 && m_contentLength != length) {
            decide(Verdict::NotHttp);
            return;
        }
        m_contentLength = length;
    } else if (sameName(name, "transfer-encoding")) {
        // Chunked is the only coding the office reads; an answer in any other it cannot take.
        if (m_chunked || value.compare("chunked", Qt::CaseInsensitive) != 0) {
            decide(Verdict::NotHttp);
            return;
        }
        m_chunked = true;
    }
}

void AnswerChecks::endHead()
{
    if (m_status < 200) {
        // An interim answer: the final one follows.
        m_phase = Phase::StatusLine;
        return;
    }
    // Both framings at once is how answers are smuggled: refused.
    if (m_chunked && m_contentLength >= 0) {
        decide(Verdict::NotHttp);
        return;
    }
    m_phase = Phase::Body;
    if (m_status == 204 || m_status == 304)
        return;
    if (!m_chunked && m_contentLength > bodyLimit) {
        decide(Verdict::TooLarge);
    } else if (!m_chunked && m_contentLength >= 0) {
        m_body.reserve(m_contentLength);
    } else {
        // Room for the whole bound at once: growing step by step would copy the body each time
        // and, near the bound, hold it twice. Pages never written to cost no memory.
        m_body.reserve(bodyLimit);
    }
}

AnswerChecks::Verdict AnswerChecks::decide(Verdict verdict)
{
    m_verdict = verdict;
    m_field.clear();
    m_body = QByteArray();
    return verdict;
}
