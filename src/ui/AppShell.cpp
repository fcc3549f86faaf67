#include "AppShell.h"

#include "court/WarrantOffice.h"
#include "demo/DemoFlag.h"
#include "engine/ExecutionEngine.h"
#include "platform/DesktopNotifier.h"
#include "platform/DesktopWorkspace.h"
#include "platform/Notifier.h"
#include "platform/QuitReply.h"
#include "platform/Workspace.h"
#include "CeremonyTexts.h"
#include "CoreTypes.h"
#include "Theme.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QQmlEngine>
#include <utility>

AppShell::AppShell(QObject *parent) : QObject(parent) {}

AppShell *AppShell::create(QQmlEngine *, QJSEngine *)
{
    return CoreTypes::shell();
}

void AppShell::installDesktop()
{
    static DesktopWorkspace desktop;
    Workspace::setInstance(&desktop);
    static DesktopNotifier notifications;
    Notifier::setInstance(&notifications);
    installQuitReply();
}

void AppShell::watchRuns(ExecutionEngine *engine)
{
    disconnect(m_runWatch);
    if (!engine)
        return;
    m_watchedKind = engine->phase().kind();
    m_runWatch = connect(engine, &ExecutionEngine::phaseChanged, this, [this, engine] { phaseMoved(engine); });
}

void AppShell::phaseMoved(ExecutionEngine *engine)
{
    const auto before = std::exchange(m_watchedKind, engine->phase().kind());
    const bool active = QGuiApplication::applicationState() == Qt::ApplicationActive;
    const auto notice = runEndNotice(before, engine->phase(), active, AxwrightDemo::isActive(), engine->struckCount(),
                                     engine->stayedCount(), engine->reprievedCount(), engine->unheardCount());
    if (notice)
        Notifier::instance().notify(notice->summary, notice->body);
}

std::optional<AppShell::Notice> AppShell::runEndNotice(Phase::Kind before, const Phase &after, bool windowActive,
                                                       bool demonstration, int struck, int stayed, int reprieved,
                                                       int unheard)
{
    // A user looking at the window reads the aftermath itself; a demonstration's verdict is invented,
    // and a notice outlives the window that would say so.
    if (windowActive || demonstration)
        return std::nullopt;
    if (before != Phase::Kind::Executing || after.kind() != Phase::Kind::Aftermath)
        return std::nullopt;
    const bool halted = after.halted();
    return Notice{CeremonyTexts::stampWord(halted) + QStringLiteral(" · ")
                      + CeremonyTexts::tallyLine(struck, stayed, reprieved, unheard),
                  CeremonyTexts::verdict(halted)};
}

void AppShell::installQuitReply()
{
    QuitReply::setHandler([this] { quitNow(); });
}

void AppShell::setQuitter(std::function<void()> quit)
{
    m_quit = std::move(quit);
    m_released = false;
    setQuitDeferred(false);
}

bool AppShell::asksBeforeQuitting(const Phase &phase)
{
    return phase.kind() == Phase::Kind::Executing;
}

AppShell::ReturnAction AppShell::returnAction(bool demonstration, const Phase &phase, bool ceremonyShown)
{
    if (demonstration)
        return ReturnAction::Nothing;
    switch (phase.kind()) {
    case Phase::Kind::NoBlock:
    case Phase::Kind::EmptyBlock:
    case Phase::Kind::Roster:
        // Re-reading under an open sheet would change the roster the user is signing for.
        return ceremonyShown ? ReturnAction::Nothing : ReturnAction::ReadBlock;
    case Phase::Kind::Credentials:
        return ReturnAction::Refresh;
    default:
        return ReturnAction::Nothing;
    }
}

QPalette AppShell::darkPalette()
{
    QPalette palette(Theme::bone(), Theme::iron(), Theme::iron().lighter(160), Theme::ink(), Theme::ash(),
                     Theme::bone(), Theme::bone(), Theme::iron(), Theme::ink());
    palette.setColor(QPalette::Highlight, Theme::blood());
    palette.setColor(QPalette::HighlightedText, Theme::bone());
    palette.setColor(QPalette::ToolTipBase, Theme::iron());
    palette.setColor(QPalette::ToolTipText, Theme::bone());
    palette.setColor(QPalette::PlaceholderText, Theme::ash());
    palette.setColor(QPalette::Link, Theme::blood());
    return palette;
}

bool AppShell::mayQuitNow(ExecutionEngine *engine) const
{
    return m_released || !engine || !asksBeforeQuitting(engine->phase());
}

AppShell::TerminateReply AppShell::haltAndQuit(ExecutionEngine *engine)
{
    // The run may have ended while the question was open.
    if (!engine || !asksBeforeQuitting(engine->phase())) {
        quitNow();
        return TerminateReply::Now;
    }
    setQuitDeferred(true);
    engine->requestHalt(true);
    return TerminateReply::Later;
}

void AppShell::quitNow()
{
    m_released = true;
    setQuitDeferred(false);
    if (m_quit)
        m_quit();
    else if (QCoreApplication::instance())
        QCoreApplication::exit(0);
}

AppShell::ReturnAction AppShell::becameActive(ExecutionEngine *engine, WarrantOffice *office)
{
    return comeBack(engine, office);
}

AppShell::ReturnAction AppShell::comeBack(ExecutionEngine *engine, WarrantOffice *office)
{
    if (!engine)
        return ReturnAction::Nothing;
    const auto action = returnAction(AxwrightDemo::isActive(), engine->phase(), engine->ceremonyShown());
    if (action == ReturnAction::ReadBlock)
        engine->readBlock();
    else if (action == ReturnAction::Refresh && office)
        office->startRefresh();
    return action;
}

void AppShell::setQuitDeferred(bool deferred)
{
    if (m_quitDeferred == deferred)
        return;
    m_quitDeferred = deferred;
    Q_EMIT quitDeferredChanged();
}
