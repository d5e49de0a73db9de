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

void handKeyboardOver(const QWindow* leaving, QWindow* next, std::uint32_t inputTime) {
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
    // The window manager hears of the change as of any other and leaves the keyboard where it went. The X
    // server takes, of two requests for the keyboard, the one stamped later, whichever reaches it first: a
    // later act of the author's (a click on another program, which the window manager answers by giving
    // that program the keyboard) wins over this one, stamped with the act that made `leaving` go. The
    // server's present time, which would win over a later act whose request arrives after this one on a
    // busy machine, stands only where no act is known (a box the program itself took away, a window closed
    // before any key or click reached the program).
    const xcb_timestamp_t time =
        inputTime != 0 ? xcb_timestamp_t(inputTime) : xcb_timestamp_t(XCB_CURRENT_TIME);
    xcb_set_input_focus(connection, XCB_INPUT_FOCUS_PARENT, xcb_window_t(next->winId()), time);
    xcb_flush(connection);
}
