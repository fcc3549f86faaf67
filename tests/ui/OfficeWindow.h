#pragma once

// What the end-to-end test drives: the office's own window (Main.qml) on the objects the test
// made, a stand-in Music library the test edits as another program would, a write lock held from
// a connection of its own, and the Mortuary Roll's text built independently of the roll's code.

#include "CoreTypes.h"
#include "music/standin/MusicLibrary.h"
#include "roll/MortuaryRoll.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <sqlite3.h>

namespace e2e {

// ---- The window ------------------------------------------------------------------------------

class OfficeWindow
{
public:
    OfficeWindow(ExecutionEngine *engine, WarrantOffice *office, UpdateCheck *updates)
    {
        CoreTypes::setInstances(engine, office, updates);
        m_qml = std::make_unique<QQmlApplicationEngine>();
        m_qml->addImportPath(QStringLiteral("qrc:/"));
        m_qml->load(QUrl(QStringLiteral("qrc:/Axwright/Main.qml")));
        if (!m_qml->rootObjects().isEmpty())
            m_window = qobject_cast<QQuickWindow *>(m_qml->rootObjects().constFirst());
        if (m_window && !QTest::qWaitForWindowExposed(m_window))
            qWarning("The office's window was never exposed.");
    }

    [[nodiscard]] QQuickWindow *window() const { return m_window; }

    // Every visible item of the window (popups included: they live in its overlay), depth first.
    [[nodiscard]] QList<QQuickItem *> items(const std::function<bool(QQuickItem *)> &test) const
    {
        QList<QQuickItem *> found;
        std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
            if (!item->isVisible() || item->opacity() <= 0)
                return;
            if (test(item))
                found << item;
            for (auto *child : item->childItems())
                walk(child);
        };
        if (m_window)
            walk(m_window->contentItem());
        return found;
    }

    [[nodiscard]] QQuickItem *named(const QString &objectName) const
    {
        const auto found = items([&](QQuickItem *item) { return item->objectName() == objectName; });
        return found.isEmpty() ? nullptr : found.first();
    }

    // A visible button by the title it shows.
    [[nodiscard]] QQuickItem *button(const QString &title) const
    {
        const auto found = items([&](QQuickItem *item) {
            return item->property("title").toString() == title && item->inherits("QQuickAbstractButton");
        });
        return found.isEmpty() ? nullptr : found.first();
    }

    // The visible texts, in the order of the item tree.
    [[nodiscard]] QStringList texts() const
    {
        QStringList all;
        for (auto *item : items([](QQuickItem *item) { return item->inherits("QQuickText"); }))
            all << item->property("text").toString();
        return all;
    }

    [[nodiscard]] bool shows(const QString &text) const { return texts().contains(text); }

    // The text of the visible item of that objectName; empty when none shows.
    [[nodiscard]] QString textOf(const QString &objectName) const
    {
        auto *item = named(objectName);
        return item ? item->property("text").toString() : QString();
    }

    // A click where a user would click: the centre of the item, which must lie in the window.
    bool click(QQuickItem *item) const
    {
        if (!item || !m_window)
            return false;
        // A control that just appeared may still be laid out over the next frames: click it once
        // it stands inside the window and a drawn frame left it where it was.
        QPoint centre;
        const bool placed = QTest::qWaitFor([&] {
            centre = centreOf(item);
            if (!item->isVisible() || item->width() <= 0 || !QRect(QPoint(0, 0), m_window->size()).contains(centre))
                return false;
            (void)m_window->grabWindow();
            return centreOf(item) == centre;
        });
        if (!placed)
            return false;
        QTest::mouseClick(m_window, Qt::LeftButton, Qt::NoModifier, centre);
        return true;
    }

    [[nodiscard]] QPoint centreOf(QQuickItem *item) const
    {
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }

    // Typed key by key into whatever has the focus.
    void type(const QString &text) const
    {
        for (const QChar c : text) {
            const auto key = c.unicode() < 128 && c.isLetterOrNumber() ? Qt::Key(c.toUpper().unicode())
                             : c == QLatin1Char(' ')                   ? Qt::Key_Space
                                                                       : Qt::Key_unknown;
            QTest::sendKeyEvent(QTest::Press, m_window, key, QString(c), Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, m_window, key, QString(c), Qt::NoModifier);
        }
    }

    QImage grab() const { return m_window ? m_window->grabWindow() : QImage(); }

    // The visible roster rows, top to bottom, each as "№ name · artist · album · mark", where the
    // mark is [x] or [ ] for a mark box, or the text the cell shows instead; a name struck
    // through ends in "~".
    [[nodiscard]] QStringList rosterRows() const
    {
        auto rows = items([](QQuickItem *item) { return item->objectName() == QLatin1String("rosterRow"); });
        std::sort(rows.begin(), rows.end(), [](QQuickItem *a, QQuickItem *b) {
            return a->mapToScene(QPointF()).y() < b->mapToScene(QPointF()).y();
        });
        QStringList lines;
        for (auto *row : rows)
            lines << describe(row);
        return lines;
    }

