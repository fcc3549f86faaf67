#include "AccessibleControl.h"

#include <QAbstractItemModel>
#include <QAccessible>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqml.h>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace {

// Qt Quick keeps an item's Accessible properties in an attached object parented to the item.
QObject *attachedOf(const QQuickItem *item)
{
    for (QObject *child : item->children()) {
        // The attached class is private to Qt Quick, so it is recognised by its class name. These
        // are QObject children, not the child items drawn in the scene.
        if (child->inherits("QQuickAccessibleAttached"))
            return child;
    }
    return nullptr;
}

// An item's name or description as its Accessible properties give them.
QString declaredText(const QQuickItem *item, QAccessible::Text kind)
{
    const auto *attached = item ? attachedOf(item) : nullptr;
    if (!attached)
        return {};
    if (kind == QAccessible::Name)
        return attached->property("name").toString();
    if (kind == QAccessible::Description)
        return attached->property("description").toString();
    return {};
}

// An item's place on the screen.
QRect screenRect(const QQuickItem *item)
{
    if (!item || !item->window())
        return {};
    const auto topLeft = item->window()->mapToGlobal(item->mapToScene(QPointF(0, 0)).toPoint());
    return {topLeft, QSize(int(item->width()), int(item->height()))};
}

bool flag(const QObject *attached, const char *name)
{
    // A missing attached object reads as false, and so does a property it lacks, because an
    // invalid QVariant converts to false.
    return attached && attached->property(name).toBool();
}

QAccessible::Role roleOf(const QObject *attached)
{
    return attached ? QAccessible::Role(attached->property("role").toInt()) : QAccessible::NoRole;
}

bool isAncestor(const QQuickItem *ancestor, const QQuickItem *item)
{
    // The walk starts at the item itself, so an item counts as its own ancestor.
    for (auto *up = item; up; up = up->parentItem()) {
        if (up == ancestor)
            return true;
    }
    return false;
}

// Qt Quick's item around a popup's content: the frame of a sheet, an alert or a menu.
bool isPopupFrame(const QObject *object)
{
    return object && object->inherits("QQuickPopupItem");
}

// The nearest item above that a reader meets: one with Accessible properties not ignored, or a
// popup's frame; the window at the top.
QAccessibleInterface *accessibleParent(const QQuickItem *item)
{
    if (!item)
        return nullptr;
    auto *content = item->window() ? item->window()->contentItem() : nullptr;
    for (auto *up = item->parentItem(); up; up = up->parentItem()) {
        if (up == content)
            return QAccessible::queryAccessibleInterface(item->window());
        if (isPopupFrame(up))
            return QAccessible::queryAccessibleInterface(up);
        const auto *attached = attachedOf(up);
        if (attached && !flag(attached, "ignored"))
            return QAccessible::queryAccessibleInterface(up);
    }
    return nullptr;
}

// The items a reader meets below `under`: the nearest shown ones with Accessible properties not
// ignored, looking through the rest; `skip` leaves out items (and all below them) besides.
QList<QQuickItem *> reachableItems(QQuickItem *under, const std::function<bool(QQuickItem *)> &skip = {})
{
    QList<QQuickItem *> found;
    std::function<void(QQuickItem *)> walk = [&](QQuickItem *at) {
        for (auto *child : at->childItems()) {
            if (!child->isVisible() || (skip && skip(child)))
                continue;
            const auto *attached = attachedOf(child);
            if (attached && !flag(attached, "ignored"))
                found << child;
            else
                walk(child);
        }
    };
    if (under)
        walk(under);
    return found;
}

// The office's own controls declare whether a pointer could use them; Qt Quick may ask for an
// item's interface before its role is set, so this is what tells a control from the start.
bool declaresUsable(const QQuickItem *item)
{
    // Looks only at declared properties: one added at run time with setProperty() is not in the
    // meta object. Zero is a valid index, and -1 means absent.
    return item->metaObject()->indexOfProperty("usable") >= 0;
}

