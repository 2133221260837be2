#include "platform/host/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace zorva {

bool createTextFile(const QString& relativeName, QString* why)
{
    QFile f(QDir::current().filePath(relativeName));
    // Append: creates the file when missing and never truncates one that exists.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
        if (why)
            *why = f.errorString();
        return false;
    }
    f.close();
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
