#include "roll/MortuaryRoll.h"

#include "roll/RollLog.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <charconv>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// A file-size limit must fail a write with EFBIG, which the roll reports, rather than kill the
// office before anything can be said. Only the default is replaced: a handler someone chose stays.
void ignoreFileSizeSignal()
{
    struct sigaction current{};
    if (::sigaction(SIGXFSZ, nullptr, &current) != 0 || current.sa_handler != SIG_DFL
        || (current.sa_flags & SA_SIGINFO) != 0)
        return;
    struct sigaction ignore{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGXFSZ, &ignore, nullptr);
}

// At start-up of every program that can write a roll, so its other files are spared the signal too.
[[maybe_unused]] const bool fileSizeSignalIgnored = (ignoreFileSizeSignal(), true);

// Every character that ends a line, wherever it stands in an outside text, is written as this mark,
// so that no name can add a row, a disposition or an end to the roll.
constexpr char16_t lineMark = u'\u2424'; // SYMBOL FOR NEWLINE
constexpr std::string_view lineMarkUtf8 = "\xE2\x90\xA4";

constexpr bool breaksLine(char32_t c)
{
    // LF, VT, FF, CR; NEL; LINE SEPARATOR, PARAGRAPH SEPARATOR.
    return (c - 0x0A) < 4 || c == 0x85 || c == 0x2028 || c == 0x2029;
}

QString oneLine(QString text)
{
    for (auto &c : text)
        if (breaksLine(c.unicode()))
            c = QChar(lineMark);
    return text;
}

const QString heavyRule = QString(50, QChar(0x2550));
const QString lightRule = QString(50, QChar(0x2500));

// Dates are written in English whatever the user's language, in the user's time zone.
const char *const monthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                  "July",    "August",   "September", "October", "November", "December"};

QString twoDigits(int value)
{
    return QString::number(value).rightJustified(2, u'0');
}

// "2026-03-07 · 14.05.09", the stamp in the file's name.
QString fileStamp(const QDateTime &at)
{
    const auto local = at.toLocalTime();
    const auto date = local.date();
    const auto time = local.time();
    return QString::number(date.year()).rightJustified(4, u'0') + u'-' + twoDigits(date.month()) + u'-'
           + twoDigits(date.day()) + QStringLiteral(" · ") + twoDigits(time.hour()) + u'.' + twoDigits(time.minute())
           + u'.' + twoDigits(time.second());
}

// "7 March 2026 at 14:05", the date inside the roll.
QString prose(const QDateTime &at)
{
    const auto local = at.toLocalTime();
    const auto date = local.date();
    const auto time = local.time();
    const int month = date.month();
    const QString monthName = month >= 1 && month <= 12 ? QString::fromLatin1(monthNames[month - 1]) : QString();
    return QString::number(date.day()) + u' ' + monthName + u' ' + QString::number(date.year()).rightJustified(4, u'0')
           + QStringLiteral(" at ") + twoDigits(time.hour()) + u':' + twoDigits(time.minute());
}

// A date the roll can write as it is meant to read: a real day from year 1 to year 9999 here.
bool isWritableDate(const QDateTime &at)
{
    if (!at.isValid())
        return false;
    const auto local = at.toLocalTime();
    if (!local.isValid())
        return false;
    const int year = local.date().year();
    return year >= 1 && year <= 9999;
}

QString plural(qsizetype count, const char *word)
{
    return QString::number(count) + u' ' + QLatin1StringView(word) + (count == 1 ? QString() : QStringLiteral("s"));
}

// "%03d", without the cost of a format parser on every row.
void appendNumber(QString &out, qsizetype number)
{
    if (number >= 0 && number < 10)
        out += QStringLiteral("00");
    else if (number >= 0 && number < 100)
        out += u'0';
    out += QString::number(number);
}

// Writes UTF-8 straight into the roll's bytes: a roll may hold a whole library, and building one
// large QString first costs more than the write itself. A lone surrogate becomes U+FFFD.
class Utf8Cursor
{
public:
    explicit Utf8Cursor(char *at) : m_at(at) {}
    [[nodiscard]] char *at() const { return m_at; }

