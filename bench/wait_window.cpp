// Waits until a window with the given title is shown on the X server, then prints its id.
// It sleeps on the server's map events instead of polling, so the timing of a benchmark
// is exact and the program measured shares the machine with nothing.
//
// Usage: wait_window TITLE [SECONDS]   (exit code 1 when the server was quiet that long)
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/select.h>

namespace {

int IgnoreErrors(Display*, XErrorEvent*)
{
    return 0; // a window may vanish between its event and our look at it
}

// The title as Qt sets it (_NET_WM_NAME, UTF-8), else the old WM_NAME.
bool HasTitle(Display* display, Window window, const char* title)
{
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False), 0, 1024, False, utf8,
                           &type, &format, &count, &after, &data)
            == Success
        && data) {
        const bool match = type == utf8 && std::string(reinterpret_cast<char*>(data), count) == title;
        XFree(data);
        if (type == utf8)
            return match;
    }
    char* name = nullptr;
    bool match = false;
    if (XFetchName(display, window, &name) && name) {
        match = std::strcmp(name, title) == 0;
        XFree(name);
    }
    return match;
}

bool Shown(Display* display, Window window)
{
    XWindowAttributes attributes;
    return XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: wait_window TITLE [SECONDS]\n");
        return 2;
    }
    const char* title = argv[1];
    const long seconds = argc > 2 ? std::atol(argv[2]) : 600;
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "wait_window: no display\n");
        return 2;
    }
    XSetErrorHandler(IgnoreErrors);
    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False);

    // Without a window manager the program's windows are children of the root; one may
    // have been shown before we listened.
    Window rootReturn, parent, *children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, root, &rootReturn, &parent, &children, &count)) {
        for (unsigned i = 0; i < count; ++i) {
            if (Shown(display, children[i]) && HasTitle(display, children[i], title)) {
                std::printf("%lu\n", children[i]);
                return 0;
            }
        }
        XFree(children);
    }

    const int fd = ConnectionNumber(display);
    for (;;) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify && HasTitle(display, event.xmap.window, title)) {
                std::printf("%lu\n", event.xmap.window);
                return 0;
            }
        }
        fd_set read;
        FD_ZERO(&read);
        FD_SET(fd, &read);
        timeval timeout{seconds, 0};
        if (select(fd + 1, &read, nullptr, nullptr, &timeout) <= 0)
            return 1;
    }
}
