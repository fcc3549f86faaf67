#include "roll/MortuaryRoll.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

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
    void put(QStringView text)
    {
        // A local cursor: writes through char * could otherwise alias the member.
        char *d = m_at;
        const char16_t *s = text.utf16();
        const char16_t *const e = s + text.size();
        while (s < e) {
            // Names are mostly ASCII: copy eight units at a time while they are.
            while (e - s >= 8) {
#ifdef __SSE2__
                const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s));
                if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(units, _mm_set1_epi16(-0x80)), _mm_setzero_si128()))
                    != 0xFFFF)
                    break;
                _mm_storel_epi64(reinterpret_cast<__m128i *>(d), _mm_packus_epi16(units, units));
#else
                quint64 low, high;
                std::memcpy(&low, s, 8);
                std::memcpy(&high, s + 4, 8);
                if ((low | high) & 0xFF80FF80FF80FF80ULL)
                    break;
                for (int i = 0; i < 8; ++i)
                    d[i] = char(s[i]);
#endif
                s += 8;
                d += 8;
            }
            if (s == e)
                break;
            char32_t c = *s++;
            if (c < 0x80) {
                *d++ = char(c);
                continue;
            }
            if (c < 0x800) {
                *d++ = char(0xC0 | (c >> 6));
                *d++ = char(0x80 | (c & 0x3F));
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

    // At most three bytes for each UTF-16 unit.
    static qsizetype room(QStringView text) { return text.size() * 3; }

private:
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
    out.put(track.name);
    out.put(between);
    out.put(track.artist);
    out.put(between);
    out.put(track.album);
    out.put(between);
    if (track.year >= 1)
        out.put(qint64(track.year));
    else
        out.put("····");
    out.put(between);
    if (track.time.isEmpty())
        out.put("·:··");
    else
        out.put(track.time);
    out.put("\n");
}

QByteArray rollText(const QList<CondemnedTrack> &condemned, const std::optional<QDateTime> &byWarrant,
                    const QDateTime &at)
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
    line(plural(condemned.size(), "sentence") + QStringLiteral(" to be carried out upon the Apple Music library."));
    if (byWarrant) {
        line(QStringLiteral("Served upon a warrant of the court, issued ") + prose(*byWarrant) + u'.');
        line(QStringLiteral("The court named every subject below. This office added none"));
        line(QStringLiteral("of its own."));
    }
    line(QStringLiteral("This roll is written before the axe falls. What is struck"));
    line(QStringLiteral("from the library lives on here, and may be re-admitted only"));
    line(QStringLiteral("by hand, from the Apple Music catalog."));
    line(lightRule);
    line(QStringLiteral("№    SUBJECT · ARTIST · ALBUM · YEAR · LENGTH"));

    // Each row is given room for its worst case before it is written, so that no byte needs a check.
    QByteArray bytes(Utf8Cursor::room(header) + condemned.size() * 128, Qt::Uninitialized);
    Utf8Cursor out(bytes.data());
    out.put(QStringView(header));
    for (qsizetype i = 0; i < condemned.size(); ++i) {
        const auto &track = condemned.at(i);
        const qsizetype room = Utf8Cursor::room(track.name) + Utf8Cursor::room(track.artist)
                               + Utf8Cursor::room(track.album) + Utf8Cursor::room(track.time) + rowRoom;
        const qsizetype used = out.at() - bytes.constData();
        if (bytes.size() - used < room) {
            bytes.resize(std::max(bytes.size() * 2, used + room));
            out = Utf8Cursor(bytes.data() + used);
        }
        putRow(out, i + 1, track);
    }
    bytes.truncate(out.at() - bytes.constData());
    return bytes;
}

QByteArray dispositionText(int struck, int alreadyGone, const QList<StayedEntry> &stayed, int unheard, bool halted,
                           const QDateTime &at)
{
    QString tally = QString::number(struck) + QStringLiteral(" STRUCK · ") + QString::number(stayed.size())
                    + QStringLiteral(" STAYED");
    if (alreadyGone > 0)
        tally += QStringLiteral(" · ") + QString::number(alreadyGone) + QStringLiteral(" ALREADY GONE");
    if (unheard > 0)
        tally += QStringLiteral(" · ") + QString::number(unheard) + QStringLiteral(" UNHEARD");

    QString text;
    const auto line = [&text](const QString &content) {
        text += content;
        text += u'\n';
    };
    line(lightRule);
    line(QStringLiteral("DISPOSITION · appended ") + prose(at)
         + (halted ? QStringLiteral(" · HALTED BY THE CROWN") : QString()));
    line(tally);
    for (const auto &entry : stayed) {
        QString stay = QStringLiteral("STAYED: № ");
        appendNumber(stay, qsizetype(entry.index) + 1);
        line(stay + QStringLiteral(" · ") + entry.reason + QStringLiteral(" The subject remains on the Block."));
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

bool writeAll(int fd, const QByteArray &bytes)
{
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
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

// Writes into a fresh temporary file beside the target, syncs it, then publishes it under the
// target's name; on any failure the temporary file is removed and the target never appears.
int writeDurably(const QString &folder, const QString &target, const QByteArray &bytes)
{
    QByteArray temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        const auto suffix = QString::number(QRandomGenerator::global()->generate64(), 36);
        temporary = QFile::encodeName(folder + QStringLiteral("/.mortuary-roll-") + suffix + QStringLiteral(".tmp"));
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return errno;
    }
    if (fd < 0)
        return EAGAIN;

    int error = 0;
    if (!writeAll(fd, bytes) || ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0)
        error = publish(temporary, QFile::encodeName(target));
    if (error != 0) {
        ::unlink(temporary.constData());
        return error;
    }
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

Expected<MortuaryRoll, QString> MortuaryRoll::write(const QList<CondemnedTrack> &condemned,
                                                    std::optional<QDateTime> byWarrant, const QDateTime &at)
{
    const QString folder = folderURL();
    if (folder.isEmpty())
        return QStringLiteral("No Documents folder is known for this user, so the roll has nowhere to go.");
    if (const auto failure = makeFolder(folder))
        return *failure;

    const QString file = folder + QStringLiteral("/Mortuary Roll · ") + fileStamp(at) + QStringLiteral(".txt");
    const int error = writeDurably(folder, file, rollText(condemned, byWarrant, at));
    if (error == EEXIST)
        return QStringLiteral("The roll %1 could not be written: a roll of that name is already there. "
                              "Try again in a moment.")
            .arg(quoted(file));
    if (error != 0)
        return QStringLiteral("The roll %1 could not be written: %2").arg(quoted(file), reason(error));
    return MortuaryRoll(file);
}

void MortuaryRoll::appendDisposition(int struck, int alreadyGone, const QList<StayedEntry> &stayed, int unheard,
                                     bool halted, const QDateTime &at) const
{
    // Only an existing roll receives its disposition: never created afresh, never truncated.
    // Non-blocking so that something other than a file in its place cannot hold the run's end.
    const int fd = ::open(QFile::encodeName(m_fileURL).constData(), O_WRONLY | O_APPEND | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat info;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        if (writeAll(fd, dispositionText(struck, alreadyGone, stayed, unheard, halted, at)))
            ::fsync(fd);
    }
    ::close(fd);
}
