#pragma once

#include "records/Phase.h"

#include <QObject>
#include <QPalette>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>

class DesktopNotifier;
class ExecutionEngine;
class LauncherEntry;
class WarrantOffice;
class QQmlEngine;
Q_MOC_INCLUDE("engine/ExecutionEngine.h")
Q_MOC_INCLUDE("court/WarrantOffice.h")
class QJSEngine;

// The window's dealings with the desktop: the quit guarded during a run, the deferred quit, what
// coming back to the application does, and the desktop's services installed at start-up.
class AppShell : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // A halt-and-quit was answered "later": the window waits for the run to end.
    Q_PROPERTY(bool quitDeferred READ quitDeferred NOTIFY quitDeferredChanged)

public:
    // The three answers to a request to quit.
    enum class TerminateReply { Now, Later, Cancel };
    Q_ENUM(TerminateReply)
    // What coming back to the application does.
    enum class ReturnAction { Nothing, ReadBlock, Refresh };
    Q_ENUM(ReturnAction)

    // What the desktop is told of a run that ended out of the user's sight.
    struct Notice
    {
        QString summary;
        QString body;
        friend bool operator==(const Notice &, const Notice &) = default;
    };

    // What the launcher entry shows during a run: the share done and the sentences left.
    struct LauncherState
    {
        double progress = 0;
        qint64 count = 0;
        friend bool operator==(const LauncherState &, const LauncherState &) = default;
    };

    static AppShell &shared();
    static AppShell *create(QQmlEngine *, QJSEngine *);

    // The desktop's workspace and the deferred quit's answer, installed once by main().
    void installDesktop();
    // The deferred quit's answer alone (tests install this without the desktop's workspace).
    void installQuitReply();
    // Watches the engine's runs: one that ends while the window is not active is told to the desktop
    // (Notifier). The engine itself knows nothing of it. A later call watches that engine instead.
    void watchRuns(ExecutionEngine *engine);
    // Where a watched run's progress is shown; none: nowhere (installDesktop gives the desktop's).
    void setLauncherEntry(LauncherEntry *entry);
    // A click on a notice of the office brings it forward.
    static void raiseOnDefaultAction(DesktopNotifier *notifier);
    // The launcher entry while the sentence `sentence` (1-based) of `total` is carried out; none
    // outside a real run (a demonstration's is invented).
    [[nodiscard]] static std::optional<LauncherState> launcherState(const Phase &phase, int sentence, int total,
                                                                    bool demonstration);
    // What quitting does; by default the application's event loop ends.
    void setQuitter(std::function<void()> quit);

    // A quit during a run asks the user first; in every other phase it goes ahead at once.
    [[nodiscard]] static bool asksBeforeQuitting(const Phase &phase);
    [[nodiscard]] static ReturnAction returnAction(bool demonstration, const Phase &phase, bool ceremonyShown);
    // Does what returnAction() says for the engine as it stands: coming back to the window, a URL
    // handed over and a second launch all go through here. A null office refreshes nothing.
    static ReturnAction comeBack(ExecutionEngine *engine, WarrantOffice *office);
    // Every window of the office to the front, out of the dock if minimised. token: the desktop's
    // activation token for this, where it gave one (a notification's action, a launch's).
    static void bringForward(const QString &activationToken = QString());
    // The notice for a phase that moved from before to after: the verdict and the tally, the aftermath's
    // own words, when a real run ended and the window is not active; none otherwise.
    [[nodiscard]] static std::optional<Notice> runEndNotice(Phase::Kind before, const Phase &after, bool windowActive,
                                                            bool demonstration, int struck, int stayed, int reprieved,
                                                            int unheard);
    // The fixed dark palette the window asks for, whatever the desktop's appearance.
    [[nodiscard]] static QPalette darkPalette();

    [[nodiscard]] bool quitDeferred() const { return m_quitDeferred; }

    // The window's close (or any quit) asks this first: true lets it go ahead.
    Q_INVOKABLE bool mayQuitNow(ExecutionEngine *engine) const;
    // "HALT AND QUIT": the phase is read again; a run still going is halted and the quit deferred.
    Q_INVOKABLE AppShell::TerminateReply haltAndQuit(ExecutionEngine *engine);
    // "View Mortuary Rolls": the rolls' folder in the file manager, else opened by whatever opens
    // folders here; when nothing could show it, rollsFolderUnshown says where the rolls are kept.
    Q_INVOKABLE void viewRollsFolder();
    // The desktop asked for the rolls (its ActivateAction): the window does it where the pointer
    // could, with the File menu in reach.
    void askToViewRolls() { Q_EMIT viewRollsAsked(); }
    // What the window says then, and the folder it names beneath.
    [[nodiscard]] Q_INVOKABLE static QString rollsFolderNotice();
    [[nodiscard]] Q_INVOKABLE static QString rollsFolder();
    // Whether Shift is held, as of the input event being handled (a click's own modifiers).
    [[nodiscard]] Q_INVOKABLE static bool shiftHeld();
    // Ends the program now, without asking again.
    Q_INVOKABLE void quitNow();
    // The application became active again.
    Q_INVOKABLE AppShell::ReturnAction becameActive(ExecutionEngine *engine, WarrantOffice *office);

Q_SIGNALS:
    void quitDeferredChanged();
    void rollsFolderUnshown();
    void viewRollsAsked();

private:
    // One shell a process, handed to every QML engine by create().
    AppShell() = default;
    void setQuitDeferred(bool deferred);
    void phaseMoved(ExecutionEngine *engine);
    void showProgress(ExecutionEngine *engine);

    std::function<void()> m_quit;
    bool m_quitDeferred = false;
    bool m_released = false;
    QMetaObject::Connection m_runWatch;
    QMetaObject::Connection m_sentenceWatch;
    LauncherEntry *m_launcher = nullptr;
    Phase::Kind m_watchedKind = Phase::Kind::Credentials;
};