// An open modal popup that the item is not part of stands between it and the pointer.
bool behindAModalPopup(const QQuickItem *item)
{
    // Popups are plain QObjects rather than items, so the window's whole object tree is searched.
    // The item must have a window; usable() makes sure of that through shown() before it calls
    // this.
    const auto popups = item->window()->findChildren<QObject *>();
    for (QObject *popup : popups) {
        if (!popup->inherits("QQuickPopup") || !popup->property("opened").toBool() || !popup->property("modal").toBool())
            continue;
        auto *content = popup->property("contentItem").value<QQuickItem *>();
        auto *frame = content ? content->parentItem() : nullptr;
        // A popup whose frame can't be found counts as covering the item. With sheet A and alert B
        // both open and modal, a button in A passes for A but is stopped by B, whose frame doesn't
        // contain it.
        if (!frame || !isAncestor(frame, item))
            return true;
    }
    return false;
}

// An office item a reader meets as one object with nothing inside it: a control, a line, a bar.
// Its name and description are those it declares; it sits under the nearest object a reader meets.
class LeafInterface : public QAccessibleInterface
{
public:
    explicit LeafInterface(QQuickItem *item) : m_item(item) {}

    [[nodiscard]] bool isValid() const override { return !m_item.isNull(); }
    [[nodiscard]] QObject *object() const override { return m_item; }
    [[nodiscard]] QWindow *window() const override { return m_item ? m_item->window() : nullptr; }
    [[nodiscard]] QAccessibleInterface *parent() const override { return accessibleParent(m_item); }
    [[nodiscard]] QAccessibleInterface *focusChild() const override { return nullptr; }
    [[nodiscard]] QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    [[nodiscard]] QAccessibleInterface *child(int) const override { return nullptr; }
    [[nodiscard]] int childCount() const override { return 0; }
    [[nodiscard]] int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    [[nodiscard]] QString text(QAccessible::Text kind) const override { return declaredText(m_item, kind); }
    void setText(QAccessible::Text, const QString &) override {}
    [[nodiscard]] QRect rect() const override { return screenRect(m_item); }

protected:
    // Neither the item nor its window is hidden.
    [[nodiscard]] bool inShownWindow() const
    {
        return m_item && m_item->isVisible() && m_item->window() && m_item->window()->isVisible();
    }

    QPointer<QQuickItem> m_item;
};

class ControlInterface final : public LeafInterface,
                               public QAccessibleActionInterface,
                               public QAccessibleValueInterface
{
public:
    explicit ControlInterface(QQuickItem *item) : LeafInterface(item) {}

    [[nodiscard]] QAccessible::Role role() const override
    {
        if (!m_item)
            return QAccessible::NoRole;
        // Qt Quick 6.4 gives a menu bar's titles the role of the bar itself.
        if (m_item->inherits("QQuickMenuBarItem"))
            return QAccessible::MenuItem;
        return roleOf(attachedOf(m_item));
    }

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
        // Behind an open modal sheet or alert a control is out of reach, and says so.
        state.disabled = !m_item->isEnabled() || (shown() && behindAModalPopup(m_item));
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
        // The names depend on role and focus alone; a disabled control still lists them, and
        // doAction() refuses at the time of the call.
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
        // The attached object is there, since usable() has checked it. Its action signals are
        // invoked by name, which runs the handlers the control's QML attached to them.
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
    [[nodiscard]] bool shown() const { return inShownWindow() && m_item->opacity() > 0; }
    [[nodiscard]] bool usable() const
    {
        // The order counts: m_item is tested before it is used, and shown() establishes the window
        // that behindAModalPopup() needs.
        if (!m_item || !attachedOf(m_item) || !shown() || !m_item->isEnabled() || behindAModalPopup(m_item))
            return false;
        // A control that declares no such property passes here; one that does must also say true.
        return !declaresUsable(m_item) || m_item->property("usable").toBool();
    }

};

// The roster's list, as a reader's list: every row of the model is a child (rows not made yet
// stand in with their spoken line), each in its row's place, and the list is focused only when it
// holds the focus itself, not when one of its rows does.
class ListInterface;

