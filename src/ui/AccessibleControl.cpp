#include "AccessibleControl.h"

#include <QAccessible>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>

namespace {

// Qt Quick keeps an item's Accessible properties in an attached object parented to the item.
QObject *attachedOf(const QQuickItem *item)
{
    for (QObject *child : item->children()) {
        if (child->inherits("QQuickAccessibleAttached"))
            return child;
    }
    return nullptr;
}

bool flag(const QObject *attached, const char *name)
{
    return attached && attached->property(name).toBool();
}

QAccessible::Role roleOf(const QObject *attached)
{
    return attached ? QAccessible::Role(attached->property("role").toInt()) : QAccessible::NoRole;
}

bool isAncestor(const QQuickItem *ancestor, const QQuickItem *item)
{
    for (auto *up = item; up; up = up->parentItem()) {
        if (up == ancestor)
            return true;
    }
    return false;
}

// The office's own controls declare whether a pointer could use them; Qt Quick may ask for an
// item's interface before its role is set, so this is what tells a control from the start.
bool declaresUsable(const QQuickItem *item)
{
    return item->metaObject()->indexOfProperty("usable") >= 0;
}

// An open modal popup that the item is not part of stands between it and the pointer.
bool behindAModalPopup(const QQuickItem *item)
{
    const auto popups = item->window()->findChildren<QObject *>();
    for (QObject *popup : popups) {
        if (!popup->inherits("QQuickPopup") || !popup->property("opened").toBool() || !popup->property("modal").toBool())
            continue;
        auto *content = popup->property("contentItem").value<QQuickItem *>();
        auto *frame = content ? content->parentItem() : nullptr;
        if (!frame || !isAncestor(frame, item))
            return true;
    }
    return false;
}

class ControlInterface final : public QAccessibleInterface,
                               public QAccessibleActionInterface,
                               public QAccessibleValueInterface
{
public:
    explicit ControlInterface(QQuickItem *item) : m_item(item) {}

    [[nodiscard]] bool isValid() const override { return !m_item.isNull(); }
    [[nodiscard]] QObject *object() const override { return m_item; }
    [[nodiscard]] QWindow *window() const override { return m_item ? m_item->window() : nullptr; }

    // A control is a leaf: its label is part of its name, not a child of its own.
    [[nodiscard]] QAccessibleInterface *focusChild() const override { return nullptr; }
    [[nodiscard]] QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    [[nodiscard]] QAccessibleInterface *child(int) const override { return nullptr; }
    [[nodiscard]] int childCount() const override { return 0; }
    [[nodiscard]] int indexOfChild(const QAccessibleInterface *) const override { return -1; }

    [[nodiscard]] QAccessibleInterface *parent() const override
    {
        if (!m_item)
            return nullptr;
        auto *content = m_item->window() ? m_item->window()->contentItem() : nullptr;
        for (auto *up = m_item->parentItem(); up; up = up->parentItem()) {
            if (up == content)
                return QAccessible::queryAccessibleInterface(m_item->window());
            const auto *attached = attachedOf(up);
            if (attached && !flag(attached, "ignored"))
                return QAccessible::queryAccessibleInterface(up);
        }
        return nullptr;
    }

    [[nodiscard]] QString text(QAccessible::Text kind) const override
    {
        const auto *attached = m_item ? attachedOf(m_item) : nullptr;
        if (!attached)
            return {};
        switch (kind) {
        case QAccessible::Name:
            return attached->property("name").toString();
        case QAccessible::Description:
            return attached->property("description").toString();
        default:
            return {};
        }
    }
    void setText(QAccessible::Text, const QString &) override {}

    [[nodiscard]] QRect rect() const override
    {
        if (!m_item || !m_item->window())
            return {};
        const auto topLeft = m_item->window()->mapToGlobal(m_item->mapToScene(QPointF(0, 0)).toPoint());
        return {topLeft, QSize(int(m_item->width()), int(m_item->height()))};
    }

    [[nodiscard]] QAccessible::Role role() const override { return m_item ? roleOf(attachedOf(m_item)) : QAccessible::NoRole; }

    [[nodiscard]] QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!m_item)
            return state;
        const auto *attached = attachedOf(m_item);
        state.checkable = flag(attached, "checkable");
        state.checked = flag(attached, "checked");
        state.checkStateMixed = flag(attached, "checkStateMixed");
        state.pressed = flag(attached, "pressed");
        state.defaultButton = flag(attached, "defaultButton");
        state.focusable = flag(attached, "focusable") || m_item->activeFocusOnTab();
        state.focused = m_item->hasActiveFocus();
        state.invisible = !shown();
        state.disabled = !m_item->isEnabled();
        return state;
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface *>(this);
        if (type == QAccessible::ValueInterface && hasProgress())
            return static_cast<QAccessibleValueInterface *>(this);
        return nullptr;
    }

    // A control that fills as it is held (the seal) gives how far, in percent; nobody sets it.
    [[nodiscard]] QVariant currentValue() const override
    {
        return m_item ? QVariant(m_item->property("progress").toDouble() * 100) : QVariant();
    }
    void setCurrentValue(const QVariant &) override {}
    [[nodiscard]] QVariant maximumValue() const override { return 100.0; }
    [[nodiscard]] QVariant minimumValue() const override { return 0.0; }
    [[nodiscard]] QVariant minimumStepSize() const override { return 0.0; }

    [[nodiscard]] QStringList actionNames() const override
    {
        QStringList names;
        if (role() == QAccessible::CheckBox || role() == QAccessible::RadioButton)
            names << toggleAction();
        names << pressAction();
        if (state().focusable)
            names << setFocusAction();
        return names;
    }

    // Only what a pointer could do at this moment: nothing on a hidden or disabled control, nor
    // on one that an open modal sheet or alert covers.
    void doAction(const QString &name) override
    {
        if (!usable())
            return;
        auto *attached = attachedOf(m_item);
        if (name == pressAction())
            QMetaObject::invokeMethod(attached, "pressAction");
        else if (name == toggleAction())
            QMetaObject::invokeMethod(attached, "toggleAction");
        else if (name == setFocusAction())
            m_item->forceActiveFocus(Qt::OtherFocusReason);
    }

    [[nodiscard]] QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    [[nodiscard]] bool hasProgress() const
    {
        return m_item && m_item->metaObject()->indexOfProperty("progress") >= 0;
    }
    [[nodiscard]] bool shown() const
    {
        return m_item->window() && m_item->window()->isVisible() && m_item->isVisible() && m_item->opacity() > 0;
    }
    [[nodiscard]] bool usable() const
    {
        if (!m_item || !attachedOf(m_item) || !shown() || !m_item->isEnabled() || behindAModalPopup(m_item))
            return false;
        return !declaresUsable(m_item) || m_item->property("usable").toBool();
    }

    QPointer<QQuickItem> m_item;
};

bool isControl(QQuickItem *item)
{
    if (declaresUsable(item) || item->inherits("QQuickAbstractButton"))
        return true;
    switch (roleOf(attachedOf(item))) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::MenuItem:
        return true;
    default:
        return false;
    }
}

QAccessibleInterface *controlFactory(const QString &, QObject *object)
{
    auto *item = qobject_cast<QQuickItem *>(object);
    if (!item || !attachedOf(item) || !isControl(item))
        return nullptr;
    return new ControlInterface(item);
}

} // namespace

void AccessibleControl::install()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(&controlFactory);
}
