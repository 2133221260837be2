/*
 * Confines the decoder process in two layers: resource limits through setrlimit, then a libseccomp
 * filter that lets only listed system calls through and makes every other call fail with EPERM.
 * Limits go first and the filter last, because once it is loaded nothing can be widened.
 * addressSpaceInUse lets the caller work out how much of the address-space budget is left.
 */
#include "sandbox.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <initializer_list>
#include <sched.h>
#include <seccomp.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

namespace zorva::sandbox {

void limitResources(size_t addressSpace, int cpuSeconds)
{
    // Soft and hard limits are equal, so the process cannot raise its own address-space cap later.
    rlimit r{addressSpace, addressSpace};
    setrlimit(RLIMIT_AS, &r);
    // At the soft CPU limit the process gets SIGXCPU; one second later the hard limit kills it.
    r = {rlim_t(cpuSeconds), rlim_t(cpuSeconds + 1)};
    setrlimit(RLIMIT_CPU, &r);
    // Zero for both: no core dump is written and no file can be grown past zero bytes.
    r = {0, 0};
    setrlimit(RLIMIT_CORE, &r);
    setrlimit(RLIMIT_FSIZE, &r);
}

size_t addressSpaceInUse()
{
    // The first field of statm is the total mapped size in pages, e.g. 20000 pages of 4096 bytes
    // give 81920000 bytes; if the file cannot be opened or parsed the result is 0.
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f)
        return 0;
    unsigned long pages = 0;
    if (std::fscanf(f, "%lu", &pages) != 1)
        pages = 0;
    std::fclose(f);
    return size_t(pages) * size_t(sysconf(_SC_PAGESIZE));
}

bool enter(Allow allow)
{
    // Any call not matched by a rule below fails with EPERM rather than killing the process.
    scmp_filter_ctx ctx = seccomp_init(SCMP_ACT_ERRNO(EPERM));
    if (!ctx)
        return false;
    auto ok = [&](int call) { return seccomp_rule_add(ctx, SCMP_ACT_ALLOW, call, 0) == 0; };
    // Chained with &&, so once a rule fails to add no further rules are tried and the filter is
    // never loaded.
    bool good = true;
    for (int call : {SCMP_SYS(read), SCMP_SYS(readv), SCMP_SYS(pread64), SCMP_SYS(close), SCMP_SYS(fstat),
                     SCMP_SYS(newfstatat), SCMP_SYS(lseek), SCMP_SYS(munmap), SCMP_SYS(mremap), SCMP_SYS(brk),
                     SCMP_SYS(madvise), SCMP_SYS(exit), SCMP_SYS(exit_group), SCMP_SYS(rt_sigreturn),
                     SCMP_SYS(rt_sigprocmask), SCMP_SYS(futex), SCMP_SYS(getpid), SCMP_SYS(gettid), SCMP_SYS(tgkill),
                     SCMP_SYS(clock_gettime), SCMP_SYS(gettimeofday), SCMP_SYS(getrandom), SCMP_SYS(sched_yield),
                     SCMP_SYS(restart_syscall), SCMP_SYS(fcntl)})
        good = good && ok(call);
    // Writes only to what it already holds: the socket, and /dev/null as output.
    for (scmp_datum_t fd : {0u, 1u, 2u}) {
        good = good && seccomp_rule_add(ctx, SCMP_ACT_ALLOW, SCMP_SYS(write), 1, SCMP_A0(SCMP_CMP_EQ, fd)) == 0;
        good = good && seccomp_rule_add(ctx, SCMP_ACT_ALLOW, SCMP_SYS(writev), 1, SCMP_A0(SCMP_CMP_EQ, fd)) == 0;
    }
    // Memory, never executable.
    good = good && seccomp_rule_add(ctx, SCMP_ACT_ALLOW, SCMP_SYS(mmap), 1, SCMP_A2(SCMP_CMP_MASKED_EQ, PROT_EXEC, 0)) == 0;
    // Argument 2 is the protection; a request that includes PROT_EXEC matches no rule and gets
    // EPERM.
    good = good && seccomp_rule_add(ctx, SCMP_ACT_ALLOW, SCMP_SYS(mprotect), 1, SCMP_A2(SCMP_CMP_MASKED_EQ, PROT_EXEC, 0)) == 0;
    if (allow.readOnlyOpen) {
        // O_RDONLY is zero, so requiring these bits to be zero admits only plain read-only opens,
        // with no create, truncate or append.
        const scmp_datum_t writing = O_ACCMODE | O_CREAT | O_TRUNC | O_APPEND;
        good = good && seccomp_rule_add(ctx, SCMP_ACT_ALLOW, SCMP_SYS(openat), 1, SCMP_A2(SCMP_CMP_MASKED_EQ, writing, 0)) == 0;
        for (int call : {SCMP_SYS(getdents64), SCMP_SYS(readlink), SCMP_SYS(access), SCMP_SYS(faccessat), SCMP_SYS(statx),
                         SCMP_SYS(stat), SCMP_SYS(lstat), SCMP_SYS(statfs), SCMP_SYS(fstatfs), SCMP_SYS(uname),
                         SCMP_SYS(sysinfo), SCMP_SYS(getuid), SCMP_SYS(geteuid)})
            good = good && ok(call);
    }
    if (allow.threads) {
        // Threads, never new processes; clone3's flags cannot be seen, so
        // glibc is told it is missing and falls back to clone.
        good = good && seccomp_rule_add(ctx, SCMP_ACT_ALLOW, SCMP_SYS(clone), 1,
                                        SCMP_A0(SCMP_CMP_MASKED_EQ, CLONE_THREAD, CLONE_THREAD)) == 0;
        good = good && seccomp_rule_add(ctx, SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(clone3), 0) == 0;
        for (int call : {SCMP_SYS(set_robust_list), SCMP_SYS(rseq), SCMP_SYS(sched_getaffinity), SCMP_SYS(sigaltstack),
                         SCMP_SYS(rt_sigaction), SCMP_SYS(prctl), SCMP_SYS(sched_setaffinity), SCMP_SYS(nanosleep),
                         SCMP_SYS(clock_nanosleep), SCMP_SYS(eventfd2), SCMP_SYS(pipe2), SCMP_SYS(poll), SCMP_SYS(ppoll)})
            good = good && ok(call);
    }
    // The loaded filter binds this thread and any thread it creates later; releasing the context
    // does not remove it. False if any rule or the load failed.
    good = good && seccomp_load(ctx) == 0;
    seccomp_release(ctx);
    return good;
}

} // namespace zorva::sandbox
