#pragma once
// The one way to wait for work that touches a disk, a mount or a process:
// the work runs on a thread of its own while the GUI thread turns its event
// loop, so windows paint and answer. It lives in the lowest room, where the
// copier and the picture loader both reach it; the runtime installs the
// hooks that hold handlers back meanwhile (docs/waits.md).
#include <QObject>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QEventLoop;

namespace zorva {

using WaitClock = std::chrono::steady_clock;

// A wait going on, for what its waiter does meanwhile.
class Waiting : public QObject {
    Q_OBJECT
public:
    explicit Waiting(QEventLoop* loop) : m_loop(loop) {}
    // Runs `then` on the GUI thread `ms` from now, if the wait is still on.
    void after(int ms, std::function<void()> then);
    // Ends the wait now; the work goes on and ends on its own.
    void giveUp();
    bool givenUp() const { return m_givenUp; }
signals:
    // The work has ended (emitted before the wait returns).
    void workEnded();
private:
    QEventLoop* m_loop;
    bool m_givenUp = false;
};

// Told when a wait begins and ends (the runtime holds handlers back
// meanwhile), and once it is over, on the waiter's side: `over` may throw
// to leave a handler whose program ended meanwhile.
struct WaitHooks {
    void (*begins)() = nullptr;
    void (*ends)() = nullptr;
    void (*over)() = nullptr;
};
void setWaitHooks(const WaitHooks& hooks);
// A wait is going on (on the GUI thread).
bool waitGoingOn();

// Runs `work` on a thread of its own and waits for it. True once the work
// has ended; false when the wait ended first (at `deadline`, given up, or
// the event loop told to quit): the work then goes on and ends by itself,
// so it must own everything it uses. `meanwhile` is called once the wait
// has begun. Off the GUI thread, or without an application, the work runs
// here and nothing waits.
bool awaitOffGuiThread(std::function<void()> work, std::optional<WaitClock::time_point> deadline = std::nullopt,
                       const std::function<void(Waiting&)>& meanwhile = {});

// The same for work that makes something: nothing when the wait ended first.
template <class R, class Work>
std::optional<R> awaitResult(Work work, std::optional<WaitClock::time_point> deadline = std::nullopt,
                             const std::function<void(Waiting&)>& meanwhile = {})
{
    auto made = std::make_shared<std::optional<R>>();
    // The waiter reads it only once the work has ended.
    if (!awaitOffGuiThread([made, work = std::move(work)]() mutable { made->emplace(work()); }, deadline, meanwhile))
        return std::nullopt;
    return std::move(*made);
}

} // namespace zorva
