/*
 * Runs the axwright-music command line, from the raw arguments to an exit status. LibraryTool::run
 * parses the arguments into words, values and flags, answers help and version itself, and gives
 * the rest to a Runner. The Runner picks a command by the first word; the command checks its
 * operands and options, then its values, and only then opens the library, so a bad command line
 * ends before any library is touched. Results go to one stream and messages to the other, and run
 * flushes the results last to learn whether they arrived.
 */
#include "music/standin/LibraryTool.h"

#include "music/folder/SampleFolder.h"
#include "music/standin/MusicLibrary.h"

#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QSet>
#include <cmath>
#include <cstdio>

namespace {

// Options that need a value, without their dashes. A new option must be listed here or among the
// flags, and also allowed in the accepts() call of each command that takes it.
const QSet<QString> valueOptions = {QStringLiteral("library"), QStringLiteral("name"), QStringLiteral("artist"),
                                    QStringLiteral("album"), QStringLiteral("year"), QStringLiteral("duration"),
                                    QStringLiteral("sample-folder")};
const QSet<QString> flagOptions = {QStringLiteral("sample"), QStringLiteral("help"), QStringLiteral("version"),
                                   QStringLiteral("json"), QStringLiteral("block")};

// The arguments sorted by kind, not yet checked against any command; that is left to
// Runner::accepts.
struct CommandLine
{
    QStringList words;             // the command and its operands
    QHash<QString, QString> values; // --name N …
    QSet<QString> flags;            // --sample, --help, --json …
};

// A usage error: what was wrong, for the message.
struct UsageError
{
    QString message;
};

// Sorts the arguments in one pass. Options may stand before, between or after the words, since
// only the order of the words is kept. The first bad option ends the parsing.
Expected<CommandLine, UsageError> parse(const QStringList &arguments)
{
    CommandLine line;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument == QStringLiteral("-h")) {
            line.flags.insert(QStringLiteral("help"));
            continue;
        }
        // A single “-” is a word, which lets import name standard input. A bare “--” is a word too
        // and does not end the options.
        if (!argument.startsWith(QStringLiteral("--")) || argument == QStringLiteral("--")) {
            line.words.append(argument);
            continue;
        }
        QString key = argument.mid(2);
        std::optional<QString> value;
        // Only the first equals sign splits: --name=a=b gives the key name and the value a=b. With
        // --name= the value is empty but present, so the next argument is not taken for it.
        if (const qsizetype equals = key.indexOf(QLatin1Char('=')); equals >= 0) {
            value = key.mid(equals + 1);
            key.truncate(equals);
        }
        // A flag written with a value, such as --json=1, fails this test and is not among the
        // value options either, so it ends as an unknown option.
        if (flagOptions.contains(key) && !value) {
            line.flags.insert(key);
        } else if (valueOptions.contains(key)) {
            if (!value) {
                if (i + 1 >= arguments.size())
                    return UsageError{QStringLiteral("--%1 needs a value.").arg(key)};
                // The next argument is the value whatever it looks like: --name --json makes the
                // name “--json” and sets no flag. The index moves on so that it is not read again.
                value = arguments.at(++i);
            }
            // A value given twice is refused rather than one silently winning; a repeated flag
            // merely stays in the set.
            if (line.values.contains(key))
                return UsageError{QStringLiteral("--%1 is given twice.").arg(key)};
            line.values.insert(key, *value);
        } else {
            return UsageError{QStringLiteral("Unknown option %1.").arg(argument)};
        }
    }
    return line;
}

// A field of a tab-separated line, with what would break the line escaped: \\ \t \n \r.
QString escaped(const QString &text)
{
    QString value;
    value.reserve(text.size());
    for (const QChar c : text) {
        // The backslash must be escaped as well: a backslash followed by the letter t is written
        // as two backslashes and a t, which reads back as those two characters and not as a tab.
        switch (c.unicode()) {
        case '\\': value += QLatin1String("\\\\"); break;
        case '\t': value += QLatin1String("\\t"); break;
        case '\n': value += QLatin1String("\\n"); break;
        case '\r': value += QLatin1String("\\r"); break;
        default: value += c;
        }
    }
    return value;
}

