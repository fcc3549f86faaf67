#include "AppShell.h"
#include "Capture.h"
#include "CoreTypes.h"
#include "DemoBridge.h"
#include "SingleInstance.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(AxwrightPlugin)

int main(int argc, char *argv[])
{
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
    CoreTypes::useShared();

    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    QObject::connect(&engine, &QQmlApplicationEngine::objectCreationFailed, &app, [] { QCoreApplication::exit(1); },
                     Qt::QueuedConnection);
    Capture::install();
    engine.load(QUrl(QStringLiteral("qrc:/Axwright/Main.qml")));
    return app.exec();
}
