#include "OfficeStart.h"

#include "AppShell.h"
#include "Capture.h"
#include "CommandLine.h"
#include "CoreTypes.h"
#include "DemoBridge.h"
#include "SingleInstance.h"
#include "Theme.h"
#include "court/WarrantOffice.h"
#include "engine/ExecutionEngine.h"
#include "platform/MusicHosts.h"

#include <QAccessible>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickStyle>
#include <QThreadPool>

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

void openWindow(QQmlApplicationEngine &engine)
{
    const QUrl main(QStringLiteral("qrc:/Axwright/Main.qml"));
    // The window's files are read, and the modules they import registered, on the engine's loader
    // thread, and the installed fonts are listed on one of the pool's, while the token store answers
    // here; the load finds them ready.
    auto *reading = new QQmlComponent(&engine, main, QQmlComponent::Asynchronous, &engine);
    QThreadPool::globalInstance()->start([] { (void)Theme::fontFamily(); });
    // The first screen says whether the office is sworn: it opens once the token store has answered.
    auto &office = WarrantOffice::shared();
    const auto open = [&engine, main, reading] {
        engine.load(main);
        delete reading;
    };
    if (office.readingToken())
        QObject::connect(&office, &WarrantOffice::tokenRead, &engine, open, Qt::SingleShotConnection);
    else
        open();
}

} // namespace

int run(int argc, char *argv[], const std::function<void(QQmlApplicationEngine &)> &watch)
{
    // --help and --version answer before anything of the desktop is touched.
    if (const auto answered = CommandLine::answer(argc, argv))
        return *answered;
    Capture::prepareProcess(argc, argv);
    QGuiApplication app(argc, argv);
    nameApplication();
    // One office per user: a later launch hands its URL to the running one and ends here.
    if (const auto handedOff = SingleInstance::shared().claim(QCoreApplication::arguments()))
        return *handedOff;
    setLook();

    // A demonstration launch ran on its own; leaving it, it becomes the office unless one runs
    // already, which then comes forward while this window closes.
    DemoBridge::setLeavingGuard([] {
        const auto handedOver = SingleInstance::shared().claimOnLeavingDemonstration();
        if (!handedOver)
            return true;
        QCoreApplication::exit(*handedOver);
        return false;
    });
    AppShell::shared().installDesktop();
    AppShell::shared().watchRuns(&ExecutionEngine::shared());
    ExecutionEngine::shared().setScriptingFactory(MusicHosts::scriptingFactory());
    CoreTypes::useShared();

    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    QObject::connect(&engine, &QQmlApplicationEngine::objectCreationFailed, &app, [] { QCoreApplication::exit(1); },
                     Qt::QueuedConnection);
    Capture::install();
    if (watch)
        watch(engine);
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
