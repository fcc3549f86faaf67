#include "Theme.h"

#include <QQmlEngine>

Theme *Theme::create(QQmlEngine *, QJSEngine *)
{
    static Theme *theme = [] {
        auto *instance = new Theme;
        QQmlEngine::setObjectOwnership(instance, QQmlEngine::CppOwnership);
        return instance;
    }();
    return theme;
}
