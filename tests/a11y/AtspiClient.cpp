/*
 * Talks to the accessibility bus over D-Bus, both as a listener and as a reader of the object
 * tree. start() has to succeed first: it finds the bus, connects the signals and registers for the
 * events, and the tree queries use its connection without checking for one. Each signal is
 * appended to one list that only grows; the kinds worth speaking are then completed by five
 * asynchronous questions, whose replies find their event by index and count up its answers. The
 * tree queries block instead and store nothing.
 */
#include "AtspiClient.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusReply>
#include <QDBusVariant>

namespace {

const QString accessibleInterface = QStringLiteral("org.a11y.atspi.Accessible");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

// A reference travels as a structure of bus name and object path, read in that order. Reading it
// moves the argument on to the next element, which children() relies on.
AtspiClient::Ref refFrom(const QDBusArgument &argument)
{
    AtspiClient::Ref ref;
    QDBusObjectPath path;
    argument.beginStructure();
    argument >> ref.service >> path;
    argument.endStructure();
    ref.path = path.path();
    return ref;
}

AtspiClient::Ref refFrom(const QVariant &value)
{
    QVariant inner = value;
    // A property's reply wraps its value in a variant, so one layer is taken off first. Anything
    // that is not a D-Bus structure gives a null Ref, which ends the walk in namedAncestors().
    if (inner.canConvert<QDBusVariant>())
        inner = inner.value<QDBusVariant>().variant();
    if (inner.canConvert<QDBusArgument>())
        return refFrom(inner.value<QDBusArgument>());
    return {};
}

// The state set comes as two 32-bit words, the low one first. Checkable is 41, so it is bit 9 of
// the second word: 512 there becomes bit 41 here. The word is widened before the shift, as
// shifting a 32-bit value by 32 is undefined; a missing word leaves its states unset.
quint64 statesFrom(const QVariant &value)
{
    const auto words = qdbus_cast<QList<uint>>(value);
    quint64 states = 0;
    if (!words.isEmpty())
        states |= words.at(0);
    if (words.size() > 1)
        states |= quint64(words.at(1)) << 32;
    return states;
}

} // namespace

// Joins what is known in a fixed order and leaves out empty parts: a checked box named Sound gives
// "Sound · check box · checked" if its role name is "check box".
QString AtspiClient::Event::spoken() const
{
    QStringList parts;
    if (!name.isEmpty())
        parts << name;
    if (!role.isEmpty())
        parts << role;
    if (!description.isEmpty())
        parts << description;
    // Either state is enough to mention checking, so a checkable object that is not checked says
    // so, while an object with neither stays silent.
    if (has(states, Checkable) || has(states, Checked))
        parts << (has(states, Checked) ? QStringLiteral("checked") : QStringLiteral("not checked"));
    // Below zero means that no value was read, so 0 is still spoken as "0%". The number is not
    // scaled to the object's range: 40 reads "40%" whatever its maximum.
    if (currentValue >= 0)
        parts << QStringLiteral("%1%").arg(currentValue, 0, 'f', 0);
    return parts.join(QStringLiteral(" · "));
}

AtspiClient::AtspiClient() = default;

AtspiClient::~AtspiClient()
{
    if (m_bus) {
        // The session's other programs go on without a reader.
        setEnabled(false);
        // Qt holds a connection made by connectToBus() under its name, so destroying the
        // QDBusConnection object alone would not close it.
        QDBusConnection::disconnectFromBus(m_bus->name());
    }
}

// Goes over the session bus, not the accessibility bus, so it works before m_bus exists. The reply
// is not looked at; start() notices trouble only in the steps that follow.
void AtspiClient::setEnabled(bool on)
{
    auto message = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                  propertiesInterface, QStringLiteral("Set"));
    message.setArguments({QStringLiteral("org.a11y.Status"), QStringLiteral("IsEnabled"),
                          QVariant::fromValue(QDBusVariant(on))});
    QDBusConnection::sessionBus().call(message, QDBus::BlockWithGui, 5000);
}

