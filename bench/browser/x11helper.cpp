// bench_x11 pixel T0_NS X Y RRGGBB TIMEOUT_MS
//   Waits until the screen pixel at X,Y has the colour RRGGBB and prints the
//   milliseconds since T0_NS (CLOCK_REALTIME nanoseconds, as `date +%s%N`
//   gives). Exits 1 on time-out.
// bench_x11 close WINDOW
//   Asks a window to close, as a title bar's close box does (WM_DELETE_WINDOW),
//   for displays without a window manager.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <ctime>
#include <unistd.h>

static double nowNs()
{
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return ts.tv_sec * 1e9 + ts.tv_nsec;
}

static int closeWindow(Window w)
{
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy)
        return 2;
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(dpy, w, False, NoEventMask, &e);
    XCloseDisplay(dpy);
    return 0;
}

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "close")
        return closeWindow(Window(std::strtoul(argv[2], nullptr, 0)));
    if (argc != 7 || std::string(argv[1]) != "pixel") {
        std::fprintf(stderr, "usage: %s pixel T0_NS X Y RRGGBB TIMEOUT_MS | close WINDOW\n", argv[0]);
        return 2;
    }
    ++argv;
    const double t0 = std::strtod(argv[1], nullptr);
    const int x = std::atoi(argv[2]), y = std::atoi(argv[3]);
    const unsigned long want = std::strtoul(argv[4], nullptr, 16);
    const double limit = t0 + std::atof(argv[5]) * 1e6;
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy)
        return 2;
    const Window root = DefaultRootWindow(dpy);
    while (nowNs() < limit) {
        if (XImage* img = XGetImage(dpy, root, x, y, 1, 1, AllPlanes, ZPixmap)) {
            const unsigned long p = XGetPixel(img, 0, 0) & 0xFFFFFF;
            XDestroyImage(img);
            if (p == want) {
                std::printf("%.1f\n", (nowNs() - t0) / 1e6);
                return 0;
            }
        }
        usleep(1000);
    }
    return 1;
}