class PendingRowInterface final : public QAccessibleInterface
{
public:
    PendingRowInterface(QQuickItem *list, int row) : m_list(list), m_row(row) {}
    [[nodiscard]] bool isValid() const override { return !m_list.isNull(); }
    [[nodiscard]] QObject *object() const override { return nullptr; }
    [[nodiscard]] QWindow *window() const override { return m_list ? m_list->window() : nullptr; }
    [[nodiscard]] QAccessibleInterface *parent() const override
    {
        return m_list ? QAccessible::queryAccessibleInterface(m_list) : nullptr;
    }
    [[nodiscard]] QAccessibleInterface *child(int) const override { return nullptr; }
    [[nodiscard]] int childCount() const override { return 0; }
    [[nodiscard]] int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    [[nodiscard]] QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    [[nodiscard]] QString text(QAccessible::Text kind) const override;
    void setText(QAccessible::Text, const QString &) override {}
    [[nodiscard]] QRect rect() const override { return {}; }
    [[nodiscard]] QAccessible::Role role() const override { return QAccessible::ListItem; }
    [[nodiscard]] QAccessible::State state() const override
    {
        QAccessible::State state;
        state.focusable = true;
        state.offscreen = true;
        return state;
    }
    [[nodiscard]] int row() const { return m_row; }

private:
    QPointer<QQuickItem> m_list;
    int m_row;
};

class ListInterface final : public QAccessibleInterface
{
public:
    explicit ListInterface(QQuickItem *item) : m_item(item)
    {
        if (auto *model = this->model()) {
            const auto forget = [this] { forgetPending(); };
            m_watch.emplace_back(QObject::connect(model, &QAbstractItemModel::modelReset, forget));
            m_watch.emplace_back(QObject::connect(model, &QAbstractItemModel::rowsInserted, forget));
            m_watch.emplace_back(QObject::connect(model, &QAbstractItemModel::rowsRemoved, forget));
            m_watch.emplace_back(QObject::connect(model, &QAbstractItemModel::rowsMoved, forget));
        }
    }
    ~ListInterface() override
    {
        for (const auto &connection : m_watch)
            QObject::disconnect(connection);
        forgetPending();
    }

    [[nodiscard]] bool isValid() const override { return !m_item.isNull(); }
    [[nodiscard]] QObject *object() const override { return m_item; }
    [[nodiscard]] QWindow *window() const override { return m_item ? m_item->window() : nullptr; }
    [[nodiscard]] QAccessibleInterface *parent() const override { return accessibleParent(m_item); }

    [[nodiscard]] int rowCount() const { return m_item ? m_item->property("count").toInt() : 0; }
    [[nodiscard]] int childCount() const override { return rowCount() + int(others().size()); }

    [[nodiscard]] QAccessibleInterface *child(int index) const override
    {
        if (!m_item || index < 0)
            return nullptr;
        const int rows = rowCount();
        if (index >= rows) {
            const auto rest = others();
            return index - rows < rest.size() ? QAccessible::queryAccessibleInterface(rest.at(index - rows)) : nullptr;
        }
        if (auto *row = builtRow(index))
            return QAccessible::queryAccessibleInterface(row);
        auto found = m_pending.constFind(index);
        if (found != m_pending.constEnd())
            return QAccessible::accessibleInterface(*found);
        auto *pending = new PendingRowInterface(m_item, index);
        m_pending.insert(index, QAccessible::registerAccessibleInterface(pending));
        return pending;
    }

    [[nodiscard]] int indexOfChild(const QAccessibleInterface *child) const override
    {
        if (!child)
            return -1;
        if (auto *pending = dynamic_cast<const PendingRowInterface *>(child))
            return pending->row();
        auto *item = qobject_cast<QQuickItem *>(child->object());
        if (!item)
            return -1;
        if (item->objectName() == QLatin1String("rosterRow"))
            return item->property("index").toInt();
        const int at = int(others().indexOf(item));
        return at < 0 ? -1 : rowCount() + at;
    }

    [[nodiscard]] QAccessibleInterface *childAt(int x, int y) const override
    {
        for (auto *item : others()) {
            if (auto *inner = QAccessible::queryAccessibleInterface(item); inner && inner->rect().contains(x, y))
                return inner;
        }
        return nullptr;
    }

    [[nodiscard]] QAccessibleInterface *focusChild() const override
    {
        auto *focused = m_item && m_item->window() ? m_item->window()->activeFocusItem() : nullptr;
        for (auto *up = focused; up && up != m_item; up = up->parentItem()) {
            if (up->objectName() == QLatin1String("rosterRow"))
                return QAccessible::queryAccessibleInterface(up);
        }
        return nullptr;
    }

