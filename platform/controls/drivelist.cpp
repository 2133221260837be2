/*
 * Lists mounted volumes for the drive combo box. volumesFromMountInfo parses the kernel's mount
 * table, drops pseudo and system mounts and mounts of single files, sorts by mount point and makes
 * sure "/" is present. mountedVolumes adds labels from udev links, or falls back to QStorageInfo
 * when the table cannot be read. DriveList shows the list, keeps the chosen root in m_drive, and
 * raises Change only when the user picks a different root. m_filling marks index changes made by
 * the code itself so they raise nothing, and the list is re-read each time the popup opens.
 */
#include "platform/controls/drivelist.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStorageInfo>
#include <QAbstractItemView>
#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>

namespace zorva {

namespace {

// Kernel and helper file systems that hold no user files.
bool pseudoType(const QString& type)
{
    static const QStringList types = {
        "proc",
        "sysfs",
        "devtmpfs",
        "devpts",
        "cgroup",
        "cgroup2",
        "securityfs",
        "debugfs",
        "tracefs",
        "pstore",
        "bpf",
        "mqueue",
        "hugetlbfs",
        "configfs",
        "fusectl",
        "binfmt_misc",
        "autofs",
        "efivarfs",
        "nsfs",
        "rpc_pipefs",
        "selinuxfs",
        "rootfs",
        "ramfs",
        "nfsd",
        "fuse.gvfsd-fuse",
        "fuse.portal",
        "fuse.lxcfs",
        "overlayfs-lower",
        "devfs",
        "usbfs",
    };
    // Exact match on the mount's file system type.
    return types.contains(type);
}

bool under(const QString& path, const QString& folder)
{
    // The separator stops "/runner" from counting as under "/run".
    return path == folder || path.startsWith(folder + QLatin1Char('/'));
}

bool systemPlace(const QString& root, const QString& type)
{
    if (under(root, QStringLiteral("/proc")) || under(root, QStringLiteral("/sys")) || under(root, QStringLiteral("/dev")))
        return true;
    // /run is run-time state; removable media may still mount under /run/media.
    if (under(root, QStringLiteral("/run")) || under(root, QStringLiteral("/var/run")) || under(root, QStringLiteral("/var/lock")))
        return !(under(root, QStringLiteral("/run/media")) && type != QLatin1String("tmpfs"));
    return false;
}

// Mount points are written with \ooo escapes for blanks, tabs, newlines and backslashes.
QString unescape(const QByteArray& field)
{
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        // Only a backslash followed by three octal digits is decoded, so "My\040Disk" gives "My
        // Disk"; anything else is copied as it is.
        if (field[i] == '\\' && i + 3 < field.size()) {
            const QByteArray oct = field.mid(i + 1, 3);
            bool ok = false;
            const int v = oct.toInt(&ok, 8);
            if (ok && oct.size() == 3) {
                out += char(v);
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    // The bytes are joined before decoding as UTF-8, so names with non-ASCII characters survive.
    return QString::fromUtf8(out);
}

// Device -> label, from the links udev keeps.
QHash<QString, QString> labels()
{
    QHash<QString, QString> byDevice;
    QDirIterator it(QStringLiteral("/dev/disk/by-label"), QDir::Files | QDir::System);
    while (it.hasNext()) {
        it.next();
        QString name = it.fileName();
        // udev writes blanks in label names as "\x20"; no other escape is decoded.
        name.replace(QLatin1String("\\x20"), QLatin1String(" "));
        // The hash is keyed by the resolved device path, and the device field of each mount is
        // looked up against it.
        byDevice.insert(it.fileInfo().canonicalFilePath(), name);
    }
    return byDevice;
}

// Whether a mount's root is a file, from what the kernel already holds: a
// mount that does not answer (FUSE, NFS) is not asked, so it cannot stall
// the window.
bool mountedFile(const QString& root)
{
    struct statx st{};
    return ::statx(AT_FDCWD, QFile::encodeName(root).constData(), AT_STATX_DONT_SYNC | AT_NO_AUTOMOUNT | AT_SYMLINK_NOFOLLOW,
                   STATX_TYPE, &st)
        == 0
        && S_ISREG(st.stx_mode);
}

std::function<QList<Volume>()>& volumeSource()
{
    // Empty until setVolumeSource installs a source; while it is empty, the system's mounts are
    // read.
    static std::function<QList<Volume>()> source;
    return source;
}

} // namespace

QList<Volume> volumesFromMountInfo(const QByteArray& mountinfo)
{
    QList<Volume> found;
    for (const QByteArray& line : mountinfo.split('\n')) {
        // Field 4 is the mount point, and the file system type and device follow the "-"
        // separator. Optional fields come after field 5, so the separator is never before field 6.
        // A line with too few fields, including the empty last line, is skipped.
        const QList<QByteArray> f = line.simplified().split(' ');
        const qsizetype dash = f.indexOf("-");
        if (f.size() < 5 || dash < 6 || dash + 2 >= f.size())
            continue;
        Volume v;
        v.root = unescape(f[4]);
        v.type = QString::fromUtf8(f[dash + 1]);
        v.device = unescape(f[dash + 2]);
        if (v.root.isEmpty() || !v.root.startsWith(QLatin1Char('/')))
            continue;
        // A later mount on the same point hides the earlier one.
        found.erase(std::remove_if(found.begin(), found.end(), [&](const Volume& o) { return o.root == v.root; }),
                    found.end());
        // The earlier entry is removed first, so a pseudo or system mount over a real one hides
        // the real one too.
        if (pseudoType(v.type) || systemPlace(v.root, v.type))
            continue;
        found << v;
    }
    // Bind mounts of single files (a container's /etc/hosts) are no volumes.
    found.erase(std::remove_if(found.begin(), found.end(),
                               [](const Volume& v) { return v.root != QLatin1String("/") && mountedFile(v.root); }),
                found.end());
    // Sorting by root puts "/" first when present, because it is a prefix of every other root.
    // When it is absent, it is added with no type, device or label.
    std::sort(found.begin(), found.end(), [](const Volume& a, const Volume& b) { return a.root < b.root; });
    if (found.isEmpty() || found.first().root != QLatin1String("/"))
        found.prepend(Volume{QStringLiteral("/"), QString(), QString(), QString()});
    return found;
}

QList<Volume> mountedVolumes()
{
    QList<Volume> volumes;
    QFile f(QStringLiteral("/proc/self/mountinfo"));
    if (f.open(QIODevice::ReadOnly)) {
        volumes = volumesFromMountInfo(f.readAll());
    } else {
        // The fallback uses QStorageInfo's name as the label and reads no udev links.
        for (const QStorageInfo& s : QStorageInfo::mountedVolumes()) {
            if (s.isValid())
                volumes << Volume{s.rootPath(), QString::fromUtf8(s.fileSystemType()), QString::fromUtf8(s.device()), s.name()};
        }
        std::sort(volumes.begin(), volumes.end(), [](const Volume& a, const Volume& b) { return a.root < b.root; });
        if (volumes.isEmpty() || volumes.first().root != QLatin1String("/"))
            volumes.prepend(Volume{QStringLiteral("/"), QString(), QString(), QString()});
        return volumes;
    }
    const QHash<QString, QString> names = labels();
    for (Volume& v : volumes)
        v.label = names.value(v.device);
    return volumes;
}

int volumeHolding(const QList<Volume>& volumes, const QString& path)
{
    // Symlinks resolve to the volume they really lie on; a path that does not exist is only
    // cleaned.
    QString p = QFileInfo(path).canonicalFilePath();
    if (p.isEmpty())
        p = QDir::cleanPath(QDir(path).absolutePath());
    int best = -1;
    for (int i = 0; i < volumes.size(); ++i) {
        const QString& r = volumes[i].root;
        const bool holds = r == QLatin1String("/") || under(p, r);
        // The longest holding root wins: with "/", "/home" and "/home/ann/usb", a path under
        // /home/ann/usb picks the last one. "/" holds every path.
        if (holds && (best < 0 || r.size() > volumes[best].root.size()))
            best = i;
    }
    return best;
}

void DriveList::setVolumeSource(std::function<QList<Volume>()> source) { volumeSource() = std::move(source); }

DriveList::DriveList(QWidget* parent) : QComboBox(parent)
{
    setEditable(false);
    setAccessibleName(QStringLiteral("Drive"));
    connect(this, qOverload<int>(&QComboBox::activated), this, &DriveList::picked);
    // Keys change the selection without a popup: that is a pick too.
    connect(this, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int i) {
        // Arrow keys on the closed box change the index without sending activated, so this also
        // counts as a pick. m_filling keeps the code's own index changes out.
        if (!m_filling)
            picked(i);
    });
    fill(volumeSource() ? volumeSource()() : mountedVolumes());
    const int here = volumeHolding(m_volumes, QDir::currentPath());
    // The starting selection is the volume holding the current directory, and it raises no Change.
    m_filling = true;
    setCurrentIndex(here);
    m_filling = false;
    m_drive = drive();
}

QString DriveList::drive() const
{
    const int i = currentIndex();
    return i >= 0 && i < m_volumes.size() ? m_volumes[i].root : QString();
}

bool DriveList::setDrive(const QString& path)
{
    // Any path on a volume selects that volume; this choice by the program raises no Change.
    const int i = volumeHolding(m_volumes, path);
    if (i < 0)
        return false;
    m_filling = true;
    setCurrentIndex(i);
    m_filling = false;
    m_drive = drive();
    return true;
}

void DriveList::refresh()
{
    fill(volumeSource() ? volumeSource()() : mountedVolumes());
}

void DriveList::fill(const QList<Volume>& volumes)
{
    m_filling = true;
    m_volumes = volumes;
    clear();
    // A labelled volume shows as "/media/usb  [BACKUP]".
    for (const Volume& v : m_volumes)
        addItem(v.label.isEmpty() ? v.root : QStringLiteral("%1  [%2]").arg(v.root, v.label));
    // The earlier pick where it is still mounted, else the volume that holds it now.
    int keep = -1;
    for (int i = 0; i < m_volumes.size(); ++i)
        if (m_volumes[i].root == m_drive)
            keep = i;
    // If the earlier root is gone, the volume now holding that path is chosen. With no earlier
    // pick, nothing is selected.
    if (keep < 0 && !m_drive.isEmpty())
        keep = volumeHolding(m_volumes, m_drive);
    setCurrentIndex(keep);
    m_filling = false;
    // m_drive follows whatever is now selected, without raising Change.
    if (!m_drive.isEmpty())
        m_drive = drive();
}

void DriveList::picked(int index)
{
    // Choosing the root already held raises nothing.
    if (index < 0 || index >= m_volumes.size() || m_volumes[index].root == m_drive)
        return;
    m_drive = m_volumes[index].root;
    emit Change();
}

void DriveList::showPopup()
{
    // The list is re-read on each open, so media mounted since then appear.
    refresh();
    QComboBox::showPopup();
}

} // namespace zorva