bool AtspiClient::start()
{
    setEnabled(true);
    const QDBusReply<QString> address = QDBusConnection::sessionBus().call(
        QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                       QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress")),
        QDBus::BlockWithGui, 10000);
    if (!address.isValid() || address.value().isEmpty())
        return false;
    // The object's own address in the name keeps two clients in one process from sharing a
    // connection.
    m_bus = std::make_unique<QDBusConnection>(
        QDBusConnection::connectToBus(address.value(), QStringLiteral("atspi-client-%1").arg(quintptr(this))));
    if (!m_bus->isConnected())
        return false;
    const struct { const char *interface; const char *signal; } signals_[] = {
        {"org.a11y.atspi.Event.Object", "StateChanged"},
        {"org.a11y.atspi.Event.Object", "PropertyChange"},
        {"org.a11y.atspi.Event.Object", "ChildrenChanged"},
        {"org.a11y.atspi.Event.Object", "TextChanged"},
        {"org.a11y.atspi.Event.Focus", "Focus"},
        {"org.a11y.atspi.Event.Window", "Activate"},
        {"org.a11y.atspi.Event.Window", "Create"},
    };
    for (const auto &wanted : signals_) {
        // An empty service and path match signals from every sender and object.
        if (!m_bus->connect(QString(), QString(), QLatin1String(wanted.interface), QLatin1String(wanted.signal), this,
                            SLOT(received(QDBusMessage))))
            return false;
    }
    // Connecting only brings matching signals to this program; registering tells the registry
    // which kinds of event have a listener.
    for (const char *event : {"object:", "focus:", "window:"}) {
        auto message = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.atspi.Registry"),
                                                      QStringLiteral("/org/a11y/atspi/registry"),
                                                      QStringLiteral("org.a11y.atspi.Registry"),
                                                      QStringLiteral("RegisterEvent"));
        message.setArguments({QLatin1String(event), QStringList(), QString()});
        const auto reply = m_bus->call(message, QDBus::BlockWithGui, 10000);
        if (reply.type() == QDBusMessage::ErrorMessage)
            return false;
    }
    // Set only after every step has worked. A start that failed later than the connection leaves
    // m_bus set, so the destructor still switches accessibility off and disconnects.
    m_listening = true;
    return true;
}

void AtspiClient::received(const QDBusMessage &message)
{
    Event event;
    event.kind = message.member();
    // Window signals carry their interface in the kind, so that Activate and Create cannot be
    // mistaken for an object's signal.
    if (message.interface().endsWith(QLatin1String(".Window")))
        event.kind = QStringLiteral("Window:") + message.member();
    const auto arguments = message.arguments();
    // value() gives a default for a missing argument, so a short signal ends with an empty detail
    // and 0.
    event.detail = arguments.value(0).toString();
    event.value = arguments.value(1).toInt();
    event.source = Ref{message.service(), message.path()};
    m_events << event;
    // A reader asks about what it will speak: the focus, what shows or is checked, values, names of
    // what is shown; the rest it only counts.
    const bool spoken = event.kind == QLatin1String("Focus")
        || (event.kind == QLatin1String("StateChanged")
            && (event.detail == QLatin1String("showing") || event.detail == QLatin1String("checked")))
        || (event.kind == QLatin1String("PropertyChange") && event.detail == QLatin1String("accessible-value"));
    // An event that is not asked about gets its five answers at once; otherwise settledSince()
    // would never become true.
    if (spoken)
        ask(m_events.size() - 1);
    else
        m_events.last().answers = 5;
}

