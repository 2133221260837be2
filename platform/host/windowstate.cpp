#include "platform/host/windowstate.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QObject>

#ifdef ZORVA_HAVE_XCB
#include <QHash>
#include <QSet>
#include <QSocketNotifier>
#include <QTimer>
#include <xcb/xcb.h>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>
#include <cstring>
#include <utility>
#endif

namespace zorva {

#ifdef ZORVA_HAVE_XCB

namespace {
constexpr int WatchMs = 30000;
constexpr int SettleMs = 3000;   // the window is kept iconified this long
constexpr int MaxTries = 4;
constexpr uint32_t IconicState = 3;

// The parent of a process, from /proc; 0 when unknown.
qint64 parentOf(qint64 pid)
{
    char path[40];
    std::snprintf(path, sizeof path, "/proc/%lld/stat", static_cast<long long>(pid));
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    char buf[512];
    const ssize_t n = ::read(fd, buf, sizeof buf - 1);
    ::close(fd);
    if (n <= 0)
        return 0;
    // "pid (name) state ppid ...": the name may hold blanks and parentheses.
    const QByteArray s(buf, n);
    const qsizetype close = s.lastIndexOf(')');
    if (close < 0)
        return 0;
    const QList<QByteArray> rest = s.mid(close + 2).split(' ');
    return rest.size() > 1 ? rest[1].toLongLong() : 0;
}
} // namespace

// Its own connection to the X server: Qt's is left alone, and the root
// window's structure events (every other program's windows) never reach Qt.
class StartMinimized::Watch : public QObject {
public:
    Watch() : QObject(QCoreApplication::instance())
    {
        m_conn = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(m_conn))
            return;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_conn)).data->root;
        m_pidAtom = atom("_NET_WM_PID");
        m_changeState = atom("WM_CHANGE_STATE");
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_conn, m_root, XCB_CW_EVENT_MASK, &mask);
        // Settles the mask before the program is started.
        free(xcb_get_input_focus_reply(m_conn, xcb_get_input_focus(m_conn), nullptr));
        m_ok = m_pidAtom && m_changeState;
    }
    ~Watch() override
    {
        if (m_conn)
            xcb_disconnect(m_conn);
    }
    bool ok() const { return m_ok; }

    void start(qint64 pid)
    {
        m_pid = pid;
        m_notifier = new QSocketNotifier(xcb_get_file_descriptor(m_conn), QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &Watch::drain);
        QTimer::singleShot(WatchMs, this, &QObject::deleteLater);
        drain();   // what came while the program started
    }

private:
    xcb_atom_t atom(const char* name)
    {
        auto* r = xcb_intern_atom_reply(m_conn, xcb_intern_atom(m_conn, 0, uint16_t(strlen(name)), name), nullptr);
        const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(r);
        return a;
    }

    qint64 windowPid(xcb_window_t w)
    {
        auto* r = xcb_get_property_reply(m_conn, xcb_get_property(m_conn, 0, w, m_pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
        qint64 pid = 0;
        if (r && r->format == 32 && xcb_get_property_value_length(r) >= 4)
            pid = *static_cast<const uint32_t*>(xcb_get_property_value(r));
        free(r);
        return pid;
    }

    bool ours(qint64 pid) const
    {
        for (int depth = 0; pid > 1 && depth < 16; ++depth, pid = parentOf(pid))
            if (pid == m_pid)
                return true;
        return false;
    }

    void iconify(xcb_window_t w)
    {
        ++m_tries;
        // ICCCM: a client asks the window manager to iconify a window this way.
        xcb_client_message_event_t ev{};
        ev.response_type = XCB_CLIENT_MESSAGE;
        ev.format = 32;
        ev.window = w;
        ev.type = m_changeState;
        ev.data.data32[0] = IconicState;
        xcb_send_event(m_conn, 0, m_root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&ev));
        xcb_flush(m_conn);
    }

    void drain()
    {
        if (m_done)
            return;
        while (xcb_generic_event_t* e = xcb_poll_for_event(m_conn)) {
            const uint8_t type = e->response_type & 0x7f;
            if (type == XCB_CREATE_NOTIFY) {
                auto* c = reinterpret_cast<xcb_create_notify_event_t*>(e);
                // Menus and tooltips are not the program's window.
                if (c->parent == m_root && !c->override_redirect) {
                    m_candidates.insert(c->window);
                    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
                    xcb_change_window_attributes(m_conn, c->window, XCB_CW_EVENT_MASK, &mask);
                }
            } else if (type == XCB_REPARENT_NOTIFY) {
                // The window manager's frame: its mapping counts should the
                // window's own have come before we listened to it.
                auto* r = reinterpret_cast<xcb_reparent_notify_event_t*>(e);
                if (m_candidates.contains(r->window))
                    m_frames.insert(r->parent, r->window);
            } else if (type == XCB_MAP_NOTIFY) {
                auto* m = reinterpret_cast<xcb_map_notify_event_t*>(e);
                const xcb_window_t w = m_frames.value(m->window, m->window);
                if (w == m_target && m_tries < MaxTries) {
                    // The program asked to be activated as it came up, and the
                    // window manager gave it back: once more.
                    iconify(w);
                } else if (!m_target && m_candidates.contains(w) && ours(windowPid(w))) {
                    m_target = w;
                    iconify(w);
                    QTimer::singleShot(SettleMs, this, [this] { m_done = true; deleteLater(); });
                }
            } else if (type == XCB_DESTROY_NOTIFY) {
                m_candidates.remove(reinterpret_cast<xcb_destroy_notify_event_t*>(e)->window);
            }
            free(e);
        }
        xcb_flush(m_conn);
        if (xcb_connection_has_error(m_conn)) {
            m_done = true;
            deleteLater();
        }
    }

    xcb_connection_t* m_conn = nullptr;
    xcb_window_t m_root = 0;
    xcb_atom_t m_pidAtom = 0;
    xcb_atom_t m_changeState = 0;
    QSocketNotifier* m_notifier = nullptr;
    QSet<xcb_window_t> m_candidates;
    QHash<xcb_window_t, xcb_window_t> m_frames;
    qint64 m_pid = 0;
    xcb_window_t m_target = 0;
    int m_tries = 0;
    bool m_ok = false;
    bool m_done = false;
};

StartMinimized::StartMinimized()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    m_watch = new Watch;
    if (!m_watch->ok()) {
        delete m_watch;
        m_watch = nullptr;
    }
}

StartMinimized::~StartMinimized()
{
    delete m_watch;
}

void StartMinimized::watch(qint64 pid)
{
    if (!m_watch)
        return;
    if (pid <= 0) {
        delete std::exchange(m_watch, nullptr);
        return;
    }
    std::exchange(m_watch, nullptr)->start(pid);
}

#else

// Built without X11 support: windows open as the desktop places them.
class StartMinimized::Watch {};
StartMinimized::StartMinimized() = default;
StartMinimized::~StartMinimized() = default;
void StartMinimized::watch(qint64) {}

#endif

} // namespace zorva