    [[nodiscard]] QString text(QAccessible::Text kind) const override { return declaredText(m_item, kind); }
    // Names and descriptions belong to the QML properties, so a request to change them has no
    // effect.
    void setText(QAccessible::Text, const QString &) override {}

    [[nodiscard]] QRect rect() const override { return screenRect(m_item); }
    [[nodiscard]] QAccessible::Role role() const override { return QAccessible::List; }
    [[nodiscard]] QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!m_item)
            return state;
        state.focusable = m_item->activeFocusOnTab();
        // Focused only while it holds the focus itself: a focused row is the one object focused.
        state.focused = m_item->window() && m_item->window()->activeFocusItem() == m_item;
        state.invisible = !m_item->isVisible();
        state.disabled = !m_item->isEnabled() || behindAModalPopup(m_item);
        return state;
    }

    // The line a reader hears for a row of the model, whether its delegate is made or not.
    [[nodiscard]] QString spokenRow(int row) const
    {
        QVariant spoken;
        if (m_item)
            QMetaObject::invokeMethod(m_item, "spokenRow", Q_RETURN_ARG(QVariant, spoken), Q_ARG(QVariant, row));
        return spoken.toString();
    }

private:
    [[nodiscard]] QAbstractItemModel *model() const
    {
        return m_item ? qobject_cast<QAbstractItemModel *>(m_item->property("model").value<QObject *>()) : nullptr;
    }
    [[nodiscard]] QQuickItem *builtRow(int index) const
    {
        QQuickItem *entry = nullptr;
        QMetaObject::invokeMethod(m_item, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, entry), Q_ARG(int, index));
        return entry ? entry->property("row").value<QQuickItem *>() : nullptr;
    }
    // The list's accessible items that are not rows (its scroll bar, the divider, the end of the record).
    [[nodiscard]] QList<QQuickItem *> others() const
    {
        return reachableItems(m_item, [](QQuickItem *child) { return child->objectName() == QLatin1String("rosterRow"); });
    }
    void forgetPending()
    {
        const auto ids = std::exchange(m_pending, {});
        for (const auto id : ids)
            QAccessible::deleteAccessibleInterface(id);
    }

    QPointer<QQuickItem> m_item;
    mutable QHash<int, QAccessible::Id> m_pending;
    std::vector<QMetaObject::Connection> m_watch;
};

QString PendingRowInterface::text(QAccessible::Text kind) const
{
    if (kind != QAccessible::Name || !m_list)
        return {};
    auto *list = dynamic_cast<ListInterface *>(QAccessible::queryAccessibleInterface(m_list));
    return list ? list->spokenRow(m_row) : QString();
}

// A line of text the office shows (its captions and body text): read, with its text for a reader's
// review, but never reached: Qt Quick 6.4 reports every such line focusable, with an action that
// focuses it, which a reader then offers as if it were a control.
class LabelInterface final : public LeafInterface, public QAccessibleTextInterface
{
public:
    explicit LabelInterface(QQuickItem *item) : LeafInterface(item) {}
    using LeafInterface::text;

    [[nodiscard]] QAccessible::Role role() const override
    {
        const auto role = m_item ? roleOf(attachedOf(m_item)) : QAccessible::NoRole;
        return role == QAccessible::NoRole ? QAccessible::StaticText : role;
    }
    [[nodiscard]] QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!m_item)
            return state;
        // Only a line the office itself gives the focus to (the verdict) says it can take it.
        state.focusable = flag(attachedOf(m_item), "focusable");
        state.focused = m_item->window() && m_item->window()->activeFocusItem() == m_item;
        state.invisible = !inShownWindow();
        state.readOnly = true;
        return state;
    }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::TextInterface ? static_cast<QAccessibleTextInterface *>(this) : nullptr;
    }

    // The text, for review; nothing in it can be selected or moved through.
    void selection(int, int *start, int *end) const override { *start = *end = 0; }
    [[nodiscard]] int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    [[nodiscard]] int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    [[nodiscard]] QString text(int start, int end) const override { return line().mid(start, end - start); }
    [[nodiscard]] int characterCount() const override { return int(line().size()); }
    [[nodiscard]] QRect characterRect(int) const override { return {}; }
    [[nodiscard]] int offsetAtPoint(const QPoint &) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    [[nodiscard]] QString attributes(int, int *start, int *end) const override
    {
        *start = 0;
        *end = characterCount();
        return {};
    }

