#pragma once
#include <QtGlobal>

namespace zorva {

// Iconifies the first top-level window that the process pid (or a process it
// started) maps within the next 30 s: X11 only, found by the window's
// _NET_WM_PID. Made before the process is started, so that no window is
// missed; given the pid once known. Not available where the host offers no
// way to do it (Wayland, offscreen).
class StartMinimized {
public:
    StartMinimized();
    ~StartMinimized();
    StartMinimized(const StartMinimized&) = delete;
    StartMinimized& operator=(const StartMinimized&) = delete;
    bool available() const { return m_watch != nullptr; }
    // Hands the watch over to run on its own; without a pid it is dropped.
    void watch(qint64 pid);
private:
    class Watch;
    Watch* m_watch = nullptr;
};

} // namespace zorva
