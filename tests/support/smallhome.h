#pragma once
// A home folder on a file system of its own, of the given size, read-only if
// asked, for as long as it lives; where root may mount one (ok() says). HOME
// and XDG_CONFIG_HOME point there meanwhile.
#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <sys/mount.h>
#include <unistd.h>

namespace zorva::test {

class SmallHome {
public:
    explicit SmallHome(const QByteArray& size, bool readOnly = false)
        : m_oldHome(qgetenv("HOME")), m_oldConfig(qgetenv("XDG_CONFIG_HOME"))
    {
        m_ok = ::getuid() == 0
            && ::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", readOnly ? MS_RDONLY : 0,
                       ("size=" + size).constData())
                == 0;
        qputenv("HOME", QFile::encodeName(m_dir.path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.filePath(".config")));
    }
    ~SmallHome()
    {
        qputenv("HOME", m_oldHome);
        qputenv("XDG_CONFIG_HOME", m_oldConfig);
        if (m_ok)
            ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
    }
    SmallHome(const SmallHome&) = delete;
    SmallHome& operator=(const SmallHome&) = delete;
    bool ok() const { return m_ok; }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QByteArray m_oldHome, m_oldConfig;
    bool m_ok = false;
};

} // namespace zorva::test
