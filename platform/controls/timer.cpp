#include "platform/controls/timer.h"

#include <QDateTime>

namespace zorva {

namespace {
Timer::TickSink g_sink = nullptr;
}

void Timer::setTickSink(TickSink sink)
{
    g_sink = sink;
}

Timer::Timer(QObject* parent) : QObject(parent)
{
    // Never a tick before its interval has passed: Qt's coarse timers may
    // come up to 5 % early, and a 4.55 s splash would go at 4.3 s.
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        if (m_timer.isSingleShot())
            startAtNextSecond();
        if (g_sink)
            g_sink(this);
        else
            emit Tick();
    });
}

void Timer::setOnTheSecond(bool on)
{
    m_onTheSecond = on;
    restart();
}

void Timer::setInterval(int ms)
{
    m_interval = ms;
    restart();
}

void Timer::setEnabled(bool on)
{
    m_enabled = on;
    restart();
}

void Timer::stop()
{
    m_enabled = false;
    m_timer.stop();
}

void Timer::restart()
{
    if (manualClock) {
        m_timer.stop();
    } else if (m_enabled && m_interval > 0 && m_onTheSecond && m_interval < 1000) {
        // The first tick after its own interval, as any timer's: a clock
        // started with its window shows the time as soon as the window does.
        m_timer.setSingleShot(true);
        m_timer.start(m_interval);
    } else if (m_enabled && m_interval > 0) {
        m_timer.setSingleShot(false);
        m_timer.start(qMax(m_interval, Resolution));
    } else {
        m_timer.stop();
    }
}

void Timer::startAtNextSecond()
{
    const qint64 intoSecond = QDateTime::currentMSecsSinceEpoch() % 1000;
    m_timer.start(int(1000 - intoSecond) + SecondSlack);
}

} // namespace zorva
