// bench_clock [SECONDS]
// Shows Homescape's desktop with the real host and idles on it. Reports the
// CPU the process used as a share of one core, and for every change of the
// clock's caption as painted, how many ms after the second boundary it came.
#include "platform/statements/program.h"
#include "platform/host/realhost.h"
#include "shell/desktop.h"
#include "shell/shell.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <sys/resource.h>

using namespace zorva;

namespace {
double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Each thread's name and how often it has gone to sleep so far (voluntary
// context switches): every sleep ends in a wakeup, the firmer figure of
// what idling costs, which the machine's other load hardly moves.
QMap<QString, long> sleepsByThread()
{
    QMap<QString, long> sleeps;
    const QDir tasks("/proc/self/task");
    for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(tid + "/comm"));
        QFile status(tasks.filePath(tid + "/status"));
        if (!comm.open(QIODevice::ReadOnly) || !status.open(QIODevice::ReadOnly))
            continue;
        const QString name = QString::fromUtf8(comm.readAll()).trimmed();
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("voluntary_ctxt_switches:"))
                sleeps[name] += line.mid(line.indexOf(':') + 1).trimmed().toLong();
    }
    return sleeps;
}

// Records when a new caption reaches the screen.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(Label* l) : m_label(l) {}
    QList<int> lateMs;
protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint && m_label->caption() != m_last) {
            m_last = m_label->caption();
            const QTime now = QTime::currentTime();
            if (m_seen++ > 0)   // the first paint is the window appearing
                lateMs << now.msec();
        }
        return false;
    }
private:
    Label* m_label;
    QString m_last;
    int m_seen = 0;
};
} // namespace

int main(int argc, char** argv)
{
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 20;
    shell::paintForLongIdling();   // as Homescape's main does
    QApplication qapp(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    applySuiteLook();
    app() = AppInfo{"Zorva Homescape", 11, 10, 8050};
    RealHost host;
    setHost(&host);
    shell::registerForms();
    auto& desk = rt().show<shell::Form11>();
    PaintWatch watch(desk.lbltime);
    desk.lbltime->installEventFilter(&watch);

    // Let the window settle, then measure.
    QTimer::singleShot(1000, [&] {
        watch.lateMs.clear();
        const double cpu0 = cpuSeconds();
        const QMap<QString, long> sleeps0 = sleepsByThread();
        QElapsedTimer wall;
        wall.start();
        QTimer::singleShot(seconds * 1000, [&, cpu0, sleeps0, wall] {
            const double cpu = cpuSeconds() - cpu0;
            const double elapsed = wall.elapsed() / 1000.0;
            const double share = cpu / elapsed;
            const QMap<QString, long> sleeps1 = sleepsByThread();
            long wakeups = 0;
            QStringList byThread;
            for (auto it = sleeps1.cbegin(); it != sleeps1.cend(); ++it) {
                const long n = it.value() - sleeps0.value(it.key());
                wakeups += n;
                byThread << QString("%1 %2").arg(it.key()).arg(n / elapsed, 0, 'f', 2);
            }
            QList<int> late = watch.lateMs;
            std::sort(late.begin(), late.end());
            const int worst = late.isEmpty() ? -1 : late.last();
            const int median = late.isEmpty() ? -1 : late[late.size() / 2];
            std::printf("clock: %lld changes in %d s\n", static_cast<long long>(late.size()), seconds);
            std::printf("clock: cpu %.3f%% of one core (target <= 0.1%%)\n", share * 100);
            std::printf("clock: %.2f wakeups a second (%s)\n", wakeups / elapsed, qPrintable(byThread.join(", ")));
            std::printf("clock: caption painted after the second boundary: median %d ms, worst %d ms (target <= 20 ms)\n",
                        median, worst);
            std::fflush(stdout);
            rt().dispatch([] { rt().end(); });
        });
    });
    rt().setQuit([] { QCoreApplication::exit(0); });
    const int code = QApplication::exec();
    rt().reset();
    return code;
}
