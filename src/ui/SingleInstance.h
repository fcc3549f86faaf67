#pragma once

#include "AppShell.h"

#include <QDBusConnection>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

class ApplicationService;
class ExecutionEngine;
class WarrantOffice;

// One office per user, through the session bus: the first launch owns the office's name there and
// answers org.freedesktop.Application; a later launch hands its axwright: URL (or a plain request to
// be shown) to it there and ends.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    // What a later launch, or the desktop, asks of the running office.
    enum class Request { Raise, Open, ViewRolls };
    Q_ENUM(Request)

    // The engine and court a request is answered with.
    void serve(ExecutionEngine *engine, WarrantOffice *office, AppShell *shell = nullptr);
    // engine: the one a URL re-reads (none: nothing is re-read); bus: where the name is owned;
    // office: the one a URL on the opening screen refreshes.
    explicit SingleInstance(ExecutionEngine *engine = nullptr, QDBusConnection bus = QDBusConnection::sessionBus(),
                            QObject *parent = nullptr, WarrantOffice *office = nullptr);
    ~SingleInstance() override;

    // Decides this launch's fate: an exit status when a running office took the request (or could
    // not be reached), none when this process is the office and now answers later launches.
    // Demonstration and capture launches run on their own.
    [[nodiscard]] std::optional<int> claim(const QStringList &arguments);
    // A demonstration launch that leaves the demonstration becomes the office only if none is
    // running: otherwise it hands over (the running office comes forward) and gets its exit status.
    [[nodiscard]] std::optional<int> claimOnLeavingDemonstration();

    // The first argument after the program's path that parses as an axwright: URL.
    [[nodiscard]] static std::optional<QUrl> urlIn(const QStringList &arguments);
    // The actions the office answers through ActivateAction.
    [[nodiscard]] static QStringList actions();

    // This process owns the office's name on the bus.
    [[nodiscard]] bool isOffice() const;

    // What the running office does with a request: every window to the front (with the desktop's
    // token, where it gave one), and for a URL what coming back to the window does
    // (AppShell::returnAction), which it gives back.
    AppShell::ReturnAction answer(Request request, const QString &activationToken = QString());

Q_SIGNALS:
    void requestAnswered(SingleInstance::Request request);

private:
    [[nodiscard]] std::optional<int> takeOffice(const QStringList &arguments);
    void listen();

    QPointer<ExecutionEngine> m_engine;
    QPointer<WarrantOffice> m_office;
    QPointer<AppShell> m_shell;
    QDBusConnection m_bus;
    ApplicationService *m_service = nullptr;
};
