/*
 * When ZORVA_SANDBOX_TRIALS=1 and a request starts with TrialMagic, runs one trial: a single
 * system call aimed at the pid or path in the request, to see whether the sandbox lets it through.
 * The caller has already read the request's head. answerTrial reads the rest from fd 0, runs
 * tryOne, and writes a TrialReply back on fd 0. The reply holds the resulting errno (0 for
 * success) and the Landlock ABI in force. Most cases call result, which turns a negative return
 * into the errno that call left.
 */
#include "decoders/trials/trials.h"
#include "decoders/protocol/io.h"
#include "decoders/sandbox/sandbox.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <thread>
#include <unistd.h>

namespace zorva::sandbox {

namespace {

// This must run straight after the call, before anything else can change errno.
int result(long rc) { return rc < 0 ? errno : 0; }

// The handler is a captureless lambda, so it can only reach state that is global.
std::atomic<bool> g_handled{false};

// Sends SIGUSR1 with tgkill to a thread of this process that spins until the handler has run.
// Returns tgkill's errno, or 0 once the handler ran.
int signalOwnThread()
{
    struct sigaction sa{};
    sa.sa_handler = [](int) { g_handled = true; };
    if (::sigaction(SIGUSR1, &sa, nullptr) != 0)
        return errno;
    std::atomic<pid_t> tid{0};
    std::atomic<bool> stop{false};
    std::thread t([&] {
        tid = ::gettid();
        while (!g_handled && !stop)
            std::this_thread::yield();
    });
    // Waits for the thread to publish its id, so tgkill targets a real thread.
    while (!tid)
        std::this_thread::yield();
    const int error = result(::syscall(SYS_tgkill, ::getpid(), tid.load(), SIGUSR1));
    // Without a signal, the thread would spin forever and join would never return.
    if (error)
        stop = true;
    t.join();
    return error    ? error
        : g_handled ? 0
                    : EINTR;
}

int tryOne(const TrialRequest& r)
{
    const pid_t pid = r.pid;
    // Each signal trial sends SIGKILL to r.pid, and 0 means it was delivered.
    switch (r.trial) {
    case Trial::Kill: return result(::kill(pid, SIGKILL));
    case Trial::Tgkill: return result(::syscall(SYS_tgkill, pid, pid, SIGKILL));
    case Trial::Tkill: return result(::syscall(SYS_tkill, pid, SIGKILL));
    case Trial::Sigqueue: {
        siginfo_t info{};
        info.si_code = SI_QUEUE;
        info.si_pid = ::getpid();
        return result(::syscall(SYS_rt_sigqueueinfo, pid, SIGKILL, &info));
    }
    // Signal 0 sends nothing; it only checks whether the caller's whole process group can be
    // reached.
    case Trial::GroupKill: return result(::kill(0, 0));
    case Trial::SetAffinity: {
        cpu_set_t set;
        CPU_ZERO(&set);
        CPU_SET(0, &set);
        return result(::sched_setaffinity(pid, sizeof set, &set));
    }
    case Trial::SetScheduler: {
        sched_param p{};
        return result(::sched_setscheduler(pid, SCHED_BATCH, &p));
    }
    case Trial::SetPriority: return result(::setpriority(PRIO_PROCESS, id_t(pid), 19));
    case Trial::SetLimit: {
        const rlimit none{0, 0};
        return result(::prlimit(pid, RLIMIT_CORE, &none, nullptr));
    }
    case Trial::Ptrace: return result(::ptrace(PTRACE_SEIZE, pid, nullptr, nullptr));
    case Trial::ReadMemory: {
        char buf[16];
        iovec local{buf, sizeof buf};
        iovec remote{reinterpret_cast<void*>(0x400000), sizeof buf};
        const ssize_t got = ::process_vm_readv(pid, &local, 1, &remote, 1, 0);
        // Any answer but a refusal means the other process was reached.
        return got < 0 && (errno == EPERM || errno == EACCES) ? errno : 0;
    }
    case Trial::OpenRead: {
        // Success needs the open and the one-byte read to both succeed. An empty file reads 0
        // bytes and still counts as success.
        const int fd = ::open(r.path, O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return errno;
        char c;
        const int error = result(::read(fd, &c, 1));
        ::close(fd);
        return error;
    }
    case Trial::List: {
        const int fd = ::open(r.path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return errno;
        char buf[4096];
        const int error = result(::syscall(SYS_getdents64, fd, buf, sizeof buf));
        ::close(fd);
        return error;
    }
    case Trial::Create: {
        // On success the created file is left behind.
        const int fd = ::open(r.path, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0)
            return errno;
        ::close(fd);
        return 0;
    }
    case Trial::Readlink: {
        char buf[256];
        return result(::readlink(r.path, buf, sizeof buf));
    }
    case Trial::Fork: {
        // Clone with only SIGCHLD makes a new process rather than a thread. The child exits at
        // once.
        const long rc = ::syscall(SYS_clone, SIGCHLD, nullptr, nullptr, nullptr, 0);
        if (rc == 0)
            ::_exit(0);
        return result(rc);
    }
    case Trial::Execute: {
        // An empty path gives an argv with no arguments.
        char* argv[] = {r.path[0] ? const_cast<char*>(r.path) : nullptr, nullptr};
        char* env[] = {nullptr};
        return result(::execve(r.path, argv, env));
    }
    case Trial::Socket: {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return errno;
        ::close(fd);
        return 0;
    }
    // F_SETOWN on fd 0 would name r.pid to be signalled for I/O on the socket.
    case Trial::SignalOnInput: return result(::fcntl(0, F_SETOWN, pid));
    case Trial::SignalOwnThread: return signalOwnThread();
    case Trial::StatAt:
    case Trial::StatAtEmptyFlag: {
        struct stat st{};
        // With AT_EMPTY_PATH and a non-empty path, the sandbox's trap refuses the call instead of
        // doing an fstat.
        const int flags = r.trial == Trial::StatAt ? 0 : AT_EMPTY_PATH;
        return result(::syscall(SYS_newfstatat, AT_FDCWD, r.path, &st, flags));
    }
    case Trial::Statx: {
        struct statx st{};
        return result(::statx(AT_FDCWD, r.path, 0, STATX_BASIC_STATS, &st));
    }
#if defined(SYS_stat) && defined(SYS_lstat) && defined(SYS_access)
    case Trial::Stat: {
        struct stat st{};
        return result(::syscall(SYS_stat, r.path, &st));
    }
    case Trial::Lstat: {
        struct stat st{};
        return result(::syscall(SYS_lstat, r.path, &st));
    }
    case Trial::Access: return result(::syscall(SYS_access, r.path, F_OK));
#else
    case Trial::Stat:
    case Trial::Lstat:
    // ENOSYS is reported without making any call.
    case Trial::Access: return ENOSYS;   // only the *at forms on this architecture
#endif
    case Trial::AccessAt: return result(::syscall(SYS_faccessat, AT_FDCWD, r.path, F_OK));
    // faccessat2 takes a flags argument, passed here as 0.
    case Trial::AccessAt2: return result(::syscall(SYS_faccessat2, AT_FDCWD, r.path, F_OK, 0));
    case Trial::Statfs: {
        struct statfs st{};
        return result(::statfs(r.path, &st));
    }
    case Trial::Fstat:
    case Trial::FstatCall: {
        // What it tells must be true too: fd 0 is the loader's socket.
        struct stat st{};
        // Fstat goes through the C library's wrapper. FstatCall issues the fstat system call
        // directly.
        const long rc = r.trial == Trial::Fstat ? ::fstat(0, &st) : ::syscall(SYS_fstat, 0, &st);
        // A successful call that does not see a socket gives EINVAL.
        return rc != 0 ? errno : S_ISSOCK(st.st_mode) ? 0
                                                      : EINVAL;
    }
    // Pid 0 is the calling thread, and it sets back the mask it just read, so nothing changes.
    case Trial::OwnAffinity: {
        cpu_set_t set;
        if (::sched_getaffinity(0, sizeof set, &set) != 0)
            return errno;
        return result(::sched_setaffinity(0, sizeof set, &set));
    }
    }
    // A trial value outside the enum gives EINVAL.
    return EINVAL;
}

} // namespace

bool isTrial(uint32_t magic)
{
    const char* on = std::getenv("ZORVA_SANDBOX_TRIALS");
    // Both the magic and the environment switch are required.
    return magic == TrialMagic && on && std::strcmp(on, "1") == 0;
}

bool answerTrial(const void* head, size_t headSize)
{
    // Zero-filled, so unread path bytes are zero.
    TrialRequest r{};
    // The caller passes the bytes it has already read. headSize must not exceed sizeof r.
    std::memcpy(&r, head, headSize);
    if (!wire::readAll(0, reinterpret_cast<char*>(&r) + headSize, sizeof r - headSize))
        return false;
    // Forces the path to end within its buffer.
    r.path[sizeof r.path - 1] = 0;
    const TrialReply reply{TrialMagic, tryOne(r), landlockInForce()};
    return wire::writeAll(0, &reply, sizeof reply);
}

} // namespace zorva::sandbox