    void put(std::string_view text)
    {
        std::memcpy(m_at, text.data(), text.size());
        m_at += text.size();
    }
    void put(qint64 number) { m_at = std::to_chars(m_at, m_at + 24, number).ptr; }
    // "%03d"
    void putPadded(qint64 number)
    {
        if (number >= 0 && number < 10)
            put("00");
        else if (number >= 0 && number < 100)
            put("0");
        put(number);
    }
    // Fixed text, written as it is.
    void put(QStringView text) { putUtf16<false>(text); }
    // Outside text: verbatim but for the characters that end a line, which become the line mark.
    void putOneLine(QStringView text) { putUtf16<true>(text); }

    // At most three bytes for each UTF-16 unit; the line mark takes three too.
    static qsizetype room(QStringView text) { return text.size() * 3; }

private:
    static void putLineMark(char *&d)
    {
        std::memcpy(d, lineMarkUtf8.data(), lineMarkUtf8.size());
        d += lineMarkUtf8.size();
    }

    // Eight units as eight bytes when all of them are plain ASCII (and, for outside text, none
    // ends a line); otherwise nothing is written.
    template<bool oneLine>
    static bool copyPlain(const char16_t *s, char *d)
    {
#ifdef __SSE2__
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s));
        __m128i plain;
        if constexpr (oneLine) {
            // U+000E (after CR) to U+007F. The rarer controls below, line breaks among them, take
            // the path one unit at a time.
            const __m128i fromSO = _mm_sub_epi16(units, _mm_set1_epi16(0x0E));
            plain = _mm_cmpeq_epi16(_mm_subs_epu16(fromSO, _mm_set1_epi16(0x7F - 0x0E)), _mm_setzero_si128());
        } else {
            plain = _mm_cmpeq_epi16(_mm_and_si128(units, _mm_set1_epi16(-0x80)), _mm_setzero_si128());
        }
        if (_mm_movemask_epi8(plain) != 0xFFFF)
            return false;
        _mm_storel_epi64(reinterpret_cast<__m128i *>(d), _mm_packus_epi16(units, units));
#else
        quint64 low, high;
        std::memcpy(&low, s, 8);
        std::memcpy(&high, s + 4, 8);
        if ((low | high) & 0xFF80FF80FF80FF80ULL)
            return false;
        if constexpr (oneLine) {
            if (std::any_of(s, s + 8, [](char16_t unit) { return breaksLine(unit); }))
                return false;
        }
        for (int i = 0; i < 8; ++i)
            d[i] = char(s[i]);
#endif
        return true;
    }

    template<bool oneLine>
    void putUtf16(QStringView text)
    {
        // A local cursor: writes through char * could otherwise alias the member.
        char *d = m_at;
        const char16_t *s = text.utf16();
        const char16_t *const e = s + text.size();
        while (s < e) {
            // Names are mostly ASCII: copy eight units at a time while they are.
            bool copied = false;
            while (e - s >= 8 && copyPlain<oneLine>(s, d)) {
                s += 8;
                d += 8;
                copied = true;
            }
            if (s == e)
                break;
            if (copied && e - s < 8) {
                // The rest as the last eight units, overlapping those just copied one byte a unit,
                // rather than one unit at a time.
                if (copyPlain<oneLine>(e - 8, d - (8 - (e - s)))) {
                    d += e - s;
                    break;
                }
            }
            char32_t c = *s++;
            // Printable ASCII first with one question; each width is then asked only about the
            // line breaks it can hold.
            if (c - 0x0E < 0x80 - 0x0E) {
                *d++ = char(c);
                continue;
            }
            if (c < 0x0E) {
                if (oneLine && c >= 0x0A)
                    putLineMark(d);
                else
                    *d++ = char(c);
                continue;
            }
            if (c < 0x800) {
                if (oneLine && c == 0x85) {
                    putLineMark(d);
                    continue;
                }
                *d++ = char(0xC0 | (c >> 6));
                *d++ = char(0x80 | (c & 0x3F));
                continue;
            }
            if (oneLine && (c | 1) == 0x2029) {
                putLineMark(d);
                continue;
            }
            if (QChar::isSurrogate(c)) {
                if (QChar::isHighSurrogate(c) && s < e && QChar::isLowSurrogate(*s)) {
                    c = QChar::surrogateToUcs4(char16_t(c), *s++);
                    *d++ = char(0xF0 | (c >> 18));
                    *d++ = char(0x80 | ((c >> 12) & 0x3F));
                    *d++ = char(0x80 | ((c >> 6) & 0x3F));
                    *d++ = char(0x80 | (c & 0x3F));
                    continue;
                }
                c = 0xFFFD;
            }
            *d++ = char(0xE0 | (c >> 12));
            *d++ = char(0x80 | ((c >> 6) & 0x3F));
            *d++ = char(0x80 | (c & 0x3F));
        }
        m_at = d;
    }

    char *m_at;
};