// The field an escaped one stands for; none when an escape is unknown.
std::optional<QString> unescaped(QStringView field)
{
    QString value;
    value.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] != QLatin1Char('\\')) {
            value += field[i];
            continue;
        }
        // Steps onto the character after the backslash; a backslash that ends the field has none
        // and is refused.
        if (++i >= field.size())
            return std::nullopt;
        switch (field[i].unicode()) {
        case '\\': value += QLatin1Char('\\'); break;
        case 't': value += QLatin1Char('\t'); break;
        case 'n': value += QLatin1Char('\n'); break;
        case 'r': value += QLatin1Char('\r'); break;
        default: return std::nullopt;
        }
    }
    return value;
}

// One track as a line of JSON; missing fields are null.
// A year as the library keeps one: 1 to 9999, or none at all.
constexpr int firstYear = 1;
constexpr int lastYear = 9999;
// A track's time: a number of seconds from none to a day's worth.
constexpr double longestDuration = 86400;

// The limits are spelled out by hand here, in the messages of add and in the usage text, so a
// change to the constants above must be carried to all of these.
const QString yearRule = QStringLiteral("the year must be a whole number from 1 to 9999.");
const QString durationRule = QStringLiteral("the duration must be a number of seconds from 0 to 86400 (a day).");

bool acceptableYear(double year)
{
    return std::isfinite(year) && std::trunc(year) == year && year >= firstYear && year <= lastYear;
}

bool acceptableDuration(double seconds)
{
    return std::isfinite(seconds) && seconds >= 0 && seconds <= longestDuration;
}

