// Copy throughput of the copy service against cp, in the same run.
//   bench_copy <MiB> <source folder> <target folder> [runs] [label]
//   bench_copy --sparse <size MiB> <data MiB> <source folder> <target folder> [runs] [label]
// Copies a file of that size (or a sparse one of that size holding that
// much data, scattered) from the source folder into the target folder with
// cp, with cp followed by `sync` on the copy (the service's promise: the
// data on the disk before the target is replaced), and with the service;
// prints medians, ratios and the blocks each copy takes. Between runs
// everything is written back (sync), so no run pays for the one before.
#include "platform/host/copy.h"

#include <QByteArray>
#include <QFile>
#include <QRandomGenerator>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr qint64 MiB = 1 << 20;

double now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool run(std::initializer_list<const char*> args)
{
    std::vector<char*> argv;
    for (const char* a : args)
        argv.push_back(const_cast<char*>(a));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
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

// Data that no file system compresses or deduplicates: all of the file, or
// dataMiB of it in 1 MiB pieces at places spread over it.
bool makeSource(const QByteArray& path, qint64 sizeMiB, qint64 dataMiB)
{
    QFile f(QString::fromLocal8Bit(path));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || !f.resize(sizeMiB * MiB))
        return false;
    std::set<qint64> at;
    if (dataMiB >= sizeMiB) {
        for (qint64 i = 0; i < sizeMiB; ++i)
            at.insert(i);
    } else {
        QRandomGenerator places(8);
        while (qint64(at.size()) < dataMiB)
            at.insert(qint64(places.bounded(quint64(sizeMiB))));
    }
    std::vector<quint32> block(MiB / 4);
    for (qint64 i : at) {
        QRandomGenerator::global()->fillRange(block.data(), qsizetype(block.size()));
        if (!f.seek(i * MiB) || f.write(reinterpret_cast<const char*>(block.data()), MiB) != MiB)
            return false;
    }
    return true;
}

qint64 blocksOf(const QByteArray& path)
{
    struct stat st{};
    return ::stat(path.constData(), &st) == 0 ? qint64(st.st_blocks) * 512 : -1;
}

} // namespace

int main(int argc, char** argv)
{
    const bool sparse = argc > 1 && std::strcmp(argv[1], "--sparse") == 0;
    const int first = sparse ? 2 : 1;
    if (argc < first + (sparse ? 4 : 3)) {
        std::fprintf(stderr,
                     "usage: %s <MiB> <source folder> <target folder> [runs] [label]\n"
                     "       %s --sparse <size MiB> <data MiB> <source folder> <target folder> [runs] [label]\n",
                     argv[0], argv[0]);
        return 2;
    }
    const qint64 mib = std::atoll(argv[first]);
    const qint64 dataMib = sparse ? std::atoll(argv[first + 1]) : mib;
    const int at = first + (sparse ? 2 : 1);
    const QByteArray source = QByteArray(argv[at]) + "/bench-copy-source";
    const QByteArray target = QByteArray(argv[at + 1]) + "/bench-copy-target";
    const int runs = argc > at + 2 ? std::max(1, std::atoi(argv[at + 2])) : 3;
    const char* label = argc > at + 3 ? argv[at + 3] : "";

    if (!makeSource(source, mib, dataMib)) {
        std::fprintf(stderr, "cannot write %s\n", source.constData());
        return 1;
    }
    ::sync();

    enum {
        Cp,
        CpSync,
        Ours,
        Kinds
    };
    std::vector<double> times[Kinds];
    qint64 blocks[Kinds] = {};
    zorva::CopyMethod method = zorva::CopyMethod::None;
    for (int r = 0; r < runs; ++r) {
        for (int which = 0; which < Kinds; ++which) {
            const int kind = (which + r) % Kinds;   // a different order each run
            ::unlink(target.constData());
            ::sync();
            const double t0 = now();
            bool ok = true;
            if (kind == Cp) {
                ok = run({"cp", source.constData(), target.constData()});
            } else if (kind == CpSync) {
                ok = run({"cp", source.constData(), target.constData()}) && run({"sync", target.constData()});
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
            times[kind].push_back(t);
            ::sync();   // blocks counted once allocated (delayed allocation counts them otherwise)
            blocks[kind] = blocksOf(target);
        }
    }
    ::unlink(target.constData());
    const qint64 sourceBlocks = blocksOf(source);
    ::unlink(source.constData());

    const double mb = double(mib);
    const double tCp = median(times[Cp]), tCpSync = median(times[CpSync]), tOurs = median(times[Ours]);
    if (sparse)
        std::printf("%s sparse %lld MiB holding %lld MiB (%.1f MiB on the disk), %d runs, service by %s\n", label,
                    static_cast<long long>(mib), static_cast<long long>(dataMib), double(sourceBlocks) / MiB, runs,
                    methodName(method));
    else
        std::printf("%s %lld MiB, %d runs, service by %s\n", label, static_cast<long long>(mib), runs, methodName(method));
    const char* names[Kinds] = {"cp:", "cp + sync file:", "copy service:"};
    const double medians[Kinds] = {tCp, tCpSync, tOurs};
    for (int k = 0; k < Kinds; ++k)
        std::printf("  %-16s %8.3f s  %8.0f MiB/s  %10lld KiB on the disk\n", names[k], medians[k], mb / medians[k],
                    static_cast<long long>(blocks[k] / 1024));
    std::printf("  throughput ratio against cp: %.2f, against cp + sync: %.2f; blocks %s cp's\n", tCp / tOurs,
                tCpSync / tOurs, blocks[Ours] == blocks[Cp] ? "the same as" : "NOT the same as");
    if (sparse)
        std::printf("  targets: >= 0.9 against cp, the same blocks\n");
    else
        std::printf("  target: >= 1.0 against cp + sync\n");
    return 0;
}
