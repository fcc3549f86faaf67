#pragma once

// What the engine's tests share: a home of their own, a real stand-in library, a workspace and a
// quit handshake that record what was asked of them, and the rolls on disk.

#include "engine/ExecutionEngine.h"
#include "music/MusicScripting.h"
#include "music/standin/MusicLibrary.h"
#include "platform/QuitReply.h"
#include "platform/Workspace.h"
#include "roll/MortuaryRoll.h"
#include "support/StandInScripting.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>
#include <sqlite3.h>

namespace harness {

// Points HOME, the XDG folders and the stand-in library into a temporary folder. Call before the
// first use of any of them.
inline void useHome(const QString &home)
{
    const auto set = [](const char *name, const QString &value) {
        qputenv(name, value.toUtf8());
        QDir().mkpath(value);
    };
    set("HOME", home);
    set("XDG_CONFIG_HOME", home + QStringLiteral("/.config"));
    set("XDG_DATA_HOME", home + QStringLiteral("/.local/share"));
    set("XDG_CACHE_HOME", home + QStringLiteral("/.cache"));
    qputenv("AXWRIGHT_MUSIC_LIBRARY", (home + QStringLiteral("/Music Library.sqlite")).toUtf8());
    // Never the real court, whatever the machine's environment says.
    qputenv("AXWRIGHT_COURT_URL", "http://127.0.0.1:9");
}

inline QString libraryPath()
{
    return qEnvironmentVariable("AXWRIGHT_MUSIC_LIBRARY");
}

// A stand-in library of our own, edited directly as another program would.
class Library
{
public:
    // A fresh library at AXWRIGHT_MUSIC_LIBRARY, with The Block and nothing else.
    Library()
    {
        QFile::remove(libraryPath());
        const auto created = MusicLibrary::create(libraryPath());
        if (!created)
            qFatal("cannot create the library: %s", qPrintable(created.error().message));
        auto opened = MusicLibrary::open(libraryPath(), MusicLibrary::Opening::MustExist, 5000);
        if (!opened)
            qFatal("cannot open the library: %s", qPrintable(opened.error().message));
        m_library = std::move(opened.value());
        const auto block = m_library->createBlock();
        if (!block)
            qFatal("cannot create the Block: %s", qPrintable(block.error().message));
        m_block = block.value();
    }

    // The library already at AXWRIGHT_MUSIC_LIBRARY, as it stands.
    struct Existing
    {
    };
    explicit Library(Existing)
    {
        auto opened = MusicLibrary::open(libraryPath(), MusicLibrary::Opening::MustExist, 5000);
        if (!opened)
            qFatal("cannot open the library: %s", qPrintable(opened.error().message));
        m_library = std::move(opened.value());
        const auto block = m_library->findBlock();
        m_block = block ? block.value() : 0;
    }

    // Adds tracks "name|artist" to the library and, in order, to The Block; gives their IDs.
    QStringList add(const QStringList &tracks, bool onBlock = true)
    {
        QList<LibraryTrack> made;
        for (const auto &track : tracks) {
            const auto parts = track.split(u'|');
            LibraryTrack t;
            t.name = parts.value(0);
            t.artist = parts.value(1);
            t.album = QStringLiteral("Album of ") + parts.value(0);
            t.year = 1999;
            t.duration = 221;
            made.append(t);
        }
        const auto ids = m_library->addTracks(made);
        if (!ids)
            qFatal("cannot add tracks: %s", qPrintable(ids.error().message));
        if (onBlock)
            toBlock(ids.value());
        return ids.value();
    }
    void toBlock(const QStringList &ids)
    {
        const auto added = m_library->addToPlaylist(m_block, ids);
        if (!added)
            qFatal("cannot fill the Block: %s", qPrintable(added.error().message));
    }
    void removeFromBlock(const QString &id) { (void)m_library->removeFromBlock(id); }
    void rename(const QString &id, const QString &name) { QVERIFY(m_library->renameTrack(id, name, std::nullopt)); }
    void remove(const QString &id)
    {
        const auto gone = m_library->strike(id, name(id), artist(id));
        QVERIFY(gone && gone.value() == MusicLibrary::Verdict::Struck);
    }
    void deleteBlock() { QVERIFY(m_library->deleteBlock()); }
    void setConsent(bool granted) { QVERIFY(m_library->setConsentGranted(granted)); }

