// Copy throughput of the copy service against cp, in the same run.
//   bench_copy <MiB> <source folder> <target folder> [runs] [label]
// Copies a file of that size from the source folder into the target folder
// with cp, with cp followed by an fsync of the copy (what the service
// promises: the data on the disk before the target is replaced), and with
// the service; prints medians and ratios. Between runs everything is
// written back (sync), so no run pays for the one before.
#include "platform/host/copy.h"

#include <QFile>
#include <QRandomGenerator>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

double now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool runCp(const QByteArray& from, const QByteArray& to)
{
    const char* argv[] = {"cp", from.constData(), to.constData(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "cp", nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
        return false;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool fsyncFile(const QByteArray& path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

const char* methodName(zorva::CopyMethod m)
{
    switch (m) {
    case zorva::CopyMethod::Clone: return "clone";
    case zorva::CopyMethod::InKernel: return "copy_file_range";
    case zorva::CopyMethod::ReadWrite: return "read/write";
    default: return "none";
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s <MiB> <source folder> <target folder> [runs] [label]\n", argv[0]);
        return 2;
    }
    const qint64 mib = std::atoll(argv[1]);
    const QByteArray source = QByteArray(argv[2]) + "/bench-copy-source";
    const QByteArray target = QByteArray(argv[3]) + "/bench-copy-target";
    const int runs = argc > 4 ? std::max(1, std::atoi(argv[4])) : 3;
    const char* label = argc > 5 ? argv[5] : "";

    {
        // Data that no file system compresses or deduplicates.
        QFile f(QString::fromLocal8Bit(source));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 1;
        std::vector<quint32> block(1 << 18);   // 1 MiB
        for (qint64 i = 0; i < mib; ++i) {
            QRandomGenerator::global()->fillRange(block.data(), qsizetype(block.size()));
            f.write(reinterpret_cast<const char*>(block.data()), qint64(block.size() * 4));
        }
    }
    ::sync();

    std::vector<double> cp, cpSync, ours;
    zorva::CopyMethod method = zorva::CopyMethod::None;
    for (int r = 0; r < runs; ++r) {
        for (int which = 0; which < 3; ++which) {
            const int kind = (which + r) % 3;   // a different order each run
            ::unlink(target.constData());
            ::sync();
            const double t0 = now();
            bool ok = true;
            if (kind == 0) {
                ok = runCp(source, target);
            } else if (kind == 1) {
                ok = runCp(source, target) && fsyncFile(target);
            } else {
                const zorva::CopyResult res = zorva::copyFileNow(QString::fromLocal8Bit(source), QString::fromLocal8Bit(target));
                ok = res.ok();
                method = res.method;
                if (!ok)
                    std::fprintf(stderr, "copy failed: %s\n", qPrintable(res.why));
            }
            const double t = now() - t0;
            if (!ok)
                return 1;
            (kind == 0 ? cp : kind == 1 ? cpSync : ours).push_back(t);
        }
    }
    ::unlink(target.constData());
    ::unlink(source.constData());

    const double mb = double(mib);
    const double tCp = median(cp), tCpSync = median(cpSync), tOurs = median(ours);
    std::printf("%s %lld MiB, %d runs, service by %s\n", label, static_cast<long long>(mib), runs, methodName(method));
    std::printf("  cp:            %8.3f s  %8.0f MiB/s\n", tCp, mb / tCp);
    std::printf("  cp + fsync:    %8.3f s  %8.0f MiB/s\n", tCpSync, mb / tCpSync);
    std::printf("  copy service:  %8.3f s  %8.0f MiB/s\n", tOurs, mb / tOurs);
    std::printf("  throughput ratio against cp: %.2f, against cp + fsync: %.2f (target >= 0.95)\n", tCp / tOurs,
                tCpSync / tOurs);
    return 0;
}
