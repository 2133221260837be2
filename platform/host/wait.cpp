/*
 * Runs a piece of work on a detached thread while the GUI thread turns a nested QEventLoop, so
 * events go on being handled until the work ends, the deadline passes or the waiter gives up. Both
 * sides hold a heap block through a shared_ptr; under its mutex it carries the ended flag and a
 * pointer to the stack-held Waiting. The worker posts workEnded to that Waiting, and the signal
 * quits the loop. Hooks run as each wait begins, ends and is over, and a counter tells whether any
 * wait is on.
 */
#include "platform/host/wait.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <mutex>
#include <thread>

namespace zorva {

namespace {
WaitHooks g_hooks;
int g_waits = 0;   // GUI thread only

// Between the worker and the waiter; the worker may outlive the wait.
struct Shared {
    std::mutex lock;
    bool ended = false;
    Waiting* waiting = nullptr;   // while the waiter waits
};
} // namespace

void setWaitHooks(const WaitHooks& hooks)
{
    g_hooks = hooks;
}

bool waitGoingOn()
{
    return g_waits > 0;
}

void Waiting::after(int ms, std::function<void()> then)
{
    QTimer::singleShot(ms, this, [this, then = std::move(then)] {
        if (!m_givenUp)
            then();
    });
}

void Waiting::giveUp()
{
    m_givenUp = true;
    m_loop->quit();
}

bool awaitOffGuiThread(std::function<void()> work, std::optional<WaitClock::time_point> deadline,
                       const std::function<void(Waiting&)>& meanwhile)
{
    QCoreApplication* app = QCoreApplication::instance();
    // Without an application, or off its thread, there is no loop to turn, so the work runs inline
    // and always counts as ended.
    if (!app || QThread::currentThread() != app->thread()) {
        work();
        return true;
    }
    // The worker may outlive this frame, so only this heap block is shared; the stack-held loop
    // and Waiting are reached through shared->waiting only while it is set.
    auto shared = std::make_shared<Shared>();
    QEventLoop loop;
    Waiting waiting(&loop);
    {
        std::lock_guard lock(shared->lock);
        shared->waiting = &waiting;
    }
    std::thread([shared, work = std::move(work)]() mutable {
        work();
        work = nullptr;   // what it holds goes now, on this thread
        std::lock_guard lock(shared->lock);
        shared->ended = true;
        // Queued, so the quit happens on the GUI thread; checked under the lock so nothing is
        // posted once the waiter has cleared the pointer.
        if (shared->waiting)
            QMetaObject::invokeMethod(shared->waiting, &Waiting::workEnded, Qt::QueuedConnection);
    }).detach();
    QObject::connect(&waiting, &Waiting::workEnded, &loop, &QEventLoop::quit);

    struct Mark {
        Mark()
        {
            ++g_waits;
            if (g_hooks.begins)
                g_hooks.begins();
        }
        ~Mark()
        {
            --g_waits;
            if (g_hooks.ends)
                g_hooks.ends();
        }
    };
    {
        Mark mark;
        QTimer late;
        if (deadline) {
            late.setSingleShot(true);
            QObject::connect(&late, &QTimer::timeout, &loop, &QEventLoop::quit);
            // Rounded up so a deadline 0.3 ms away still waits 1 ms rather than 0; a deadline
            // already past clamps to 0 and quits at the first turn of the loop.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - WaitClock::now()).count();
            late.start(int(std::clamp<long long>(left, 0, INT_MAX)));
        }
        if (meanwhile)
            meanwhile(waiting);
        bool done;
        {
            std::lock_guard lock(shared->lock);
            // The loop is entered only if the work is still running and meanwhile has not already
            // given up; otherwise exec would wait for a quit already spent.
            done = shared->ended;
        }
        if (!done && !waiting.givenUp())
            loop.exec();
    }
    bool ended;
    {
        std::lock_guard lock(shared->lock);
        // Cleared under the lock before Waiting leaves scope, so a worker that ends later posts
        // nothing to a dead object.
        shared->waiting = nullptr;
        ended = shared->ended;
    }
    // Runs after Mark has dropped the count and the shared state is settled, since over may throw.
    if (g_hooks.over)
        g_hooks.over();
    return ended;
}

} // namespace zorva