// Sends five questions about the event's source without waiting. The replies hold the index, not a
// pointer, because the list may move its elements as it grows; the index stays right since no
// event is removed.
void AtspiClient::ask(qsizetype index)
{
    const Ref source = m_events.at(index).source;
    const auto answer = [this, index](const QDBusMessage &request, auto take) {
        auto *watcher = new QDBusPendingCallWatcher(m_bus->asyncCall(request, 10000), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, index, watcher, take] {
            const QDBusMessage reply = watcher->reply();
            // An error or a timeout leaves the field at its default, such as -1 for an object
            // without a value, but is counted below all the same, so one silent object cannot keep
            // an event unsettled for good.
            if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
                take(m_events[index], reply.arguments().constFirst());
            ++m_events[index].answers;
            watcher->deleteLater();
        });
    };
    const auto get = [&](const QString &interface, const QString &name) {
        auto message = QDBusMessage::createMethodCall(source.service, source.path, propertiesInterface, QStringLiteral("Get"));
        message.setArguments({interface, name});
        return message;
    };
    // The number of questions from here on must match the 5 in Event::resolved() and in
    // received().
    answer(QDBusMessage::createMethodCall(source.service, source.path, accessibleInterface, QStringLiteral("GetRoleName")),
           [](Event &e, const QVariant &v) { e.role = v.toString(); });
    // Replies to Get hold a variant to unwrap, while GetRoleName and GetState return their result
    // bare.
    answer(get(accessibleInterface, QStringLiteral("Name")),
           [](Event &e, const QVariant &v) { e.name = v.value<QDBusVariant>().variant().toString(); });
    answer(get(accessibleInterface, QStringLiteral("Description")),
           [](Event &e, const QVariant &v) { e.description = v.value<QDBusVariant>().variant().toString(); });
    answer(QDBusMessage::createMethodCall(source.service, source.path, accessibleInterface, QStringLiteral("GetState")),
           [](Event &e, const QVariant &v) { e.states = statesFrom(v); });
    answer(get(QStringLiteral("org.a11y.atspi.Value"), QStringLiteral("CurrentValue")),
           [](Event &e, const QVariant &v) { e.currentValue = v.value<QDBusVariant>().variant().toDouble(); });
}

// An empty range counts as settled, so true right after mark() does not mean that an event has
// come.
bool AtspiClient::settledSince(qsizetype from) const
{
    for (qsizetype i = from; i < m_events.size(); ++i) {
        if (!m_events.at(i).resolved())
            return false;
    }
    return true;
}

// Searches from the end, so the newest focus wins. The pointer goes into m_events and may dangle
// once another event is appended.
const AtspiClient::Event *AtspiClient::lastFocus(qsizetype from) const
{
    for (qsizetype i = m_events.size() - 1; i >= from; --i) {
        if (m_events.at(i).kind == QLatin1String("Focus"))
            return &m_events.at(i);
    }
    return nullptr;
}

QStringList AtspiClient::notices(qsizetype from) const
{
    QStringList lines;
    for (qsizetype i = from; i < m_events.size(); ++i) {
        const auto &event = m_events.at(i);
        // The role is known only after its answer, so a notification is missing here until its
        // event has settled. A value of 1 means the state was switched on.
        if (event.kind == QLatin1String("StateChanged") && event.detail == QLatin1String("showing") && event.value == 1
            && event.role == QLatin1String("notification"))
            lines << event.name;
    }
    return lines;
}

QDBusMessage AtspiClient::call(const Ref &object, const QString &interface, const QString &method,
                               const QVariantList &arguments) const
{
    auto message = QDBusMessage::createMethodCall(object.service, object.path, interface, method);
    message.setArguments(arguments);
    // Waits up to ten seconds in an event loop, so received() and pending answers can run before
    // this returns. Do not hold a pointer from lastFocus() or a reference into events() across any
    // tree query.
    return m_bus->call(message, QDBus::BlockWithGui, 10000);
}

QVariant AtspiClient::property(const Ref &object, const QString &interface, const QString &name) const
{
    const auto reply = call(object, propertiesInterface, QStringLiteral("Get"), {interface, name});
    // A failed read gives an invalid variant, which callers turn into an empty string, 0 or, in
    // value(), -1.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return reply.arguments().constFirst().value<QDBusVariant>().variant();
}

