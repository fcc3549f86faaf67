#include "OfficeStart.h"

#include "AppShell.h"
#include "Capture.h"
#include "CommandLine.h"
#include "CoreTypes.h"
#include "DemoBridge.h"
#include "SingleInstance.h"
#include "Theme.h"
#include "WindowPlacement.h"
#include "court/TokenStore.h"
#include "court/WarrantOffice.h"
#include "demo/DemoFlag.h"
#include "engine/ExecutionEngine.h"
#include "platform/MusicHosts.h"
#include "update/UpdateCheck.h"

#include <QAccessible>
#include <QDBusConnection>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickStyle>
#include <QThreadPool>
#include <QWindow>
#include <cstdio>

namespace OfficeStart {

void nameApplication()
{
    QGuiApplication::setApplicationName(QStringLiteral("Axwright"));
    QGuiApplication::setOrganizationName(QStringLiteral("Cantorex"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("The Axwright"));
    QGuiApplication::setApplicationVersion(QStringLiteral(AXWRIGHT_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("app.cantorex.Axwright"));
}

void setLook()
{
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    QGuiApplication::setPalette(AppShell::darkPalette());
}

namespace {

// The objects of the office, made once here and handed to whoever needs them. Kept until the
// process ends, never destroyed behind a task's back.
struct Office
{
    TokenStore *store = nullptr;
    WarrantOffice *court = nullptr;
    ExecutionEngine *engine = nullptr;
    UpdateCheck *updates = nullptr;
};

Office &office()
{
    static Office made;
    return made;
}

void makeOffice()
{
    auto &made = office();
    made.store = new TokenStore();
    // A launch into the demonstration sets the office's own token store aside from the start: it
    // is neither read nor written until the demonstration is left.
    const bool demonstration = AxwrightDemo::isActive();
    made.court = new WarrantOffice(demonstration ? nullptr : made.store);
    made.engine = new ExecutionEngine;
    made.engine->setHost(MusicHosts::choose(MusicHosts::setting()));
    made.engine->setOffice(made.court);
    made.updates = new UpdateCheck;
    auto *bridge = CoreTypes::setInstances(made.engine, made.court, made.updates);
    if (demonstration)
        bridge->demonstration().holdStore(made.store);
}

void openWindow(QQmlApplicationEngine &engine)
{
    const QUrl main(QStringLiteral("qrc:/Axwright/Main.qml"));
    // The window's files are read, and the modules they import registered, on the engine's loader
    // thread, and the installed fonts are listed on one of the pool's, while the token store answers
    // here; the load finds them ready.
    auto *reading = new QQmlComponent(&engine, main, QQmlComponent::Asynchronous, &engine);
    QThreadPool::globalInstance()->start([] { (void)Theme::fontFamily(); });
    // The first screen says whether the office is sworn: it opens once the token store has answered.
    auto &court = *office().court;
    const auto open = [&engine, main, reading] {
        engine.load(main);
        delete reading;
    };
    // The office's own window (not a demonstration's, which the capture frames) fits the screen and
    // comes back where it was.
    if (!QCoreApplication::arguments().contains(QStringLiteral("-AxwrightDemo"))) {
        QObject::connect(&engine, &QQmlApplicationEngine::objectCreated, &engine, [](QObject *object, const QUrl &) {
            WindowPlacement::placeOffice(qobject_cast<QWindow *>(object));
        });
    }
    if (court.readingToken())
        QObject::connect(&court, &WarrantOffice::tokenRead, &engine, open, Qt::SingleShotConnection);
    else
        open();
}

} // namespace

int run(int argc, char *argv[], const std::function<void(QQmlApplicationEngine &, SingleInstance &)> &watch)
{
    // --help and --version answer before anything of the desktop is touched.
    if (const auto answered = CommandLine::answer(argc, argv))
        return *answered;
    // A capture that cannot be followed is refused before any window opens.
    {
        QStringList arguments;
        for (int i = 0; i < argc; ++i)
            arguments << QString::fromLocal8Bit(argv[i]);
        if (const auto refused = Capture::refusal(arguments)) {
            std::fputs(refused->toLocal8Bit().constData(), stderr);
            return Capture::refusedStatus;
        }
    }
    Capture::prepareProcess(argc, argv);
    QGuiApplication app(argc, argv);
    nameApplication();
    // One office per user: a later launch hands its URL to the running one and ends here.
    // Owned by the application, so that a normal end gives the name on the bus back. The office's
    // engine and court are handed to it once they are made: a launch that hands off never makes them.
    auto *instance = new SingleInstance(nullptr, QDBusConnection::sessionBus(), &app);
    if (const auto handedOff = instance->claim(QCoreApplication::arguments()))
        return *handedOff;
    setLook();

    // A demonstration launch ran on its own; leaving it, it becomes the office unless one runs
    // already, which then comes forward while this window closes.
    DemoBridge::setLeavingGuard([instance] {
        const auto handedOver = instance->claimOnLeavingDemonstration();
        if (!handedOver)
            return true;
        QCoreApplication::exit(*handedOver);
        return false;
    });
    // Kept until the process ends, as the office's objects are.
    auto *shell = new AppShell(nullptr);
    CoreTypes::setShell(shell);
    shell->installDesktop();
    makeOffice();
    shell->watchRuns(office().engine);
    instance->serve(office().engine, office().court, shell);

    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    QObject::connect(&engine, &QQmlApplicationEngine::objectCreationFailed, &app, [] { QCoreApplication::exit(1); },
                     Qt::QueuedConnection);
    Capture::install();
    if (watch)
        watch(engine, *instance);
    openWindow(engine);
    const int status = app.exec();
    // A screen reader may still be listening: the accessibility bridge hears nothing of the window
    // being taken apart, which it would otherwise ask about while its items are half destroyed.
    QAccessible::installUpdateHandler([](QAccessibleEvent *) {});
    QAccessible::setActive(false);
    // A window that never came up may leave the fonts still being listed; the application they
    // belong to outlives that.
    QThreadPool::globalInstance()->waitForDone();
    return status;
}

} // namespace OfficeStart
