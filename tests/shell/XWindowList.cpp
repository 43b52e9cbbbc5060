/*
 * Lists the children of the X root window and asks a window to close, each over a display
 * connection opened and closed within the call. Meanwhile a scoped guard replaces Xlib's
 * process-wide error handler with a counting one; its end syncs with the server, so it must go
 * before the connection does. Listing reads each window's properties and skips those already gone,
 * while closing judges success by the error count alone.
 */
#include "XWindowList.h"

// After Qt's headers: Xlib's macros clash with their names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace ka::testing {

namespace {

// Windows of this and of other test programs on the display come and go while they are listed or
// closed: an error about a window that has just gone must not end the test program, as Xlib's
// default handler does.
int g_xErrorCount = 0;

// Xlib ignores the return value. A request without a reply, such as XSendEvent, shows a server
// error only through this count.
int CountXError(Display*, XErrorEvent*)
{
    ++g_xErrorCount;
    return 0;
}

class XErrorsCounted
{
public:
    explicit XErrorsCounted(Display* display) : m_display(display), m_previous(XSetErrorHandler(&CountXError)) {}
    ~XErrorsCounted()
    {
        // Errors arrive asynchronously: the round trip brings in those of requests still queued
        // while the counting handler is in place. If the previous handler were restored first, it
        // would get them.
        XSync(m_display, False);
        XSetErrorHandler(m_previous);
    }

private:
    Display* m_display;
    int (*m_previous)(Display*, XErrorEvent*);
};

QString XWindowTitle(Display* display, Window window)
{
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    const Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    QString title;
    // The length counts 32-bit units, so at most 4096 bytes of the title are read.
    if (XGetWindowProperty(display, window, netName, 0, 1024, False, utf8, &type, &format, &count, &after, &data)
            == Success
        && data) {
        title = QString::fromUtf8(reinterpret_cast<const char*>(data), int(count));
        XFree(data);
        return title;
    }
    // Without the UTF-8 property the title comes from WM_NAME, decoded with the locale's encoding.
    char* name = nullptr;
    if (XFetchName(display, window, &name) && name) {
        title = QString::fromLocal8Bit(name);
        XFree(name);
    }
    return title;
}

qint64 XWindowPid(Display* display, Window window)
{
    const Atom netPid = XInternAtom(display, "_NET_WM_PID", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    qint64 pid = 0;
    if (XGetWindowProperty(display, window, netPid, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data)
            == Success
        && data) {
        // Xlib hands out format-32 items as C longs, 8 bytes each on 64-bit Linux, hence the cast.
        // A property of another type yields no items, so the count check keeps pid at 0.
        if (count == 1 && format == 32)
            pid = qint64(*reinterpret_cast<const unsigned long*>(data));
        XFree(data);
    }
    return pid;
}

// Whether the window says it is a splash screen (_NET_WM_WINDOW_TYPE), as Qt marks QSplashScreen.
bool XWindowIsSplash(Display* display, Window window)
{
    const Atom windowType = XInternAtom(display, "_NET_WM_WINDOW_TYPE", False);
    const Atom splash = XInternAtom(display, "_NET_WM_WINDOW_TYPE_SPLASH", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool isSplash = false;
    if (XGetWindowProperty(display, window, windowType, 0, 16, False, XA_ATOM, &type, &format, &count, &after, &data)
            == Success
        && data) {
        if (format == 32) {
            const auto* atoms = reinterpret_cast<const Atom*>(data);
            for (unsigned long i = 0; i < count; ++i)
                isSplash = isSplash || atoms[i] == splash;
        }
        XFree(data);
    }
    return isSplash;
}

} // namespace

QVector<XTopWindow> XTopWindows()
{
    QVector<XTopWindow> windows;
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return windows;
    {
        XErrorsCounted errors(display);
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
            for (unsigned int i = 0; i < count; ++i) {
                XWindowAttributes attributes {};
                // A window destroyed since XQueryTree gives 0 here and is left out; one that goes
                // later stays in the list with whatever could be read.
                if (!XGetWindowAttributes(display, children[i], &attributes))
                    continue;
                XTopWindow window;
                window.id = children[i];
                window.title = XWindowTitle(display, children[i]);
                window.geometry = QRect(attributes.x, attributes.y, attributes.width, attributes.height);
                window.viewable = attributes.map_state == IsViewable;
                window.pid = XWindowPid(display, children[i]);
                window.splash = XWindowIsSplash(display, children[i]);
                windows.append(window);
            }
            if (children)
                XFree(children);
        }
    }
    XCloseDisplay(display);
    return windows;
}

bool XCloseWindow(unsigned long id)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    // The count is never reset, so only its growth during this call tells of an error.
    const int errorsBefore = g_xErrorCount;
    {
        XErrorsCounted errors(display);
        XEvent event {};
        event.xclient.type = ClientMessage;
        event.xclient.window = Window(id);
        event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        // With an empty event mask the event goes to the client that created the window. An error
        // for a missing window comes back later, and the sync at the end of this scope collects it
        // before the counts are compared.
        XSendEvent(display, Window(id), False, NoEventMask, &event);
    }
    XCloseDisplay(display);
    return g_xErrorCount == errorsBefore; // false when the window had gone
}

} // namespace ka::testing
