#include "court/UnicodeText.h"

#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>
#include <unicode/utext.h>

#include <limits>
#include <memory>
#include <vector>

namespace {

// White_Space among the ASCII characters: TAB, LF, VT, FF, CR and the blank (not U+001C..U+001F).
constexpr bool isAsciiWhite(char16_t c)
{
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

bool isAscii(QStringView text)
{
    char16_t seen = 0;
    for (const QChar c : text)
        seen |= c.unicode();
    return seen < 0x80;
}

// Most names are plain ASCII: lower-case and collapse them by hand. ASCII has no combining marks
// and no clusters beyond CR LF, and is its own NFC.
void appendAscii(QString &out, QStringView text)
{
    const qsizetype start = out.size();
    out.resize(start + text.size());
    char16_t *const begin = reinterpret_cast<char16_t *>(out.data()) + start;
    char16_t *end = begin;
    bool blankDue = false;
    for (const QChar qc : text) {
        const char16_t c = qc.unicode();
        if (isAsciiWhite(c)) {
            blankDue = end != begin;
            continue;
        }
        if (blankDue) {
            *end++ = u' ';
            blankDue = false;
        }
        *end++ = (c >= u'A' && c <= u'Z') ? char16_t(c + (u'a' - u'A')) : c;
    }
    out.resize(start + (end - begin));
}

// The ICU objects are costly to make, so each thread keeps its own, with its scratch buffer.
struct Tools
{
    std::unique_ptr<icu::BreakIterator> clusters;
    std::vector<UChar> lowered;

    Tools()
    {
        UErrorCode status = U_ZERO_ERROR;
        clusters.reset(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status))
            clusters.reset();
    }
};

Tools &tools()
{
    thread_local Tools instance;
    return instance;
}

// Full lower-case mapping under the root locale, so "İ" becomes "i̇" whatever the user's language.
int32_t lowerInto(std::vector<UChar> &buffer, QStringView text)
{
    const auto *source = reinterpret_cast<const UChar *>(text.utf16());
    const auto length = int32_t(text.size());
    if (buffer.size() < size_t(length) + 16)
        buffer.resize(size_t(length) + 16);
    UErrorCode status = U_ZERO_ERROR;
    int32_t written = u_strToLower(buffer.data(), int32_t(buffer.size()), source, length, "", &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        buffer.resize(size_t(written));
        status = U_ZERO_ERROR;
        written = u_strToLower(buffer.data(), int32_t(buffer.size()), source, length, "", &status);
    }
    return U_FAILURE(status) ? -1 : written;
}

bool isWhite(UChar32 c)
{
    return c < 0x80 ? isAsciiWhite(char16_t(c)) : bool(u_isUWhiteSpace(c));
}

// Only a Prepend before it or an extending mark after it can make a white-space code point part
// of a larger user-perceived character; anywhere else it is a character of its own.
bool mayJoinLeft(UChar32 c)
{
    return u_getIntPropertyValue(c, UCHAR_GRAPHEME_CLUSTER_BREAK) == U_GCB_PREPEND;
}

bool mayJoinRight(UChar32 c)
{
    const auto kind = u_getIntPropertyValue(c, UCHAR_GRAPHEME_CLUSTER_BREAK);
    return kind == U_GCB_EXTEND || kind == U_GCB_ZWJ || kind == U_GCB_SPACING_MARK;
}

// The common case, without segmenting: every white-space code point stands alone, so the pieces
// lie between them. Answers false, having appended nothing, when a cluster could join one to a
// neighbour; the caller then walks the clusters.
bool appendFlattenedPlain(QString &out, const UChar *text, int32_t length)
{
    const qsizetype start = out.size();
    out.resize(start + length); // flattening never lengthens
    char16_t *const begin = reinterpret_cast<char16_t *>(out.data()) + start;
    char16_t *end = begin;
    bool blankDue = false;
    UChar32 previous = -1;
    for (int32_t at = 0; at < length;) {
        const int32_t from = at;
        UChar32 c;
        U16_NEXT(text, at, length, c);
        if (!isWhite(c)) {
            if (blankDue) {
                *end++ = u' ';
                blankDue = false;
            }
            for (int32_t i = from; i < at; ++i)
                *end++ = text[i];
        } else {
            UChar32 next = -1;
            if (at < length)
                U16_GET(text, 0, at, length, next);
            if ((previous >= 0 && mayJoinLeft(previous)) || (next >= 0 && mayJoinRight(next))) {
                out.resize(start);
                return false;
            }
            blankDue = end != begin;
        }
        previous = c;
    }
    out.resize(start + (end - begin));
    return true;
}

// Appends the pieces between white-space clusters of `text`, one blank between two pieces.
void appendFlattened(QString &out, const UChar *text, int32_t length, icu::BreakIterator *clusters)
{
    const qsizetype start = out.size();
    bool blankDue = false;
    auto take = [&](int32_t from, int32_t to) {
        UChar32 first;
        int32_t at = from;
        U16_NEXT(text, at, length, first);
        if (u_isUWhiteSpace(first)) {
            blankDue = out.size() != start;
            return;
        }
        if (blankDue) {
            out.append(QChar(u' '));
            blankDue = false;
        }
        out.append(QStringView(text + from, to - from));
    };

    if (!clusters) {
        // Without segmentation data, code points are the nearest thing to clusters.
        for (int32_t from = 0, to = 0; from < length; from = to) {
            U16_FWD_1(text, to, length);
            take(from, to);
        }
        return;
    }
    UErrorCode status = U_ZERO_ERROR;
    UText ut = UTEXT_INITIALIZER;
    utext_openUChars(&ut, text, length, &status);
    clusters->setText(&ut, status);
    int32_t from = clusters->first();
    for (int32_t to = clusters->next(); to != icu::BreakIterator::DONE; from = to, to = clusters->next())
        take(from, to);
    utext_close(&ut);
}

// Brings what was appended since `start` into NFC, so precomposed and combining forms agree.
void normaliseTail(QString &out, qsizetype start)
{
    const icu::UnicodeString tail(false, reinterpret_cast<const UChar *>(out.utf16()) + start,
                                  int32_t(out.size() - start));
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2 *nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status) || nfc->spanQuickCheckYes(tail, status) == tail.length() || U_FAILURE(status))
        return;
    const icu::UnicodeString normal = nfc->normalize(tail, status);
    if (U_FAILURE(status))
        return;
    out.resize(start);
    out.append(QStringView(normal.getBuffer(), normal.length()));
}

} // namespace

namespace UnicodeText {

void appendLowerFlattened(QString &out, QStringView text)
{
    if (isAscii(text)) {
        appendAscii(out, text);
        return;
    }
    if (text.size() > std::numeric_limits<int32_t>::max() / 4) {
        // Beyond what ICU addresses; Qt's simple mapping is the closest it can do.
        out.append(text.toString().toLower().simplified());
        return;
    }
    Tools &t = tools();
    const int32_t length = lowerInto(t.lowered, text);
    const qsizetype start = out.size();
    const UChar *lowered = t.lowered.data();
    int32_t loweredLength = length;
    if (length < 0) {
        lowered = reinterpret_cast<const UChar *>(text.utf16());
        loweredLength = int32_t(text.size());
    }
    if (!appendFlattenedPlain(out, lowered, loweredLength))
        appendFlattened(out, lowered, loweredLength, t.clusters.get());
    normaliseTail(out, start);
}

} // namespace UnicodeText
