#pragma once
#include <QComboBox>
#include <QList>
#include <QString>
#include <functional>

namespace zorva {

// One mounted volume that holds files.
struct Volume {
    QString root;     // its mount point, e.g. "/" or "/media/stick"
    QString type;     // file system type, e.g. "ext4"
    QString device;   // what is mounted, e.g. "/dev/sdb1"
    QString label;    // the volume's name where it has one, else empty
    bool operator==(const Volume&) const = default;
};

// The volumes of a mount table in /proc/self/mountinfo form that hold
// files: no pseudo file systems (proc, sysfs, cgroup ...), nothing under
// /proc, /sys or /dev, no run-time tmpfs under /run, no single-file bind
// mounts. "/" comes first (always there), the rest in path order; of
// mounts stacked on one point only the top one counts.
QList<Volume> volumesFromMountInfo(const QByteArray& mountinfo);

// The machine's volumes now: /proc/self/mountinfo, or Qt's list where it
// cannot be read.
QList<Volume> mountedVolumes();

// The volume of the list that holds path (the longest mount point that
// is one of its ancestors); -1 when none does.
int volumeHolding(const QList<Volume>& volumes, const QString& path);

// The drive list control: a drop-down list of the mounted volumes, the one
// holding the program's current directory selected at first. The list is
// read again each time it is opened, so volumes mounted meanwhile appear.
//
//   Drive   the selected volume's mount point ("/", "/media/stick"); give it
//           to a directory list's Path as it stands.
//   Change  raised when the user picks a different volume (mouse or keys);
//           never when the program sets Drive.
class DriveList : public QComboBox {
    Q_OBJECT
    Q_PROPERTY(QString Drive READ drive WRITE setDrive)
public:
    explicit DriveList(QWidget* parent = nullptr);

    QString drive() const;
    // Selects the volume that holds path (any file or folder on it); false,
    // and nothing changed, when no listed volume holds it.
    bool setDrive(const QString& path);

    // Reads the volumes again; the selection stays where it still exists.
    void refresh();
    QList<Volume> volumes() const { return m_volumes; }

    // Tests: where the volumes come from (mountedVolumes() when unset).
    static void setVolumeSource(std::function<QList<Volume>()> source);

signals:
    void Change();

protected:
    void showPopup() override;

private:
    void fill(const QList<Volume>& volumes);
    void picked(int index);
    QList<Volume> m_volumes;
    QString m_drive;
    bool m_filling = false;
};

} // namespace zorva
