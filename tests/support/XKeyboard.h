#pragma once

// The keyboard as the X server's own input (XTest): each key goes to whatever window has the
// server's focus, as a user's would, and reaches the office through its window system.

#include <QString>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdlib>
#include <memory>

// The keycode that gives the keysym unshifted on the server's keyboard, or 0 when none does.
inline quint8 keycodeOfKeysym(xcb_connection_t *x, quint32 keysym)
{
    const auto *setup = xcb_get_setup(x);
    const auto first = setup->min_keycode;
    const auto count = quint8(setup->max_keycode - first + 1);
    std::unique_ptr<xcb_get_keyboard_mapping_reply_t, decltype(&std::free)> mapping(
        xcb_get_keyboard_mapping_reply(x, xcb_get_keyboard_mapping(x, first, count), nullptr), &std::free);
    if (!mapping)
        return 0;
    const auto *syms = xcb_get_keyboard_mapping_keysyms(mapping.get());
    const int perCode = mapping->keysyms_per_keycode;
    for (int code = 0; code < count; ++code) {
        if (syms[code * perCode] == keysym)
            return quint8(first + code);
    }
    return 0;
}

class XKeyboard
{
public:
    enum : quint32 {
        Tab = 0xff09, Return = 0xff0d, BackSpace = 0xff08, Home = 0xff50, Up = 0xff52, Down = 0xff54,
        PageUp = 0xff55, PageDown = 0xff56, End = 0xff57, Shift = 0xffe1, Control = 0xffe3, Space = 0x20,
    };

    XKeyboard()
    {
        m_x = xcb_connect(nullptr, nullptr);
        if (!m_x || xcb_connection_has_error(m_x))
            return;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_x)).data->root;
        std::unique_ptr<xcb_test_get_version_reply_t, decltype(&std::free)> version(
            xcb_test_get_version_reply(m_x, xcb_test_get_version(m_x, 2, 2), nullptr), &std::free);
        m_ok = version != nullptr;
    }
    ~XKeyboard()
    {
        if (m_x)
            xcb_disconnect(m_x);
    }
    XKeyboard(const XKeyboard &) = delete;
    XKeyboard &operator=(const XKeyboard &) = delete;

    [[nodiscard]] bool isValid() const { return m_ok; }

    void press(quint32 keysym) { fake(XCB_KEY_PRESS, keycodeOf(keysym)); }
    void release(quint32 keysym) { fake(XCB_KEY_RELEASE, keycodeOf(keysym)); }
    // A key pressed and let go, with Shift or Control held around it when asked.
    void tap(quint32 keysym, quint32 modifier = 0)
    {
        if (modifier)
            press(modifier);
        press(keysym);
        release(keysym);
        if (modifier)
            release(modifier);
    }
    // Letters, digits and spaces, as typed; capitals with Shift.
    void type(const QString &text)
    {
        for (const QChar c : text) {
            if (c.isUpper())
                tap(c.toLower().unicode(), Shift);
            else
                tap(c.unicode());
        }
    }
    // The pointer to a point of the screen, so that a focus that follows it finds the window there.
    void pointTo(int x, int y)
    {
        xcb_test_fake_input(m_x, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, m_root, qint16(x), qint16(y), 0);
        xcb_flush(m_x);
    }
    // The server's keyboard focus to the window under the pointer, whichever it is.
    void focusFollowsPointer()
    {
        xcb_set_input_focus(m_x, XCB_INPUT_FOCUS_POINTER_ROOT, XCB_INPUT_FOCUS_POINTER_ROOT, XCB_CURRENT_TIME);
        xcb_flush(m_x);
    }

    // The server's keyboard focus to the top-level window of that title, as a window manager
    // gives it to the window a user clicks; false when there is none.
    bool focusWindowTitled(const QString &title)
    {
        std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
            xcb_query_tree_reply(m_x, xcb_query_tree(m_x, m_root), nullptr), &std::free);
        if (!tree)
            return false;
        const auto *children = xcb_query_tree_children(tree.get());
        const int count = xcb_query_tree_children_length(tree.get());
        for (int i = 0; i < count; ++i) {
            std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> name(
                xcb_get_property_reply(m_x, xcb_get_property(m_x, 0, children[i], XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256),
                                       nullptr),
                &std::free);
            if (!name || xcb_get_property_value_length(name.get()) <= 0)
                continue;
            const auto found = QString::fromUtf8(static_cast<const char *>(xcb_get_property_value(name.get())),
                                                 xcb_get_property_value_length(name.get()));
            if (found != title)
                continue;
            xcb_set_input_focus(m_x, XCB_INPUT_FOCUS_PARENT, children[i], XCB_CURRENT_TIME);
            xcb_flush(m_x);
            return true;
        }
        return false;
    }

private:
    void fake(quint8 type, quint8 code)
    {
        xcb_test_fake_input(m_x, type, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(m_x);
    }
    [[nodiscard]] quint8 keycodeOf(quint32 keysym) const { return keycodeOfKeysym(m_x, keysym); }

    xcb_connection_t *m_x = nullptr;
    xcb_window_t m_root = 0;
    bool m_ok = false;
};
