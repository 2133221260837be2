// The drive list: which mounts are volumes, and the control's Drive and Change.
#include "fakehost.h"
#include "testmain.h"
#include "platform/controls/drivelist.h"

#include <QSignalSpy>
#include <QTemporaryDir>

using namespace zorva;

Q_DECLARE_METATYPE(QList<zorva::Volume>)

namespace {
// Builds one line in the kernel's mountinfo layout: mount ID, parent 1, device "0:id", root "/",
// the mount point, options, one optional field, the "-" separator, then type, source and super
// options. For example, mount(2, "/srv", "ext4", "/dev/sdb1") gives "2 1 0:2 / /srv rw,relatime
// shared:1 - ext4 /dev/sdb1 rw\n".
QByteArray mount(int id, const char* point, const char* type, const char* device)
{
    return QByteArray::number(id) + " 1 0:" + QByteArray::number(id) + " / " + point + " rw,relatime shared:1 - "
        + type + " " + device + " rw\n";
}
// Reduces volumes to their roots, in order, so results compare as a plain string list.
QStringList roots(const QList<Volume>& v)
{
    QStringList r;
    for (const Volume& x : v)
        r << x.root;
    return r;
}
} // namespace

class TestDriveList : public QObject {
    Q_OBJECT
private slots:
    void volumesFromMountInfo_data()
    {
        QTest::addColumn<QByteArray>("table");
        QTest::addColumn<QStringList>("roots");
        // Kernel and runtime filesystems that no row expects to see listed. Some of them are
        // tmpfs, like the "/tmp" mount in the desktop row that is kept.
        const QByteArray pseudo = mount(2, "/proc", "proc", "proc") + mount(3, "/sys", "sysfs", "sysfs")
            + mount(4, "/dev", "devtmpfs", "udev") + mount(5, "/dev/shm", "tmpfs", "tmpfs")
            + mount(6, "/sys/fs/cgroup", "cgroup2", "cgroup2") + mount(7, "/run", "tmpfs", "tmpfs")
            + mount(8, "/run/user/1000", "tmpfs", "tmpfs") + mount(9, "/run/user/1000/gvfs", "fuse.gvfsd-fuse", "gvfsd-fuse")
            + mount(10, "/proc/sys/fs/binfmt_misc", "autofs", "systemd-1");
        // The expected roots are "/" first and then the rest in text order, which is why
        // "/run/media/..." comes before "/tmp" even though /tmp is mounted earlier. "/tmp" is kept
        // while the tmpfs mounts under /dev and /run are dropped, so the type alone does not
        // decide.
        QTest::newRow("desktop") << mount(1, "/", "ext4", "/dev/sda2") + pseudo + mount(11, "/boot/efi", "vfat", "/dev/sda1")
                + mount(12, "/home", "ext4", "/dev/sda3") + mount(13, "/tmp", "tmpfs", "tmpfs")
                + mount(14, "/run/media/ann/STICK", "vfat", "/dev/sdb1")
                                 << QStringList{"/", "/boot/efi", "/home", "/run/media/ann/STICK", "/tmp"};
        QTest::newRow("container root on overlay") << mount(1, "/", "overlay", "overlay") + pseudo + mount(11, "/work", "ext4", "/dev/vda")
                                                   << QStringList{"/", "/work"};
        // "/" is listed first even when the table has no line for it.
        QTest::newRow("no root line: root still first") << mount(11, "/data", "xfs", "/dev/sdc1") << QStringList{"/", "/data"};
        // Mountinfo writes a blank in a path as the octal escape \040, and the parser turns it
        // back into a space.
        QTest::newRow("blank in a mount point") << mount(1, "/", "ext4", "/dev/sda2") + mount(2, "/media/My\\040Disk", "ntfs3", "/dev/sdb1")
                                                << QStringList{"/", "/media/My Disk"};
        // Two mounts on the same point give one entry.
        QTest::newRow("stacked mounts count once") << mount(1, "/", "ext4", "/dev/sda2") + mount(2, "/mnt", "ext4", "/dev/sdb1")
                + mount(3, "/mnt", "btrfs", "/dev/sdc1")
                                                   << QStringList{"/", "/mnt"};
        // When an automount type is mounted over an ext4 mount at the same point, no entry is kept
        // for that point.
        QTest::newRow("pseudo mount over a volume hides it") << mount(1, "/", "ext4", "/dev/sda2") + mount(2, "/mnt", "ext4", "/dev/sdb1")
                + mount(3, "/mnt", "autofs", "systemd-1")
                                                             << QStringList{"/"};
        // Lines that do not fit the layout, including an empty one and one with only three fields,
        // are skipped without stopping the parse.
        QTest::newRow("garbage lines skipped") << QByteArray("\nnonsense\n1 2 3\n") + mount(2, "/srv", "ext4", "/dev/sdb1")
                                               << QStringList{"/", "/srv"};
    }
    void volumesFromMountInfo()
    {
        QFETCH(QByteArray, table);
        QFETCH(QStringList, roots);
        QCOMPARE(::roots(zorva::volumesFromMountInfo(table)), roots);
    }

