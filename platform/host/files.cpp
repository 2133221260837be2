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
    auto fail = [why](const QString& reason) {
        if (why)
            *why = reason;
        return false;
    };
    // Folders, FIFOs and devices are never opened: opening some has effects.
    struct stat st{};
    if (::stat(path.constData(), &st) == 0 && !S_ISREG(st.st_mode))
        return fail(QStringLiteral("It is not a regular file."));
    // An existing file is opened as it is (through a link too); append never
    // truncates it. Non-blocking, so that a FIFO of that name cannot hold the
    // program up.
    constexpr int Flags = O_WRONLY | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int fd = ::open(path.constData(), Flags);
    if (fd < 0 && errno == ENOENT) {
        // Only a name that is not there at all is created: O_EXCL refuses a
        // link, so a link to nowhere never makes a file where it points.
        fd = ::open(path.constData(), Flags | O_CREAT | O_EXCL, 0666);
        if (fd < 0 && errno == EEXIST) {
            struct stat lst{};
            if (::lstat(path.constData(), &lst) == 0 && S_ISLNK(lst.st_mode) && ::stat(path.constData(), &st) != 0)
                return fail(QStringLiteral("It is a link to a file that does not exist."));
            // Made by someone else meanwhile: open what is there now.
            fd = ::open(path.constData(), Flags);
        }
    }
    if (fd < 0) {
        const int err = errno;
        return fail(err == EISDIR || err == ENXIO ? QStringLiteral("It is not a regular file.")
                                                  : QString::fromLocal8Bit(std::strerror(err)));
    }
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    if (!regular)
        return fail(QStringLiteral("It is not a regular file."));
    return true;
}

QString hostPath(const QString& path)
{
    QString native = path;
#ifndef Q_OS_WIN
    native.replace(QLatin1Char('\\'), QLatin1Char('/'));
#endif
    return native;
}

QString findFile(const QString& path)
{
    if (path.isEmpty())
        return {};
    const QString native = hostPath(path);
    if (native.endsWith(QLatin1Char('/')))
        return {};
    const QFileInfo info(native);
    if (!info.exists() || !info.isFile())
        return {};
    return info.fileName();
}

} // namespace zorva
