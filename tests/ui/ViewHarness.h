#pragma once

// Loads one of the office's QML types into a real offscreen window, on the engine, office and
// update check the test hands it, and finds its items by objectName or by their text.
// Include from exactly one file per test executable (it imports the QML module's plugin).

#include "CoreTypes.h"
#include "DemoBridge.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>
#include <functional>
#include <memory>

Q_IMPORT_QML_PLUGIN(AxwrightPlugin)

class ViewHarness
{
public:
    ViewHarness(ExecutionEngine *engine, WarrantOffice *office, UpdateCheck *updates)
    {
        m_demo = CoreTypes::setInstances(engine, office, updates);
        m_qml = std::make_unique<QQmlEngine>();
        m_qml->addImportPath(QStringLiteral("qrc:/"));
    }

    ~ViewHarness()
    {
        m_window.reset();
        m_qml.reset();
    }

    // Builds "TypeName { … properties … }" from the Axwright module inside a window of the given size.
    QQuickItem *load(const QString &typeName, const QVariantMap &properties = {}, QSize size = {1000, 760})
    {
        return loadSource(QStringLiteral("import QtQuick\nimport Axwright\n%1 {}\n").arg(typeName), typeName,
                          properties, size);
    }

    // Builds the item this QML text declares, named `name` in messages, inside a window of the given size.
    QQuickItem *loadSource(const QString &source, const QString &name, const QVariantMap &properties = {},
                           QSize size = {1000, 760})
    {
        QQmlComponent component(m_qml.get());
        component.setData(source.toUtf8(), QUrl(QStringLiteral("qrc:/harness/%1.qml").arg(name)));
        if (component.isError()) {
            qWarning().noquote() << component.errorString();
            return nullptr;
        }
        m_window = std::make_unique<QQuickWindow>();
        m_window->resize(size);
        m_window->setColor(Qt::black);
        auto *object = component.createWithInitialProperties(properties, m_qml->rootContext());
        if (!object) {
            qWarning().noquote() << component.errorString();
            return nullptr;
        }
        m_root = qobject_cast<QQuickItem *>(object);
        if (!m_root) {
            delete object;
            return nullptr;
        }
        m_root->setParentItem(m_window->contentItem());
        m_root->setParent(m_window.get());
        m_root->setSize(size);
        m_window->show();
        if (!QTest::qWaitForWindowExposed(m_window.get()))
            qWarning("The test window was never exposed.");
        return m_root;
    }

    [[nodiscard]] QQuickWindow *window() const { return m_window.get(); }
    [[nodiscard]] QQuickItem *root() const { return m_root; }
    [[nodiscard]] QQmlEngine *qml() const { return m_qml.get(); }
    [[nodiscard]] DemoBridge *demo() const { return m_demo; }

    QQuickItem *find(const QString &objectName) const
    {
        return m_root ? m_root->findChild<QQuickItem *>(objectName) : nullptr;
    }

    // Every visible item under the root, depth first, that satisfies the test.
    QList<QQuickItem *> items(const std::function<bool(QQuickItem *)> &test, bool visibleOnly = true) const
    {
        QList<QQuickItem *> found;
        std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
            if (visibleOnly && !item->isVisible())
                return;
            if (test(item))
                found << item;
            for (auto *child : item->childItems())
                walk(child);
        };
        if (m_root)
            walk(m_root);
        return found;
    }

    // The visible item whose "text" property is exactly this text.
    QQuickItem *findText(const QString &text) const
    {
        const auto found = items([&](QQuickItem *item) { return item->property("text").toString() == text; });
        return found.isEmpty() ? nullptr : found.first();
    }

    // Every visible text on screen, top to bottom.
    QStringList texts() const
    {
        QStringList all;
        for (auto *item : items([](QQuickItem *item) { return item->inherits("QQuickText"); }))
            all << item->property("text").toString();
        return all;
    }

    QImage grab() const { return m_window ? m_window->grabWindow() : QImage(); }

    void click(QQuickItem *item) const
    {
        const auto centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
        QTest::mouseClick(m_window.get(), Qt::LeftButton, Qt::NoModifier, centre);
    }

private:
    std::unique_ptr<QQmlEngine> m_qml;
    std::unique_ptr<QQuickWindow> m_window;
    QQuickItem *m_root = nullptr;
    DemoBridge *m_demo = nullptr;
};

// Saves what the window shows when AXWRIGHT_SHOTS_DIR names a folder; for looking, not asserting.
inline void keepShot(const ViewHarness &h, const QString &name)
{
    const auto dir = qEnvironmentVariable("AXWRIGHT_SHOTS_DIR");
    if (!dir.isEmpty())
        h.grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}