// Beside the texts: the row number, two blanks, four separators, a year or its dots, the dots of a
// missing length and the line feed.
constexpr qsizetype rowRoom = 24 + 2 + 4 * 4 + 12 + 8 + 1;

void putRow(Utf8Cursor &out, qsizetype number, const CondemnedTrack &track)
{
    constexpr std::string_view between = " · ";
    out.putPadded(number);
    out.put("  ");
    out.putOneLine(track.name);
    out.put(between);
    out.putOneLine(track.artist);
    out.put(between);
    out.putOneLine(track.album);
    out.put(between);
    if (track.year >= 1)
        out.put(qint64(track.year));
    else
        out.put("····");
    out.put(between);
    if (track.time.isEmpty())
        out.put("·:··");
    else
        out.putOneLine(track.time);
    out.put("\n");
}

QString rollHeader(qsizetype count, const std::optional<QDateTime> &byWarrant, const QDateTime &at)
{
    QString header;
    const auto line = [&header](const QString &content) {
        header += content;
        header += u'\n';
    };
    line(heavyRule);
    line(QStringLiteral("CANTOREX · THE AXWRIGHT"));
    line(QStringLiteral("MORTUARY ROLL"));
    line(heavyRule);
    line(QStringLiteral("Drawn up ") + prose(at) + QStringLiteral(", by decree of the crown."));
    line(plural(count, "sentence") + QStringLiteral(" to be carried out upon the Apple Music library."));
    if (byWarrant) {
        // The issue date is the court's to give; one no calendar can hold is left out, not invented.
        if (isWritableDate(*byWarrant))
            line(QStringLiteral("Served upon a warrant of the court, issued ") + prose(*byWarrant) + u'.');
        else
            line(QStringLiteral("Served upon a warrant of the court."));
        line(QStringLiteral("The court named every subject below. This office added none"));
        line(QStringLiteral("of its own."));
    }
    line(QStringLiteral("This roll is written before the axe falls. What is struck"));
    line(QStringLiteral("from the library lives on here, and may be re-admitted only"));
    line(QStringLiteral("by hand, from the Apple Music catalog."));
    line(lightRule);
    line(QStringLiteral("№    SUBJECT · ARTIST · ALBUM · YEAR · LENGTH"));
    return header;
}

bool writeAll(int fd, const char *data, qsizetype left)
{
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        left -= written;
    }
    return true;
}

bool writeAll(int fd, const QByteArray &bytes)
{
    return writeAll(fd, bytes.constData(), bytes.size());
}

// A piece of the roll's bytes: `size` of them filled, room for `capacity`.
struct Chunk
{
    static constexpr qsizetype usual = qsizetype(1) << 20;

    std::unique_ptr<char[]> data;
    qsizetype capacity = 0;
    qsizetype size = 0;

    // Left unfilled: every byte is written before it is read.
    static Chunk withRoom(qsizetype room)
    {
        const qsizetype capacity = std::max(usual, room);
        return Chunk{std::unique_ptr<char[]>(new char[size_t(capacity)]), capacity, 0};
    }
};

// Encodes the rows from `from` up to `to` into chunks taken from the sink, giving each back as it
// fills. Each row is given room for its worst case before it is written, so that no byte needs a
// check.
template<typename Sink, typename TrackAt>
bool encodeRows(Sink &sink, const QString *header, qsizetype from, qsizetype to, TrackAt trackAt)
{
    Chunk chunk = sink.take(header ? Utf8Cursor::room(*header) : 0);
    Utf8Cursor out(chunk.data.get());
    if (header)
        out.put(QStringView(*header));
    for (qsizetype i = from; i < to; ++i) {
        const CondemnedTrack &track = trackAt(i);
        const qsizetype room = Utf8Cursor::room(track.name) + Utf8Cursor::room(track.artist)
                               + Utf8Cursor::room(track.album) + Utf8Cursor::room(track.time) + rowRoom;
        if (chunk.capacity - (out.at() - chunk.data.get()) < room) {
            chunk.size = out.at() - chunk.data.get();
            if (!sink.give(std::move(chunk)))
                return false;
            chunk = sink.take(room);
            out = Utf8Cursor(chunk.data.get());
        }
        putRow(out, i + 1, track);
    }
    chunk.size = out.at() - chunk.data.get();
    return sink.give(std::move(chunk));
}

