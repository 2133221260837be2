#pragma once
// Permission checks mean nothing to root: while one of these lives, a test
// run as root acts as the unprivileged user "nobody" (it gets root back
// afterwards). For an ordinary user it changes nothing.
#include <QDir>
#include <QFile>
#include <sys/stat.h>
#include <unistd.h>

namespace zorva::test {

class AsUser {
public:
    static constexpr uid_t Nobody = 65534;
    AsUser()
    {
        if (::geteuid() == 0) {
            m_was = true;
            if (::setegid(Nobody) != 0 || ::seteuid(Nobody) != 0)
                qFatal("cannot act as nobody");
        }
    }
    ~AsUser()
    {
        if (m_was && (::seteuid(0) != 0 || ::setegid(0) != 0))
            qFatal("cannot get root back");
    }
    AsUser(const AsUser&) = delete;
    AsUser& operator=(const AsUser&) = delete;
private:
    bool m_was = false;
};

// Lets "nobody" into a folder the test made (temporary folders are the owner's alone).
inline void openToAll(const QString& path, mode_t mode = 0755)
{
    ::chmod(QFile::encodeName(path).constData(), mode);
}

} // namespace zorva::test