private:
    [[nodiscard]] QString line() const { return text(QAccessible::Name); }
};

// A scroll bar, as a reader's scroll bar: where it stands as its value, which moves it as a
// pointer dragging the handle would, and the increase and decrease the bridge makes of a value,
// once. Qt Quick 6.4 lists its actions twice and offers to focus a bar that takes no focus.
class ScrollBarInterface final : public LeafInterface, public QAccessibleValueInterface
{
public:
    explicit ScrollBarInterface(QQuickItem *bar) : LeafInterface(bar) {}

    [[nodiscard]] QAccessible::Role role() const override { return QAccessible::ScrollBar; }
    [[nodiscard]] QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!m_item)
            return state;
        state.invisible = !inShownWindow();
        state.disabled = !m_item->isEnabled() || behindAModalPopup(m_item);
        return state;
    }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ValueInterface ? static_cast<QAccessibleValueInterface *>(this) : nullptr;
    }

    [[nodiscard]] QVariant currentValue() const override { return m_item ? m_item->property("position") : QVariant(); }
    void setCurrentValue(const QVariant &value) override
    {
        if (!m_item || !m_item->isVisible() || !m_item->isEnabled() || behindAModalPopup(m_item))
            return;
        const double top = maximumValue().toDouble();
        m_item->setProperty("position", std::clamp(value.toDouble(), 0.0, top));
    }
    [[nodiscard]] QVariant maximumValue() const override
    {
        return m_item ? std::max(0.0, 1.0 - m_item->property("size").toDouble()) : 0.0;
    }
    [[nodiscard]] QVariant minimumValue() const override { return 0.0; }
    // A page of the list, as a click on the bar's track moves it.
    [[nodiscard]] QVariant minimumStepSize() const override
    {
        return m_item ? m_item->property("size").toDouble() : 0.0;
    }

private:
};

// A bar that shows how far something has got (the run's): its value is the "percent" it declares
// (which, like a control's "usable", says from the start what the item is), renewed at the pace the
// office tells the reader of it. Qt Quick 6.4 gives a plain item with the progress bar's role no
// value at all.
class ProgressInterface final : public LeafInterface, public QAccessibleValueInterface
{
public:
    explicit ProgressInterface(QQuickItem *bar) : LeafInterface(bar) {}

    [[nodiscard]] QAccessible::Role role() const override { return QAccessible::ProgressBar; }
    [[nodiscard]] QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!m_item)
            return state;
        state.invisible = !inShownWindow();
        state.readOnly = true;
        return state;
    }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ValueInterface ? static_cast<QAccessibleValueInterface *>(this) : nullptr;
    }

    [[nodiscard]] QVariant currentValue() const override { return m_item ? m_item->property("percent").toDouble() : 0.0; }
    void setCurrentValue(const QVariant &) override {}
    [[nodiscard]] QVariant maximumValue() const override { return 100.0; }
    [[nodiscard]] QVariant minimumValue() const override { return 0.0; }
    [[nodiscard]] QVariant minimumStepSize() const override { return 0.0; }

private:
};

// A popup's frame stands in the tree for the popup itself: the one dialog, alert or menu a reader
// meets, with the role and name its content declares (the content, ignored, is not a second one
// inside it). Qt Quick 6.4 shows an unnamed dialog around the named one, both focused. The frame is
// never the focused object: what has the focus inside it is.
class FrameInterface final : public QAccessibleInterface
{
public:
    explicit FrameInterface(QQuickItem *frame) : m_frame(frame) {}

