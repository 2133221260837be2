#include "platform/host/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zorva {

bool createTextFile(const QString& relativeName, QString* why)
{
    const QByteArray path = QFile::encodeName(QDir::current().filePath(relativeName));
    // Folders, FIFOs and devices are never opened: opening some has effects.
    struct stat st {};
    if (::stat(path.constData(), &st) == 0 && !S_ISREG(st.st_mode)) {
        if (why)
            *why = QStringLiteral("It is not a regular file.");
        return false;
    }
    // Append creates a missing file and never truncates one that exists.
    // Non-blocking, so that a FIFO of that name cannot hold the program up.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) {
        const int err = errno;
        if (why)
            *why = err == EISDIR || err == ENXIO ? QStringLiteral("It is not a regular file.")
                                                 : QString::fromLocal8Bit(std::strerror(err));
        return false;
    }
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    if (!regular) {
        if (why)
            *why = QStringLiteral("It is not a regular file.");
        return false;
    }
    return true;
}

QString findFile(const QString& path)
{
    if (path.isEmpty())
        return {};
    QString native = path;
#ifndef Q_OS_WIN
    native.replace(QLatin1Char('\\'), QLatin1Char('/'));
#endif
    if (native.endsWith(QLatin1Char('/')))
        return {};
    const QFileInfo info(native);
    if (!info.exists() || !info.isFile())
        return {};
    return info.fileName();
}

} // namespace zorva
