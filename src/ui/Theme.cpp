/*
 * Settles the text family once and hands QML one shared, C++-owned palette object.
 */
#include "Theme.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QQmlEngine>

QString Theme::chooseFamily(const QStringList &installed, const QString &desktop)
{
    const QString preferred = QString::fromLatin1(preferredFamily);
    // Case is ignored, yet the constant's spelling is returned: an installed "inter" gives
    // "Inter".
    return installed.contains(preferred, Qt::CaseInsensitive) ? preferred : desktop;
}

QString Theme::fontFamily()
{
    // The QGuiApplication must exist before the first call.
    static const QString family = chooseFamily(QFontDatabase::families(), QGuiApplication::font().family());
    return family;
}

Theme *Theme::create(QQmlEngine *, QJSEngine *)
{
    static Theme *theme = [] {
        auto *instance = new Theme;
        QQmlEngine::setObjectOwnership(instance, QQmlEngine::CppOwnership);
        return instance;
    }();
    return theme;
}
