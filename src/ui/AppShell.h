#pragma once

#include "records/Phase.h"

#include <QObject>
#include <QPalette>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>

class ExecutionEngine;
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

    // Made once at start-up and handed to the screens' module (CoreTypes::setShell). Never made
    // by QML itself: a shell it could construct it would make, and not ask create() for this one.
    explicit AppShell(QObject *parent);
    // The shell handed to the module, for the QML engine that asks.
    static AppShell *create(QQmlEngine *, QJSEngine *);

    // The desktop's workspace and the deferred quit's answer, installed once by main().
    void installDesktop();
    // The deferred quit's answer alone (tests install this without the desktop's workspace).
    void installQuitReply();
    // Watches the engine's runs: one that ends while the window is not active is told to the desktop
    // (Notifier). The engine itself knows nothing of it. A later call watches that engine instead.
    void watchRuns(ExecutionEngine *engine);
    // What quitting does; by default the application's event loop ends.
    void setQuitter(std::function<void()> quit);

    // A quit during a run asks the user first; in every other phase it goes ahead at once.
    [[nodiscard]] static bool asksBeforeQuitting(const Phase &phase);
    [[nodiscard]] static ReturnAction returnAction(bool demonstration, const Phase &phase, bool ceremonyShown);
    // Does what returnAction() says for the engine as it stands: coming back to the window, a URL
    // handed over and a second launch all go through here. A null office refreshes nothing.
    static ReturnAction comeBack(ExecutionEngine *engine, WarrantOffice *office);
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
    // Ends the program now, without asking again.
    Q_INVOKABLE void quitNow();
    // The application became active again.
    Q_INVOKABLE AppShell::ReturnAction becameActive(ExecutionEngine *engine, WarrantOffice *office);

Q_SIGNALS:
    void quitDeferredChanged();

private:
    void setQuitDeferred(bool deferred);
    void phaseMoved(ExecutionEngine *engine);

    std::function<void()> m_quit;
    bool m_quitDeferred = false;
    bool m_released = false;
    QMetaObject::Connection m_runWatch;
    Phase::Kind m_watchedKind = Phase::Kind::Credentials;
};
