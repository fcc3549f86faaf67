#pragma once

// A real offscreen window of the office's QML, on the engine, office and update check the test
// hands it: either one of the module's types (or a QML text) in a window of its own, or the
// office's own window as main() opens it. Finds items by objectName, by text or by title, and
// clicks and types where a user would.
// Include from exactly one file per test executable (it imports the QML module's plugin).

#include "AppShell.h"
#include "CoreTypes.h"
#include "DemoBridge.h"

#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <functional>
#include <memory>

Q_IMPORT_QML_PLUGIN(AxwrightPlugin)

class WindowHarness
{
public:
    // shell: the test's own, else one of the harness's.
    WindowHarness(ExecutionEngine *engine, WarrantOffice *office, UpdateCheck *updates, AppShell *shell = nullptr)
    {
        m_demo = CoreTypes::setInstances(engine, office, updates);
        if (!shell) {
            m_ownShell = std::make_unique<AppShell>(nullptr);
            shell = m_ownShell.get();
        }
        CoreTypes::setShell(shell);
        m_qml = std::make_unique<QQmlApplicationEngine>();
        m_qml->addImportPath(QStringLiteral("qrc:/"));
    }

    ~WindowHarness()
    {
        m_ownWindow.reset();
        m_qml.reset();
    }

    WindowHarness(const WindowHarness &) = delete;
    WindowHarness &operator=(const WindowHarness &) = delete;

    // ---- Opening -------------------------------------------------------------------------------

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
        m_ownWindow = std::make_unique<QQuickWindow>();
        m_window = m_ownWindow.get();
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
        m_root->setParent(m_window);
        m_root->setSize(size);
        m_window->show();
        if (!QTest::qWaitForWindowExposed(m_window))
            qWarning("The test window was never exposed.");
        return m_root;
    }

    // The office's own window (Main.qml), as main() opens it; null when it did not load.
    QQuickWindow *openOffice()
    {
        m_qml->load(QUrl(QStringLiteral("qrc:/Axwright/Main.qml")));
        if (!m_qml->rootObjects().isEmpty())
            m_window = qobject_cast<QQuickWindow *>(m_qml->rootObjects().constFirst());
        if (!m_window)
            return nullptr;
        m_root = m_window->contentItem();
        if (!QTest::qWaitForWindowExposed(m_window))
            qWarning("The office's window was never exposed.");
        return m_window;
    }

    [[nodiscard]] QQuickWindow *window() const { return m_window; }
    // The item loaded, or the office window's content item (popups included: they live in its overlay).
    [[nodiscard]] QQuickItem *root() const { return m_root; }
    [[nodiscard]] QQmlEngine *qml() const { return m_qml.get(); }
    [[nodiscard]] DemoBridge *demo() const { return m_demo; }

    // ---- Finding -------------------------------------------------------------------------------

    // The item of that objectName under the root, shown or not.
    QQuickItem *find(const QString &objectName) const
    {
        return m_root ? m_root->findChild<QQuickItem *>(objectName) : nullptr;
    }

    // Every visible item under the root, depth first, that satisfies the test.
    QList<QQuickItem *> items(const std::function<bool(QQuickItem *)> &test, bool visibleOnly = true) const
    {
        return walk(test, [visibleOnly](QQuickItem *item) { return !visibleOnly || item->isVisible(); });
    }

    // Every item under the root that is drawn (visible and not wholly transparent), depth first,
    // that satisfies the test.
    QList<QQuickItem *> drawnItems(const std::function<bool(QQuickItem *)> &test) const
    {
        return walk(test, [](QQuickItem *item) { return item->isVisible() && item->opacity() > 0; });
    }

    // The visible item whose "text" property is exactly this text.
    QQuickItem *findText(const QString &text) const
    {
        const auto found = items([&](QQuickItem *item) { return item->property("text").toString() == text; });
        return found.isEmpty() ? nullptr : found.first();
    }

    // Every visible text on screen, in the order of the item tree.
    QStringList texts() const { return textsOf(items(isText)); }

    // The drawn item of that objectName.
    [[nodiscard]] QQuickItem *named(const QString &objectName) const
    {
        const auto found = drawnItems([&](QQuickItem *item) { return item->objectName() == objectName; });
        return found.isEmpty() ? nullptr : found.first();
    }

    // A drawn button by the title it shows.
    [[nodiscard]] QQuickItem *button(const QString &title) const
    {
        const auto found = drawnItems([&](QQuickItem *item) {
            return item->property("title").toString() == title && item->inherits("QQuickAbstractButton");
        });
        return found.isEmpty() ? nullptr : found.first();
    }

    // Whether a drawn text reads exactly this.
    [[nodiscard]] bool shows(const QString &text) const { return textsOf(drawnItems(isText)).contains(text); }

    // The text of the drawn item of that objectName; empty when none shows.
    [[nodiscard]] QString textOf(const QString &objectName) const
    {
        auto *item = named(objectName);
        return item ? item->property("text").toString() : QString();
    }

    // ---- The roster's rows ---------------------------------------------------------------------

    // The drawn roster rows, top to bottom, each as "№ name · artist · album · mark", where the
    // mark is [x] or [ ] for a mark box, or the text the cell shows instead; a name struck
    // through ends in "~".
    [[nodiscard]] QStringList rosterRows() const
    {
        auto rows = drawnItems([](QQuickItem *item) { return item->objectName() == QLatin1String("rosterRow"); });
        std::sort(rows.begin(), rows.end(), [](QQuickItem *a, QQuickItem *b) {
            return a->mapToScene(QPointF()).y() < b->mapToScene(QPointF()).y();
        });
        QStringList lines;
        for (auto *row : rows)
            lines << describe(row);
        return lines;
    }

    // The drawn row showing that subject.
    [[nodiscard]] QQuickItem *row(const QString &name) const
    {
        const auto found = drawnItems([&](QQuickItem *item) {
            return item->objectName() == QLatin1String("rosterRow") && item->property("trackName").toString() == name;
        });
        return found.isEmpty() ? nullptr : found.first();
    }

    [[nodiscard]] QQuickItem *markBox(const QString &name) const
    {
        auto *found = row(name);
        return found ? found->findChild<QQuickItem *>(QStringLiteral("markBox")) : nullptr;
    }

    // The scene height of the section divider, or -1 when none shows.
    [[nodiscard]] qreal dividerY() const
    {
        auto *divider = named(QStringLiteral("sectionDivider"));
        return divider ? divider->mapToScene(QPointF()).y() : -1;
    }

    [[nodiscard]] qreal rowY(const QString &name) const
    {
        auto *found = row(name);
        return found ? found->mapToScene(QPointF()).y() : -1;
    }

    // ---- Acting --------------------------------------------------------------------------------

    QImage grab() const { return m_window ? m_window->grabWindow() : QImage(); }

    [[nodiscard]] QPoint centreOf(QQuickItem *item) const
    {
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }

    // A click at the centre of the item, at once.
    void click(QQuickItem *item) const { QTest::mouseClick(m_window, Qt::LeftButton, Qt::NoModifier, centreOf(item)); }

    // A click where a user would click: the centre of the item, once it lies in the window.
    bool clickSettled(QQuickItem *item) const
    {
        if (!item || !m_window)
            return false;
        // A control that just appeared may still be laid out over the next frames: click it once
        // it stands inside the window and a drawn frame left it where it was.
        QPoint centre;
        const bool placed = QTest::qWaitFor([&] {
            centre = centreOf(item);
            if (!item->isVisible() || item->width() <= 0 || !QRect(QPoint(0, 0), m_window->size()).contains(centre))
                return false;
            (void)m_window->grabWindow();
            return centreOf(item) == centre;
        });
        if (!placed)
            return false;
        QTest::mouseClick(m_window, Qt::LeftButton, Qt::NoModifier, centre);
        return true;
    }

    // Typed key by key into whatever has the focus.
    void type(const QString &text) const
    {
        for (const QChar c : text) {
            const auto key = c.unicode() < 128 && c.isLetterOrNumber() ? Qt::Key(c.toUpper().unicode())
                             : c == QLatin1Char(' ')                   ? Qt::Key_Space
                                                                       : Qt::Key_unknown;
            QTest::sendKeyEvent(QTest::Press, m_window, key, QString(c), Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, m_window, key, QString(c), Qt::NoModifier);
        }
    }

