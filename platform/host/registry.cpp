#include "platform/host/registry.h"
#include "platform/host/commands.h"

#include <QStandardPaths>
#include <QtEndian>
#include <cstring>

namespace zorva {

RegistryValue RegistryValue::text(const QString& s)
{
    QByteArray bytes = s.toLocal8Bit();
    bytes.append('\0');
    return {RegSz, bytes};
}

RegistryValue RegistryValue::number(qint32 n)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian(n, bytes.data());
    return {RegDword, bytes};
}

QString RegistryView::keyId(quint32 root, const QString& keyPath)
{
    // "A\B", "a\b\" and "\A\B" name the same key.
    QString path = keyPath.toLower();
    while (path.startsWith(QLatin1Char('\\')))
        path.remove(0, 1);
    while (path.endsWith(QLatin1Char('\\')))
        path.chop(1);
    return QString::number(root, 16) + QLatin1Char(':') + path;
}

void RegistryView::set(quint32 root, const QString& keyPath, const QString& valueName, const RegistryValue& value)
{
    m_keys[keyId(root, keyPath)].insert(valueName.toLower(), value);
}

void RegistryView::removeKey(quint32 root, const QString& keyPath)
{
    m_keys.remove(keyId(root, keyPath));
}

long RegistryView::open(quint32 root, const QString& keyPath, RegKey* key)
{
    if (!key)
        return RegInvalidHandle;
    *key = 0;
    const QString id = keyId(root, keyPath);
    if (!m_keys.contains(id))
        return RegFileNotFound;
    *key = m_next++;
    m_open.insert(*key, id);
    return RegOk;
}

long RegistryView::query(RegKey key, const QString& valueName, quint32* type, char* data, quint32* length) const
{
    const auto k = m_open.constFind(key);
    if (k == m_open.constEnd())
        return RegInvalidHandle;
    const auto& values = m_keys.value(*k);
    const auto v = values.constFind(valueName.toLower());
    if (v == values.constEnd())
        return RegFileNotFound;
    if (type)
        *type = v->type;
    if (!length)
        return data ? RegInvalidHandle : RegOk;
    const auto size = quint32(v->data.size());
    if (data && size > *length) {
        *length = size;
        return RegMoreData;
    }
    if (data && size > 0)
        std::memcpy(data, v->data.constData(), size);
    *length = size;
    return RegOk;
}

long RegistryView::close(RegKey key)
{
    return m_open.remove(key) ? RegOk : RegInvalidHandle;
}

QStringList systemInfoPrograms()
{
    return {QStringLiteral("hardinfo"), QStringLiteral("hardinfo2"), QStringLiteral("kinfocenter"),
            QStringLiteral("gnome-system-monitor"), QStringLiteral("mate-system-monitor")};
}

QString findSystemInfoProgram()
{
    // A folder whose name holds a double quote cannot be named in a command
    // line: it is passed over, not allowed to hide one later on PATH.
    // Without PATH, Qt's own default is searched.
    const QByteArray path = qgetenv("PATH");
    QStringList folders = QString::fromLocal8Bit(path).split(QLatin1Char(':'), Qt::SkipEmptyParts);
    folders.removeIf([](const QString& folder) { return folder.contains(QLatin1Char('"')); });
    if (!path.isNull() && folders.isEmpty())
        return {};
    for (const QString& name : systemInfoPrograms()) {
        const QString found = QStandardPaths::findExecutable(name, folders);
        if (!found.isEmpty())
            return found;
    }
    return {};
}

void fillHostRegistry(RegistryView& view)
{
    view.clear();
    // The value is launched as a command line: quoted, a folder on PATH
    // with a blank in its name cannot split it into another program.
    const QString command = programCommandLine(findSystemInfoProgram());
    if (!command.isEmpty())
        view.set(HKeyLocalMachine, QString::fromLatin1(SysInfoKey), QString::fromLatin1(SysInfoValue), RegistryValue::text(command));
}

} // namespace zorva
