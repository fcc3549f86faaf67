#include "AppShell.h"
#include "CoreTypes.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(AxwrightPlugin)

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Axwright"));
    QGuiApplication::setOrganizationName(QStringLiteral("Cantorex"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("The Axwright"));
    QGuiApplication::setApplicationVersion(QStringLiteral(AXWRIGHT_VERSION));
    // The office looks the same in every appearance of the desktop: dark, plain controls.
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    QGuiApplication::setPalette(AppShell::darkPalette());

    AppShell::shared().installDesktop();
    CoreTypes::useShared();

    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    QObject::connect(&engine, &QQmlApplicationEngine::objectCreationFailed, &app, [] { QCoreApplication::exit(1); },
                     Qt::QueuedConnection);
    engine.load(QUrl(QStringLiteral("qrc:/Axwright/Main.qml")));
    return app.exec();
}