    [[nodiscard]] QStringList ids()
    {
        QStringList found;
        for (const auto &track : tracks())
            found.append(track.persistentID);
        return found;
    }
    [[nodiscard]] bool has(const QString &id) { return ids().contains(id); }
    [[nodiscard]] QString name(const QString &id) { return find(id).name.value_or(QString()); }
    [[nodiscard]] QString artist(const QString &id) { return find(id).artist.value_or(QString()); }

private:
    QList<LibraryTrack> tracks()
    {
        const auto all = m_library->tracks();
        return all ? all.value() : QList<LibraryTrack>();
    }
    LibraryTrack find(const QString &id)
    {
        for (const auto &track : tracks()) {
            if (track.persistentID == id)
                return track;
        }
        return {};
    }

    std::unique_ptr<MusicLibrary> m_library;
    qint64 m_block = 0;
};

// Another program holding the library's write lock, as long as this object lives.
class LibraryLock
{
public:
    explicit LibraryLock(const QString &path)
    {
        if (sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK
            || sqlite3_exec(m_db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) != SQLITE_OK)
            qFatal("cannot lock the library");
    }
    ~LibraryLock()
    {
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(m_db);
    }
    LibraryLock(const LibraryLock &) = delete;
    LibraryLock &operator=(const LibraryLock &) = delete;

private:
    sqlite3 *m_db = nullptr;
};

// SQLite's own verdict on the file: "ok" when it is sound.
inline QString integrityOf(const QString &path)
{
    sqlite3 *db = nullptr;
    QString verdict = QStringLiteral("cannot open");
    // Read-write, so that a journal left by a killed writer is rolled back first, as any next user would.
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &statement, nullptr) == SQLITE_OK
            && sqlite3_step(statement) == SQLITE_ROW)
            verdict = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)));
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return verdict;
}

// Every roll file, oldest name first.
inline QStringList rollFiles()
{
    QDir folder(MortuaryRoll::folderURL());
    QStringList paths;
    for (const auto &name : folder.entryList(QDir::Files, QDir::Name))
        paths.append(folder.filePath(name));
    return paths;
}

inline QString readText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// A workspace that only records what it was asked.
class RecordingWorkspace final : public Workspace
{
public:
    RecordingWorkspace() { Workspace::setInstance(this); }
    ~RecordingWorkspace() override { Workspace::setInstance(nullptr); }

    QStringList calls;
    QString musicPath; // what findApplication answers for Music
    bool canOpenFolders = true;

    bool openURL(const QUrl &url) override { return record(QStringLiteral("openURL ") + url.toString()); }
    bool openFile(const QString &path) override { return record(QStringLiteral("openFile ") + path); }
    bool revealFile(const QString &path) override { return record(QStringLiteral("revealFile ") + path); }
    bool openFolder(const QString &path) override
    {
        record(QStringLiteral("openFolder ") + path);
        return canOpenFolders;
    }
    QString findApplication(const QString &identifier) override
    {
        record(QStringLiteral("findApplication ") + identifier);
        return identifier == QStringLiteral("com.apple.Music") ? musicPath : QString();
    }
    bool openApplication(const QString &path) override { return record(QStringLiteral("openApplication ") + path); }

private:
    bool record(const QString &call)
    {
        calls.append(call);
        return true;
    }
};

// An engine working for the office; every bridge to Music it makes adds one to bridgesMade, reset here.
inline std::unique_ptr<ExecutionEngine> engineCountingBridges(WarrantOffice &office, int &bridgesMade)
{
    auto engine = std::make_unique<ExecutionEngine>();
    engine->setOffice(&office);
    bridgesMade = 0;
    engine->setScriptingFactory([&bridgesMade] {
        ++bridgesMade;
        return standInScripting();
    });
    return engine;
}

// Calls `act` once, when the run begins the given sentence; nothing after context is gone.
inline void atSentence(ExecutionEngine &engine, QObject *context, int sentence, std::function<void()> act)
{
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(&engine, &ExecutionEngine::currentSentenceChanged, context, [=, &engine] {
        if (engine.currentSentence() == sentence) {
            QObject::disconnect(*connection);
            act();
        }
    });
}

// Counts the deferred quits let through, instead of quitting.
class QuitRecorder
{
public:
    QuitRecorder() { QuitReply::setHandler([this] { ++proceeded; }); }
    ~QuitRecorder() { QuitReply::setHandler({}); }
    int proceeded = 0;
};

} // namespace harness
