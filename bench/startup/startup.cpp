// bench_startup RUNS PROGRAM [ARGS...]
// Starts PROGRAM RUNS times and prints, one per line, the milliseconds from
// exec to the first top-level window it maps on $DISPLAY. Run without a
// window manager, so that windows map directly under the root.
#include <X11/Xlib.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s RUNS PROGRAM [ARGS...]\n", argv[0]);
        return 2;
    }
    const int runs = std::atoi(argv[1]);
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        std::fprintf(stderr, "no display\n");
        return 2;
    }
    const Window root = DefaultRootWindow(dpy);
    XSelectInput(dpy, root, SubstructureNotifyMask);
    XSync(dpy, True);
    for (int i = 0; i < runs; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        const pid_t pid = fork();
        if (pid == 0) {
            execvp(argv[2], argv + 2);
            _exit(127);
        }
        bool mapped = false;
        while (!mapped) {
            XEvent e;
            XNextEvent(dpy, &e);
            if (e.type == MapNotify && e.xmap.event == root)
                mapped = true;
        }
        const auto t1 = std::chrono::steady_clock::now();
        std::printf("%.2f\n", std::chrono::duration<double, std::milli>(t1 - t0).count());
        std::fflush(stdout);
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        XSync(dpy, True);   // drop the unmaps of the run that ended
    }
    XCloseDisplay(dpy);
    return 0;
}