// Writes each chunk out as it is given, on the caller's thread: a roll of one stretch.
class DirectSink
{
public:
    explicit DirectSink(int fd) : m_fd(fd) {}

    Chunk take(qsizetype room)
    {
        if (m_spare.capacity >= room)
            return std::move(m_spare);
        return Chunk::withRoom(room);
    }
    // False, with errno set, when the write failed.
    bool give(Chunk chunk)
    {
        if (!writeAll(m_fd, chunk.data.get(), chunk.size))
            return false;
        m_spare = std::move(chunk);
        return true;
    }

private:
    int m_fd;
    Chunk m_spare;
};

// A long roll is cut into stretches of rows that the caller and a few helping threads encode, each
// taking the next stretch not yet taken, while a thread of its own writes the stretches out in
// order as each is ready: the roll then costs about its write rather than its write plus its
// encoding. The encoders never run more than a few stretches past the writer, so the roll never
// stands whole in memory. After the first failed write nothing more is written or encoded, and
// that write's errno is the one reported.
class RollPipeline
{
public:
    static constexpr qsizetype rowsPerStretch = 8192;

    RollPipeline(int fd, qsizetype stretches) : m_fd(fd), m_stretches(size_t(stretches)) {}

    // Encodes stretches until none are left: `encode(sink, stretch)` fills one from the sink.
    template<typename Encode>
    void encode(const Encode &encodeStretch)
    {
        for (;;) {
            const qsizetype stretch = m_next.fetch_add(1);
            if (stretch >= qsizetype(m_stretches.size()))
                return;
            {
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [&] { return m_failed || stretch < m_written + ahead; });
                if (m_failed)
                    return;
            }
            StretchSink sink{this, {}};
            encodeStretch(sink, stretch);
            std::lock_guard lock(m_mutex);
            m_stretches[size_t(stretch)] = {std::move(sink.chunks), true};
            m_changed.notify_all();
        }
    }

    // The writer's part, on a thread of its own.
    void write()
    {
        off_t at = 0;
        for (size_t stretch = 0; stretch < m_stretches.size(); ++stretch) {
            std::vector<Chunk> chunks;
            {
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [&] { return m_stretches[stretch].ready; });
                chunks = std::move(m_stretches[stretch].chunks);
            }
            int error = 0;
            for (const auto &chunk : chunks) {
                if (!writeAll(m_fd, chunk.data.get(), chunk.size)) {
                    error = errno;
                    break;
                }
                // The disk starts on what is written while the rest is encoded, so the closing
                // fsync has little left to wait for. Only a hint: the fsync makes the roll durable.
                ::sync_file_range(m_fd, at, off_t(chunk.size), SYNC_FILE_RANGE_WRITE);
                at += off_t(chunk.size);
            }
            std::lock_guard lock(m_mutex);
            for (auto &chunk : chunks) {
                if (m_spare.size() < size_t(ahead))
                    m_spare.push_back(std::move(chunk));
            }
            m_written = qsizetype(stretch) + 1;
            if (error != 0) {
                m_failed = true;
                m_error = error;
            }
            m_changed.notify_all();
            if (m_failed)
                return;
        }
    }

    // False, with errno set, when a write failed.
    bool succeeded() const
    {
        if (m_failed)
            errno = m_error;
        return !m_failed;
    }