// QJsonObject keeps its keys sorted, so they are printed alphabetically and not in the order
// written here. The compact form holds no line break, and one in a text is escaped, so a track
// stays on one line. Import can read such a line back: it ignores the persistentID and time keys.
QString trackJson(const LibraryTrack &track)
{
    const auto text = [](const std::optional<QString> &value) { return value ? QJsonValue(*value) : QJsonValue(); };
    const QJsonObject object{{QStringLiteral("persistentID"), track.persistentID},
                             {QStringLiteral("name"), text(track.name)},
                             {QStringLiteral("artist"), text(track.artist)},
                             {QStringLiteral("album"), text(track.album)},
                             {QStringLiteral("year"), track.year ? QJsonValue(*track.year) : QJsonValue()},
                             {QStringLiteral("duration"), track.duration ? QJsonValue(*track.duration) : QJsonValue()},
                             {QStringLiteral("time"), text(track.timeText())}};
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// One line per track: ID, name, artist, album, year, time, separated by tabs; missing fields empty.
QString trackLine(const LibraryTrack &track)
{
    // A missing text and an empty one both print as an empty field; only the JSON form tells them
    // apart.
    const auto field = [](const std::optional<QString> &text) { return escaped(text.value_or(QString())); };
    const QStringList fields = {track.persistentID,
                                field(track.name),
                                field(track.artist),
                                field(track.album),
                                track.year ? QString::number(*track.year) : QString(),
                                field(track.timeText())};
    return fields.join(QLatin1Char('\t'));
}

// Carries out one parsed command. Each command returns the exit status, and usageError() and
// refused() print their message and return theirs, so that a command can stop with a single
// return. Usage errors are for a command line that cannot be right; refusals are for what the
// library, a file or the input would not allow.
class Runner
{
public:
    Runner(CommandLine line, QTextStream &out, QTextStream &err) : m_line(std::move(line)), m_out(out), m_err(err)
    {
        // Reads the member, because the parameter of nearly the same name has already been moved
        // from.
        m_path = m_line.values.value(QStringLiteral("library"), MusicLibrary::defaultPath());
    }

    int run()
    {
        // value(0) gives an empty string when there are no words, so a line without a command
        // falls through to its own message below.
        const QString command = m_line.words.value(0);
        if (command == QStringLiteral("init"))
            return init();
        if (command == QStringLiteral("add"))
            return add();
        if (command == QStringLiteral("list"))
            return list();
        if (command == QStringLiteral("import"))
            return import();
        if (command == QStringLiteral("remove"))
            return remove();
        if (command == QStringLiteral("rename"))
            return rename();
        if (command == QStringLiteral("block"))
            return block();
        if (command == QStringLiteral("consent"))
            return consent();
        if (command.isEmpty())
            return usageError(QStringLiteral("No command given."));
        return usageError(QStringLiteral("Unknown command “%1”.").arg(command));
    }

private:
    int usageError(const QString &message)
    {
        m_err << "axwright-music: " << message << "\nTry “axwright-music --help”.\n";
        // Only the message is flushed here; what was written to the output stream waits for
        // LibraryTool::run to flush and check it.
        m_err.flush();
        return LibraryTool::BadUsage;
    }

    int refused(const LibraryError &error)
    {
        m_err << "axwright-music: " << error.message << '\n';
        m_err.flush();
        return LibraryTool::Refused;
    }

    // The command's operands and options must be exactly these.
    bool accepts(int operands, const QSet<QString> &options, const QSet<QString> &flags = {})
    {
        // The command itself is one of the words and is not counted. The action of block and
        // consent does count as an operand: “remove PID” has one, “block add PID” has two.
        if (m_line.words.size() - 1 != operands) {
            const QString command = m_line.words.value(0);
            // These two commands are named together with their action in the message, as in “block
            // add”.
            const bool hasAction = command == QStringLiteral("block") || command == QStringLiteral("consent");
            m_problem = QStringLiteral("Wrong number of operands for “%1”.")
                            .arg(m_line.words.mid(0, hasAction ? 2 : 1).join(QLatin1Char(' ')));
            return false;
        }
        // --library is let through for every command, so a command that cannot use it has to
        // refuse it itself, as initSampleFolder() does.
        for (auto it = m_line.values.cbegin(); it != m_line.values.cend(); ++it) {
            if (it.key() != QStringLiteral("library") && !options.contains(it.key())) {
                m_problem = QStringLiteral("--%1 does not go with “%2”.").arg(it.key(), m_line.words.value(0));
                return false;
            }
        }
        // Flags known to the parser but foreign to the command stop here, --version among them
        // when it follows a command, as in “list --version”.
        for (const QString &flag : m_line.flags) {
            if (!flags.contains(flag)) {
                m_problem = QStringLiteral("--%1 does not go with “%2”.").arg(flag, m_line.words.value(0));
                return false;
            }
        }
        return true;
    }

    Expected<std::unique_ptr<MusicLibrary>, LibraryError> openLibrary()
    {
        auto opened = MusicLibrary::open(m_path, MusicLibrary::Opening::MustExist, MusicLibrary::defaultTimeoutMs());
        // Only a missing library gets the hint about init; any other error is passed on with its
        // own message, since creating a library would not be the answer to it.
        if (!opened && opened.error().kind == LibraryError::Kind::NoLibrary)
            return LibraryError{LibraryError::Kind::NoLibrary,
                                opened.error().message + QStringLiteral(" Create one with “axwright-music init”.")};
        return opened;
    }

    int init()
    {
        // Must come before accepts(), which allows init no option with a value and would refuse
        // --sample-folder.
        if (m_line.values.contains(QStringLiteral("sample-folder")))
            return initSampleFolder();
        if (!accepts(0, {}, {QStringLiteral("sample")}))
            return usageError(m_problem);
        const bool sample = m_line.flags.contains(QStringLiteral("sample"));
        auto made = MusicLibrary::create(m_path, sample);
        if (!made)
            return refused(made.error());
        m_out << (sample ? "Created a sample library at " : "Created an empty library at ") << m_path << '\n';
        return LibraryTool::Success;
    }

    // A real music folder, not a library: nothing of the stand-in is touched.
    int initSampleFolder()
    {
        // Checked by hand because accepts() lets --library pass everywhere. The call to accepts()
        // below names no flags, so --sample together with --sample-folder is refused there.
        if (m_line.values.contains(QStringLiteral("library")))
            return usageError(QStringLiteral("--library does not go with “init --sample-folder”."));
        if (!accepts(0, {QStringLiteral("sample-folder")}))
            return usageError(m_problem);
        const QString folder = m_line.values.value(QStringLiteral("sample-folder"));
        // Here a value means failure, the reverse of the library calls: create() gives the text of
        // what went wrong, or nothing when it is done.
        if (auto failure = SampleFolder::create(folder))
            return refused(LibraryError{LibraryError::Kind::Failed, *failure});
        m_out << "Created a sample music folder at " << folder << " (The Block: The Block.m3u8)\n";
        return LibraryTool::Success;
    }

    // The lines each track is printed as, tab-separated or JSON.
    QString lineOf(const LibraryTrack &track) const
    {
        return m_line.flags.contains(QStringLiteral("json")) ? trackJson(track) : trackLine(track);
    }

    // Tracks from tab-separated lines (name, artist, album, year, duration; escaped as list prints
    // them; an empty field is none) or JSON lines (objects with those keys). Blank lines are skipped.
    Expected<QList<LibraryTrack>, LibraryError> readTracks(QIODevice &input)
    {
        // Filled line by line and returned only when every line was good; the first bad one gives
        // an error in place of the list.
        QList<LibraryTrack> tracks;
        int number = 0;
        // Holds the line number by reference, so the message names the line being read when it is
        // called. Blank lines are counted too, which keeps the number the same as in an editor.
        const auto bad = [&number](const QString &why) {
            return LibraryError{LibraryError::Kind::BadInput, QStringLiteral("Line %1: %2 Nothing was imported.").arg(number).arg(why)};
        };
        while (!input.atEnd()) {
            QByteArray raw = input.readLine();
            ++number;
            // The line feed goes first, so that the carriage return of a CR LF ending is then the
            // last byte. The final line may have neither.
            if (raw.endsWith('\n'))
                raw.chop(1);
            if (raw.endsWith('\r'))
                raw.chop(1);
            // Trimmed only for the test. The line itself keeps its outer tabs, since a leading one
            // means that the first field, the name, is empty. A line of nothing but tabs counts as
            // blank.
            if (raw.trimmed().isEmpty())
                continue;
            LibraryTrack track;
            // Each line is judged by its first character that is not white space, so both forms
            // may be mixed in one input. A line that begins with a brace is JSON, even if it was
            // meant as a name.
            if (raw.trimmed().startsWith('{')) {
                QJsonParseError error;
                const QJsonDocument document = QJsonDocument::fromJson(raw, &error);
                if (!document.isObject())
                    return bad(QStringLiteral("not a JSON object (%1).").arg(error.errorString()));
                const QJsonObject object = document.object();
                // Each field of its own type, or absent, or null: a number is no name, and a text no year.
                for (const char *key : {"name", "artist", "album"}) {
                    const QJsonValue value = object.value(QLatin1String(key));
                    if (!value.isUndefined() && !value.isNull() && !value.isString())
                        return bad(QStringLiteral("the %1 must be text.").arg(QLatin1String(key)));
                }
                // An empty JSON text stays an empty text and only null or a missing key gives
                // none, whereas an empty tab-separated field is always none.
                const auto text = [&object](const char *key) -> std::optional<QString> {
                    const QJsonValue value = object.value(QLatin1String(key));
                    return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
                };
                track.name = text("name");
                track.artist = text("artist");
                track.album = text("album");
                const QJsonValue year = object.value(QLatin1String("year"));
                if (!year.isUndefined() && !year.isNull()) {
                    // The range and wholeness are tested on the double first, because toInt()
                    // would turn a fraction into its default of 0 without a word.
                    if (!year.isDouble() || !acceptableYear(year.toDouble()))
                        return bad(yearRule);
                    track.year = year.toInt();
                }
                const QJsonValue duration = object.value(QLatin1String("duration"));
                if (!duration.isUndefined() && !duration.isNull()) {
                    // Only the type is checked here; the range is checked below, together with
                    // that of the tab-separated form.
                    if (!duration.isDouble())
                        return bad(durationRule);
                    track.duration = duration.toDouble();
                }
            } else {
                const QString line = QString::fromUtf8(raw);
                const QList<QStringView> fields = QStringView(line).split(QLatin1Char('\t'));
                // Lines printed by list without --json have six fields, with the ID first, so they
                // are refused here as they stand.
                if (fields.size() > 5)
                    return bad(QStringLiteral("more than five fields (name, artist, album, year, duration)."));
                // Fields left off the end stay none, like empty ones: a line of name, tab, artist
                // sets two values and leaves album, year and duration unset.
                std::optional<QString> values[5];
                for (qsizetype i = 0; i < fields.size(); ++i) {
                    if (fields[i].isEmpty())
                        continue;
                    values[i] = unescaped(fields[i]);
                    if (!values[i])
                        return bad(QStringLiteral("an unknown escape (only \\\\, \\t, \\n and \\r are known)."));
                }
                track.name = values[0];
                track.artist = values[1];
                track.album = values[2];
                // Starts as true so that a missing number is no error. The year's result is tested
                // before the duration's conversion overwrites it.
                bool ok = true;
                if (values[3])
                    track.year = values[3]->toInt(&ok);
                if (!ok || (track.year && !acceptableYear(*track.year)))
                    return bad(yearRule);
                if (values[4])
                    track.duration = values[4]->toDouble(&ok);
                if (!ok)
                    return bad(durationRule);
            }
            // Shared by both forms, so neither can bring in a duration outside the limits.
            if (track.duration && !acceptableDuration(*track.duration))
                return bad(durationRule);
            // The name is the one field a track must have; a missing name, an empty field and an
            // empty JSON text all end here.
            if (!track.name || track.name->isEmpty())
                return bad(QStringLiteral("a track needs a name."));
            tracks.append(std::move(track));
        }
        return tracks;
    }

    int import()
    {
        // Expects one operand if there is any and none otherwise: “import” and “import FILE” pass,
        // while “import A B” has two where one is expected and is refused.
        if (!accepts(m_line.words.size() > 1 ? 1 : 0, {}, {QStringLiteral("block")}))
            return usageError(m_problem);
        const QString from = m_line.words.value(1, QStringLiteral("-"));
        QFile input;
        // The comma sets the file name before opening, within the one expression. A lone “-”,
        // which is also the default, means standard input.
        const bool opened = from == QStringLiteral("-") ? input.open(stdin, QIODevice::ReadOnly)
                                                        : (input.setFileName(from), input.open(QIODevice::ReadOnly));
        if (!opened)
            return refused(LibraryError{LibraryError::Kind::Failed,
                                        QStringLiteral("%1 cannot be read: %2.").arg(from, input.errorString())});
        // The whole input is read and checked before the library is opened, so a bad last line
        // leaves the library as untouched as a bad first one.
        auto tracks = readTracks(input);
        if (!tracks)
            return refused(tracks.error());
        auto library = openLibrary();
        if (!library)
            return refused(library.error());
        // One transaction for them all: a library gains every track or none.
        auto added = library.value()->addTracks(tracks.value());
        if (!added)
            return refused(added.error());
        if (m_line.flags.contains(QStringLiteral("block"))) {
            auto block = library.value()->findBlock();
            // A Block is created only when the library says there is none; any other error from
            // the search is reported and not covered up by an attempt to create one.
            if (!block && block.error().kind == LibraryError::Kind::NoSuchObject)
                block = library.value()->createBlock();
            if (!block)
                return refused(block.error());
            auto filled = library.value()->addToPlaylist(block.value(), added.value());
            if (!filled)
                return refused(filled.error());
        }
        // Printed in the order addTracks() returned them, and only after the step for The Block,
        // if asked for, has succeeded.
        for (const QString &id : added.value())
            m_out << id << '\n';
        return LibraryTool::Success;
    }

    int remove()
    {
        if (!accepts(1, {}))
            return usageError(m_problem);
        auto library = openLibrary();
        if (!library)
            return refused(library.error());
        auto removed = library.value()->removeTrack(m_line.words.at(1));
        return removed ? int(LibraryTool::Success) : refused(removed.error());
    }

    int add()
    {
        if (!accepts(0, {QStringLiteral("name"), QStringLiteral("artist"), QStringLiteral("album"), QStringLiteral("year"),
                         QStringLiteral("duration")}))
            return usageError(m_problem);
        // accepts() only refuses what does not belong; an option that must be there has to be
        // asked for separately.
        if (!m_line.values.contains(QStringLiteral("name")))
            return usageError(QStringLiteral("“add” needs --name."));
        LibraryTrack track;
        track.name = m_line.values.value(QStringLiteral("name"));
        // Tests whether the option was given and not whether it has text: --artist= sets an empty
        // artist, while leaving it out sets none.
        if (m_line.values.contains(QStringLiteral("artist")))
            track.artist = m_line.values.value(QStringLiteral("artist"));
        if (m_line.values.contains(QStringLiteral("album")))
            track.album = m_line.values.value(QStringLiteral("album"));
        if (m_line.values.contains(QStringLiteral("year"))) {
            bool ok = false;
            const int year = m_line.values.value(QStringLiteral("year")).toInt(&ok);
            // A text that is no whole number leaves ok false, and the 0 that toInt() returns with
            // it is never used. The same mistake in an imported line is a refusal; on the command
            // line it is a usage error, with status 2.
            if (!ok || !acceptableYear(year))
                return usageError(QStringLiteral("--year must be a whole number from 1 to 9999."));
            track.year = year;
        }
        if (m_line.values.contains(QStringLiteral("duration"))) {
            bool ok = false;
            const double seconds = m_line.values.value(QStringLiteral("duration")).toDouble(&ok);
            if (!ok || !acceptableDuration(seconds))
                return usageError(QStringLiteral("--duration must be a number of seconds from 0 to 86400 (a day)."));
            track.duration = seconds;
        }
        auto library = openLibrary();
        if (!library)
            return refused(library.error());
        auto added = library.value()->addTrack(track);
        if (!added)
            return refused(added.error());
        // The new ID is the only output, so a script can take it as it is and pass it to rename,
        // remove or block add.
        m_out << added.value() << '\n';
        return LibraryTool::Success;
    }

    int list()
    {
        if (!accepts(0, {}, {QStringLiteral("json")}))
            return usageError(m_problem);
        auto library = openLibrary();
        if (!library)
            return refused(library.error());
        // The tracks are fetched in full before the first is printed, so a failure to read them
        // prints no partial list.
        auto tracks = library.value()->tracks();
        if (!tracks)
            return refused(tracks.error());
        for (const LibraryTrack &track : tracks.value())
            m_out << lineOf(track) << '\n';
        return LibraryTool::Success;
    }

    int rename()
    {
        if (!accepts(1, {QStringLiteral("name"), QStringLiteral("artist")}))
            return usageError(m_problem);
        if (!m_line.values.contains(QStringLiteral("name")))
            return usageError(QStringLiteral("“rename” needs --name."));
        // Stays none when --artist is not given, which lets renameTrack() tell that apart from an
        // artist given as empty text.
        std::optional<QString> artist;
        if (m_line.values.contains(QStringLiteral("artist")))
            artist = m_line.values.value(QStringLiteral("artist"));
        auto library = openLibrary();
        if (!library)
            return refused(library.error());
        auto renamed = library.value()->renameTrack(m_line.words.at(1), m_line.values.value(QStringLiteral("name")), artist);
        if (!renamed)
            return refused(renamed.error());
        return LibraryTool::Success;
    }

    int block()
    {
        const QString action = m_line.words.value(1);
        const bool takesTrack = action == QStringLiteral("add") || action == QStringLiteral("remove");
        const bool bare = action == QStringLiteral("show") || action == QStringLiteral("create") || action == QStringLiteral("delete");
        // The action is checked before the operands are counted, so a mistyped action is named as
        // such and not reported as a wrong number of operands.
        if (!takesTrack && !bare)
            return usageError(action.isEmpty() ? QStringLiteral("“block” needs show, add, remove, create or delete.")
                                               : QStringLiteral("Unknown block action “%1”.").arg(action));
        // The counts include the action: “block add PID” has two operands and “block show” one.
        // Only show prints tracks, so only show takes --json.
        if (!accepts(takesTrack ? 2 : 1, {}, action == QStringLiteral("show") ? QSet<QString>{QStringLiteral("json")} : QSet<QString>{}))
            return usageError(m_problem);
        auto opened = openLibrary();
        if (!opened)
            return refused(opened.error());
        // Borrowed from opened, which owns the library and must stay alive for as long as this
        // reference is used.
        MusicLibrary &library = *opened.value();
        if (action == QStringLiteral("show")) {
            QStringList lines;
            // The lines are gathered during the visit and printed after it has succeeded; a visit
            // that fails partway prints none of them.
            auto shown = library.visitBlock([&lines, this](LibraryTrack &&track) { lines.append(lineOf(track)); });
            if (!shown)
                return refused(shown.error());
            for (const QString &line : lines)
                m_out << line << '\n';
            return LibraryTool::Success;
        }
        if (action == QStringLiteral("create")) {
            auto created = library.createBlock();
            return created ? int(LibraryTool::Success) : refused(created.error());
        }
        if (action == QStringLiteral("delete")) {
            auto deleted = library.deleteBlock();
            return deleted ? int(LibraryTool::Success) : refused(deleted.error());
        }
        if (action == QStringLiteral("add")) {
            auto added = library.addToBlock(m_line.words.at(2));
            return added ? int(LibraryTool::Success) : refused(added.error());
        }
        // Only remove is left: unknown actions were turned away at the top, and every other known
        // one has returned by now.
        auto removed = library.removeFromBlock(m_line.words.at(2));
        return removed ? int(LibraryTool::Success) : refused(removed.error());
    }

    int consent()
    {
        const QString action = m_line.words.value(1);
        // The three actions are fixed here, which is what lets the last step of this method treat
        // anything but grant as withhold.
        if (action != QStringLiteral("grant") && action != QStringLiteral("withhold") && action != QStringLiteral("show"))
            return usageError(action.isEmpty() ? QStringLiteral("“consent” needs grant, withhold or show.")
                                               : QStringLiteral("Unknown consent action “%1”.").arg(action));
        if (!accepts(1, {}))
            return usageError(m_problem);
        auto opened = openLibrary();
        if (!opened)
            return refused(opened.error());
        if (action == QStringLiteral("show")) {
            auto granted = opened.value()->consentGranted();
            if (!granted)
                return refused(granted.error());
            m_out << (granted.value() ? "granted" : "withheld") << '\n';
            return LibraryTool::Success;
        }
        // By now the action is grant or withhold, so the comparison alone gives the value to
        // store.
        auto set = opened.value()->setConsentGranted(action == QStringLiteral("grant"));
        return set ? int(LibraryTool::Success) : refused(set.error());
    }

    CommandLine m_line;
    // Both streams belong to the caller and must outlive the Runner.
    QTextStream &m_out;
    QTextStream &m_err;
    QString m_path;
    // Set by accepts() just before it returns false, for the caller to hand to usageError(); it
    // means nothing after a true.
    QString m_problem;
};

} // namespace