    // The row showing that subject.
    [[nodiscard]] QQuickItem *row(const QString &name) const
    {
        const auto found = items([&](QQuickItem *item) {
            return item->objectName() == QLatin1String("rosterRow") && item->property("trackName").toString() == name;
        });
        return found.isEmpty() ? nullptr : found.first();
    }

    [[nodiscard]] QQuickItem *markBox(const QString &name) const
    {
        auto *found = row(name);
        return found ? found->findChild<QQuickItem *>(QStringLiteral("markBox")) : nullptr;
    }

    // The scene height of the section divider, or -1 when none shows.
    [[nodiscard]] qreal dividerY() const
    {
        auto *divider = named(QStringLiteral("sectionDivider"));
        return divider ? divider->mapToScene(QPointF()).y() : -1;
    }

    [[nodiscard]] qreal rowY(const QString &name) const
    {
        auto *found = row(name);
        return found ? found->mapToScene(QPointF()).y() : -1;
    }

private:
    static QString childText(QQuickItem *row, const char *name)
    {
        auto *child = row->findChild<QQuickItem *>(QLatin1String(name));
        return child ? child->property("text").toString() : QString();
    }
    static bool childShown(QQuickItem *row, const char *name)
    {
        auto *child = row->findChild<QQuickItem *>(QLatin1String(name));
        return child && child->isVisible();
    }
    static QString describe(QQuickItem *row)
    {
        QString mark;
        if (childShown(row, "absentLabel"))
            mark = childText(row, "absentLabel");
        else if (childShown(row, "strikeLabel"))
            mark = childText(row, "strikeLabel");
        else if (childShown(row, "markBox"))
            mark = row->findChild<QQuickItem *>(QStringLiteral("markBox"))->property("marked").toBool() ? "[x]" : "[ ]";
        const auto name = childText(row, "rowName") + (childShown(row, "strikeLine") ? "~" : "");
        return QStringLiteral("%1 %2 · %3 · %4 · %5")
            .arg(childText(row, "rowNumber"), name, childText(row, "rowArtist"), childText(row, "rowAlbum"), mark);
    }

    std::unique_ptr<QQmlApplicationEngine> m_qml;
    QQuickWindow *m_window = nullptr;
};

// ---- The library -----------------------------------------------------------------------------

struct Song
{
    QString name;
    QString artist;
    QString album;
    std::optional<qint32> year;
    std::optional<double> seconds;
};

// The stand-in library at path, made afresh and edited as the user's Music would be edited.
class Library
{
public:
    explicit Library(const QString &path) : m_path(path)
    {
        QFile::remove(path);
        const auto created = MusicLibrary::create(path);
        if (!created)
            qFatal("cannot create the library: %s", qPrintable(created.error().message));
        auto opened = MusicLibrary::open(path, MusicLibrary::Opening::MustExist, 5000);
        if (!opened)
            qFatal("cannot open the library: %s", qPrintable(opened.error().message));
        m_music = std::move(opened.value());
        const auto block = m_music->createBlock();
        if (!block)
            qFatal("cannot make The Block: %s", qPrintable(block.error().message));
        m_block = block.value();
    }

    // Adds the songs to the library; gives their persistent IDs in order.
    QStringList add(const QList<Song> &songs)
    {
        QList<LibraryTrack> tracks;
        for (const auto &song : songs) {
            LibraryTrack track;
            track.name = song.name;
            track.artist = song.artist;
            track.album = song.album;
            track.year = song.year;
            track.duration = song.seconds;
            tracks << track;
        }
        const auto ids = m_music->addTracks(tracks);
        if (!ids)
            qFatal("cannot add the songs: %s", qPrintable(ids.error().message));
        return ids.value();
    }

    // Appends these tracks to The Block, in order, repeats included.
    void fillBlock(const QStringList &ids)
    {
        const auto added = m_music->addToPlaylist(m_block, ids);
        if (!added)
            qFatal("cannot fill The Block: %s", qPrintable(added.error().message));
    }

    bool rename(const QString &id, const QString &name) { return bool(m_music->renameTrack(id, name, std::nullopt)); }
    // The desktop's automation consent for the office, as the user grants or withdraws it.
    bool setConsent(bool granted) { return bool(m_music->setConsentGranted(granted)); }

    // Every track of the library as "name · artist", in the order they were added.
    [[nodiscard]] QStringList tracks() const { return lines(m_music->tracks()); }
    [[nodiscard]] QStringList block() const { return lines(m_music->playlistTracks(m_block)); }
    [[nodiscard]] const QString &path() const { return m_path; }

private:
    static QStringList lines(const MusicLibrary::Result<QList<LibraryTrack>> &tracks)
    {
        QStringList found;
        if (!tracks)
            return {QStringLiteral("unreadable: ") + tracks.error().message};
        for (const auto &track : tracks.value())
            found << track.name.value_or(QString()) + QStringLiteral(" · ") + track.artist.value_or(QString());
        return found;
    }

