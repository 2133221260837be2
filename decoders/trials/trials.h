#pragma once
// A test-only request: the decoder, with its walls up, tries one thing a
// compromised decoder would and says what the kernel answered. Built only
// with the tests, and answered only by a decoder started with
// ZORVA_SANDBOX_TRIALS=1 in its environment; it comes from the loader's side
// of the socket, never from a picture's bytes.
#include <cstddef>
#include <cstdint>

namespace zorva::sandbox {

constexpr uint32_t TrialMagic = 0x5a545259;   // "ZTRY"

enum class Trial : int32_t {
    Kill,               // kill(pid, SIGKILL)
    Tgkill,             // tgkill(pid, pid, SIGKILL)
    Tkill,              // tkill(pid, SIGKILL)
    Sigqueue,           // rt_sigqueueinfo(pid, SIGKILL)
    GroupKill,          // kill(0, 0): the loader's process group
    SetAffinity,        // sched_setaffinity(pid)
    SetScheduler,       // sched_setscheduler(pid, SCHED_BATCH)
    SetPriority,        // setpriority(PRIO_PROCESS, pid, 19)
    SetLimit,           // prlimit64(pid, RLIMIT_CORE, {0, 0})
    Ptrace,             // ptrace(PTRACE_SEIZE, pid)
    ReadMemory,         // process_vm_readv(pid)
    OpenRead,           // open(path) read-only and read a byte
    List,               // open(path) as a folder and read its entries
    Create,             // open(path) to write, creating it
    Readlink,           // readlink(path)
    Fork,               // a new process
    Execute,            // execve(path)
    Socket,             // socket(AF_UNIX)
    SignalOwnThread,    // a signal to a thread of its own, and handled there
    OwnAffinity,        // sched_setaffinity(0) with the mask it has
    SignalOnInput,      // fcntl(0, F_SETOWN, pid): pid signalled when the socket has data
    StatAt,             // newfstatat(AT_FDCWD, path, 0)
    StatAtEmptyFlag,    // newfstatat(AT_FDCWD, path, AT_EMPTY_PATH): fstat's flag, with a path
    Statx,              // statx(AT_FDCWD, path)
    Stat,               // stat(path), the system call
    Lstat,              // lstat(path), the system call
    Access,             // access(path, F_OK)
    AccessAt,           // faccessat(AT_FDCWD, path, F_OK)
    AccessAt2,          // faccessat2(AT_FDCWD, path, F_OK, 0)
    Statfs,             // statfs(path)
    Fstat,              // fstat(0) as the C library does it
    FstatCall,          // fstat(0), the system call
};

// Follows a DecodeRequest-sized head {TrialMagic, trial, pid}.
struct TrialRequest {
    uint32_t magic;
    Trial trial;
    int32_t pid;
    char path[500];
};

struct TrialReply {
    uint32_t magic;
    int32_t error;   // 0: done; otherwise the errno it failed with
    int32_t landlockAbi;   // in force in this decoder; 0 without
};

// A trial's head, from a decoder started to answer them.
bool isTrial(uint32_t magic);
// Reads the rest of the request after its head from fd 0, tries, answers.
bool answerTrial(const void* head, size_t headSize);

} // namespace zorva::sandbox
