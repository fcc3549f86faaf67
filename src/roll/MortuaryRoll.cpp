#include "roll/MortuaryRoll.h"

#include "roll/RollLog.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QStringBuilder>
#include <QStringEncoder>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <string_view>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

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

// A number's decimal digits, in the buffer given.
QStringView digits(qint64 number, char16_t (&buffer)[24])
{
    char text[24];
    const char *const end = std::to_chars(text, text + sizeof text, number).ptr;
    for (qsizetype i = 0; i < end - text; ++i)
        buffer[i] = char16_t(text[i]);
    return QStringView(buffer, end - text);
}

// "%03d", without the cost of a format parser on every row.
void appendPadded(QString &out, qint64 number)
{
    if (number >= 0 && number < 10)
        out.append(QLatin1StringView("00"));
    else if (number >= 0 && number < 100)
        out.append(u'0');
    char16_t buffer[24];
    out.append(digits(number, buffer));
}

// "%03d": the zeros that pad a number to three digits.
QStringView paddingOf(qint64 number)
{
    if (number >= 0 && number < 10)
        return u"00";
    if (number >= 0 && number < 100)
        return u"0";
    return {};
}

void appendRow(QString &out, qsizetype number, const CondemnedTrack &track)
{
    const QStringView between = u" \u00B7 ";
    char16_t numberDigits[24], yearDigits[24];
    const QStringView year = track.year >= 1 ? digits(track.year, yearDigits) : QStringView(u"\u00B7\u00B7\u00B7\u00B7");
    const QStringView time = track.time.isEmpty() ? QStringView(u"\u00B7:\u00B7\u00B7") : QStringView(track.time);
    const qsizetype from = out.size();
    out += paddingOf(number) % digits(number, numberDigits) % QStringView(u"  ") % track.name % between % track.artist
           % between % track.album % between % year % between % time;
    // Every character of the outside texts that would end a line becomes the line mark; the fixed
    // parts hold none.
    QChar *const end = out.data() + out.size();
    for (QChar *c = out.data() + from; c != end; ++c) {
        if (breaksLine(c->unicode()))
            *c = QChar(lineMark);
    }
    out += u'\n';
}

QString rollHeader(qsizetype count, const std::optional<QDateTime> &byWarrant, const QDateTime &at,
                   const RollWording &wording)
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
    // The library's words may hold a folder's path, which is outside text like any name.
    line(plural(count, "sentence") + QStringLiteral(" to be carried out upon ") + oneLine(wording.library) + u'.');
    if (byWarrant) {
        // The issue date is the court's to give; one no calendar can hold is left out, not invented.
        if (isWritableDate(*byWarrant))
            line(QStringLiteral("Served upon a warrant of the court, issued ") + prose(*byWarrant) + u'.');
        else
            line(QStringLiteral("Served upon a warrant of the court."));
        line(QStringLiteral("The court named every subject below. This office added none"));
        line(QStringLiteral("of its own."));
    }
    for (const auto &readmission : wording.readmission)
        line(oneLine(readmission));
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

// The roll's text, its rows encoded by Qt's UTF-8 encoder (which writes a lone surrogate as
// U+FFFD) and written out a batch at a time: a roll of a whole library never stands in memory at
// once. Every batch ends with a row's line feed, so the encoder never holds half a character
// between batches. False, with errno set, when a write failed.
template<typename TrackAt>
bool writeRollText(int fd, const QString &header, qsizetype count, TrackAt trackAt)
{
    constexpr qsizetype batch = qsizetype(1) << 18; // UTF-16 units gathered before each write
    QStringEncoder toUtf8(QStringEncoder::Utf8);
    QByteArray bytes;
    QString text = header;
    const auto writeOut = [&] {
        bytes.resize(toUtf8.requiredSpace(text.size()));
        const char *const end = toUtf8.appendToBuffer(bytes.data(), text);
        text.resize(0); // its room is kept for the next batch
        return writeAll(fd, bytes.constData(), end - bytes.constData());
    };
    for (qsizetype i = 0; i < count; ++i) {
        appendRow(text, i + 1, trackAt(i));
        if (text.size() >= batch && !writeOut())
            return false;
    }
    return writeOut();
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
        appendPadded(stay, qint64(entry.index) + 1);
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
                                          const QDateTime &at, const RollWording &wording, MortuaryRoll (*made)(QString))
{
    const QString folder = MortuaryRoll::folderURL();
    if (folder.isEmpty())
        return QStringLiteral("No Documents folder is known for this user, so the roll has nowhere to go.");
    // Again here, in case something since start-up put the default back.
    ignoreFileSizeSignal();
    if (const auto failure = makeFolder(folder))
        return *failure;

    const QString file = folder + QStringLiteral("/Mortuary Roll · ") + fileStamp(at) + QStringLiteral(".txt");
    const QString header = rollHeader(count, byWarrant, at, wording);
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
                                                    std::optional<QDateTime> byWarrant, const QDateTime &at,
                                                    const RollWording &wording)
{
    return writeRoll(
        condemned.size(), [&](qsizetype i) -> const CondemnedTrack & { return condemned.at(i); }, byWarrant, at,
        wording,
        [](QString file) { return MortuaryRoll(std::move(file)); });
}

Expected<MortuaryRoll, QString> MortuaryRoll::write(const QList<CondemnedTrack> &roster, const QList<int> &rows,
                                                    std::optional<QDateTime> byWarrant, const QDateTime &at,
                                                    const RollWording &wording)
{
    return writeRoll(
        rows.size(), [&](qsizetype i) -> const CondemnedTrack & { return roster.at(rows.at(i)); }, byWarrant, at,
        wording,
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
