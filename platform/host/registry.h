#pragma once
#include "platform/host/host.h"

#include <QByteArray>
#include <QHash>
#include <QString>

namespace zorva {

// A value as the registry stores it.
struct RegistryValue {
    quint32 type = RegSz;
    QByteArray data;
    static RegistryValue text(const QString& s);   // REG_SZ in the local 8-bit code page, ended by a code 0
    static RegistryValue number(qint32 n);         // REG_DWORD, least significant byte first
};

// An in-memory, read-only registry: keys under roots, named values, and the
// handles of open keys. Key paths and value names compare without regard to
// case, as the Windows registry compares them.
class RegistryView {
public:
    void set(quint32 root, const QString& keyPath, const QString& valueName, const RegistryValue& value);
    void removeKey(quint32 root, const QString& keyPath);
    void clear() { m_keys.clear(); }

    long open(quint32 root, const QString& keyPath, RegKey* key);
    long query(RegKey key, const QString& valueName, quint32* type, char* data, quint32* length) const;
    long close(RegKey key);
    int openKeys() const { return int(m_open.size()); }

private:
    static QString keyId(quint32 root, const QString& keyPath);
    QHash<QString, QHash<QString, RegistryValue>> m_keys;   // key id -> lower-case value name -> value
    QHash<RegKey, QString> m_open;                         // handle -> key id
    RegKey m_next = 0x100;
};

// Where the system-information program's path is kept, as Windows keeps it.
inline constexpr char SysInfoKey[] = "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO";
inline constexpr char SysInfoValue[] = "PATH";

// This desktop's system-information programs, best first, and the first of
// them found on PATH (empty when none is installed).
QStringList systemInfoPrograms();
QString findSystemInfoProgram();

// What the registry of this host holds: the system-information program's
// path, as a command line, where one is installed; nothing else.
void fillHostRegistry(RegistryView& view);

} // namespace zorva
