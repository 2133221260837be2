#pragma once
#include <QString>
#include <atomic>
#include <functional>

namespace zorva {

// Why a copy did not happen.
enum class CopyFailure {
    None,
    Cancelled,
    NoSource,      // no file named, or it is gone
    NotAFile,      // a folder, a device, a FIFO, a socket
    SameFile,      // source and target are one file (same device and inode)
    CannotRead,
    CannotWrite,   // the target folder or the target file may not be written
    DiskFull,
    SourceChanged, // the source grew, shrank or was written to while it was copied
    Failed,        // any other error of the system
};

// How the data went across.
enum class CopyMethod {
    None,
    Clone,
    InKernel,
    ReadWrite
};

struct CopyResult {
    CopyFailure failure = CopyFailure::None;
    int error = 0;          // errno of the step that failed
    QString why;            // one line for people, naming the file that failed (the source for a read error)
    CopyMethod method = CopyMethod::None;
    bool ok() const { return failure == CopyFailure::None; }
};

// Shared between the copying thread and whoever watches it.
struct CopyProgress {
    std::atomic<qint64> done{0};
    std::atomic<qint64> total{0};
    std::atomic<bool> cancel{false};
    std::atomic<bool> finished{false};

    // The watcher gives up on the copy: true when the copy will no longer
    // touch the target (it may still be running, stuck in a read, and takes
    // its temporary file away when it ends); false when it was already
    // putting the copy in place and finishes soon.
    bool abandon()
    {
        cancel = true;
        int running = Running;
        return m_state.compare_exchange_strong(running, Abandoned) || running == Abandoned;
    }
    bool abandoned() const { return m_state == Abandoned; }
    // The copying side, before it replaces the target: false once cancelled.
    bool commit()
    {
        int running = Running;
        return !cancel && m_state.compare_exchange_strong(running, Committing);
    }
private:
    enum {
        Running,
        Abandoned,
        Committing
    };
    std::atomic<int> m_state{Running};
};

// Copies one regular file to target (a full path), all or nothing: the data
// goes to a temporary file in the target's folder, is flushed to the disk
// and only then renamed over the target, so a failure, a cancel or a killed
// process leaves the target as it was. Only the source's data is copied,
// extent by extent, so holes stay holes; it moves by the fastest path the
// file systems offer (a clone, then copy_file_range, then large reads and
// writes). The copy keeps the source's modification and access times. A new
// file gets the source's permission bits less the umask, as cp gives them;
// a file replaced keeps its own permission bits (less set-ID) and, where
// the user may give it, its owner. A symbolic link at the target name (or
// on the way to it) is followed and the file it names is replaced, if the
// link is the user's (effective uid) or root's; another user's link, or a
// link to nothing, is refused.
// A source that changes while it is copied (size or change time) fails the
// copy. A target that is the source itself (by device and inode), that is
// not a file or that may not be written is refused before anything is
// written. Blocks; runs on any thread; checks progress->cancel between blocks.
CopyResult copyFileNow(const QString& source, const QString& target, CopyProgress* progress = nullptr);

// The copy-file service for handlers: copyFileNow off the GUI thread, waited
// for through the one wait (platform/host/wait.h): the windows paint and
// answer from the start. A copy still running after about half a second has
// its progress shown by the host, where the user may cancel it. Returns when
// the copy has ended, or at once when the user cancels: a worker stuck in a
// read is left to end on its own and never touches the target. A failure is
// logged, naming the file that failed.
CopyResult copyFile(const QString& source, const QString& target);

// Tests only: faults and pacing for the copy above.
struct CopySeams {
    qint64 failAfter = -1;      // >= 0: writing fails with failErrno once this many bytes are written
    int failErrno = 0;
    bool failReading = false;   // with failAfter: reading fails instead
    std::function<void()> beforeRead;              // on the copying thread, before each block is read
    std::function<void(qint64 done)> afterBlock;   // on the copying thread, after each block
    bool noClone = false;
    bool noUnnamedTemp = false; // as on file systems without O_TMPFILE
    int progressAfterMs = 500;  // copyFile(): when a running copy shows its progress
};
CopySeams& copySeams();

} // namespace zorva