QString AtspiClient::role(const Ref &object) const
{
    const auto reply = call(object, accessibleInterface, QStringLiteral("GetRoleName"));
    return reply.arguments().value(0).toString();
}

QString AtspiClient::name(const Ref &object) const
{
    return property(object, accessibleInterface, QStringLiteral("Name")).toString();
}

QString AtspiClient::description(const Ref &object) const
{
    return property(object, accessibleInterface, QStringLiteral("Description")).toString();
}

quint64 AtspiClient::states(const Ref &object) const
{
    const auto reply = call(object, accessibleInterface, QStringLiteral("GetState"));
    return reply.arguments().isEmpty() ? 0 : statesFrom(reply.arguments().constFirst());
}

int AtspiClient::childCount(const Ref &object) const
{
    return property(object, accessibleInterface, QStringLiteral("ChildCount")).toInt();
}

QList<AtspiClient::Ref> AtspiClient::children(const Ref &object) const
{
    QList<Ref> found;
    const auto reply = call(object, accessibleInterface, QStringLiteral("GetChildren"));
    if (qEnvironmentVariableIsSet("ATSPI_CLIENT_DEBUG"))
        qDebug() << "GetChildren" << object.service << object.path << reply;
    if (reply.arguments().isEmpty())
        return found;
    const auto argument = reply.arguments().constFirst().value<QDBusArgument>();
    argument.beginArray();
    // Each refFrom() consumes one structure, and that is what brings the loop to its end.
    while (!argument.atEnd())
        found << refFrom(argument);
    argument.endArray();
    return found;
}

AtspiClient::Ref AtspiClient::parent(const Ref &object) const
{
    const auto reply = call(object, propertiesInterface, QStringLiteral("Get"), {accessibleInterface, QStringLiteral("Parent")});
    return reply.arguments().isEmpty() ? Ref{} : refFrom(reply.arguments().constFirst());
}

QStringList AtspiClient::actions(const Ref &object) const
{
    QStringList names;
    // An object without actions, or one that does not answer, counts 0 and gives an empty list.
    // Each name costs a call of its own.
    const int count = property(object, QStringLiteral("org.a11y.atspi.Action"), QStringLiteral("NActions")).toInt();
    for (int i = 0; i < count; ++i)
        names << call(object, QStringLiteral("org.a11y.atspi.Action"), QStringLiteral("GetName"), {i}).arguments().value(0).toString();
    return names;
}

double AtspiClient::value(const Ref &object) const
{
    const auto v = property(object, QStringLiteral("org.a11y.atspi.Value"), QStringLiteral("CurrentValue"));
    return v.isValid() ? v.toDouble() : -1;
}

QList<AtspiClient::Ref> AtspiClient::applications() const
{
    return children(Ref{QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("/org/a11y/atspi/accessible/root")});
}

// Lists each child before its own descendants and leaves out the root. For a root with A, holding
// A1, and B, depth 2 gives A, A1, B and depth 1 gives A, B. The depth also ends the walk if the
// tree loops, and each object visited above the last level costs a blocking call.
QList<AtspiClient::Ref> AtspiClient::descendants(const Ref &root, int depth) const
{
    QList<Ref> found;
    if (depth <= 0)
        return found;
    for (const auto &child : children(root)) {
        found << child;
        found << descendants(child, depth - 1);
    }
    return found;
}

QStringList AtspiClient::namedAncestors(const Ref &object) const
{
    QStringList names;
    Ref up = parent(object);
    // Starts at the parent, so the object's own name is not among the results. The walk ends at a
    // null parent, at an object that is its own parent, or after 40 steps, which stops longer
    // loops.
    for (int guard = 0; !up.isNull() && guard < 40; ++guard) {
        const auto named = name(up);
        if (!named.isEmpty())
            names << named;
        const auto next = parent(up);
        if (next == up)
            break;
        up = next;
    }
    return names;
}