// Kept by hand beside the code: a new command or option has to be added here as well as in run(),
// the option sets and accepts(). The doubled backslashes print as single ones.
QString LibraryTool::usage()
{
    return QStringLiteral(
        "Usage: axwright-music [--library PATH] COMMAND [ARGUMENTS]\n"
        "       axwright-music init --sample-folder DIR\n"
        "\n"
        "Creates and edits the stand-in Music library that the Axwright reads The Block from.\n"
        "The library is PATH, else $AXWRIGHT_MUSIC_LIBRARY, else\n"
        "~/.local/share/Cantorex/Axwright/Music Library.sqlite.\n"
        "\n"
        "Commands:\n"
        "  init [--sample]            create a library (with --sample: twenty made-up tracks and a Block)\n"
        "  init --sample-folder DIR   make a real music folder at DIR: a few tagged audio files of\n"
        "                             silence and their Block, \"The Block.m3u8\" (no library is touched)\n"
        "  add --name N [--artist A] [--album B] [--year Y] [--duration SECONDS]\n"
        "                             add a track and print its new persistent ID (a year from 1 to\n"
        "                             9999, a duration from 0 to 86400 seconds)\n"
        "  list [--json]              print every track: ID, name, artist, album, year, time, tab-separated\n"
        "                             with \\\\, \\t, \\n and \\r escaped (or one JSON object a line)\n"
        "  import [FILE|-] [--block]  add the tracks of FILE (else standard input) in one go and print\n"
        "                             their new IDs: tab-separated lines of name, artist, album, year,\n"
        "                             duration (escaped as list prints them; empty means none) or JSON\n"
        "                             lines with those keys; --block also appends them to The Block\n"
        "  remove PID                 delete a track from the library and every playlist\n"
        "  rename PID --name N [--artist A]\n"
        "                             change a track's name (and artist)\n"
        "  block show [--json]        print the tracks of The Block in order, as list does\n"
        "  block add PID              append a track to The Block\n"
        "  block remove PID           remove every item of that track from The Block\n"
        "  block create               create the playlist The Block\n"
        "  block delete               delete the playlist The Block (its tracks stay in the library)\n"
        "  consent grant|withhold|show\n"
        "                             allow or refuse the Axwright to command this library\n"
        "\n"
        "  --version                  print the version\n"
        "\n"
        "Exit status: 0 done, 1 refused (nothing was changed) or the output could not be written,\n"
        "2 bad command line.\n");
}

