/*
 * Connects an execution run to the desktop around it: launcher progress, notices when a run ends,
 * raising the windows, and quitting. Signals from the engine handed to watchRuns() drive both the
 * launcher and the end-of-run notice. The choices themselves sit in functions that work from the
 * values passed in, such as launcherState(), runEndNotice() and returnAction(), while the members
 * around them fetch the live state and act on the answer. Quitting depends on two flags: one lets
 * the next quit through without a question, the other tells listeners that a quit is waiting for a
 * run to stop.
 */
#include "AppShell.h"

#include "court/WarrantOffice.h"
#include "demo/DemoFlag.h"
#include "roll/MortuaryRoll.h"
#include "engine/ExecutionEngine.h"
#include "platform/DesktopNotifier.h"
#include "platform/DesktopWorkspace.h"
#include "platform/LauncherEntry.h"
#include "platform/Notifier.h"
#include "platform/QuitReply.h"
#include "platform/Workspace.h"
#include "CeremonyTexts.h"
#include "Theme.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QWindow>
#include <algorithm>
#include <utility>

AppShell &AppShell::shared()
{
    static AppShell *shell = [] {
        auto *instance = new AppShell;
        // Without this the QML engine could take ownership and delete an object that C++ callers
        // still reach through shared().
        QQmlEngine::setObjectOwnership(instance, QQmlEngine::CppOwnership);
        return instance;
    }();
    return *shell;
}

// Hands QML the same object C++ uses, so both see one quit state and one watched engine.
AppShell *AppShell::create(QQmlEngine *, QJSEngine *)
{
    return &shared();
}

// The function-local statics live until the process exits, so the raw pointers handed out here
// stay valid after this returns. A second call installs the same objects again.
void AppShell::installDesktop()
{
    static DesktopWorkspace desktop;
    Workspace::setInstance(&desktop);
    static DesktopNotifier notifications;
    Notifier::setInstance(&notifications);
    raiseOnDefaultAction(&notifications);
    static LauncherEntry launcher;
    setLauncherEntry(&launcher);
    installQuitReply();
}

void AppShell::raiseOnDefaultAction(DesktopNotifier *notifier)
{
    connect(notifier, &DesktopNotifier::defaultActionInvoked, notifier,
            [](const QString &token) { bringForward(token); });
}

// The entry is borrowed, not owned, and may be null. The outgoing one is cleared first so it
// doesn't keep showing progress that nobody updates any more.
void AppShell::setLauncherEntry(LauncherEntry *entry)
{
    if (m_launcher)
        m_launcher->clear();
    m_launcher = entry;
}

// The sentence number counts from one and names the one under way, so it isn't done yet: sentence
// 3 of 8 gives 2 done, progress 0.25 and a count of 6. An empty result means the launcher should
// show nothing.
std::optional<AppShell::LauncherState> AppShell::launcherState(const Phase &phase, int sentence, int total,
                                                               bool demonstration)
{
    if (demonstration || phase.kind() != Phase::Kind::Executing || total <= 0)
        return std::nullopt;
    // Before the first sentence is under way nothing is done and every one is still to come.
    const int done = std::clamp(sentence - 1, 0, total);
    return LauncherState{double(done) / total, qint64(total - done)};
}

void AppShell::showProgress(ExecutionEngine *engine)
{
    if (!m_launcher)
        return;
    const auto state =
        launcherState(engine->phase(), engine->currentSentence(), engine->markedTrackCount(), AxwrightDemo::isActive());
    if (state)
        m_launcher->show(state->progress, state->count);
    else
        m_launcher->clear();
}

// Follows one engine at a time: the earlier connections are dropped first, and a null engine just
// ends the watching.
void AppShell::watchRuns(ExecutionEngine *engine)
{
    disconnect(m_runWatch);
    disconnect(m_sentenceWatch);
    if (m_launcher)
        m_launcher->clear();
    if (!engine)
        return;
    // Taken before connecting, so that a run already executing is recognised as the starting point
    // when its phase next changes.
    m_watchedKind = engine->phase().kind();
    m_runWatch = connect(engine, &ExecutionEngine::phaseChanged, this, [this, engine] {
        phaseMoved(engine);
        showProgress(engine);
    });
    m_sentenceWatch =
        connect(engine, &ExecutionEngine::currentSentenceChanged, this, [this, engine] { showProgress(engine); });
}

void AppShell::phaseMoved(ExecutionEngine *engine)
{
    // The new kind is stored whether or not a notice follows, so the next change is compared with
    // this one.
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
    // Only the step from executing into the aftermath counts. A further phase signal within the
    // aftermath arrives with that kind as its predecessor and gives no second notice.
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

// Also withdraws any earlier release, so a run in progress is asked about again.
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
    // Unlike the roster phases, this one refreshes even while the ceremony is shown.
    case Phase::Kind::Credentials:
        return ReturnAction::Refresh;
    default:
        return ReturnAction::Nothing;
    }
}

QPalette AppShell::darkPalette()
{
    // The constructor takes its colours by position: window text, button, light, dark, mid, text,
    // bright text, base, window. Ink therefore serves as both the dark shade and the window
    // background.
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
    // Set before the halt is requested, so that if quitNow() is reached during that call, its
    // clearing of the flag is what lasts.
    setQuitDeferred(true);
    engine->requestHalt(true);
    return TerminateReply::Later;
}

void AppShell::viewRollsFolder()
{
    if (!ExecutionEngine::viewRollsFolder())
        Q_EMIT rollsFolderUnshown();
}

QString AppShell::rollsFolderNotice()
{
    return QStringLiteral("Nothing on this desktop could show the folder. The rolls are kept in:");
}

QString AppShell::rollsFolder()
{
    return QDir::toNativeSeparators(MortuaryRoll::folderURL());
}

bool AppShell::shiftHeld()
{
    return QGuiApplication::keyboardModifiers() & Qt::ShiftModifier;
}

void AppShell::quitNow()
{
    // Set before the quitter runs, so that mayQuitNow() answers yes if quitting leads back to it
    // while a run is still executing.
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

// Returns the action chosen, not proof that it was carried out: with no office, Refresh is still
// returned though nothing is started.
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

void AppShell::bringForward(const QString &activationToken)
{
    // On Wayland a window comes forward only with a token the desktop handed out; Qt's
    // activation takes it from the environment, once.
    if (!activationToken.isEmpty() && QGuiApplication::platformName().startsWith(QStringLiteral("wayland")))
        qputenv("XDG_ACTIVATION_TOKEN", activationToken.toUtf8());
    const auto windows = QGuiApplication::topLevelWindows();
    for (auto *window : windows) {
        // Leaves out popups, tooltips and other kinds of window that shouldn't take the focus.
        const auto type = window->type();
        const bool takesFocus = !(window->flags() & Qt::WindowDoesNotAcceptFocus)
                                && (type == Qt::Window || type == Qt::Dialog);
        if (!window->isVisible() || !takesFocus)
            continue;
        // Removes only the minimised bit, so a window that was also maximised comes back
        // maximised.
        if (window->windowStates() & Qt::WindowMinimized)
            window->setWindowStates(window->windowStates() & ~Qt::WindowMinimized);
        window->raise();
        window->requestActivate();
    }
}

void AppShell::setQuitDeferred(bool deferred)
{
    // Keeps the signal to real changes, since quitNow() and setQuitter() clear the flag whether or
    // not it was set.
    if (m_quitDeferred == deferred)
        return;
    m_quitDeferred = deferred;
    Q_EMIT quitDeferredChanged();
}
