#pragma once

#include "AppShell.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <memory>
#include <optional>

class ExecutionEngine;
class WarrantOffice;
class QLocalServer;
class QLocalSocket;
class QLockFile;

// One office per user: the first launch holds a lock and listens on a socket in the user's runtime
// folder; a later launch hands its axwright: URL (or a plain request to be shown) to it and ends.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    // What a later launch asks of the running office.
    enum class Request { Raise, Open };
    Q_ENUM(Request)

    static SingleInstance &shared();
    // The engine and court a request is answered with.
    void serve(ExecutionEngine *engine, WarrantOffice *office);
    // engine: the one a URL re-reads (none: nothing is re-read); folder: where the lock and the socket
    // live, by default the user's runtime folder; office: the one a URL on the opening screen refreshes.
    explicit SingleInstance(ExecutionEngine *engine = nullptr, QString folder = QString(), QObject *parent = nullptr,
                            WarrantOffice *office = nullptr);
    ~SingleInstance() override;

    // Decides this launch's fate: an exit status when a running office took the request (or could
    // not be reached), none when this process is the office and now listens for later launches.
    // Demonstration and capture launches run on their own.
    [[nodiscard]] std::optional<int> claim(const QStringList &arguments);
    // A demonstration launch that leaves the demonstration becomes the office only if none is
    // running: otherwise it hands over (the running office comes forward) and gets its exit status.
    [[nodiscard]] std::optional<int> claimOnLeavingDemonstration();

    // The first argument after the program's path that parses as an axwright: URL.
    [[nodiscard]] static std::optional<QUrl> urlIn(const QStringList &arguments);
    [[nodiscard]] static QString defaultFolder();

    [[nodiscard]] QString socketPath() const;
    [[nodiscard]] QString lockPath() const;
    [[nodiscard]] bool isListening() const;

    // What the running office does with a request: every window to the front, and for a URL what
    // coming back to the window does (AppShell::returnAction), which it gives back.
    AppShell::ReturnAction answer(Request request);

Q_SIGNALS:
    void requestAnswered(SingleInstance::Request request);

private:
    [[nodiscard]] std::optional<int> takeOffice(const QStringList &arguments);
    [[nodiscard]] int handOff(const QStringList &arguments);
    bool listen();
    void accept();
    void readRequest(QLocalSocket *socket);
    static void bringWindowsForward();

    QPointer<ExecutionEngine> m_engine;
    QPointer<WarrantOffice> m_office;
    QString m_folder;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
};
