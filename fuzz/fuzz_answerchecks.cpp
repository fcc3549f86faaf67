// The court's answer as the office checks it beyond libcurl: the head handed over a line at a
// time, as curl hands it (interim answers and folds included), then the body in pieces and the
// trailers. What the checks decide is compared with a plain reading of the same rules over the
// whole head at once, and the bounds are held.
#include "court/AnswerChecks.h"

#include <QByteArray>
#include <QList>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

using Verdict = AnswerChecks::Verdict;

[[noreturn]] void impossible(const char *what)
{
    std::fprintf(stderr, "impossible: %s\n", what);
    std::abort();
}

void check(bool holds, const char *what)
{
    if (!holds)
        impossible(what);
}

QByteArrayView withoutLineEnd(QByteArrayView line)
{
    if (line.endsWith('\n'))
        line.chop(1);
    if (line.endsWith('\r'))
        line.chop(1);
    return line;
}

bool plainText(QByteArrayView text)
{
    for (const char c : text) {
        if ((uchar(c) < 0x20 && c != '\t') || uchar(c) == 0x7f)
            return false;
    }
    return true;
}

bool plainName(QByteArrayView name)
{
    static constexpr QByteArrayView separators("\"(),/:;<=>?@[\\]{}");
    return !name.isEmpty() && std::all_of(name.begin(), name.end(), [](char c) {
        return uchar(c) > 0x20 && uchar(c) < 0x7f && !separators.contains(c);
    });
}

bool plainDigits(QByteArrayView text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The rules read plainly, over whole messages: what the final head says, or that it is not HTTP.
// lines are the head's lines without their ends, up to and including the final blank one.
struct Plain
{
    bool notHttp = false;
    int status = 0;
    bool tooLarge = false;
};

Plain plainReading(const QList<QByteArray> &lines)
{
    qsizetype at = 0;
    while (at < lines.size()) {
        const QByteArray &first = lines.at(at++);
        const bool shaped = first.size() >= 12 && first.startsWith("HTTP/1.") && plainDigits(first.mid(7, 1))
            && first.at(8) == ' ' && plainDigits(first.mid(9, 3)) && (first.size() == 12 || first.at(12) == ' ')
            && plainText(first);
        const int status = shaped ? first.mid(9, 3).toInt() : 0;
        if (!shaped || status < 100 || status > 599 || status == 101)
            return {true};
        // Folds joined first, then each field read.
        QList<QByteArray> fields;
        while (at < lines.size() && !lines.at(at).isEmpty()) {
            const QByteArray &line = lines.at(at++);
            if (line.front() == ' ' || line.front() == '\t') {
                if (fields.isEmpty() || !plainText(line))
                    return {true};
                fields.last() += ' ' + line.trimmed();
            } else {
                fields.append(line);
            }
        }
        // A field is whole once a line that does not continue it follows.
        const bool whole = at < lines.size();
        qint64 length = -1;
        int chunked = 0;
        for (qsizetype i = 0; i < fields.size() - (whole ? 0 : 1); ++i) {
            const auto &field = fields.at(i);
            const auto colon = field.indexOf(':');
            if (colon <= 0 || !plainName(field.left(colon)) || !plainText(field))
                return {true};
            const auto name = field.left(colon).toLower();
            const auto value = field.mid(colon + 1).trimmed();
            if (name == "content-length") {
                if (!plainDigits(value))
                    return {true};
                const qint64 number = value.size() > 15 ? AnswerChecks::bodyLimit + 1 : value.toLongLong();
                if (length >= 0 && length != number)
                    return {true};
                length = number;
            } else if (name == "transfer-encoding") {
                if (value.toLower() != "chunked" || ++chunked > 1)
                    return {true};
            }
        }
        if (!whole)
            return {}; // the head goes on past what was read
        ++at; // its blank line
        if (status < 200)
            continue;
        if (chunked && length >= 0)
            return {true};
        return {false, status, !chunked && status != 204 && status != 304 && length > AnswerChecks::bodyLimit};
    }
    return {};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArrayView input(reinterpret_cast<const char *>(data), qsizetype(size));
    AnswerChecks checks;
    QList<QByteArray> lines;
    qsizetype headBytes = 0;
    // The head, a line at a time up to its line feed.
    while (!input.isEmpty() && checks.verdict() == Verdict::Reading && !checks.headEnded()) {
        const auto end = input.indexOf('\n');
        const auto line = end < 0 ? input : input.first(end + 1);
        input = input.sliced(line.size());
        headBytes += line.size();
        lines.append(withoutLineEnd(line).toByteArray());
        checks.headerLine(line);
        check(checks.verdict() != Verdict::Reading || headBytes <= AnswerChecks::headLimit, "a head past its bound read on");
    }
    if (checks.verdict() == Verdict::Broken)
        check(headBytes > AnswerChecks::headLimit, "a head within its bound refused as broken");
    if (headBytes <= AnswerChecks::headLimit) {
        const auto plain = plainReading(lines);
        check(plain.notHttp == (checks.verdict() == Verdict::NotHttp), "the verdict on the head differs from the plain reading");
        if (checks.headEnded() || checks.verdict() == Verdict::TooLarge) {
            check(checks.status() == plain.status, "the status differs from the plain reading");
            check(plain.tooLarge == (checks.verdict() == Verdict::TooLarge), "a length past the bound missed");
        }
    }
    if (checks.headEnded() || checks.verdict() == Verdict::TooLarge)
        check(checks.status() >= 200 && checks.status() <= 599, "a final status outside 200 to 599");
    if (!checks.headEnded())
        return 0;

    // The body up to a NUL NUL, if any, in pieces of a size the first byte gives; then trailers.
    const auto marker = input.indexOf(QByteArrayView("\0\0", 2));
    auto body = marker < 0 ? input : input.first(marker);
    auto trailers = marker < 0 ? QByteArrayView() : input.sliced(marker + 2);
    const qsizetype piece = body.isEmpty() ? 1 : 1 + uchar(body.front()) * 37;
    qsizetype taken = 0;
    while (!body.isEmpty() && checks.verdict() == Verdict::Reading) {
        const auto next = body.first(std::min(piece, body.size()));
        body = body.sliced(next.size());
        taken += next.size();
        checks.bodyBytes(next);
    }
    while (!trailers.isEmpty() && checks.verdict() == Verdict::Reading) {
        const auto end = trailers.indexOf('\n');
        const auto line = end < 0 ? trailers : trailers.first(end + 1);
        trailers = trailers.sliced(line.size());
        checks.headerLine(line);
    }
    if (checks.verdict() == Verdict::Reading) {
        const auto whole = checks.takeBody();
        check(whole.size() == taken, "the body lost or gained bytes");
        check(whole.size() <= AnswerChecks::bodyLimit, "a body past its bound");
    } else {
        check(checks.verdict() != Verdict::TooLarge || taken > 0, "a body refused before any of it came");
    }
    return 0;
}
