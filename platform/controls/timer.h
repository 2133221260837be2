#pragma once
#include <QObject>
#include <QTimer>

namespace zorva {

// Timer: ticks every Interval ms while enabled, never inside a running handler.
// Intervals below the host's timer resolution tick at that resolution.
class Timer : public QObject {
    Q_OBJECT
    Q_PROPERTY(int Interval READ interval WRITE setInterval)
    Q_PROPERTY(bool Enabled READ enabled WRITE setEnabled)
public:
    static constexpr int Resolution = 25;   // ms: as often as the host allows, without keeping it busy
    // Set before any timer starts: no tick comes from the host's clock; the
    // caller delivers them with rt().tick(), so a seeded run repeats exactly.
    static inline bool manualClock = false;
    explicit Timer(QObject* parent = nullptr);
    int interval() const { return m_interval; }
    void setInterval(int ms);
    bool enabled() const { return m_enabled; }
    void setEnabled(bool on);
    void stop();          // the form is going away
    bool isActive() const { return m_timer.isActive(); }
    // Where ticks go: the runtime installs the place that holds them back
    // while a handler runs. Without one a tick is delivered at once.
    using TickSink = void (*)(Timer*);
    static void setTickSink(TickSink sink);
    // For a handler that shows the time of day to the second, so that no
    // tick in between could change what it shows: an Interval below a second
    // then gives the first tick after Interval as usual, and the following
    // ones just after each second boundary.
    void setOnTheSecond(bool on);
    bool onTheSecond() const { return m_onTheSecond; }
    // ms after the boundary such a tick aims at.
    static constexpr int SecondSlack = 2;
signals:
    void Tick();          // delivered by the runtime
private:
    void restart();
    void startAtNextSecond();
    QTimer m_timer;
    int m_interval = 0;
    bool m_enabled = true;
    bool m_onTheSecond = false;
};

} // namespace zorva
