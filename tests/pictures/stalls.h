#pragma once
// Files that keep whoever touches them waiting: on a mount that does not
// answer, and behind a decoder that starts only when told to.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace stalls {

// A FUSE mount whose file system (this process) never answers, not even its
// start: a lookup, open or stat under it waits until release() cuts the
// connection, which fails them. Mounting needs root; mounted() says whether it worked.
class DeadMount {
public:
    DeadMount()
    {
        m_fuse = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
        if (m_fuse < 0 || !m_dir.isValid())
            return;
        const QByteArray options = "fd=" + QByteArray::number(m_fuse) + ",rootmode=40000,user_id="
            + QByteArray::number(::getuid()) + ",group_id=" + QByteArray::number(::getgid());
        m_mounted = ::mount("zorva-dead", QFile::encodeName(m_dir.path()).constData(), "fuse", MS_NOSUID | MS_NODEV,
                            options.constData())
            == 0;
        if (!m_mounted)
            release();
    }
    ~DeadMount()
    {
        release();
        if (m_mounted)
            ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
    }
    DeadMount(const DeadMount&) = delete;
    DeadMount& operator=(const DeadMount&) = delete;

    bool mounted() const { return m_mounted; }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }
    void release()
    {
        if (m_fuse >= 0)
            ::close(m_fuse);
        m_fuse = -1;
    }

private:
    QTemporaryDir m_dir;
    int m_fuse = -1;
    bool m_mounted = false;
};

// A folder of decoders that start only once go() is called: the decoders of
// `realDir` behind a gate.
class SlowDecoders {
public:
    explicit SlowDecoders(const QString& realDir)
    {
        for (const char* name : {"zorva-picture-decoder", "zorva-metafile-decoder"}) {
            const QString script = QStringLiteral("#!/bin/sh\nwhile [ ! -e '%1' ]; do sleep 0.02; done\nexec '%2/%3'\n")
                                       .arg(gate(), realDir, QLatin1String(name));
            QFile f(m_dir.filePath(QLatin1String(name)));
            if (f.open(QIODevice::WriteOnly))
                f.write(script.toUtf8());
            f.close();
            f.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
        }
    }
    QString path() const { return m_dir.path(); }
    void go()
    {
        QFile f(gate());
        f.open(QIODevice::WriteOnly);
    }

private:
    QString gate() const { return m_dir.filePath(QStringLiteral("go")); }
    QTemporaryDir m_dir;
};

} // namespace stalls
