#include "decoders/sandbox/sandbox.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <initializer_list>
#include <sched.h>
#include <seccomp.h>
#include <csignal>
#include <ucontext.h>
#include <linux/magic.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace zorva::sandbox {

void limitResources(size_t addressSpace, int cpuSeconds, size_t writtenBytes)
{
    rlimit r{addressSpace, addressSpace};
    setrlimit(RLIMIT_AS, &r);
    r = {rlim_t(cpuSeconds), rlim_t(cpuSeconds + 1)};
    setrlimit(RLIMIT_CPU, &r);
    r = {0, 0};
    setrlimit(RLIMIT_CORE, &r);
    r = {writtenBytes, writtenBytes};
    setrlimit(RLIMIT_FSIZE, &r);
}

size_t addressSpaceInUse()
{
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f)
        return 0;
    unsigned long pages = 0;
    if (std::fscanf(f, "%lu", &pages) != 1)
        pages = 0;
    std::fclose(f);
    return size_t(pages) * size_t(sysconf(_SC_PAGESIZE));
}

namespace {

// The kernel's Landlock interface, spelt out here: the system's headers may
// be older than the kernel the decoder runs on.
constexpr uint32_t CreateRulesetVersion = 1u << 0;
constexpr int RulePathBeneath = 1;
constexpr uint64_t FsReadFile = 1ull << 2, FsReadDir = 1ull << 3;
constexpr uint64_t ScopeAbstractUnixSocket = 1ull << 0, ScopeSignal = 1ull << 1;

struct RulesetAttr {
    uint64_t handledAccessFs;
    uint64_t handledAccessNet;
    uint64_t scoped;
};

struct __attribute__((packed)) PathBeneathAttr {
    uint64_t allowedAccess;
    int32_t parentFd;
};

// Every file system right this ABI knows of: what is not allowed below a
// rule is refused everywhere, writing and executing included.
uint64_t fsRights(int abi)
{
    uint64_t all = (1ull << 13) - 1;   // execute .. make symlink
    if (abi >= 2)
        all |= 1ull << 13;             // refer
    if (abi >= 3)
        all |= 1ull << 14;             // truncate
    if (abi >= 5)
        all |= 1ull << 15;             // ioctl on devices
    return all;
}

bool isSame(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The home folder and each folder above it up to the root, as the kernel
// walks them (a HOME reached through a link has the parents of where it is).
std::vector<struct stat> homeAndAbove()
{
    std::vector<struct stat> out;
    const char* homePath = std::getenv("HOME");
    int fd = ::open(homePath && *homePath == '/' ? homePath : "/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        fd = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    while (fd >= 0) {
        struct stat st{};
        const bool seen = ::fstat(fd, &st) == 0;
        const bool top = !seen || (!out.empty() && isSame(st, out.back()));
        if (seen && !top)
            out.push_back(st);
        const int up = top ? -1 : ::openat(fd, "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        fd = up;
    }
    return out;
}

// Reads confined to the font places, or to nothing without fonts. False
// when Landlock is missing or refused: the caller then allows no file opens
// at all.
bool confineReads(int abi, bool fonts)
{
    if (abi <= 0)
        return false;
    RulesetAttr attr{fsRights(abi), 0, 0};
    size_t attrSize = sizeof attr.handledAccessFs;
    if (abi >= 4) {
        attr.handledAccessNet = 3;   // bind and connect over TCP
        attrSize += sizeof attr.handledAccessNet;
    }
    if (abi >= 6) {
        // Belt and braces with the system call filter: no signals and no
        // abstract sockets beyond the decoder.
        attr.scoped = ScopeAbstractUnixSocket | ScopeSignal;
        attrSize += sizeof attr.scoped;
    }
    const int ruleset = int(::syscall(SYS_landlock_create_ruleset, &attr, attrSize, 0));
    if (ruleset < 0)
        return false;
    // A font place that is a link to the home folder, to any folder above it
    // (the root, /home) or to /proc would open everything.
    const std::vector<struct stat> above = homeAndAbove();
    for (const std::string& place : fonts ? fontPlaces() : std::vector<std::string>()) {
        const int fd = ::open(place.c_str(), O_PATH | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st{};
        struct statfs fs{};
        bool wide = ::fstat(fd, &st) != 0 || ::fstatfs(fd, &fs) != 0 || fs.f_type == PROC_SUPER_MAGIC;
        for (const struct stat& a : above)
            wide = wide || isSame(st, a);
        if (!wide && (S_ISDIR(st.st_mode) || S_ISREG(st.st_mode))) {
            PathBeneathAttr rule{S_ISDIR(st.st_mode) ? FsReadFile | FsReadDir : FsReadFile, fd};
            ::syscall(SYS_landlock_add_rule, ruleset, RulePathBeneath, &rule, 0);
        }
        ::close(fd);
    }
    const bool ok = ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0
        && ::syscall(SYS_landlock_restrict_self, ruleset, 0) == 0;
    ::close(ruleset);
    return ok;
}

void addPlace(std::vector<std::string>& v, const char* base, const char* fallbackUnderHome, const char* leaf)
{
    std::string dir;
    if (base && *base == '/') {
        dir = base;
    } else if (fallbackUnderHome) {
        const char* home = std::getenv("HOME");
        if (!home || *home != '/')
            return;
        dir = std::string(home) + fallbackUnderHome;
    } else {
        return;
    }
    v.push_back(dir + leaf);
}

int g_landlockInForce = 0;
std::vector<std::string> g_addedPlaces;

bool isBelow(const std::string& path, const std::string& dir)
{
    return path == dir || (path.size() > dir.size() && path.compare(0, dir.size(), dir) == 0 && path[dir.size()] == '/');
}

// glibc's fstat is newfstatat(fd, "", AT_EMPTY_PATH), and a filter cannot
// read the path: a call with that flag and any path would stat the path. So
// such calls are trapped and done here as fstat when the path is empty, and
// refused otherwise.
#if defined(__x86_64__) || defined(__aarch64__)
constexpr bool CanTrapFstat = true;

void onTrappedCall(int, siginfo_t* info, void* context)
{
    auto* uc = static_cast<ucontext_t*>(context);
#if defined(__x86_64__)
    greg_t* r = uc->uc_mcontext.gregs;
    const long fd = r[REG_RDI], path = r[REG_RSI], buf = r[REG_RDX], flags = r[REG_R10];
    greg_t& ret = r[REG_RAX];
#else
    auto* r = uc->uc_mcontext.regs;
    const long fd = long(r[0]), path = long(r[1]), buf = long(r[2]), flags = long(r[3]);
    unsigned long long& ret = r[0];
#endif
    long rc = -EPERM;
    if (info->si_syscall == SYS_newfstatat && flags == AT_EMPTY_PATH && path
        && *reinterpret_cast<const char*>(path) == 0) {
        const int saved = errno;
        rc = ::syscall(SYS_fstat, fd, buf);
        if (rc < 0)
            rc = -errno;
        errno = saved;
    }
    ret = rc;
}

bool trapFstat()
{
    struct sigaction sa{};
    sa.sa_sigaction = onTrappedCall;
    sa.sa_flags = SA_SIGINFO;
    return ::sigaction(SIGSYS, &sa, nullptr) == 0;
}
#else
constexpr bool CanTrapFstat = false;
bool trapFstat() { return false; }
#endif

} // namespace

int landlockInForce()
{
    return g_landlockInForce;
}

int landlockAbi()
{
    const char* off = std::getenv("ZORVA_SANDBOX_NO_LANDLOCK");
    if (off && std::strcmp(off, "1") == 0)
        return 0;
    const long abi = ::syscall(SYS_landlock_create_ruleset, nullptr, 0, CreateRulesetVersion);
    return abi > 0 ? int(abi) : 0;
}

std::vector<std::string> fontPlaces()
{
    std::vector<std::string> v = {"/usr/share/fonts", "/usr/local/share/fonts", "/usr/share/fontconfig",
                                  "/etc/fonts", "/var/cache/fontconfig"};
    addPlace(v, std::getenv("XDG_DATA_HOME"), "/.local/share", "/fonts");
    addPlace(v, nullptr, "", "/.fonts");
    if (const char* dirs = std::getenv("XDG_DATA_DIRS")) {
        for (const char* p = dirs; *p;) {
            const char* end = std::strchr(p, ':');
            const std::string dir(p, end ? size_t(end - p) : std::strlen(p));
            addPlace(v, dir.c_str(), nullptr, "/fonts");
            p = end ? end + 1 : p + dir.size();
        }
    }
    addPlace(v, std::getenv("XDG_CACHE_HOME"), "/.cache", "/fontconfig");
    addPlace(v, nullptr, "", "/.fontconfig");
    addPlace(v, std::getenv("XDG_CONFIG_HOME"), "/.config", "/fontconfig");
    // Each folder once, none below another.
    for (const std::string& place : g_addedPlaces) {
        if (place.empty() || place[0] != '/')
            continue;
        const std::string p = place.size() > 1 && place.back() == '/' ? place.substr(0, place.size() - 1) : place;
        bool known = false;
        for (const std::string& have : v)
            known = known || isBelow(p, have);
        if (!known)
            v.push_back(p);
    }
    return v;
}

void addFontPlaces(const std::vector<std::string>& places)
{
    g_addedPlaces.insert(g_addedPlaces.end(), places.begin(), places.end());
}

bool enter(Allow allow)
{
    // Nobody else of this user may look into the decoder or attach to it.
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    // Landlock even for a decoder that opens nothing: it keeps signals in.
    const int abi = landlockAbi();
    const bool confined = confineReads(abi, allow.fonts);
    g_landlockInForce = confined ? abi : 0;
    scmp_filter_ctx ctx = seccomp_init(SCMP_ACT_ERRNO(EPERM));
    if (!ctx)
        return false;
    auto ok = [&](int call) { return seccomp_rule_add(ctx, SCMP_ACT_ALLOW, call, 0) == 0; };
    bool good = true;
    // What an open descriptor is; no call that looks at a path, not even stat.
    good = good && ok(SCMP_SYS(fstat));
    if (CanTrapFstat && trapFstat())
        good = good && seccomp_rule_add(ctx, SCMP_ACT_TRAP, SCMP_SYS(newfstatat), 1, SCMP_A3(SCMP_CMP_EQ, AT_EMPTY_PATH)) == 0;
    for (int call : {SCMP_SYS(read), SCMP_SYS(readv), SCMP_SYS(pread64), SCMP_SYS(close), SCMP_SYS(lseek), SCMP_SYS(munmap), SCMP_SYS(mremap), SCMP_SYS(brk),
                     SCMP_SYS(madvise), SCMP_SYS(exit), SCMP_SYS(exit_group), SCMP_SYS(rt_sigreturn),
                     SCMP_SYS(rt_sigprocmask), SCMP_SYS(futex), SCMP_SYS(getpid), SCMP_SYS(gettid),
                     SCMP_SYS(clock_gettime), SCMP_SYS(gettimeofday), SCMP_SYS(getrandom), SCMP_SYS(sched_yield),
                     SCMP_SYS(restart_syscall)})
        good = good && ok(call);
    // Descriptor flags, never an owner or a signal for I/O on one: that
    // would have the kernel signal any process of the user's for it.
    for (scmp_datum_t cmd : {F_DUPFD, F_GETFD, F_SETFD, F_GETFL, F_SETFL, F_DUPFD_CLOEXEC})
        good = good && seccomp_rule_add(ctx, SCMP_ACT_ALLOW, SCMP_SYS(fcntl), 1, SCMP_A1(SCMP_CMP_EQ, cmd)) == 0;
    // Signals to this process and its own threads only (tgkill checks that
    // the thread is one of this group); kill(0) would reach the loader's
    // whole process group.
    const scmp_datum_t self = scmp_datum_t(::getpid());
    for (int call : {SCMP_SYS(kill), SCMP_SYS(tgkill)})
        good = good && seccomp_rule_add(ctx, SCMP_ACT_ALLOW, call, 1, SCMP_A0(SCMP_CMP_EQ, self)) == 0;
    // Writes only to what it already holds: the socket, and /dev/null as output.
    for (scmp_datum_t fd : {0u, 1u, 2u}) {
        good = good && seccomp_rule_add(ctx, SCMP_ACT_ALLOW, SCMP_SYS(write), 1, SCMP_A0(SCMP_CMP_EQ, fd)) == 0;
        good = good && seccomp_rule_add(ctx, SCMP_ACT_ALLOW, SCMP_SYS(writev), 1, SCMP_A0(SCMP_CMP_EQ, fd)) == 0;
    }
    // Memory, never executable.
    good = good && seccomp_rule_add(ctx, SCMP_ACT_ALLOW, SCMP_SYS(mmap), 1, SCMP_A2(SCMP_CMP_MASKED_EQ, PROT_EXEC, 0)) == 0;
    good = good && seccomp_rule_add(ctx, SCMP_ACT_ALLOW, SCMP_SYS(mprotect), 1, SCMP_A2(SCMP_CMP_MASKED_EQ, PROT_EXEC, 0)) == 0;
    if (confined && allow.fonts) {
        // Landlock decides which files; here only that they are read.
        const scmp_datum_t writing = O_ACCMODE | O_CREAT | O_TRUNC | O_APPEND | O_PATH;
        good = good && seccomp_rule_add(ctx, SCMP_ACT_ALLOW, SCMP_SYS(openat), 1, SCMP_A2(SCMP_CMP_MASKED_EQ, writing, 0)) == 0;
        // Fontconfig was set up before (and looks at no path since): what
        // the fonts need now is to be opened, read and listed.
        for (int call : {SCMP_SYS(getdents64), SCMP_SYS(fstatfs)})
            good = good && ok(call);
    }
    for (int call : {SCMP_SYS(uname), SCMP_SYS(sysinfo), SCMP_SYS(getuid), SCMP_SYS(geteuid)})
        good = good && ok(call);
    if (allow.threads) {
        // Threads, never new processes; clone3's flags cannot be seen, so
        // glibc is told it is missing and falls back to clone.
        good = good && seccomp_rule_add(ctx, SCMP_ACT_ALLOW, SCMP_SYS(clone), 1, SCMP_A0(SCMP_CMP_MASKED_EQ, CLONE_THREAD, CLONE_THREAD)) == 0;
        good = good && seccomp_rule_add(ctx, SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(clone3), 0) == 0;
        for (int call : {SCMP_SYS(set_robust_list), SCMP_SYS(rseq), SCMP_SYS(sigaltstack), SCMP_SYS(rt_sigaction),
                         SCMP_SYS(nanosleep), SCMP_SYS(clock_nanosleep), SCMP_SYS(eventfd2), SCMP_SYS(pipe2),
                         SCMP_SYS(poll), SCMP_SYS(ppoll)})
            good = good && ok(call);
        // Scheduling of this process (its id) or the calling thread (0).
        for (int call : {SCMP_SYS(sched_getaffinity), SCMP_SYS(sched_setaffinity)})
            for (scmp_datum_t who : {scmp_datum_t(0), self})
                good = good && seccomp_rule_add(ctx, SCMP_ACT_ALLOW, call, 1, SCMP_A0(SCMP_CMP_EQ, who)) == 0;
        // Threads' names, nothing else of prctl.
        for (scmp_datum_t option : {scmp_datum_t(PR_SET_NAME), scmp_datum_t(PR_GET_NAME)})
            good = good && seccomp_rule_add(ctx, SCMP_ACT_ALLOW, SCMP_SYS(prctl), 1, SCMP_A0(SCMP_CMP_EQ, option)) == 0;
    }
    good = good && seccomp_load(ctx) == 0;
    seccomp_release(ctx);
    return good;
}

} // namespace zorva::sandbox