    // The test binds a regular file and a folder on the same table. Only the folder is listed, and
    // its type and device come from its own line.
    void fileBindMountsAreNoVolumes()
    {
        QTemporaryDir dir;
        QFile f(dir.filePath("hosts"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        const QByteArray table = mount(1, "/", "ext4", "/dev/vda") + mount(2, f.fileName().toUtf8(), "ext4", "/dev/vda")
            + mount(3, dir.path().toUtf8(), "ext4", "/dev/vdb");
        QCOMPARE(roots(zorva::volumesFromMountInfo(table)), (QStringList{"/", dir.path()}));
        QCOMPARE(zorva::volumesFromMountInfo(table).at(1).type, QStringLiteral("ext4"));
        QCOMPARE(zorva::volumesFromMountInfo(table).at(1).device, QStringLiteral("/dev/vdb"));
    }

    // Reads the real mount table. Only checks that hold on any machine are made: the list is not
    // empty, "/" comes first, and nothing lies under /proc or /sys.
    void thisMachineHasRootFirst()
    {
        const QList<Volume> v = mountedVolumes();
        QVERIFY(!v.isEmpty());
        QCOMPARE(v.first().root, QStringLiteral("/"));
        for (const Volume& x : v)
            QVERIFY2(!x.root.startsWith("/proc") && !x.root.startsWith("/sys"), qPrintable(x.root));
    }

    // The expected root is the deepest one that equals the path or is a whole-segment prefix of
    // it.
    void volumeHolding_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("root");
        QTest::newRow("root itself") << "/" << "/";
        QTest::newRow("file on root") << "/etc/passwd" << "/";
        QTest::newRow("mount point") << "/home" << "/home";
        QTest::newRow("below a mount") << "/home/ann/a.txt" << "/home";
        QTest::newRow("deepest mount wins") << "/home/ann/usb/x" << "/home/ann/usb";
        // "/homework" shares five characters with "/home" but is a different folder, so only "/"
        // holds it.
        QTest::newRow("same prefix, other folder") << "/homework" << "/";
        // Dot segments are resolved before matching: two ".." steps up from "/home/<x>" give
        // "/etc", which "/" holds.
        QTest::newRow("dot segments") << "/home/ann/../../etc" << "/";
    }
    void volumeHolding()
    {
        QFETCH(QString, path);
        QFETCH(QString, root);
        // The fourth field of the third volume appears in brackets in the list's item text (see
        // the control test).
        const QList<Volume> v{{"/", "ext4", "a", ""}, {"/home", "ext4", "b", ""}, {"/home/ann/usb", "vfat", "c", "USB"}};
        const int i = zorva::volumeHolding(v, path);
        QVERIFY(i >= 0);
        QCOMPARE(v[i].root, root);
    }

    // setVolumeSource replaces the reading of the mount table with a lambda over `current`, so
    // volumes can be added and removed during the test.
    void control()
    {
        QTemporaryDir dir;
        const QList<Volume> vols{{"/", "ext4", "/dev/sda2", ""}, {dir.path(), "tmpfs", "tmpfs", ""}, {"/zz-stick", "vfat", "/dev/sdb1", "STICK"}};
        QList<Volume> current = vols;
        DriveList::setVolumeSource([&] { return current; });
        const QString cwd = QDir::currentPath();
        // The working directory is moved into `dir` only while the list is built, so the list
        // starts on the volume holding it; it is set back right after.
        QVERIFY(QDir::setCurrent(dir.path()));
        DriveList list;
        QDir::setCurrent(cwd);
        DriveList::setVolumeSource({});

        // The program's current volume is selected; items read as the user sees them.
        QCOMPARE(list.drive(), dir.path());
        QCOMPARE(list.property("Drive").toString(), dir.path());
        QCOMPARE(list.itemText(2), QStringLiteral("/zz-stick  [STICK]"));
        QSignalSpy change(&list, &DriveList::Change);

        // Setting Drive by program raises nothing.
        QVERIFY(list.setDrive("/etc"));
        QCOMPARE(list.drive(), QStringLiteral("/"));
        QCOMPARE(change.count(), 0);

        // A key press is a pick: one Change, Drive already the new volume.
        list.setFocus();
        QString seen;
        connect(&list, &DriveList::Change, &list, [&] { seen = list.drive(); });
        // Down moves from index 0 ("/") to index 1. The lambda connected above runs inside Change
        // and already sees the new Drive.
        QTest::keyClick(&list, Qt::Key_Down);
        QCOMPARE(change.count(), 1);
        QCOMPARE(seen, dir.path());

        // Picking the selected one again is no change.
        emit list.activated(list.currentIndex());
        QCOMPARE(change.count(), 1);
        // Unlike setDrive, changing the index by program raises Change here.
        list.setCurrentIndex(2);
        QCOMPARE(change.count(), 2);
        QCOMPARE(list.drive(), QStringLiteral("/zz-stick"));

        // Reading the list again: the pick stays; when its volume went away,
        // the one that now holds that place is selected, quietly.
        DriveList::setVolumeSource([&] { return current; });
        // A refresh rereads the source. The picked volume still exists, so it stays selected.
        list.refresh();
        QCOMPARE(list.drive(), QStringLiteral("/zz-stick"));
        current.removeLast();
        // With "/zz-stick" gone, the list has two items and "/" now holds that path. It is
        // selected without raising Change, as the count staying at 2 shows.
        list.refresh();
        DriveList::setVolumeSource({});
        QCOMPARE(list.count(), 2);
        QCOMPARE(list.drive(), QStringLiteral("/"));
        QCOMPARE(change.count(), 2);
    }
};

ZORVA_TEST_MAIN(TestDriveList, "Zorva Homescape", 11, 10, 8050)
#include "tst_drivelist.moc"
