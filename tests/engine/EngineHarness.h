#pragma once

// What the engine's tests share beyond the fixtures of tests/support: an engine that counts its
// orders to the library, a quit handshake that records what was asked of it, the library's soundness
// and the rolls on disk.

#include "engine/ExecutionEngine.h"
#include "platform/QuitReply.h"
#include "roll/MortuaryRoll.h"
#include "support/StandInHosts.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTest>

#include <functional>
#include <memory>
#include <sqlite3.h>

namespace harness {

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

// An engine working for the office on the stand-in; every read or strike it orders adds one to
// ordersGiven, reset here.
inline std::unique_ptr<ExecutionEngine> engineCountingOrders(WarrantOffice &office, int &ordersGiven)
{
    auto engine = std::make_unique<ExecutionEngine>();
    engine->setOffice(&office);
    ordersGiven = 0;
    engine->setHost(std::make_unique<CountingHost>(standInHost(), ordersGiven));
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