    [[nodiscard]] bool isValid() const override { return !m_frame.isNull(); }
    [[nodiscard]] QObject *object() const override { return m_frame; }
    [[nodiscard]] QWindow *window() const override { return m_frame ? m_frame->window() : nullptr; }
    [[nodiscard]] QAccessibleInterface *parent() const override
    {
        return window() ? QAccessible::queryAccessibleInterface(window()) : nullptr;
    }
    [[nodiscard]] QAccessibleInterface *child(int index) const override
    {
        const auto items = children();
        return index >= 0 && index < items.size() ? QAccessible::queryAccessibleInterface(items.at(index)) : nullptr;
    }
    [[nodiscard]] int childCount() const override { return int(children().size()); }
    [[nodiscard]] int indexOfChild(const QAccessibleInterface *child) const override
    {
        return child ? int(children().indexOf(qobject_cast<QQuickItem *>(child->object()))) : -1;
    }
    [[nodiscard]] QAccessibleInterface *childAt(int x, int y) const override
    {
        for (auto *item : children()) {
            if (auto *inner = QAccessible::queryAccessibleInterface(item); inner && inner->rect().contains(x, y))
                return inner;
        }
        return nullptr;
    }
    [[nodiscard]] QString text(QAccessible::Text kind) const override { return declaredText(content(), kind); }
    void setText(QAccessible::Text, const QString &) override {}
    [[nodiscard]] QRect rect() const override { return screenRect(m_frame); }
    [[nodiscard]] QAccessible::Role role() const override
    {
        const auto declared = roleOf(attachedOf(content()));
        if (declared != QAccessible::NoRole)
            return declared;
        return m_frame ? roleOf(attachedOf(m_frame)) : QAccessible::NoRole;
    }
    [[nodiscard]] QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!m_frame)
            return state;
        const auto *popup = popupOf(m_frame);
        state.modal = popup && popup->property("modal").toBool();
        state.invisible = !m_frame->isVisible() || !m_frame->window() || !m_frame->window()->isVisible();
        return state;
    }

private:
    // The popup the frame belongs to (its owner among the frame's QObject parents).
    static const QObject *popupOf(const QQuickItem *frame)
    {
        for (const QObject *up = frame->parent(); up; up = up->parent()) {
            if (up->inherits("QQuickPopup"))
                return up;
        }
        return nullptr;
    }
    [[nodiscard]] QQuickItem *content() const
    {
        const auto *popup = m_frame ? popupOf(m_frame) : nullptr;
        return popup ? popup->property("contentItem").value<QQuickItem *>() : nullptr;
    }
    // What the content holds, whether or not the content declares itself.
    [[nodiscard]] QList<QQuickItem *> children() const
    {
        auto *inner = content();
        if (!inner)
            return reachableItems(m_frame);
        const auto *attached = attachedOf(inner);
        if (attached && !flag(attached, "ignored"))
            return {inner};
        return reachableItems(inner);
    }

    QPointer<QQuickItem> m_frame;
};

// The office's lines declare themselves (as its controls declare "usable") from the start.
bool isLabel(QQuickItem *item)
{
    return item->metaObject()->indexOfProperty("heard") >= 0;
}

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
    if (isPopupFrame(item))
        return new FrameInterface(item);
    if (item && item->inherits("QQuickScrollBar"))
        return new ScrollBarInterface(item);
    if (!item || !attachedOf(item))
        return nullptr;
    // Like the controls' "usable", the method says from the start what the item is.
    if (item->metaObject()->indexOfMethod("spokenRow(QVariant)") >= 0)
        return new ListInterface(item);
    if (isLabel(item))
        return new LabelInterface(item);
    if (item->metaObject()->indexOfProperty("percent") >= 0)
        return new ProgressInterface(item);
    if (!isControl(item))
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

void AccessibleControl::presentFrame(QObject *popup)
{
    auto *content = popup ? popup->property("contentItem").value<QQuickItem *>() : nullptr;
    auto *frame = content ? content->parentItem() : nullptr;
    const auto *declared = content ? attachedOf(content) : nullptr;
    if (!isPopupFrame(frame) || !declared || attachedOf(frame))
        return;
    // The frame gets Accessible properties of its own, as an item that declares any has: that is
    // what puts it in the tree. Its role and name are its content's (see FrameInterface).
    qmlAttachedPropertiesObject(frame, qmlAttachedPropertiesFunction(frame, declared->metaObject()), true);
}
