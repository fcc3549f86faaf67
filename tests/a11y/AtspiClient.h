#pragma once

// A listener on the desktop's accessibility bus, as a screen reader is one: it switches
// accessibility on, asks the registry for every object, focus and window event, and keeps each
// event with what a reader would ask of its source (role, name, description, states, value) at
// the moment the event came. It also reads the tree: children, counts, states.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class AtspiClient : public QObject
{
    Q_OBJECT

public:
    // An object on the bus: its application's bus name and its path.
    struct Ref
    {
        QString service;
        QString path;
        [[nodiscard]] bool isNull() const { return service.isEmpty() || path.isEmpty(); }
        friend bool operator==(const Ref &, const Ref &) = default;
    };
    struct Event
    {
        // "Focus", "StateChanged", "PropertyChange", "ChildrenChanged", "Window:Activate", …
        QString kind;
        // The state or property that changed ("focused", "checked", "showing", "accessible-name").
        QString detail;
        int value = 0;
        Ref source;
        // What the source said when it was asked, right after the event came.
        QString role;
        QString name;
        QString description;
        quint64 states = 0;
        double currentValue = -1;
        int answers = 0;
        [[nodiscard]] bool resolved() const { return answers >= 5; }
        [[nodiscard]] QString spoken() const;
    };
    // AT-SPI's state numbers the tests read.
    enum State : int {
        Checkable = 41, Checked = 4, Enabled = 8, Focusable = 11, Focused = 12, Modal = 16,
        Pressed = 20, Sensitive = 24, Showing = 25, Visible = 30,
    };

    AtspiClient();
    ~AtspiClient() override;

    // Switches accessibility on for the session, reaches its bus and listens; false if it cannot.
    bool start();
    [[nodiscard]] bool listening() const { return m_listening; }

    [[nodiscard]] const QList<Event> &events() const { return m_events; }
    [[nodiscard]] qsizetype mark() const { return m_events.size(); }
    // Every event since `from` has been answered for.
    [[nodiscard]] bool settledSince(qsizetype from) const;
    [[nodiscard]] QList<Event> since(qsizetype from) const { return m_events.mid(from); }
    // The last focus event since `from`, or null.
    [[nodiscard]] const Event *lastFocus(qsizetype from = 0) const;
    // The names of the notifications shown since `from`, in order.
    [[nodiscard]] QStringList notices(qsizetype from = 0) const;

    // The tree, asked now.
    [[nodiscard]] QString role(const Ref &object) const;
    [[nodiscard]] QString name(const Ref &object) const;
    [[nodiscard]] QString description(const Ref &object) const;
    [[nodiscard]] quint64 states(const Ref &object) const;
    [[nodiscard]] int childCount(const Ref &object) const;
    [[nodiscard]] QList<Ref> children(const Ref &object) const;
    [[nodiscard]] Ref parent(const Ref &object) const;
    [[nodiscard]] QStringList actions(const Ref &object) const;
    [[nodiscard]] double value(const Ref &object) const;
    // The applications on the desktop.
    [[nodiscard]] QList<Ref> applications() const;
    // Every object under `root`, depth first, as far as `depth` levels.
    [[nodiscard]] QList<Ref> descendants(const Ref &root, int depth = 40) const;
    // The names of the object's ancestors with a name, nearest first (what a reader says on entering them).
    [[nodiscard]] QStringList namedAncestors(const Ref &object) const;

    [[nodiscard]] static bool has(quint64 states, State state) { return states & (quint64(1) << state); }

private slots:
    void received(const QDBusMessage &message);

private:
    [[nodiscard]] QDBusMessage call(const Ref &object, const QString &interface, const QString &method,
                                    const QVariantList &arguments = {}) const;
    [[nodiscard]] QVariant property(const Ref &object, const QString &interface, const QString &name) const;
    void ask(qsizetype index);
    void setEnabled(bool on);

    std::unique_ptr<QDBusConnection> m_bus;
    bool m_listening = false;
    QList<Event> m_events;
};
