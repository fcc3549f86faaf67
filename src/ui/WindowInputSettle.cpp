/*
 * Answers whether the hand still holds in two stages: settle() reads the server's state at once,
 * then keeps that answer in m_pending until older input has reached the window. The property
 * notice caught by nativeEventFilter() marks the oldest waiting entry, and deliver() lets some
 * event loop turns pass before calling back. If notices fail to come, the m_giveUp timer answers
 * whatever still waits with LetGo.
 */
#include "WindowInputSettle.h"

#include "UiLog.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMetaObject>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace {

constexpr char markName[] = "_AXWRIGHT_SEAL_SETTLE";
// Turns of the event loop after the notice: Qt hands the window system's events it has read to the
// window on a turn of its own, so by the third every one read before the notice has arrived.
constexpr int deliveryTurns = 3;
constexpr int giveUpMs = 3000;

// xcb replies are allocated with malloc and belong to the caller, and a failed request gives null,
// which free() accepts. Copying a Freed would free its reply twice.
template <typename Reply>
struct Freed
{
    Reply *reply;
    ~Freed() { std::free(reply); }
    Reply *operator->() const { return reply; }
    explicit operator bool() const { return reply; }
};

} // namespace

std::unique_ptr<WindowInputSettle> WindowInputSettle::forWindow(QWindow *window)
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!window || !x11 || !x11->connection())
        return nullptr;
    auto *connection = x11->connection();
    const auto id = xcb_window_t(window->winId());
    // Both requests go out before either reply is awaited, so the two answers cost about one round
    // trip.
    const auto geometryCookie = xcb_get_geometry(connection, id);
    const auto atomCookie = xcb_intern_atom(connection, 0, std::strlen(markName), markName);
    Freed<xcb_get_geometry_reply_t> geometry{xcb_get_geometry_reply(connection, geometryCookie, nullptr)};
    Freed<xcb_intern_atom_reply_t> atom{xcb_intern_atom_reply(connection, atomCookie, nullptr)};
    if (!geometry || !atom) {
        qCWarning(lcUi) << "the X server did not say where the seal's window is; the seal judges by its events alone";
        return nullptr;
    }
    return std::unique_ptr<WindowInputSettle>(new WindowInputSettle(window, connection, geometry->root, atom->atom));
}

WindowInputSettle::WindowInputSettle(QWindow *window, void *connection, quint32 root, quint32 markAtom)
    : m_window(window), m_connection(connection), m_root(root), m_markAtom(markAtom)
{
    m_giveUp.setSingleShot(true);
    connect(&m_giveUp, &QTimer::timeout, this, [this] {
        qCWarning(lcUi) << "the X server's notice for the seal never came; the hold is let go";
        // The list is emptied before the callbacks run, so a callback that asks again adds to a
        // fresh list and not to the one being walked.
        for (auto &pending : std::exchange(m_pending, {}))
            pending.done(SealHold::Presence::LetGo);
    });
    QCoreApplication::instance()->installNativeEventFilter(this);
}

WindowInputSettle::~WindowInputSettle()
{
    if (auto *app = QCoreApplication::instance())
        app->removeNativeEventFilter(this);
}

void WindowInputSettle::settle(SealHold::Hand hand, std::function<void(SealHold::Presence)> done)
{
    // Even with the window gone the answer is queued, because SealHold expects it never to come
    // from inside the call.
    if (!m_window) {
        QMetaObject::invokeMethod(this, [done = std::move(done)] { done(SealHold::Presence::LetGo); }, Qt::QueuedConnection);
        return;
    }
    auto *connection = static_cast<xcb_connection_t *>(m_connection);
    const auto window = xcb_window_t(m_window->winId());
    // These three are sent ahead of the property change on the same connection, and the server
    // handles them in order: the input behind any state they report has its event ahead of the
    // notice.
    const auto pointerCookie = xcb_query_pointer(connection, m_root);
    const auto keymapCookie = xcb_query_keymap(connection);
    const auto focusCookie = xcb_get_input_focus(connection);
    // The notice of this change comes after every event the server sent before it.
    xcb_change_property(connection, XCB_PROP_MODE_APPEND, window, m_markAtom, XCB_ATOM_CARDINAL, 32, 0, nullptr);
    xcb_flush(connection);

    Freed<xcb_query_pointer_reply_t> pointer{xcb_query_pointer_reply(connection, pointerCookie, nullptr)};
    Freed<xcb_query_keymap_reply_t> keymap{xcb_query_keymap_reply(connection, keymapCookie, nullptr)};
    Freed<xcb_get_input_focus_reply_t> focus{xcb_get_input_focus_reply(connection, focusCookie, nullptr)};
    // LetGo stands unless proven otherwise, so a missing reply cannot complete a hold.
    auto presence = SealHold::Presence::LetGo;
    if (pointer && keymap && focus) {
        if (hand == SealHold::Hand::Pointer) {
            if (pointer->mask & XCB_BUTTON_MASK_1)
                presence = SealHold::Presence::Held;
        } else {
            // The keymap is 32 bytes with one bit per key code: code 65 is byte 8, bit 1. The
            // bounds keep the index inside it, and 0 means no key was set.
            const bool down = m_keyCode > 0 && m_keyCode < 256 && (keymap->keys[m_keyCode / 8] & (1u << (m_keyCode % 8)));
            // The key's events go where the keyboard's focus is; with the focus following the
            // pointer, that is the window under it.
            const bool here = focus->focus == window
                || (focus->focus == XCB_INPUT_FOCUS_POINTER_ROOT && pointer->child == window);
            if (down && here)
                presence = SealHold::Presence::Held;
        }
    }
    m_pending.push_back({++m_asked, presence, std::move(done), false});
    // A running timer is not restarted, so further questions cannot put off the deadline of the
    // first.
    if (!m_giveUp.isActive())
        m_giveUp.start(giveUpMs);
}

bool WindowInputSettle::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (m_pending.empty() || eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    // The top bit only flags an event sent by another client, so it is masked off before
    // comparing.
    if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
        return false;
    const auto *notice = reinterpret_cast<const xcb_property_notify_event_t *>(event);
    if (notice->atom != m_markAtom || !m_window || notice->window != xcb_window_t(m_window->winId()))
        return false;
    // The marks come back in the order they were made.
    for (auto &pending : m_pending) {
        // With questions 1 and 2 waiting, the first notice marks 1 and the second skips it to mark
        // 2.
        if (pending.marked)
            continue;
        pending.marked = true;
        deliver(pending.number, deliveryTurns);
        break;
    }
    return true;
}

void WindowInputSettle::deliver(quint64 number, int turns)
{
    if (turns > 0) {
        // Each queued call runs on a later turn: starting from 3, the calls with 2, 1 and 0
        // follow, and the last one answers.
        QMetaObject::invokeMethod(this, [this, number, turns] { deliver(number, turns - 1); }, Qt::QueuedConnection);
        return;
    }
    for (auto it = m_pending.begin(); it != m_pending.end(); ++it) {
        // Looked up afresh by number, since the vector may have changed during the turns; an entry
        // the timer already answered is not found and is not answered twice.
        if (it->number != number)
            continue;
        // The callback is moved out and its entry erased before it runs, as it may call settle()
        // and so grow the vector under the iterator.
        auto done = std::move(it->done);
        const auto presence = it->presence;
        m_pending.erase(it);
        if (m_pending.empty())
            m_giveUp.stop();
        done(presence);
        return;
    }
}
