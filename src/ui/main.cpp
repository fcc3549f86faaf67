#include "AppShell.h"
#include "Capture.h"
#include "CommandLine.h"
#include "CoreTypes.h"
#include "DemoBridge.h"
#include "SingleInstance.h"
#include "court/WarrantOffice.h"
#include "engine/ExecutionEngine.h"
#include "platform/MusicHosts.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(AxwrightPlugin)

int main(int argc, char *argv[])
{
    // --help and --version answer before anything of the desktop is touched.
    if (const auto answered = CommandLine::answer(argc, argv))
        return *answered;
    Capture::prepareProcess(argc, argv);
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Axwright"));
    QGuiApplication::setOrganizationName(QStringLiteral("Cantorex"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("The Axwright"));
    QGuiApplication::setApplicationVersion(QStringLiteral(AXWRIGHT_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("app.cantorex.Axwright"));
    // One office per user: a later launch hands its URL to the running one and ends here.
    if (const auto handedOff = SingleInstance::shared().claim(QCoreApplication::arguments()))
        return *handedOff;
    // The office looks the same in every appearance of the desktop: dark, plain controls.
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    QGuiApplication::setPalette(AppShell::darkPalette());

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
    // The first screen says whether the office is sworn: it opens once the token store has answered.
    const auto open = [&engine] { engine.load(QUrl(QStringLiteral("qrc:/Axwright/Main.qml"))); };
    auto &office = WarrantOffice::shared();
    if (office.readingToken())
        QObject::connect(&office, &WarrantOffice::tokenRead, &engine, open, Qt::SingleShotConnection);
    else
        open();
    return app.exec();
}