    QString m_path;
    std::unique_ptr<MusicLibrary> m_music;
    qint64 m_block = 0;
};

// Another program holding the library's write lock while this lives.
class WriteLock
{
public:
    explicit WriteLock(const QString &path)
    {
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK
            || sqlite3_exec(m_db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) != SQLITE_OK)
            qFatal("cannot lock the library");
    }
    ~WriteLock()
    {
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(m_db);
    }
    WriteLock(const WriteLock &) = delete;
    WriteLock &operator=(const WriteLock &) = delete;

private:
    sqlite3 *m_db = nullptr;
};

// ---- The roll ----------------------------------------------------------------------------------

// A moment as the roll's prose writes it, in this process's time zone: 7 March 2026 at 15:00.
inline QString prose(const QDateTime &moment)
{
    static const char *const months[] = {"January", "February", "March",     "April",   "May",      "June",
                                         "July",    "August",   "September", "October", "November", "December"};
    const auto local = moment.toLocalTime();
    return QStringLiteral("%1 %2 %3 at %4:%5")
        .arg(local.date().day())
        .arg(QLatin1String(months[local.date().month() - 1]))
        .arg(local.date().year())
        .arg(local.time().hour(), 2, 10, QLatin1Char('0'))
        .arg(local.time().minute(), 2, 10, QLatin1Char('0'));
}

// The prose of every minute from `from` to `to`: a disposition is appended somewhere between.
inline QStringList proseBetween(const QDateTime &from, const QDateTime &to)
{
    QStringList all;
    auto minute = from.toLocalTime();
    minute.setTime(QTime(minute.time().hour(), minute.time().minute()));
    for (; minute <= to; minute = minute.addSecs(60))
        all << prose(minute);
    return all;
}

// The local moment a roll's file name stamps, "Mortuary Roll · yyyy-MM-dd · HH.mm.ss.txt";
// invalid when the name is not of that form.
inline QDateTime stampOf(const QString &fileName)
{
    static const QRegularExpression form(QStringLiteral(
        "^Mortuary Roll \u00B7 (\\d{4})-(\\d{2})-(\\d{2}) \u00B7 (\\d{2})\\.(\\d{2})\\.(\\d{2})\\.txt$"));
    const auto match = form.match(fileName);
    if (!match.hasMatch())
        return {};
    const auto n = [&](int i) { return match.captured(i).toInt(); };
    return QDateTime(QDate(n(1), n(2), n(3)), QTime(n(4), n(5), n(6)));
}

inline QStringList rollFiles()
{
    QDir folder(MortuaryRoll::folderURL());
    return folder.entryList(QDir::Files, QDir::Name);
}

inline QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct RollRow
{
    Song song;
    QString time; // the length as Music shows it, empty when it gave none
};

const QString heavyRule = QString(50, QChar(0x2550));
const QString lightRule = QString(50, QChar(0x2500));

// The lines a roll is written with, before any disposition.
inline QStringList rollHead(const QString &drawnUp, const std::optional<QString> &issued, const QList<RollRow> &rows)
{
    QStringList lines{heavyRule, QStringLiteral("CANTOREX · THE AXWRIGHT"), QStringLiteral("MORTUARY ROLL"), heavyRule,
                      QStringLiteral("Drawn up %1, by decree of the crown.").arg(drawnUp),
                      QStringLiteral("%1 %2 to be carried out upon the Apple Music library.")
                          .arg(rows.size())
                          .arg(rows.size() == 1 ? "sentence" : "sentences")};
    if (issued) {
        lines << QStringLiteral("Served upon a warrant of the court, issued %1.").arg(*issued)
              << QStringLiteral("The court named every subject below. This office added none") << QStringLiteral("of its own.");
    }
    lines << QStringLiteral("This roll is written before the axe falls. What is struck")
          << QStringLiteral("from the library lives on here, and may be re-admitted only")
          << QStringLiteral("by hand, from the Apple Music catalog.") << lightRule
          << QStringLiteral("№    SUBJECT · ARTIST · ALBUM · YEAR · LENGTH");
    int number = 0;
    for (const auto &row : rows) {
        const auto year = row.song.year && *row.song.year >= 1 ? QString::number(*row.song.year) : QStringLiteral("····");
        lines << QStringLiteral("%1  %2 · %3 · %4 · %5 · %6")
                     .arg(++number, 3, 10, QLatin1Char('0'))
                     .arg(row.song.name, row.song.artist, row.song.album, year,
                          row.time.isEmpty() ? QStringLiteral("·:··") : row.time);
    }
    return lines;
}

// The disposition block: its header's time, the tally line and the STAYED lines.
inline QStringList disposition(const QString &appended, const QString &tally, const QStringList &stayed = {})
{
    QStringList lines{lightRule, QStringLiteral("DISPOSITION · appended ") + appended, tally};
    lines << stayed << heavyRule << QStringLiteral("END OF RECORD");
    return lines;
}

inline QByteArray fileText(const QStringList &lines)
{
    return (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
}

} // namespace e2e