private:
    static bool isText(QQuickItem *item) { return item->inherits("QQuickText"); }

    static QStringList textsOf(const QList<QQuickItem *> &items)
    {
        QStringList all;
        for (auto *item : items)
            all << item->property("text").toString();
        return all;
    }

    QList<QQuickItem *> walk(const std::function<bool(QQuickItem *)> &test,
                             const std::function<bool(QQuickItem *)> &entered) const
    {
        QList<QQuickItem *> found;
        std::function<void(QQuickItem *)> visit = [&](QQuickItem *item) {
            if (!entered(item))
                return;
            if (test(item))
                found << item;
            for (auto *child : item->childItems())
                visit(child);
        };
        if (m_root)
            visit(m_root);
        return found;
    }

    static QString childText(QQuickItem *row, const char *name)
    {
        auto *child = row->findChild<QQuickItem *>(QLatin1String(name));
        return child ? child->property("text").toString() : QString();
    }
    static bool childShown(QQuickItem *row, const char *name)
    {
        auto *child = row->findChild<QQuickItem *>(QLatin1String(name));
        return child && child->isVisible();
    }
    static QString describe(QQuickItem *row)
    {
        QString mark;
        if (childShown(row, "absentLabel"))
            mark = childText(row, "absentLabel");
        else if (childShown(row, "strikeLabel"))
            mark = childText(row, "strikeLabel");
        else if (childShown(row, "markBox"))
            mark = row->findChild<QQuickItem *>(QStringLiteral("markBox"))->property("marked").toBool() ? "[x]" : "[ ]";
        const auto name = childText(row, "rowName") + (childShown(row, "strikeLine") ? "~" : "");
        return QStringLiteral("%1 %2 · %3 · %4 · %5")
            .arg(childText(row, "rowNumber"), name, childText(row, "rowArtist"), childText(row, "rowAlbum"), mark);
    }

    std::unique_ptr<AppShell> m_ownShell; // outlives the QML engine that holds it
    std::unique_ptr<QQmlApplicationEngine> m_qml;
    // The window of a loaded item; the office's own window belongs to the QML engine.
    std::unique_ptr<QQuickWindow> m_ownWindow;
    QQuickWindow *m_window = nullptr;
    QQuickItem *m_root = nullptr;
    DemoBridge *m_demo = nullptr;
};

// Saves what the window shows when AXWRIGHT_SHOTS_DIR names a folder; for looking, not asserting.
inline void keepShot(const WindowHarness &h, const QString &name)
{
    const auto dir = qEnvironmentVariable("AXWRIGHT_SHOTS_DIR");
    if (!dir.isEmpty())
        h.grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}
