#include "platform/host/files.h"

#include <QDir>
#include <QFile>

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

} // namespace zorva