private:
    static constexpr qsizetype ahead = 32;

    struct Stretch
    {
        std::vector<Chunk> chunks;
        bool ready = false;
    };

    struct StretchSink
    {
        RollPipeline *pipeline;
        std::vector<Chunk> chunks;

        Chunk take(qsizetype room) { return pipeline->spare(room); }
        bool give(Chunk chunk)
        {
            chunks.push_back(std::move(chunk));
            return true;
        }
    };

    Chunk spare(qsizetype room)
    {
        {
            std::lock_guard lock(m_mutex);
            if (!m_spare.empty() && m_spare.back().capacity >= room) {
                Chunk chunk = std::move(m_spare.back());
                m_spare.pop_back();
                return chunk;
            }
        }
        return Chunk::withRoom(room);
    }

    const int m_fd;
    std::vector<Stretch> m_stretches;
    std::atomic<qsizetype> m_next{0};
    qsizetype m_written = 0; // stretches written out
    std::vector<Chunk> m_spare;
    bool m_failed = false;
    int m_error = 0;
    std::mutex m_mutex;
    std::condition_variable m_changed;
};

// The roll's rows, encoded into small chunks that are written out as each fills: a roll of a
// whole library never stands in memory at once.
template<typename TrackAt>
bool writeRollText(int fd, const QString &header, qsizetype count, TrackAt trackAt)
{
    const auto writeHere = [&] {
        DirectSink sink(fd);
        return encodeRows(sink, &header, 0, count, trackAt);
    };
    constexpr qsizetype perStretch = RollPipeline::rowsPerStretch;
    const qsizetype stretches = std::max<qsizetype>(1, (count + perStretch - 1) / perStretch);
    if (stretches == 1)
        return writeHere();
    RollPipeline pipeline(fd, stretches);
    const auto encodeStretch = [&](auto &sink, qsizetype stretch) {
        encodeRows(sink, stretch == 0 ? &header : nullptr, stretch * perStretch,
                   std::min(count, (stretch + 1) * perStretch), trackAt);
    };
    std::thread writer;
    try {
        writer = std::thread([&] { pipeline.write(); });
    } catch (const std::system_error &) {
        // No thread to be had: the roll is written as a short one is, all on this thread.
        return writeHere();
    }
    // The caller encodes too; two threads at the least, even on one core, take turns well.
    const qsizetype encoders = std::clamp<qsizetype>(std::thread::hardware_concurrency(), 2, 4);
    std::vector<std::thread> helpers;
    try {
        for (qsizetype h = 1; h < std::min(encoders, stretches); ++h)
            helpers.emplace_back([&] { pipeline.encode(encodeStretch); });
    } catch (const std::system_error &) {
        // Fewer helpers than hoped for: those made, and this thread, take every stretch still.
    }
    pipeline.encode(encodeStretch);
    for (auto &helper : helpers)
        helper.join();
    writer.join();
    return pipeline.succeeded();
}

QByteArray dispositionText(const MortuaryRoll::Disposition &disposition)
{
    const int unheard = disposition.unheard;
    QString tally = QString::number(disposition.struck) + QStringLiteral(" STRUCK · ")
                    + QString::number(disposition.stayed.size()) + QStringLiteral(" STAYED");
    if (disposition.alreadyGone > 0)
        tally += QStringLiteral(" · ") + QString::number(disposition.alreadyGone) + QStringLiteral(" ALREADY GONE");
    if (unheard > 0)
        tally += QStringLiteral(" · ") + QString::number(unheard) + QStringLiteral(" UNHEARD");

    QString text;
    const auto line = [&text](const QString &content) {
        text += content;
        text += u'\n';
    };
    line(lightRule);
    line(QStringLiteral("DISPOSITION · appended ") + prose(disposition.at)
         + (disposition.halted ? QStringLiteral(" · HALTED BY THE CROWN") : QString()));
    line(tally);
    for (const auto &entry : disposition.stayed) {
        QString stay = QStringLiteral("STAYED: № ");
        appendNumber(stay, qsizetype(entry.index) + 1);
        line(stay + QStringLiteral(" · ") + oneLine(entry.reason) + QStringLiteral(" The subject remains on the Block."));
    }
    if (unheard > 0)
        line(QStringLiteral("UNHEARD: the final ") + plural(unheard, "sentence")
             + QStringLiteral(" of this roll went unexecuted. They remain on the Block."));
    line(heavyRule);
    line(QStringLiteral("END OF RECORD"));
    return text.toUtf8();
}

QString reason(int error)
{
    return qt_error_string(error);
}

QString quoted(const QString &path)
{
    return QStringLiteral("“") + QDir::toNativeSeparators(path) + QStringLiteral("”");
}

