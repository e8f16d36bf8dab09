/*
 * Grabs Ctrl plus the key that produces the grave keysym on the X11 root window, so the callback
 * runs whichever application has focus. Register looks up the keycode, grabs it under four
 * modifier masks and, on success, installs itself as a native event filter. nativeEventFilter then
 * matches key presses against the stored keycode and the Control bit. Unregister runs at the start
 * of Register and in the destructor, and removes both the filter and the grabs. A nonzero
 * m_keycode marks a live registration; without XCB support Register always returns false.
 */
#include "shell/GlobalHotKey.h"

#include <QGuiApplication>

#ifdef VOCAMO_HAVE_XCB
#include <QtGui/qguiapplication_platform.h>
#include <cstdlib>
#include <xcb/xcb.h>
#endif

namespace {
#ifdef VOCAMO_HAVE_XCB
constexpr xcb_keysym_t GraveKeysym = 0x60;
// Ctrl with every combination of Caps Lock and Num Lock, which X11 counts as modifiers.
constexpr uint16_t GrabModifiers[] = {XCB_MOD_MASK_CONTROL, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_LOCK,
                                      XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_2,
                                      XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};

xcb_connection_t *x11Connection()
{
    auto *app = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return app ? app->connection() : nullptr;
}

xcb_keycode_t keycodeOf(xcb_connection_t *connection, xcb_keysym_t keysym)
{
    const xcb_setup_t *setup = xcb_get_setup(connection);
    // Covers every keycode from min to max inclusive; for example, min 8 and max 255 give 248
    // codes.
    const int count = setup->max_keycode - setup->min_keycode + 1;
    auto cookie = xcb_get_keyboard_mapping(connection, setup->min_keycode, count);
    xcb_get_keyboard_mapping_reply_t *reply = xcb_get_keyboard_mapping_reply(connection, cookie, nullptr);
    if (!reply)
        return 0;
    const xcb_keysym_t *syms = xcb_get_keyboard_mapping_keysyms(reply);
    const int perCode = reply->keysyms_per_keycode;
    xcb_keycode_t found = 0;
    // The table holds perCode keysyms per keycode in row order, so a code's entries start at
    // code*perCode. The first keycode carrying the keysym at any level wins, and 0 means none was
    // found.
    for (int code = 0; code < count && !found; ++code) {
        for (int i = 0; i < perCode; ++i) {
            if (syms[code * perCode + i] == keysym) {
                found = xcb_keycode_t(setup->min_keycode + code);
                break;
            }
        }
    }
    // The reply is allocated by xcb and must be released with free.
    std::free(reply);
    return found;
}
#endif
} // namespace

TGlobalHotKey::TGlobalHotKey(std::function<void()> onPressed) : m_onPressed(std::move(onPressed)) {}

TGlobalHotKey::~TGlobalHotKey()
{
    Unregister();
}

bool TGlobalHotKey::Register()
{
    Unregister();
#ifdef VOCAMO_HAVE_XCB
    xcb_connection_t *connection = x11Connection();
    if (!connection)
        return false;
    const xcb_keycode_t keycode = keycodeOf(connection, GraveKeysym);
    if (!keycode)
        return false;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    bool grabbed = true;
    // Each mask is grabbed with a checked request so that a refused grab shows up as an error. The
    // loop still tries all four masks before deciding.
    for (uint16_t modifiers : GrabModifiers) {
        auto cookie = xcb_grab_key_checked(connection, 1, root, modifiers, keycode, XCB_GRAB_MODE_ASYNC,
                                           XCB_GRAB_MODE_ASYNC);
        if (xcb_generic_error_t *error = xcb_request_check(connection, cookie)) {
            std::free(error);
            grabbed = false;
        }
    }
    // A partial grab is undone in full, ungrabbing all four masks, so no combination stays grabbed
    // without a filter installed to handle it.
    if (!grabbed) {
        for (uint16_t modifiers : GrabModifiers)
            xcb_ungrab_key(connection, keycode, root, modifiers);
        xcb_flush(connection);
        return false;
    }
    m_keycode = keycode;
    m_root = root;
    QCoreApplication::instance()->installNativeEventFilter(this);
    return true;
#else
    return false;
#endif
}

void TGlobalHotKey::Unregister()
{
    // Zero means nothing is registered, since the keycode and filter are only set after every grab
    // succeeded.
    if (!m_keycode)
        return;
#ifdef VOCAMO_HAVE_XCB
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
    if (xcb_connection_t *connection = x11Connection()) {
        for (uint16_t modifiers : GrabModifiers)
            xcb_ungrab_key(connection, xcb_keycode_t(m_keycode), m_root, modifiers);
        xcb_flush(connection);
    }
#endif
    m_keycode = 0;
}

bool TGlobalHotKey::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
#ifdef VOCAMO_HAVE_XCB
    if (eventType != "xcb_generic_event_t" || !m_keycode)
        return false;
    auto *event = static_cast<xcb_generic_event_t *>(message);
    // The high bit of response_type marks events sent by SendEvent; masking it lets those count as
    // key presses too.
    if ((event->response_type & 0x7F) != XCB_KEY_PRESS)
        return false;
    auto *press = reinterpret_cast<xcb_key_press_event_t *>(event);
    // Any state with the Control bit passes, so extra modifiers such as Shift do not stop the hot
    // key here.
    if (press->detail != m_keycode || !(press->state & XCB_MOD_MASK_CONTROL))
        return false;
    if (m_onPressed)
        m_onPressed();
    // Returning true consumes the press, so Qt does not deliver it any further.
    return true;
#else
    Q_UNUSED(eventType)
    Q_UNUSED(message)
    return false;
#endif
}
