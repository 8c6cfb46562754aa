// What only the X server knows or lets set about a top-level window: where
// it really stands, and the states that keep it off task bars and pagers.
// Without X (offscreen, Wayland) Qt's own answers serve.
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include "platform/qt_bridge.h"

#ifdef ZANDELLE_HAVE_XCB
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>
#endif

namespace platform {

namespace {

#ifdef ZANDELLE_HAVE_XCB
xcb_connection_t* Connection() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 != nullptr ? x11->connection() : nullptr;
}

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply != nullptr ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

xcb_window_t Root(xcb_connection_t* c) {
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    return screen != nullptr ? screen->root : static_cast<xcb_window_t>(XCB_WINDOW_NONE);
}
#endif

}  // namespace

QPoint ClientPositionOnScreen(const QWidget* window) {
#ifdef ZANDELLE_HAVE_XCB
    // Qt's idea of a top-level window's place is whatever the last
    // configure event said, and a window manager that places a window as it
    // maps it can leave Qt believing (0, 0) while the window stands
    // elsewhere. The server's answer is the truth.
    if (xcb_connection_t* c = Connection(); c != nullptr && window->windowHandle() != nullptr) {
        const auto id = static_cast<xcb_window_t>(window->winId());
        xcb_translate_coordinates_reply_t* reply =
            xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, id, Root(c), 0, 0), nullptr);
        if (reply != nullptr) {
            const QPoint at(reply->dst_x, reply->dst_y);
            std::free(reply);
            // The server counts in device pixels, Qt's geometry in logical ones.
            return at / window->devicePixelRatioF();
        }
    }
#endif
    return window->geometry().topLeft();
}

void KeepOffTaskBars(QWidget* window) {
#ifdef ZANDELLE_HAVE_XCB
    xcb_connection_t* c = Connection();
    if (c == nullptr || window->windowHandle() == nullptr) return;
    const auto id = static_cast<xcb_window_t>(window->winId());
    const xcb_atom_t state = Atom(c, "_NET_WM_STATE");
    const xcb_atom_t wanted[] = {Atom(c, "_NET_WM_STATE_SKIP_TASKBAR"), Atom(c, "_NET_WM_STATE_SKIP_PAGER")};
    // Qt counts a window as visible before it maps it (its show event comes
    // first): the server says whether it is mapped.
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, id), nullptr);
    const bool mapped = attributes != nullptr && attributes->map_state != XCB_MAP_STATE_UNMAPPED;
    std::free(attributes);
    if (mapped) {
        // A mapped window asks the window manager, as the desktop's rules say.
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = id;
        message.type = state;
        message.data.data32[0] = 1;  // add
        message.data.data32[1] = wanted[0];
        message.data.data32[2] = wanted[1];
        message.data.data32[3] = 1;  // from an application
        xcb_send_event(c, 0, Root(c), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&message));
    } else {
        // An unmapped one carries the states itself; Qt keeps states it
        // finds there when it maps the window.
        std::vector<xcb_atom_t> atoms;
        xcb_get_property_reply_t* reply =
            xcb_get_property_reply(c, xcb_get_property(c, 0, id, state, XCB_ATOM_ATOM, 0, 1024), nullptr);
        if (reply != nullptr && reply->type == XCB_ATOM_ATOM && reply->format == 32) {
            const auto* have = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
            atoms.assign(have, have + xcb_get_property_value_length(reply) / 4);
        }
        std::free(reply);
        for (xcb_atom_t a : wanted)
            if (std::find(atoms.begin(), atoms.end(), a) == atoms.end()) atoms.push_back(a);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, state, XCB_ATOM_ATOM, 32,
                            static_cast<uint32_t>(atoms.size()), atoms.data());
    }
    xcb_flush(c);
#else
    (void)window;
#endif
}

}  // namespace platform
