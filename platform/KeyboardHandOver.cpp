#include "platform/KeyboardHandOver.h"

#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>

QWindow* windowOfTheProgram(WId id) {
    const QWindowList windows = QGuiApplication::allWindows();
    for (QWindow* window : windows) {
        if (window->handle() && window->winId() == id)
            return window;
    }
    return nullptr;
}

void handKeyboardOver(const QWindow* leaving, QWindow* next) {
    if (!leaving || !next || next == leaving || !next->isVisible() || !next->handle())
        return;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return;
    xcb_connection_t* connection = x11->connection();
    // Asked of the X server itself: the program's own idea of the focus lags behind a box answered a moment
    // ago. Where another program has the keyboard, it keeps it.
    xcb_get_input_focus_reply_t* focus =
        xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr);
    const bool ours = focus && windowOfTheProgram(focus->focus);
    std::free(focus);
    if (!ours)
        return;
    // The window manager hears of the change as of any other and leaves the keyboard where it went.
    xcb_set_input_focus(connection, XCB_INPUT_FOCUS_PARENT, xcb_window_t(next->winId()), XCB_CURRENT_TIME);
    xcb_flush(connection);
}