// The run is over, so nothing waits on this failure; the log is the one place left to tell of it.
void noteUnappended(const QString &path, const QString &why)
{
    qCWarning(lcRoll, "The disposition could not be appended to the roll %s: %s", qUtf8Printable(quoted(path)),
              qUtf8Printable(why));
}

// mkdir -p that says which folder failed and why; QDir::mkpath keeps the reason to itself.
std::optional<QString> makeFolder(const QString &folder)
{
    const QString clean = QDir::cleanPath(folder);
    for (qsizetype next = 1; next <= clean.size(); ++next) {
        if (next < clean.size() && clean.at(next) != u'/')
            continue;
        const QByteArray part = QFile::encodeName(clean.left(next));
        struct stat info;
        int error = 0;
        if (::stat(part.constData(), &info) == 0)
            error = S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
        else if (::mkdir(part.constData(), 0777) != 0)
            error = errno == EEXIST && ::stat(part.constData(), &info) == 0 && S_ISDIR(info.st_mode) ? 0 : errno;
        if (error != 0)
            return QStringLiteral("The folder %1 could not be created: %2").arg(quoted(folder), reason(error));
    }
    return std::nullopt;
}

void syncFolder(const QString &folder)
{
    // Makes the new name itself durable; a file system that cannot sync folders still has the data.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

// Gives the finished temporary file the roll's name without ever replacing a roll already there:
// an earlier roll is the only record of what its run deleted.
int publish(const QByteArray &temporary, const QByteArray &target)
{
    if (::renameat2(AT_FDCWD, temporary.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system without the no-replace rename: a hard link refuses an existing name just as well.
    if (::link(temporary.constData(), target.constData()) == 0) {
        ::unlink(temporary.constData());
        return 0;
    }
    if (errno != EPERM && errno != ENOSYS && errno != EOPNOTSUPP)
        return errno;
    // Neither is offered: look before the plain rename.
    struct stat info;
    if (::lstat(target.constData(), &info) == 0)
        return EEXIST;
    return ::rename(temporary.constData(), target.constData()) == 0 ? 0 : errno;
}

// A roll is written under a hidden name of this form first: the prefix, a random base-36
// number, the suffix.
constexpr std::string_view temporaryPrefix = ".mortuary-roll-";
constexpr std::string_view temporarySuffix = ".tmp";

bool isTemporaryName(std::string_view name)
{
    if (name.size() <= temporaryPrefix.size() + temporarySuffix.size() || !name.starts_with(temporaryPrefix)
        || !name.ends_with(temporarySuffix))
        return false;
    const auto number = name.substr(temporaryPrefix.size(),
                                    name.size() - temporaryPrefix.size() - temporarySuffix.size());
    // 2^64 - 1 in base 36 has 13 digits.
    return number.size() <= 13 && std::all_of(number.begin(), number.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z');
           });
}

// Removes the temporaries that writes which never finished (the office killed, the machine
// stopped) left in the folder. A write in progress holds its temporary locked, and a dead
// writer's lock is gone with it, so only abandoned ones are taken; nothing else is touched.
void removeAbandonedTemporaries(const QString &folder)
{
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return;
    const int at = ::dirfd(dir);
    while (const dirent *entry = ::readdir(dir)) {
        if (!isTemporaryName(entry->d_name))
            continue;
        const int fd = ::openat(at, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat opened, named;
        if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0
            && ::fstatat(at, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == opened.st_dev
            && named.st_ino == opened.st_ino)
            ::unlinkat(at, entry->d_name, 0);
        ::close(fd);
    }
    ::closedir(dir);
}

// Opens a fresh temporary file in the folder and locks it for as long as the write lasts.
int openTemporary(const QString &folder, QByteArray &temporary)
{
    for (int attempt = 0; attempt < 16; ++attempt) {
        const auto suffix = QString::number(QRandomGenerator::global()->generate64(), 36);
        temporary = QFile::encodeName(folder) + '/' + QByteArray(temporaryPrefix.data(), temporaryPrefix.size())
                    + QFile::encodeName(suffix) + QByteArray(temporarySuffix.data(), temporarySuffix.size());
        const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno != EEXIST)
                return -errno;
            continue;
        }
        // Another office clearing abandoned temporaries may hold it for the moment before it
        // removes it: take another name. A file system without locks writes unguarded.
        const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        const bool contended = !locked && errno == EWOULDBLOCK;
        struct stat info;
        if (!contended && ::fstat(fd, &info) == 0 && info.st_nlink > 0)
            return fd;
        ::close(fd);
    }
    return -EAGAIN;
}

// Writes into a fresh temporary file beside the target, syncs it, then publishes it under the
// target's name; on any failure the temporary file is removed and the target never appears.
template<typename Write>
int writeDurably(const QString &folder, const QString &target, Write writeTo)
{
    removeAbandonedTemporaries(folder);
    QByteArray temporary;
    const int fd = openTemporary(folder, temporary);
    if (fd < 0)
        return -fd;

    int error = 0;
    if (!writeTo(fd) || ::fsync(fd) != 0)
        error = errno;
    if (error == 0)
        error = publish(temporary, QFile::encodeName(target));
    if (error != 0)
        ::unlink(temporary.constData());
    // Closed, which lets go of the lock, only once the temporary name is gone; after fsync the
    // bytes are on disk, so close has nothing left to report.
    ::close(fd);
    if (error != 0)
        return error;
    syncFolder(folder);
    return 0;
}

} // namespace