int LibraryTool::run(const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    // Errors in parsing are printed here in the same form as Runner::usageError uses, since there
    // is no Runner yet.
    auto line = parse(arguments);
    if (!line) {
        err << "axwright-music: " << line.error().message << "\nTry “axwright-music --help”.\n";
        err.flush();
        return BadUsage;
    }
    int status = Success;
    // Help wins over everything else on the line, so “remove PID --help” prints the usage and
    // removes nothing. --version is answered only when no word stands beside it.
    if (line.value().flags.contains(QStringLiteral("help")) || line.value().words.value(0) == QStringLiteral("help")) {
        out << usage();
    } else if (line.value().flags.contains(QStringLiteral("version")) && line.value().words.isEmpty()) {
        out << "axwright-music " << AXWRIGHT_VERSION << '\n';
    } else {
        // The parsed line is moved into the Runner and must not be read after this.
        Runner runner(std::move(line.value()), out, err);
        status = runner.run();
    }
    // Output that never arrived (a full disk, a closed pipe) is a failure, not a success.
    out.flush();
    // The stream keeps an earlier write error in its status, so this one check after the flush
    // covers the whole output.
    if (out.status() != QTextStream::Ok) {
        err << "axwright-music: the output could not be written";
        // A stream that writes to a string has no device, and one on some other kind of device is
        // no file; the cast then gives null and the reason is left out.
        if (auto *file = qobject_cast<QFileDevice *>(out.device()))
            err << ": " << file->errorString();
        err << ".\n";
        err.flush();
        // Only a success is turned into a failure; a command that had already failed keeps its own
        // status, so bad usage stays 2.
        return status == Success ? Refused : status;
    }
    return status;
}
