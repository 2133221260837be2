#include "platform/controls/timer.h"
#include "platform/runtime/runtime.h"

namespace zorva {

Timer::Timer(QObject* parent) : QObject(parent)
{
    m_timer.setTimerType(Qt::CoarseTimer);
    connect(&m_timer, &QTimer::timeout, this, [this] { rt().tick(this); });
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
    if (m_enabled && m_interval > 0 && !manualClock) {
        m_timer.setTimerType(m_interval < 100 ? Qt::PreciseTimer : Qt::CoarseTimer);
        m_timer.start(qMax(m_interval, Resolution));
    } else {
        m_timer.stop();
    }
}

} // namespace zorva