QString MortuaryRoll::folderURL()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents.isEmpty())
        return {};
    return documents + QStringLiteral("/Cantorex/Mortuary Rolls");
}

namespace {

template<typename TrackAt>
Expected<MortuaryRoll, QString> writeRoll(qsizetype count, TrackAt trackAt, const std::optional<QDateTime> &byWarrant,
                                          const QDateTime &at, MortuaryRoll (*made)(QString))
{
    const QString folder = MortuaryRoll::folderURL();
    if (folder.isEmpty())
        return QStringLiteral("No Documents folder is known for this user, so the roll has nowhere to go.");
    // Again here, in case something since start-up put the default back.
    ignoreFileSizeSignal();
    if (const auto failure = makeFolder(folder))
        return *failure;

    const QString file = folder + QStringLiteral("/Mortuary Roll · ") + fileStamp(at) + QStringLiteral(".txt");
    const QString header = rollHeader(count, byWarrant, at);
    const int error = writeDurably(folder, file, [&](int fd) { return writeRollText(fd, header, count, trackAt); });
    if (error == EEXIST)
        return QStringLiteral("The roll %1 could not be written: a roll of that name is already there. "
                              "Try again in a moment.")
            .arg(quoted(file));
    if (error != 0)
        return QStringLiteral("The roll %1 could not be written: %2").arg(quoted(file), reason(error));
    return made(file);
}

} // namespace

Expected<MortuaryRoll, QString> MortuaryRoll::write(const QList<CondemnedTrack> &condemned,
                                                    std::optional<QDateTime> byWarrant, const QDateTime &at)
{
    return writeRoll(
        condemned.size(), [&](qsizetype i) -> const CondemnedTrack & { return condemned.at(i); }, byWarrant, at,
        [](QString file) { return MortuaryRoll(std::move(file)); });
}

Expected<MortuaryRoll, QString> MortuaryRoll::write(const QList<CondemnedTrack> &roster, const QList<int> &rows,
                                                    std::optional<QDateTime> byWarrant, const QDateTime &at)
{
    return writeRoll(
        rows.size(), [&](qsizetype i) -> const CondemnedTrack & { return roster.at(rows.at(i)); }, byWarrant, at,
        [](QString file) { return MortuaryRoll(std::move(file)); });
}

void MortuaryRoll::appendDisposition(const Disposition &disposition) const
{
    // Only an existing roll receives its disposition: never created afresh, never truncated.
    // Non-blocking so that something other than a file in its place cannot hold the run's end.
    const int fd = ::open(QFile::encodeName(m_fileURL).constData(), O_WRONLY | O_APPEND | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        noteUnappended(m_fileURL, reason(errno));
        return;
    }
    struct stat info;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        if (writeAll(fd, dispositionText(disposition)))
            ::fsync(fd);
        else
            noteUnappended(m_fileURL, reason(errno));
    } else {
        noteUnappended(m_fileURL, QStringLiteral("it is no longer a plain file"));
    }
    ::close(fd);
}
