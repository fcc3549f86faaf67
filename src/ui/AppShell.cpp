#include "AppShell.h"

#include "court/WarrantOffice.h"
#include "records/DemoFlag.h"
#include "engine/ExecutionEngine.h"
#include "platform/DesktopWorkspace.h"
#include "platform/QuitReply.h"
#include "platform/Workspace.h"
#include "Theme.h"

#include <QCoreApplication>
#include <QQmlEngine>

AppShell &AppShell::shared()
{
    static AppShell *shell = [] {
        auto *instance = new AppShell;
        QQmlEngine::setObjectOwnership(instance, QQmlEngine::CppOwnership);
        return instance;
    }();
    return *shell;
}

AppShell *AppShell::create(QQmlEngine *, QJSEngine *)
{
    return &shared();
}

void AppShell::installDesktop()
{
    static DesktopWorkspace desktop;
    Workspace::setInstance(&desktop);
    installQuitReply();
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

QUrl AppShell::automationSettingsURL()
{
#ifdef Q_OS_MACOS
    QUrl url(QStringLiteral("x-apple.systempreferences:com.apple.preference.security?Privacy_Automation"));
    return url.isValid() ? url : QUrl();
#else
    // Music's consent on this desktop is kept by the stand-in library itself; no settings pane governs it.
    return {};
#endif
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

void AppShell::openAutomationSettings()
{
    const auto url = automationSettingsURL();
    if (url.isValid() && !url.isEmpty())
        Workspace::instance().openURL(url);
}

void AppShell::setQuitDeferred(bool deferred)
{
    if (m_quitDeferred == deferred)
        return;
    m_quitDeferred = deferred;
    Q_EMIT quitDeferredChanged();
}
