// The platform's picture loader and open-file dialog, as the viewer uses them.
#include "fakehost.h"
#include "testmain.h"
#include "testpictures.h"
#include "colourpictures.h"
#include "emfplusfiles.h"
#include "jpegwriter.h"
#include "metafiles.h"
#include "stalls.h"
#include "platform/controls/commondialog.h"
#include "platform/pictures/drawing.h"
#include "platform/zorva.h"

#include <QPainter>

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include "decoders/protocol/fdpass.h"
#include "decoders/protocol/wire.h"

#include <climits>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using namespace zorva;
using namespace testpictures;

namespace {

// Peak resident memory in MB: of this process, and of the largest decoder it ran.
double selfPeakMB()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024.0;
}
double childPeakMB()
{
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return u.ru_maxrss / 1024.0;
}

// Threads of this process.
int threadCount()
{
    return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

// Children of this process that have ended and were never reaped.
QStringList zombieChildren()
{
    QStringList out;
    const QString self = QString::number(::getpid());
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        // pid (name) state ppid ...: the name may hold spaces and brackets.
        const QByteArray stat = f.readAll();
        const QList<QByteArray> rest = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        if (rest.size() > 1 && rest[0] == "Z" && rest[1] == self.toLatin1())
            out << pid;
    }
    return out;
}

// The size the viewer draws a picture of this natural size at: fitted into its area.
QSize drawnSize(QSize natural)
{
    const QSize area(485, 397);
    return natural.width() <= area.width() && natural.height() <= area.height()
        ? natural
        : natural.scaled(area, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

bool near(QColor a, QColor b, int tolerance)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
        && qAbs(a.blue() - b.blue()) <= tolerance && qAbs(a.alpha() - b.alpha()) <= tolerance;
}

// A picture as it shows on the viewer's grey.
QColor shownAt(const QImage& img, int x, int y)
{
    QImage one(1, 1, QImage::Format_RGB32);
    one.fill(QColor(0xE0, 0xE0, 0xE0));
    QPainter p(&one);
    p.drawImage(QPoint(0, 0), img, QRect(x, y, 1, 1));
    p.end();
    return one.pixelColor(0, 0);
}

// This process's picture (or metafile) decoders that have not ended, by pid.
QList<int> runningDecoders(const QByteArray& comm = "(zorva-picture-d")
{
    QList<int> found;
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList({QStringLiteral("[0-9]*")}, QDir::Dirs);
    for (const QString& pid : pids) {
        QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        // pid (comm) state ppid ...
        const QByteArray stat = f.readAll();
        const int close = stat.lastIndexOf(')');
        const QList<QByteArray> rest = stat.mid(close + 2).split(' ');
        if (stat.contains(comm) && rest.size() > 1 && rest[0] != "Z" && rest[1].toInt() == getpid())
            found << pid.toInt();
    }
    return found;
}

// Talks to a decoder as the loader does: sends the header and, if given, a
// descriptor; returns the fault it answers, or -1 when it ends without one.
int askDecoder(quint64 length, int fd)
{
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0)
        return -2;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, sv[1], 0);
    const QByteArray exe = QByteArray(ZORVA_DECODER_DIR) + "/zorva-picture-decoder";
    char* argv[] = {const_cast<char*>("zorva-picture-decoder"), nullptr};
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, exe.constData(), &fa, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&fa);
    close(sv[1]);
    if (rc != 0)
        return -2;
    const wire::FileHeader head{wire::Magic, 0, length};
    int answer = -2;
    if (fdpass::send(sv[0], &head, sizeof head, fd) == ssize_t(sizeof head)) {
        wire::ProbeReply reply{};
        pollfd pfd{sv[0], POLLIN, 0};
        if (poll(&pfd, 1, 10000) == 1) {
            const ssize_t got = recv(sv[0], &reply, sizeof reply, MSG_WAITALL);
            answer = got == ssize_t(sizeof reply) && reply.magic == wire::Magic ? reply.fault : -1;
        }
    }
    close(sv[0]);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return answer;
}

} // namespace

Q_DECLARE_METATYPE(zorva::ScaleUnit)
Q_DECLARE_METATYPE(zorva::PictureFault)

namespace {
// A point of a picture as fractions of its size, and the colour shown there
// (invalid: the viewer's grey, nothing drawn).
struct Spot {
    QPointF at;
    QColor colour;
};
} // namespace
Q_DECLARE_METATYPE(QList<Spot>)
Q_DECLARE_METATYPE(QList<QPointF>)

class TestPicture : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString path(const QString& name) const { return m_dir.filePath(name); }

    QString saved(const QString& name, const QImage& img, const char* fmt, int quality = -1)
    {
        const QString p = path(name);
        if (!img.save(p, fmt, quality))
            qFatal("cannot write %s", qPrintable(p));
        return p;
    }

private slots:
    void initTestCase() { setPictureDecoderDir(QStringLiteral(ZORVA_DECODER_DIR)); }
    void scaling_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<ScaleUnit>("from");
        QTest::addColumn<ScaleUnit>("to");
        QTest::addColumn<double>("expected");
        QTest::newRow("4 pixels in twips") << 4.0 << ScaleUnit::Pixels << ScaleUnit::Twips << 60.0;
        QTest::newRow("twips in pixels") << 7275.0 << ScaleUnit::Twips << ScaleUnit::Pixels << 485.0;
        QTest::newRow("an inch of HiMetric in twips") << 2540.0 << ScaleUnit::HiMetric << ScaleUnit::Twips << 1440.0;
        QTest::newRow("an inch of twips in HiMetric") << 1440.0 << ScaleUnit::Twips << ScaleUnit::HiMetric << 2540.0;
        QTest::newRow("HiMetric in pixels") << 2540.0 << ScaleUnit::HiMetric << ScaleUnit::Pixels << 96.0;
        QTest::newRow("same unit") << 123.25 << ScaleUnit::Twips << ScaleUnit::Twips << 123.25;
    }
    void scaling()
    {
        QFETCH(double, value);
        QFETCH(ScaleUnit, from);
        QFETCH(ScaleUnit, to);
        QFETCH(double, expected);
        QCOMPARE(scaleX(value, from, to), float(expected));
        QCOMPARE(scaleY(value, from, to), float(expected));
    }

    void scalingIsSinglePrecision()
    {
        // 12832 HiMetric is 7274.834645669... twips; the era's ScaleX gave a Single.
        const double exact = 12832.0 * 1440.0 / 2540.0;
        const float got = scaleX(12832, ScaleUnit::HiMetric, ScaleUnit::Twips);
        QCOMPARE(got, float(exact));
        QVERIFY(double(got) != exact);
    }

    void loadsEachKind_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<qint32>("himetricWidth");
        QTest::addColumn<qint32>("himetricHeight");
        const QImage img = solid(300, 200, Qt::red);
        // 300 pixels at 96 per inch are 7937.5 HiMetric, rounded as the era did.
        QTest::newRow("png") << saved("a.png", img, "png") << QByteArray("png") << QSize(300, 200) << 7938 << 5292;
        QTest::newRow("bmp") << saved("a.bmp", img, "bmp") << QByteArray("bmp") << QSize(300, 200) << 7938 << 5292;
        QTest::newRow("jpeg") << saved("a.jpg", img, "jpeg") << QByteArray("jpeg") << QSize(300, 200) << 7938 << 5292;
        QTest::newRow("icon") << saved("a.ico", solid(32, 32, Qt::red), "ico") << QByteArray("ico") << QSize(32, 32) << 847 << 847;
        const QString gif = path("a.gif");
        writeFile(gif, solidGif(30, 20, Qt::red));
        QTest::newRow("gif") << gif << QByteArray("gif") << QSize(30, 20) << 794 << 529;
        // What a file is comes from its content, not its name.
        QTest::newRow("png named .jpg") << saved("png.jpg", img, "png") << QByteArray("png") << QSize(300, 200) << 7938 << 5292;
    }
    void loadsEachKind()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, format);
        QFETCH(QSize, size);
        QFETCH(qint32, himetricWidth);
        QFETCH(qint32, himetricHeight);
        PictureFault fault = PictureFault::Damaged;
        Picture p = loadPicture(file, &fault);
        QCOMPARE(fault, PictureFault::None);
        QCOMPARE(p.format(), format);
        QCOMPARE(p.pixelSize(), size);
        QCOMPARE(p.width(), himetricWidth);
        QCOMPARE(p.height(), himetricHeight);
        QVERIFY(p.image().isNull());   // nothing decoded yet
        QCOMPARE(p.prepare(size), PictureFault::None);
        QCOMPARE(p.image().size(), size);
        const QColor c = p.image().pixelColor(size.width() / 2, size.height() / 2);
        QVERIFY2(c.red() > 240 && c.green() < 16 && c.blue() < 16, qPrintable(c.name()));
    }

    void emptyPathIsEmptyPicture()
    {
        PictureFault fault = PictureFault::Damaged;
        const Picture p = loadPicture(QString(), &fault);
        QCOMPARE(fault, PictureFault::None);
        QVERIFY(p.isNull());
        QCOMPARE(p.width(), 0);
        QCOMPARE(p.height(), 0);
    }

    void refusesBadFiles_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<PictureFault>("fault");
        const QByteArray jpeg = [&] {
            QImage img = solid(64, 48, Qt::blue);
            return readFile(saved("cut-source.jpg", img, "jpeg"));
        }();
        const QByteArray png = readFile(saved("cut-source.png", solid(64, 48, Qt::blue), "png"));
        const QByteArray bmp = readFile(saved("cut-source.bmp", solid(64, 48, Qt::blue), "bmp"));
        const QByteArray gif = solidGif(64, 48, Qt::blue);
        auto file = [&](const char* name, const QByteArray& data) {
            writeFile(path(name), data);
            return path(name);
        };
        QTest::newRow("missing") << path("nothing-here.png") << PictureFault::Unreadable;
        QTest::newRow("a folder") << m_dir.path() << PictureFault::Unreadable;
        QTest::newRow("empty") << file("empty.bmp", {}) << PictureFault::NotAPicture;
        QTest::newRow("text") << file("notes.jpg", "These are not the pixels you are looking for.\n") << PictureFault::NotAPicture;
        QTest::newRow("jpeg cut in its data") << file("cut.jpg", jpeg.left(jpeg.size() * 3 / 4)) << PictureFault::Damaged;
        QTest::newRow("jpeg cut in its header") << file("cut-head.jpg", jpeg.left(40)) << PictureFault::Damaged;
        QTest::newRow("png cut") << file("cut.png", png.left(png.size() / 2)) << PictureFault::Damaged;
        QTest::newRow("bmp cut") << file("cut.bmp", bmp.left(bmp.size() / 2)) << PictureFault::Damaged;
        QTest::newRow("gif cut") << file("cut.gif", gif.left(gif.size() / 2)) << PictureFault::Damaged;
        QTest::newRow("png claiming 50000 x 50000") << file("bomb.png", pngClaiming(50000, 50000)) << PictureFault::TooLarge;
        QTest::newRow("bmp claiming 50000 x 50000") << file("bomb.bmp", bmpClaiming(50000, 50000)) << PictureFault::TooLarge;
        QTest::newRow("jpeg claiming 50000 x 50000") << file("bomb.jpg", jpegClaiming(jpeg, 50000, 50000)) << PictureFault::TooLarge;
        // Decoded whole, this PNG would need more than the decoder may take.
        QTest::newRow("png needing 400 MB") << file("big.png", pngClaiming(10000, 10000)) << PictureFault::TooLarge;
    }
    void refusesBadFiles()
    {
        QFETCH(QString, file);
        QFETCH(PictureFault, fault);
        PictureFault got = PictureFault::None;
        Picture p = loadPicture(file, &got);
        if (got == PictureFault::None)
            got = p.prepare(p.pixelSize());   // some faults only show when decoding
        QCOMPARE(got, fault);
    }

    void acceptsWhatDecodersAccept_data()
    {
        QTest::addColumn<QByteArray>("data");
        const QByteArray jpeg = readFile(saved("whole.jpg", solid(64, 48, Qt::blue), "jpeg"));
        QByteArray gif = solidGif(64, 48, Qt::blue);
        // Cameras append data after the end of the picture.
        QTest::newRow("jpeg with data after its end") << jpeg + QByteArray(5000, 'x');
        // Some writers leave out the GIF trailer.
        gif.chop(1);
        QTest::newRow("gif without trailer") << gif;
    }
    void acceptsWhatDecodersAccept()
    {
        QFETCH(QByteArray, data);
        const QString file = path(QStringLiteral("accepted-%1").arg(QTest::currentDataTag()));
        writeFile(file, data);
        PictureFault fault = PictureFault::Damaged;
        Picture p = loadPicture(file, &fault);
        QCOMPARE(fault, PictureFault::None);
        QCOMPARE(p.prepare(p.pixelSize()), PictureFault::None);
        QCOMPARE(p.image().size(), QSize(64, 48));
    }

    // Files made to break a loader. Each gives a message or a picture, never a
    // crash, a hang or a decoder above its budget.
    void hostileFiles_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<PictureFault>("fault");
        const QByteArray jpeg = readFile(saved("hostile-source.jpg", solid(64, 48, Qt::blue), "jpeg"));
        QTest::newRow("png of 73 bytes claiming 2147483647 x 2147483647")
            << pngClaiming(INT_MAX, INT_MAX) << PictureFault::TooLarge;
        QTest::newRow("bmp of 54 bytes claiming INT_MAX x INT_MIN") << bmpClaiming(INT_MAX, INT_MIN) << PictureFault::Damaged;
        QTest::newRow("bmp claiming INT_MIN x 1") << bmpClaiming(INT_MIN, 1) << PictureFault::Damaged;
        QTest::newRow("progressive grey jpeg claiming 65500 x 3800")
            << jpegClaiming(jpegOf(64, 48, JpegKind::Grey, true), 65500, 3800) << PictureFault::TooLarge;
        QTest::newRow("progressive 4:4:4 jpeg claiming 65500 x 3800")
            << jpegClaiming(jpegOf(64, 48, JpegKind::Ycc444, true), 65500, 3800) << PictureFault::TooLarge;
        QTest::newRow("progressive CMYK jpeg claiming 65500 x 3800")
            << jpegClaiming(jpegOf(64, 48, JpegKind::Cmyk, true), 65500, 3800) << PictureFault::TooLarge;
        QTest::newRow("baseline jpeg claiming 65500 x 3800") << jpegClaiming(jpeg, 65500, 3800) << PictureFault::Damaged;
        QTest::newRow("png claiming 50000 x 50000 with no pixels") << pngClaiming(50000, 50000) << PictureFault::Damaged;
        QTest::newRow("icon wrapping a png claiming 2147483647 x 2147483647")
            << icon({pngClaiming(INT_MAX, INT_MAX)}, {QSize(256, 256)}) << PictureFault::TooLarge;
        QTest::newRow("icon whose entry lies outside the file")
            << icon({QByteArray()}, {QSize(32, 32)}).append(QByteArray(4, 'x')) << PictureFault::Damaged;
        QByteArray gif = solidGif(8, 8, Qt::red);
        qToLittleEndian<quint16>(65535, gif.data() + 6);
        qToLittleEndian<quint16>(65535, gif.data() + 8);
        QTest::newRow("gif screen of 65535 x 65535 around an 8 x 8 picture") << gif << PictureFault::None;
        QByteArray wideFrame = solidGif(8, 8, Qt::red);
        const qsizetype desc = wideFrame.indexOf(char(0x2C), 13 + 12);
        qToLittleEndian<quint16>(65535, wideFrame.data() + desc + 5);
        qToLittleEndian<quint16>(65535, wideFrame.data() + desc + 7);
        QTest::newRow("gif frame claiming 65535 x 65535 with 8 x 8 of data") << wideFrame << PictureFault::Damaged;
        // A valid picture of a billion empty pixels in a few hundred bytes:
        // decoded at an eighth of its size, row by row, within the budget.
        QTest::newRow("arithmetic-coded jpeg claiming 16400 x 65299")
            << jpegClaiming(jpegOf(64, 48, JpegKind::Ycc444, false, {.arithmetic = true}), 16400, 65299) << PictureFault::None;
        // Found by the fuzzer (signed here, as the loader wants): a header whose
        // description runs past the file, which the converter read to a NUL.
        // The overread itself shows under AddressSanitizer in the fuzz corpus.
        QTest::newRow("emf of 222 bytes whose description runs past its end")
            << QByteArray::fromHex("01000000580000000000000000000000c7000000630000000000000000000000270000000c00000020454d4652000000"
                                   "6800000001000000a8fdffff00000000de00000000000000bc020000000000000000000041007200690061006c000000"
                                   "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
                                   "ffffffffffffffff00004d544d0000004d004dffffff444648534d696e63686f2d573300580200005802000058020000"
                                   "580200000e00000014000000000000000000003a00000000000010000000")
            << PictureFault::Damaged;
        // Found by the fuzzer: a record size in the header that libwmf once allocated as given.
        QTest::newRow("wmf of 142 bytes whose header claims a 3.9 GB record")
            << QByteArray::fromHex("d7cdc69a000000000000b80bdc05a00500000000d55c0100090000033c00000002007073617578008e000000"
                                   "03010800050000000b0200000000050000000c02dc05b80b040000000201010008000000fa0200005a000000"
                                   "0000ff00040000002d01000007000000fc020000ff0000000000040000002d010100070000001b04b0048c0a"
                                   "2c012c01030000000000")
            << PictureFault::Damaged;
    }
    void hostileFiles()
    {
        QFETCH(QByteArray, data);
        QFETCH(PictureFault, fault);
        QVERIFY(!data.isEmpty());
        const QString file = path(QStringLiteral("hostile-%1").arg(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-')));
        QVERIFY(writeFile(file, data));
        const double before = selfPeakMB();
        PictureFault got = PictureFault::Damaged;
        Picture p = loadPicture(file, &got);
        if (got == PictureFault::None)
            got = p.prepare(drawnSize(p.pixelSize()));
        QCOMPARE(got, fault);
        // The decoder stays within its budget, and nothing large reaches this process.
        QVERIFY2(childPeakMB() < Picture::AllocationLimitMB, qPrintable(QString::number(childPeakMB())));
        QVERIFY2(selfPeakMB() - before < 32, qPrintable(QString::number(selfPeakMB() - before)));
    }

    // Pictures that must show, whatever their size, as long as they fit the budget.
    void displays_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QSize>("natural");
        QTest::addColumn<QPoint>("at");        // in the drawn picture
        QTest::addColumn<QColor>("colour");
        const QColor red(220, 20, 20), blue(20, 20, 220), green(20, 160, 20);
        QTest::newRow("png of 8200 x 8200") << pngSolid(8200, 8200, green) << QSize(8200, 8200) << QPoint(198, 198) << green;
        QTest::newRow("icon wrapping an 8000 x 8000 png")
            << icon({pngSolid(8000, 8000, blue)}, {QSize(256, 256)}) << QSize(8000, 8000) << QPoint(198, 198) << blue;
        QTest::newRow("png of 1 x 1") << pngSolid(1, 1, red) << QSize(1, 1) << QPoint(0, 0) << red;
        QTest::newRow("interlaced png") << pngSolid(37, 21, blue, true) << QSize(37, 21) << QPoint(36, 20) << blue;
        QByteArray gif = solidGif(20, 10, red);
        qToLittleEndian<quint16>(0, gif.data() + 6);
        qToLittleEndian<quint16>(0, gif.data() + 8);
        const QColor grey(128, 128, 128);
        QTest::newRow("arithmetic-coded jpeg")
            << jpegOf(1000, 700, JpegKind::Ycc444, false, {.arithmetic = true}) << QSize(1000, 700) << QPoint(100, 100) << grey;
        QTest::newRow("jpeg with a restart marker every row")
            << jpegOf(1000, 700, JpegKind::Ycc444, false, {.restartRows = 1}) << QSize(1000, 700) << QPoint(150, 120) << grey;
        QTest::newRow("arithmetic-coded grey jpeg with restart markers")
            << jpegOf(1000, 700, JpegKind::Grey, false, {.arithmetic = true, .restartRows = 2}) << QSize(1000, 700) << QPoint(150, 120) << grey;
        QTest::newRow("progressive arithmetic-coded jpeg")
            << jpegOf(1000, 700, JpegKind::Ycc444, true, {.arithmetic = true}) << QSize(1000, 700) << QPoint(150, 120) << grey;
        // A camera's picture stored on its side, to be turned right: red,
        // green, blue and white quarters as stored show blue, red, white and green.
        const QByteArray sideways = jpegOf(1600, 1000, JpegKind::Ycc420, false,
                                           {.quality = 95, .quarters = true, .app1 = exifBlock(6)});
        QTest::newRow("jpeg turned right by its EXIF orientation, top left")
            << sideways << QSize(1000, 1600) << QPoint(30, 30) << QColor(0, 0, 255);
        QTest::newRow("jpeg turned right by its EXIF orientation, bottom right")
            << sideways << QSize(1000, 1600) << QPoint(217, 366) << QColor(0, 255, 0);
        // Converted inside the walled decoder: (200, 150, 100) in Display P3
        // is (209, 147, 91) in sRGB.
        QImage warm(64, 48, QImage::Format_RGB32);
        warm.fill(QColor(200, 150, 100));
        QTest::newRow("jpeg tagged Display P3")
            << jpegTagged(readFile(saved("warm.jpg", warm, "jpeg", 100)), displayP3(), {2, 1}) << QSize(64, 48)
            << QPoint(30, 20) << QColor(209, 147, 91);
        QTest::newRow("gif with a 0 x 0 screen") << gif << QSize(20, 10) << QPoint(10, 5) << red;
        QTest::newRow("top-down bmp, top half") << topDownBmp(30, 20, red, blue) << QSize(30, 20) << QPoint(15, 2) << red;
        QTest::newRow("top-down bmp, bottom half") << topDownBmp(30, 20, red, blue) << QSize(30, 20) << QPoint(15, 17) << blue;
        QTest::newRow("icon of three sizes: the largest")
            << icon({iconBitmap(16, 16, red), iconBitmap(48, 48, blue), pngSolid(32, 32, red)},
                    {QSize(16, 16), QSize(48, 48), QSize(32, 32)})
            << QSize(48, 48) << QPoint(24, 24) << blue;
    }
    void displays()
    {
        QFETCH(QByteArray, data);
        QFETCH(QSize, natural);
        QFETCH(QPoint, at);
        QFETCH(QColor, colour);
        const QString file = path(QStringLiteral("shows-%1").arg(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-')));
        QVERIFY(writeFile(file, data));
        PictureFault fault = PictureFault::Damaged;
        Picture p = loadPicture(file, &fault);
        QCOMPARE(fault, PictureFault::None);
        QCOMPARE(p.pixelSize(), natural);
        QCOMPARE(p.prepare(drawnSize(natural)), PictureFault::None);
        QCOMPARE(p.image().size(), drawnSize(natural));
        QVERIFY2(near(p.image().pixelColor(at), colour, 2), qPrintable(p.image().pixelColor(at).name()));
        QVERIFY(childPeakMB() < Picture::AllocationLimitMB);
    }

    void fifoIsRefusedAtOnce()
    {
        const QString fifo = path(QStringLiteral("pipe.png"));
        QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QElapsedTimer t;
        t.start();
        PictureFault fault = PictureFault::None;
        QVERIFY(loadPicture(fifo, &fault).isNull());
        QCOMPARE(fault, PictureFault::Unreadable);
    }

    // A load waits off the GUI thread with the event loop turning: for a
    // mount that does not answer, and for a decoder that is slow to answer.
    // Whatever happens meanwhile, the load ends with a picture or a reason.
    void loadWaitsWithTheEventLoopTurning_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<PictureFault>("fault");
        QTest::newRow("mount never answers") << "dead mount" << PictureFault::TimedOut;
        QTest::newRow("mount goes away meanwhile") << "mount goes" << PictureFault::Unreadable;
        QTest::newRow("slow decoder") << "slow decoder" << PictureFault::None;
    }
    void loadWaitsWithTheEventLoopTurning()
    {
        QFETCH(QString, way);
        QFETCH(PictureFault, fault);
        stalls::DeadMount mount;
        stalls::SlowDecoders slow(QStringLiteral(ZORVA_DECODER_DIR));
        QString file;
        std::function<void()> meanwhile;
        if (way == QLatin1String("slow decoder")) {
            file = saved("slow.png", solid(30, 20, Qt::green), "png");
            setPictureDecoderDir(slow.path());
            meanwhile = [&] { slow.go(); };
        } else {
            if (!mount.mounted())
                QSKIP("mounting a FUSE file system needs root and /dev/fuse");
            file = mount.filePath(QStringLiteral("photo.png"));
            if (way == QLatin1String("mount goes"))
                meanwhile = [&] { mount.release(); };
            else
                setPictureDecodeTimeout(300);
        }
        int ticks = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            if (++ticks == 3 && meanwhile)
                meanwhile();
        });
        ticker.start(10);
        PictureFault got = PictureFault::None;
        Picture p = loadPicture(file, &got);
        ticker.stop();
        setPictureDecoderDir(QStringLiteral(ZORVA_DECODER_DIR));
        setPictureDecodeTimeout(Picture::TimeoutMs);
        QVERIFY2(ticks >= 3, qPrintable(QString::number(ticks)));
        QCOMPARE(got, fault);
        if (fault == PictureFault::None) {
            QCOMPARE(p.prepare(QSize(30, 20)), PictureFault::None);
            QCOMPARE(p.image().pixelColor(5, 5), QColor(Qt::green));
        }
    }

    // A file on a mount that never answers: the first load waits its time
    // and gives up. While its read stays stuck, each further load of the
    // file fails at once with the same fault and no thread of its own; once
    // the mount lets go, the file is tried again.
    void stuckFileFailsAtOnce()
    {
        stalls::DeadMount mount;
        if (!mount.mounted())
            QSKIP("mounting a FUSE file system needs root and /dev/fuse");
        const QString file = mount.filePath(QStringLiteral("photo.png"));
        const int timeoutMs = 300;
        setPictureDecodeTimeout(timeoutMs);
        PictureFault first = PictureFault::None;
        QVERIFY(loadPicture(file, &first).isNull());
        QCOMPARE(first, PictureFault::TimedOut);
        const int threads = threadCount();
        for (int i = 0; i < 5; ++i) {
            QElapsedTimer t;
            t.start();
            PictureFault again = PictureFault::None;
            QVERIFY(loadPicture(file, &again).isNull());
            QCOMPARE(again, first);
            // At once, not after another time-out.
            QVERIFY2(t.elapsed() < timeoutMs, qPrintable(QString::number(t.elapsed())));
        }
        qInfo("threads: %d after the first load, %d after five more", threads, threadCount());
        QVERIFY2(threadCount() <= threads, qPrintable(QStringLiteral("%1 threads, %2 before").arg(threadCount()).arg(threads)));
        QVERIFY2(zombieChildren().isEmpty(), qPrintable(zombieChildren().join(u' ')));
        mount.release();
        PictureFault after = PictureFault::TimedOut;
        QTRY_VERIFY_WITH_TIMEOUT((loadPicture(file, &after), after != PictureFault::TimedOut), 5000);
        QCOMPARE(after, PictureFault::Unreadable);
        setPictureDecodeTimeout(Picture::TimeoutMs);
    }

    // A decoder that never answers is killed at the time-out and reaped as
    // soon as it has ended: no zombie is left behind it.
    void timedOutDecoderIsReaped()
    {
        stalls::SlowDecoders never(QStringLiteral(ZORVA_DECODER_DIR));
        const QString file = saved("never.png", solid(30, 20, Qt::green), "png");
        setPictureDecoderDir(never.path());
        setPictureDecodeTimeout(300);
        PictureFault fault = PictureFault::None;
        const bool loaded = !loadPicture(file, &fault).isNull();
        setPictureDecoderDir(QStringLiteral(ZORVA_DECODER_DIR));
        setPictureDecodeTimeout(Picture::TimeoutMs);
        QVERIFY(!loaded);
        QCOMPARE(fault, PictureFault::TimedOut);
        QTRY_VERIFY_WITH_TIMEOUT(zombieChildren().isEmpty(), 5000);
    }

    // The decoders are helper programs: beside the program in a build tree,
    // in libexec/zorva beside its bin folder when installed anywhere, else
    // where this build installs them.
    void decodersFound_data()
    {
        QTest::addColumn<QString>("decoderIn");   // relative to a scratch root; none: not there
        QTest::addColumn<QString>("found");       // relative to it; "installed": the build's own place
        QTest::newRow("build tree") << "bin" << "bin";
        QTest::newRow("installed") << "libexec/zorva" << "libexec/zorva";
        QTest::newRow("only in the wrong place") << "bin/zorva" << "installed";
        QTest::newRow("nowhere near") << QString() << "installed";
    }
    void decodersFound()
    {
        QFETCH(QString, decoderIn);
        QFETCH(QString, found);
        QTemporaryDir root;
        QVERIFY(QDir(root.path()).mkpath(QStringLiteral("bin")));
        if (!decoderIn.isEmpty()) {
            QVERIFY(QDir(root.path()).mkpath(decoderIn));
            const QString exe = root.filePath(decoderIn + QStringLiteral("/zorva-picture-decoder"));
            QVERIFY(writeFile(exe, "#!/bin/sh\n"));
            QFile::setPermissions(exe, QFile::ReadOwner | QFile::ExeOwner);
        }
        const QString got = findPictureDecoders(root.filePath(QStringLiteral("bin")));
        if (found == QLatin1String("installed")) {
            QVERIFY2(got.endsWith(QLatin1String("/libexec/zorva")) && !got.startsWith(root.path()), qPrintable(got));
        } else {
            QCOMPARE(got, root.filePath(found));
        }
    }

    // A decoder that dies, hangs or is missing is a message, not the program's end.
    void decoderFailures_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<PictureFault>("fault");
        QTest::newRow("crashes") << "#!/bin/sh\nkill -SEGV $$\n"
                                 << PictureFault::Failed;
        QTest::newRow("hangs") << "#!/bin/sh\nexec sleep 30\n"
                               << PictureFault::TimedOut;
        QTest::newRow("answers nonsense") << "#!/bin/sh\nhead -c 100 /dev/zero >&0\nexec sleep 30\n"
                                          << PictureFault::Failed;
        QTest::newRow("is missing") << QString() << PictureFault::Failed;
    }
    void decoderFailures()
    {
        QFETCH(QString, script);
        QFETCH(PictureFault, fault);
        QTemporaryDir dir;
        if (!script.isEmpty()) {
            QVERIFY(writeFile(dir.filePath("zorva-picture-decoder"), script.toUtf8()));
            QFile::setPermissions(dir.filePath("zorva-picture-decoder"), QFile::ReadOwner | QFile::ExeOwner);
        }
        const QString file = saved("for-a-broken-decoder.png", solid(30, 20, Qt::red), "png");
        setPictureDecoderDir(dir.path());
        setPictureDecodeTimeout(500);
        PictureFault got = PictureFault::None;
        const Picture p = loadPicture(file, &got);
        setPictureDecoderDir(QStringLiteral(ZORVA_DECODER_DIR));
        setPictureDecodeTimeout(Picture::TimeoutMs);
        QCOMPARE(got, fault);
        QVERIFY(p.isNull());
    }

    // The decoder is handed the file itself and reads what it is told is
    // there: a file shorter than that (cut while it was handed over) is damaged.
    void decoderReadsTheFileItIsGiven_data()
    {
        QTest::addColumn<int>("extra");   // bytes announced beyond the file's end
        QTest::addColumn<QString>("given");
        QTest::addColumn<int>("answer");   // its fault; -1 when it ends without one
        QTest::newRow("the whole file") << 0 << "file" << int(wire::None);
        QTest::newRow("shorter than announced") << 100 << "file" << int(wire::Damaged);
        QTest::newRow("no file with the header") << 0 << "nothing" << -1;
        QTest::newRow("a pipe, not a file") << 0 << "pipe" << int(wire::Unreadable);
    }
    void decoderReadsTheFileItIsGiven()
    {
        QFETCH(int, extra);
        QFETCH(QString, given);
        QFETCH(int, answer);
        const QString file = saved("handed.png", solid(40, 30, Qt::blue), "png");
        int fd = -1, pipeEnds[2] = {-1, -1};
        if (given == QLatin1String("file"))
            fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC);
        if (given == QLatin1String("pipe")) {
            QCOMPARE(pipe2(pipeEnds, O_CLOEXEC), 0);
            fd = pipeEnds[0];
        }
        const int got = askDecoder(quint64(QFileInfo(file).size() + extra), fd);
        for (int f : {fd, pipeEnds[1]})
            if (f >= 0)
                ::close(f);
        QCOMPARE(got, answer);
    }

    // A viewer keeps a decoder started for its next load. One that has ended
    // since, or one started from the decoders' old place, is not used.
    void readyDecoder_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<PictureFault>("fault");
        QTest::newRow("ready") << QString() << PictureFault::None;
        QTest::newRow("it ended") << "kill" << PictureFault::None;
        QTest::newRow("decoders moved") << "move" << PictureFault::Failed;
    }
    void readyDecoder()
    {
        QFETCH(QString, meanwhile);
        QFETCH(PictureFault, fault);
        keepPictureDecoderReady();
        QTRY_COMPARE(runningDecoders().size(), 1);
        const int ready = runningDecoders().front();
        QTemporaryDir dir;
        if (meanwhile == QLatin1String("kill")) {
            ::kill(ready, SIGKILL);
            QTRY_VERIFY(!runningDecoders().contains(ready));
        } else if (meanwhile == QLatin1String("move")) {
            QVERIFY(writeFile(dir.filePath("zorva-picture-decoder"), "#!/bin/sh\nkill -SEGV $$\n"));
            QFile::setPermissions(dir.filePath("zorva-picture-decoder"), QFile::ReadOwner | QFile::ExeOwner);
            setPictureDecoderDir(dir.path());
        }
        PictureFault got = PictureFault::None;
        Picture p = loadPicture(saved("ready.png", solid(30, 20, Qt::green), "png"), &got);
        setPictureDecoderDir(QStringLiteral(ZORVA_DECODER_DIR));
        QCOMPARE(got, fault);
        if (fault == PictureFault::None) {
            QCOMPARE(p.prepare(QSize(30, 20)), PictureFault::None);
            QCOMPARE(p.image().pixelColor(5, 5), QColor(Qt::green));
        }
        // Used or thrown away, and another started once the load is over.
        QTRY_VERIFY(!runningDecoders().contains(ready));
        QTRY_COMPARE(runningDecoders().size(), 1);
    }

    // Metafiles have a ready decoder of their own: its start (Qt, fonts) is
    // most of what showing one costs.
    void readyMetafileDecoder()
    {
        const QByteArray metafileDecoder("(zorva-metafile-");
        keepPictureDecoderReady();
        QTRY_COMPARE(runningDecoders(metafileDecoder).size(), 1);
        const int ready = runningDecoders(metafileDecoder).front();
        const QString file = path(QStringLiteral("ready.emf"));
        QVERIFY(writeFile(file, metafiles::scenes().first().emf));
        PictureFault got = PictureFault::Damaged;
        Picture p = loadPicture(file, &got);
        QCOMPARE(got, PictureFault::None);
        QCOMPARE(p.prepare(QSize(200, 100)), PictureFault::None);
        QCOMPARE(p.image().pixelColor(100, 50), QColor(Qt::red));
        // The ready one did the work, and another is started for the next.
        QTRY_VERIFY(!runningDecoders(metafileDecoder).contains(ready));
        QTRY_COMPARE(runningDecoders(metafileDecoder).size(), 1);
        QTRY_COMPARE(runningDecoders().size(), 1);
    }

    void fileChangedAfterLoading()
    {
        const QString file = saved("changes.png", solid(300, 200, Qt::red), "png");
        Picture p = loadPicture(file);
        QCOMPARE(p.prepare(QSize(150, 100)), PictureFault::None);   // from what was read at load
        QFile f(file);
        QVERIFY(f.resize(f.size() / 2));
        // Another size reads the file again, and finds it cut short.
        QCOMPARE(p.prepare(QSize(300, 200)), PictureFault::Damaged);
        QCOMPARE(p.image().size(), QSize(150, 100));   // what was shown stays
    }

    // Metafiles drawn at their natural size: 3000 x 1500 twips, 200 x 100 pixels.
    void metafiles_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<QString>("scene");
        for (const metafiles::Scene& s : metafiles::scenes()) {
            QTest::addRow("wmf %s", qPrintable(s.name)) << s.wmf << QByteArray("wmf") << s.name;
            QTest::addRow("emf %s", qPrintable(s.name)) << s.emf << QByteArray("emf") << s.name;
        }
    }
    void metafiles()
    {
        QFETCH(QByteArray, data);
        QFETCH(QByteArray, format);
        QFETCH(QString, scene);
        const QString file = path(QStringLiteral("%1.%2").arg(scene, QString::fromLatin1(format)));
        QVERIFY(writeFile(file, data));
        PictureFault fault = PictureFault::Damaged;
        Picture p = loadPicture(file, &fault);
        QCOMPARE(fault, PictureFault::None);
        QCOMPARE(p.format(), format);
        QCOMPARE(p.width(), 5292);
        QCOMPARE(p.height(), 2646);
        QCOMPARE(p.pixelSize(), QSize(200, 100));
        QCOMPARE(p.prepare(QSize(200, 100)), PictureFault::None);
        const QImage img = p.image();
        QCOMPARE(img.size(), QSize(200, 100));
        img.save(path(QStringLiteral("%1-%2.png").arg(scene, QString::fromLatin1(format))));
        metafiles::Scene s;
        for (const metafiles::Scene& each : metafiles::scenes())
            if (each.name == scene)
                s = each;
        for (const metafiles::Probe& probe : s.probes) {
            const QColor got = shownAt(img, probe.at.x(), probe.at.y());
            if (probe.colour.isValid()) {
                QVERIFY2(near(got, probe.colour, 60), qPrintable(QStringLiteral("%1,%2 is %3").arg(probe.at.x()).arg(probe.at.y()).arg(got.name())));
            } else {
                for (const QColor& c : s.drawn)
                    QVERIFY2(!near(got, c, 30), qPrintable(QStringLiteral("%1,%2 is %3").arg(probe.at.x()).arg(probe.at.y()).arg(got.name())));
            }
        }
        if (scene == QLatin1String("text")) {
            // The word lies in its box: some of it drawn, nothing of it outside.
            int inside = 0, outside = 0;
            for (int y = 0; y < 100; ++y)
                for (int x = 0; x < 200; ++x) {
                    const bool ink = near(shownAt(img, x, y), QColor(0, 0, 255), 80);
                    (QRect(15, 5, 185, 55).contains(x, y) ? inside : outside) += ink ? 1 : 0;
                }
            QVERIFY2(inside > 500, qPrintable(QString::number(inside)));
            QCOMPARE(outside, 0);
        }
    }

    // EMF+ records drawn in the decoder process, within its walls: text in
    // its fonts, an image through the codecs, a fallback left out.
    void emfPlus_data()
    {
        QTest::addColumn<QString>("scene");
        for (const char* name : {"string", "png image", "dual", "hatched ellipse", "translucent rectangles"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void emfPlus()
    {
        QFETCH(QString, scene);
        emfplusfiles::Scene s;
        for (const emfplusfiles::Scene& each : emfplusfiles::scenes())
            if (each.name == scene)
                s = each;
        const QString file = path(QStringLiteral("plus-%1.emf").arg(scene));
        QVERIFY(writeFile(file, s.emf));
        PictureFault fault = PictureFault::Damaged;
        Picture p = loadPicture(file, &fault);
        QCOMPARE(fault, PictureFault::None);
        QCOMPARE(p.format(), QByteArray("emf"));
        QCOMPARE(p.prepare(QSize(200, 100)), PictureFault::None);
        const QImage img = p.image();
        QCOMPARE(img.size(), QSize(200, 100));
        auto seen = [&](QPoint at, QColor want) {
            const QColor got = img.pixelColor(at);
            return want.alpha() == 0 ? got.alpha() <= 10 : near(got, want, 10);
        };
        for (const emfplusfiles::Probe& probe : s.probes)
            QVERIFY2(seen(probe.at, probe.colour), qPrintable(QStringLiteral("%1,%2 is %3").arg(probe.at.x()).arg(probe.at.y()).arg(img.pixelColor(probe.at).name(QColor::HexArgb))));
        for (const emfplusfiles::Mix& mix : s.mixes)
            for (const QColor& want : mix.colours) {
                bool found = false;
                for (int y = mix.area.top(); y <= mix.area.bottom(); ++y)
                    for (int x = mix.area.left(); x <= mix.area.right(); ++x)
                        found = found || seen({x, y}, want);
                QVERIFY2(found, qPrintable(want.name()));
            }
    }

    // Metafiles written by Inkscape and fig2dev at build time (make-drawings.sh),
    // shown at their natural size: colours where the drawings put them, and
    // what a look at the whole must find (hatches, dashes, thin lines, text).
    void drawnByOtherPrograms_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QList<Spot>>("spots");
        QTest::addColumn<QString>("look");
        const QColor red(255, 0, 0), lime(0, 255, 0), blue(0, 0, 255), yellow(255, 255, 0), magenta(255, 0, 255);
        const QColor green(0, 160, 0), grey;
        // Inkscape's drawings are 200 x 100: spots in its pixels.
        auto px = [](QList<std::pair<QPointF, QColor>> l) {
            QList<Spot> out;
            for (const auto& [p, c] : l)
                out << Spot{QPointF(p.x() / 200, p.y() / 100), c};
            return out;
        };
        for (const char* kind : {"emf", "wmf"}) {
            auto row = [&](const char* name) {
                return &QTest::addRow("inkscape %s %s", name, kind);
            };
            const QString ext = QString::fromLatin1(kind);
            auto file = [&](const char* name) { return QStringLiteral("inkscape-%1.%2").arg(QLatin1String(name), ext); };
            *row("shapes") << file("shapes")
                           << px({
                                  {{55, 50}, magenta},
                                  {{25, 25}, magenta},
                                  {{145, 50}, green},
                                  {{105, 50}, blue},
                                  {{96, 50}, grey},
                                  {{10, 10}, grey},
                                  {{195, 95}, grey},
                              })
                           << QString();
            *row("hatch") << file("hatch") << px({{{10, 10}, grey}, {{190, 90}, grey}}) << QStringLiteral("hatched blue");
            // A WMF has only a plain pen for it, dotted and 6 pixels wide:
            // solid, as GDI draws such a pen; the EMF's geometric pen keeps its dashes.
            *row("dash") << file("dash") << px({{{100, 20}, grey}})
                         << (ext == QLatin1String("wmf") ? QStringLiteral("solid red") : QStringLiteral("dashed red"));
            *row("hairline") << file("hairline") << px({{{100, 20}, grey}}) << QStringLiteral("hairline");
            *row("text") << file("text") << px({{{190, 90}, grey}}) << QStringLiteral("blue text");
            *row("bitmap") << file("bitmap")
                           << px({{{60, 35}, red}, {{140, 35}, lime}, {{60, 65}, blue}, {{140, 65}, yellow}, {{10, 10}, grey}})
                           << QString();
            *row("mirrored bitmap") << file("bitmap-mirrored")
                                    << px({{{60, 35}, lime}, {{140, 35}, red}, {{60, 65}, yellow}, {{140, 65}, blue}})
                                    << QString();
            *row("markup in text") << file("markup") << px({{{190, 90}, grey}}) << QStringLiteral("no local file");
        }
        // Only an enhanced metafile can turn a bitmap (Inkscape mirrors it in a WMF).
        QTest::newRow("inkscape turned bitmap emf")
            << QStringLiteral("inkscape-bitmap-turned.emf")
            << px({{{85, 35}, blue}, {{115, 35}, red}, {{85, 65}, yellow}, {{115, 65}, lime}, {{50, 50}, grey}}) << QString();
        // fig2dev's: a 2 x 1 inch box in a small margin; spots as fractions.
        QTest::newRow("fig2dev box drawn right to left")
            << QStringLiteral("fig2dev-box.emf") << QList<Spot>{{{0.5, 0.5}, magenta}, {{0.06, 0.1}, magenta}, {{0.94, 0.9}, magenta}, {{0.005, 0.005}, grey}}
            << QString();
        QTest::newRow("fig2dev hatch") << QStringLiteral("fig2dev-hatch.emf") << QList<Spot>{{{0.005, 0.005}, grey}}
                                       << QStringLiteral("hatched black on blue");
        QTest::newRow("fig2dev dash") << QStringLiteral("fig2dev-dash.emf") << QList<Spot>{{{0.5, 0.2}, grey}}
                                      << QStringLiteral("dashed red");
        QTest::newRow("fig2dev ellipse")
            << QStringLiteral("fig2dev-ellipse.emf")
            << QList<Spot>{{{0.5, 0.5}, lime}, {{0.3, 0.5}, lime}, {{0.05, 0.08}, grey}, {{0.95, 0.92}, grey}} << QString();
        QTest::newRow("fig2dev text") << QStringLiteral("fig2dev-text.emf") << QList<Spot>{{{0.95, 0.1}, grey}}
                                      << QStringLiteral("blue text");
    }
    void drawnByOtherPrograms()
    {
        QFETCH(QString, file);
        QFETCH(QList<Spot>, spots);
        QFETCH(QString, look);
        const QString drawn = QStringLiteral(ZORVA_DRAWINGS_DIR "/") + file;
        if (!QFileInfo::exists(drawn))
            QFAIL(qPrintable(QStringLiteral("%1 is missing: Inkscape and fig2dev make it at build time (scripts/setup.sh installs them)").arg(drawn)));
        PictureFault fault = PictureFault::Damaged;
        Picture p = loadPicture(drawn, &fault);
        QCOMPARE(fault, PictureFault::None);
        QCOMPARE(p.format(), QByteArray(file.endsWith(QLatin1String(".wmf")) ? "wmf" : "emf"));
        QVERIFY2(qAbs(p.pixelSize().width() - 200) <= 8 && qAbs(p.pixelSize().height() - 100) <= 8,
                 qPrintable(QStringLiteral("%1 x %2").arg(p.pixelSize().width()).arg(p.pixelSize().height())));
        QCOMPARE(p.prepare(p.pixelSize()), PictureFault::None);
        const QImage img = p.image();
        const QColor grey(0xE0, 0xE0, 0xE0);
        // For people to look at: the writer's own rendering beside ours.
        if (const QImage theirs(QStringLiteral(ZORVA_DRAWINGS_DIR "/") + QFileInfo(file).completeBaseName() + QStringLiteral(".png"));
            !theirs.isNull()) {
            QImage both(theirs.width() + 10 + img.width(), std::max(theirs.height(), img.height()), QImage::Format_RGB32);
            both.fill(grey);
            QPainter paint(&both);
            paint.drawImage(0, 0, theirs);
            paint.drawImage(theirs.width() + 10, 0, img);
            paint.end();
            QDir().mkpath(QStringLiteral(ZORVA_ARTIFACTS_DIR "/metafiles"));
            both.save(QStringLiteral(ZORVA_ARTIFACTS_DIR "/metafiles/") + QFileInfo(file).completeBaseName() + QLatin1Char('-')
                      + QFileInfo(file).suffix() + QStringLiteral(".png"));
        }
        for (const Spot& spot : spots) {
            const int x = qBound(0, int(spot.at.x() * img.width()), img.width() - 1);
            const int y = qBound(0, int(spot.at.y() * img.height()), img.height() - 1);
            const QColor want = spot.colour.isValid() ? spot.colour : grey;
            const QColor got = shownAt(img, x, y);
            QVERIFY2(near(got, want, 60), qPrintable(QStringLiteral("%1,%2 is %3, not %4").arg(x).arg(y).arg(got.name(), want.name())));
        }
        // Every pixel as shown, counted by what it is near.
        auto count = [&](QRect area, auto is) {
            int n = 0;
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x)
                    n += is(shownAt(img, x, y)) ? 1 : 0;
            return n;
        };
        const QRect all = img.rect();
        const QRect middle(img.width() / 5, img.height() / 3, img.width() * 3 / 5, img.height() / 3);
        auto like = [](QColor c) { return [c](QColor got) { return near(got, c, 70); }; };
        if (look == QLatin1String("hatched blue") || look == QLatin1String("hatched black on blue")) {
            // Lines with gaps between them: not one solid colour.
            const bool onBlue = look.endsWith(QLatin1String("on blue"));
            const int lines = count(middle, like(onBlue ? QColor(Qt::black) : QColor(Qt::blue)));
            const int gaps = count(middle, like(onBlue ? QColor(Qt::blue) : grey));
            const int area = middle.width() * middle.height();
            QVERIFY2(lines > area / 20 && gaps > area / 5, qPrintable(QStringLiteral("%1 lines, %2 gaps of %3").arg(lines).arg(gaps).arg(area)));
        } else if (look == QLatin1String("dashed red") || look == QLatin1String("solid red")) {
            // Along the row with most red: red and not red in turn, several
            // times; or red from one end of the line to the other.
            int best = 0, row = 0;
            for (int y = 0; y < img.height(); ++y)
                if (const int n = count(QRect(0, y, img.width(), 1), like(Qt::red)); n > best)
                    best = n, row = y;
            int changes = 0;
            bool was = false;
            for (int x = 0; x < img.width(); ++x) {
                const bool is = near(shownAt(img, x, row), Qt::red, 70);
                changes += x && is != was ? 1 : 0;
                was = is;
            }
            const bool dashed = look.startsWith(QLatin1String("dashed"));
            QVERIFY2(dashed ? best > img.width() / 5 && changes >= 5 : best > img.width() * 4 / 5 && changes <= 2,
                     qPrintable(QStringLiteral("%1 red, %2 changes").arg(best).arg(changes)));
        } else if (look == QLatin1String("hairline")) {
            // Where Inkscape's 0.02-pixel stroke lies, its pen (the narrowest
            // Inkscape writes, a fraction of a pixel) drawn faintly, as much
            // as it covers: seen on the grey, never heavy.
            const int x = img.width() / 2;
            int dark = 0, darkest = 255;
            for (int y = 0; y < img.height(); ++y) {
                const int v = qGray(shownAt(img, x, y).rgb());
                dark += v < 0xA0 ? 1 : 0;
                darkest = std::min(darkest, v);
            }
            QVERIFY2(darkest <= 0xDC && darkest >= 0xB0 && dark == 0,
                     qPrintable(QStringLiteral("%1 dark pixels, darkest %2").arg(dark).arg(darkest)));
        } else if (look == QLatin1String("blue text")) {
            // Letters: blue, some of the picture but far from all of it.
            const int ink = count(all, like(Qt::blue));
            QVERIFY2(ink > 300 && ink < img.width() * img.height() / 3, qPrintable(QString::number(ink)));
        } else if (look == QLatin1String("no local file")) {
            // The text names a red picture on this machine as markup would; it
            // is drawn as text, and nothing of the picture it names shows.
            QVERIFY(QFileInfo::exists(QStringLiteral(ZORVA_DRAWINGS_DIR "/local.png")));
            QCOMPARE(count(all, like(Qt::red)), 0);
            QVERIFY2(count(all, like(Qt::black)) > 100, "the text is drawn");
        }
    }

    // Metafiles beside their writer's own PNG of the same drawing, played on
    // the white page the writer drew them on: LibreOffice Draw's (made by
    // hand, tests/pictures/writers), fig2dev's and Inkscape's (made at build
    // time). Ours must have the writer's colours at chosen points, and come
    // near the writer's picture as a whole when both are shrunk to 64 pixels
    // wide (the mean difference per channel, of 255).
    void asTheirWritersDrawThem_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("reference");
        QTest::addColumn<QList<QPointF>>("spots");
        QTest::addColumn<double>("within");
        const QString lo = QStringLiteral(ZORVA_WRITERS_DIR "/libreoffice-"), drawn = QStringLiteral(ZORVA_DRAWINGS_DIR "/");
        for (const char* kind : {"emf", "wmf"}) {
            const QString ext = QLatin1Char('.') + QLatin1String(kind);
            auto row = [&](const char* name) { return &QTest::addRow("libreoffice %s %s", name, kind); };
            // An ellipse's shadow over a word, as a mask ORed and then a
            // picture ANDed onto what is there in the shadow's box (whose
            // corners, at 0.42,0.72 and 0.93,0.33, it leaves as they were);
            // the ellipse over both.
            *row("shadow") << lo + "shadow" + ext << lo + "shadow.png"
                           << QList<QPointF>{{0.5, 0.25}, {0.85, 0.6}, {0.675, 0.7}, {0.42, 0.72}, {0.93, 0.33}, {0.05, 0.5}} << 6.0;
            // Strips XORed onto the page, the shape filled black, the strips XORed again.
            *row("gradient") << lo + "gradient" + ext << lo + "gradient.png"
                             << QList<QPointF>{{0.5, 0.25}, {0.5, 0.75}, {0.03, 0.5}, {0.5, 0.05}} << 6.0;
            *row("thick dashed line") << lo + "dash" + ext << lo + "dash.png" << QList<QPointF>{{0.5, 0.2}, {0.5, 0.8}}
                                      << 6.0;
        }
        // A half-transparent ellipse over a word: EMF+ records, whose opaque
        // GDI stand-ins must not be drawn as well.
        QTest::newRow("libreoffice translucent emf")
            << lo + "translucent.emf" << lo + "translucent.png" << QList<QPointF>{{0.8, 0.3}, {0.6, 0.15}, {0.05, 0.9}} << 6.0;
        // A box hatched on white (drawn with an opaque white background),
        // then labels set with a transparent one: white on a blue box (where
        // a white cell behind it would hide it), black on the page. fig2dev
        // and ghostscript place the text a little apart: a looser measure.
        QTest::newRow("fig2dev labels after a hatched box")
            << drawn + "fig2dev-labels.emf" << drawn + "fig2dev-labels.png" << QList<QPointF>{{0.74, 0.5}, {0.1, 0.9}, {0.95, 0.9}}
            << 30.0;
        // Ninety rays a tenth of a pixel wide: faint, never a black disc.
        for (const char* kind : {"emf", "wmf"})
            QTest::addRow("inkscape fine rays %s", kind)
                << drawn + "inkscape-star." + QLatin1String(kind) << drawn + "inkscape-star.png"
                << QList<QPointF>{{0.5, 0.42}, {0.46, 0.5}, {0.58, 0.55}} << 4.0;
    }
    void asTheirWritersDrawThem()
    {
        QFETCH(QString, file);
        QFETCH(QString, reference);
        QFETCH(QList<QPointF>, spots);
        QFETCH(double, within);
        if (!QFileInfo::exists(file))
            QFAIL(qPrintable(QStringLiteral("%1 is missing: Inkscape and fig2dev make it at build time (scripts/setup.sh installs them)").arg(file)));
        auto onWhite = [](const QImage& img) {
            QImage out(img.size(), QImage::Format_RGB32);
            out.fill(Qt::white);
            QPainter paint(&out);
            paint.drawImage(0, 0, img);
            return out;
        };
        const QImage theirs = onWhite(QImage(reference));
        QVERIFY2(!theirs.isNull(), qPrintable(reference));
        PictureFault fault = PictureFault::Damaged;
        Picture p = loadPicture(file, &fault);
        QCOMPARE(fault, PictureFault::None);
        QCOMPARE(p.prepare(p.pixelSize(), Qt::white), PictureFault::None);
        const QImage ours = onWhite(p.image());
        // For people to look at: theirs, then ours.
        QImage both(theirs.width() + 10 + ours.width(), std::max(theirs.height(), ours.height()), QImage::Format_RGB32);
        both.fill(QColor(0xE0, 0xE0, 0xE0));
        QPainter paint(&both);
        paint.drawImage(0, 0, theirs);
        paint.drawImage(theirs.width() + 10, 0, ours);
        paint.end();
        QDir().mkpath(QStringLiteral(ZORVA_ARTIFACTS_DIR "/writers"));
        both.save(QStringLiteral(ZORVA_ARTIFACTS_DIR "/writers/") + QFileInfo(file).fileName() + QStringLiteral(".png"));
        for (const QPointF& at : spots) {
            auto colourAt = [&](const QImage& img) {
                return img.pixelColor(qBound(0, int(at.x() * img.width()), img.width() - 1),
                                      qBound(0, int(at.y() * img.height()), img.height() - 1));
            };
            const QColor want = colourAt(theirs), got = colourAt(ours);
            QVERIFY2(near(got, want, 48), qPrintable(QStringLiteral("at %1,%2 %3, not %4").arg(at.x()).arg(at.y()).arg(got.name(), want.name())));
        }
        const QSize coarse(64, std::max(1, int(std::lround(64.0 * theirs.height() / theirs.width()))));
        const QImage a = theirs.scaled(coarse, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const QImage b = ours.scaled(coarse, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        double sum = 0;
        for (int y = 0; y < coarse.height(); ++y)
            for (int x = 0; x < coarse.width(); ++x) {
                const QRgb u = a.pixel(x, y), v = b.pixel(x, y);
                sum += std::abs(qRed(u) - qRed(v)) + std::abs(qGreen(u) - qGreen(v)) + std::abs(qBlue(u) - qBlue(v));
            }
        const double mean = sum / (3.0 * coarse.width() * coarse.height());
        QVERIFY2(mean <= within, qPrintable(QStringLiteral("differs by %1 on the mean").arg(mean)));
    }

    // A metafile is played onto the backdrop it is prepared for, each time
    // that changes; a transparent one leaves what nothing covers transparent.
    // LibreOffice's grey shadow of an ellipse is a mask ORed and a picture
    // ANDed onto what is there: grey on any page, which stays as it was in
    // the corners of the shadow's box.
    void metafilePlayedOntoItsBackdrop()
    {
        PictureFault fault = PictureFault::Damaged;
        Picture p = loadPicture(QStringLiteral(ZORVA_WRITERS_DIR "/libreoffice-shadow.wmf"), &fault);
        QCOMPARE(fault, PictureFault::None);
        auto at = [&](double x, double y) { return QPoint(int(x * p.pixelSize().width()), int(y * p.pixelSize().height())); };
        const QPoint shadow = at(0.85, 0.6), boxCorner = at(0.42, 0.72), corner(1, 1);
        const QColor grey(0xE0, 0xE0, 0xE0), blue(0x20, 0x40, 0xC0);
        for (const QColor& backdrop : {QColor(Qt::white), grey, blue, grey}) {
            QCOMPARE(p.prepare(p.pixelSize(), backdrop), PictureFault::None);
            QCOMPARE(p.image().pixelColor(shadow), QColor(0x80, 0x80, 0x80));
            QCOMPARE(p.image().pixelColor(boxCorner), backdrop);
            QCOMPARE(p.image().pixelColor(corner), backdrop);
        }
        for (const QColor& clear : {QColor(Qt::transparent), QColor(0, 0, 255, 128)}) {
            QCOMPARE(p.prepare(p.pixelSize(), clear), PictureFault::None);
            QCOMPARE(p.image().pixelColor(corner).alpha(), 0);
        }
    }

    // Small files that would cost the player far more than the decoder's
    // budget: drawn, or drawn coarsened, with a picture back.
    void costlyMetafiles_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("scene");
        for (const metafiles::Scene& s : metafiles::costlyScenes())
            QTest::addRow("%s", qPrintable(s.name)) << s.emf << s.name;
    }
    void costlyMetafiles()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, scene);
        const QString file = path(QStringLiteral("costly-%1.emf").arg(scene).replace(QLatin1Char(' '), QLatin1Char('-')));
        QVERIFY(writeFile(file, data));
        PictureFault fault = PictureFault::Damaged;
        Picture p = loadPicture(file, &fault);
        QCOMPARE(fault, PictureFault::None);
        QCOMPARE(p.prepare(QSize(200, 100)), PictureFault::None);
        const QImage img = p.image();
        QCOMPARE(img.size(), QSize(200, 100));
        metafiles::Scene s;
        for (const metafiles::Scene& each : metafiles::costlyScenes())
            if (each.name == scene)
                s = each;
        for (const metafiles::Probe& probe : s.probes) {
            const QColor got = shownAt(img, probe.at.x(), probe.at.y());
            const QString where = QStringLiteral("%1,%2 is %3").arg(probe.at.x()).arg(probe.at.y()).arg(got.name());
            if (probe.colour.isValid())
                QVERIFY2(near(got, probe.colour, 60), qPrintable(where));
            else
                for (const QColor& c : s.drawn)
                    QVERIFY2(!near(got, c, 30), qPrintable(where));
        }
    }

    void brokenMetafiles_data()
    {
        QTest::addColumn<QByteArray>("data");
        const metafiles::Scene s = metafiles::scenes().first();
        QTest::newRow("wmf cut in half") << s.wmf.left(s.wmf.size() / 2);
        QTest::newRow("emf cut in half") << s.emf.left(s.emf.size() / 2);
        QByteArray wmf = s.wmf;
        qToLittleEndian<quint16>(0, wmf.data() + 14);   // no units per inch
        QTest::newRow("wmf with no units per inch") << wmf;
        QByteArray emf = s.emf;
        qToLittleEndian<qint32>(-5000, emf.data() + 32);   // frame right of its left... the other way round
        QTest::newRow("emf with an upside-down frame") << emf;
        QByteArray records = s.wmf;
        records.replace(22 + 18, 4, QByteArray("\\xFF\\xFF\\xFF\\x7F", 4));   // first record claims 4 GB
        QTest::newRow("wmf record claiming 4 GB") << records;
    }
    void brokenMetafiles()
    {
        QFETCH(QByteArray, data);
        const QString file = path(QStringLiteral("broken-%1").arg(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-')));
        QVERIFY(writeFile(file, data));
        PictureFault fault = PictureFault::None;
        Picture p = loadPicture(file, &fault);
        if (fault == PictureFault::None)
            fault = p.prepare(p.pixelSize());
        QCOMPARE(fault, PictureFault::Damaged);
    }

    void decodesAtTheDrawnSize()
    {
        const QString file = saved("large.jpg", solid(2400, 1600, Qt::darkGreen), "jpeg");
        Picture p = loadPicture(file);
        QCOMPARE(p.pixelSize(), QSize(2400, 1600));
        QCOMPARE(p.prepare(QSize(485, 323)), PictureFault::None);
        QCOMPARE(p.image().size(), QSize(485, 323));
        // Never larger than it is.
        QCOMPARE(p.prepare(QSize(5000, 4000)), PictureFault::None);
        QCOMPARE(p.image().size(), QSize(2400, 1600));
    }

    void paintsIntoThePlaceGiven()
    {
        // Left half red, right half blue; only the right half is painted.
        QImage img = solid(100, 50, Qt::red);
        for (int y = 0; y < 50; ++y)
            for (int x = 50; x < 100; ++x)
                img.setPixelColor(x, y, Qt::blue);
        Picture p = loadPicture(saved("halves.png", img, "png"));
        Surface s;
        s.resize(200, 100);
        setBackColor(&s, White);
        paintPicture(s, p, 150, 150, 750, 750, 750, 0, 750, 750);   // twips
        const QImage shown = s.grab().toImage();
        QCOMPARE(shown.pixelColor(10, 10), QColor(Qt::blue));
        QCOMPARE(shown.pixelColor(59, 59), QColor(Qt::blue));
        QCOMPARE(shown.pixelColor(9, 9), QColor(Qt::white));
        QCOMPARE(shown.pixelColor(60, 60), QColor(Qt::white));
    }

    void filterForTheHost_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("defaults");
        QTest::addColumn<QString>("expected");
        QTest::newRow("description only: the patterns it names")
            << "Pictures (*.bmp,*.ico,*.wmf,*.jpg,*.gif" << QStringList()
            << "Pictures (*.bmp *.ico *.wmf *.jpg *.gif);;All files (*)";
        QTest::newRow("description only, with what it stands for")
            << "Pictures (*.bmp,*.ico,*.wmf,*.jpg,*.gif" << QStringList{"*.png", "*.jpg"}
            << "Pictures (*.png *.jpg);;All files (*)";
        QTest::newRow("pairs") << "Text files|*.txt;*.log|Everything|*.*" << QStringList()
                               << "Text files (*.txt *.log);;Everything (*.*)";
        QTest::newRow("patterns alone") << "*.bmp,*.ico" << QStringList() << "*.bmp *.ico (*.bmp *.ico);;All files (*)";
        QTest::newRow("empty") << "" << QStringList() << "All files (*)";
    }
    void filterForTheHost()
    {
        QFETCH(QString, filter);
        QFETCH(QStringList, defaults);
        QFETCH(QString, expected);
        CommonDialog d("CommonDialog1");
        d.setFilter(filter);
        d.setDefaultPatterns(defaults);
        QCOMPARE(d.hostFilter(), expected);
        QCOMPARE(d.filter(), filter);   // kept as written
    }

    void cancelledDialogKeepsTheFileName()
    {
        test::HostScope scope;
        CommonDialog d("CommonDialog1");
        QVERIFY(!d.showOpen());   // nothing scripted: cancelled
        QCOMPARE(d.fileName(), QString());
        QCOMPARE(d.fileTitle(), QString());
        scope.host.fileAnswers = {"/pictures/one.png", ""};
        QVERIFY(d.showOpen());
        QCOMPARE(d.fileName(), QString("/pictures/one.png"));
        QCOMPARE(d.fileTitle(), QString("one.png"));
        QVERIFY(!d.showOpen());
        QCOMPARE(d.fileName(), QString("/pictures/one.png"));
        QCOMPARE(d.fileTitle(), QString("one.png"));
        QCOMPARE(scope.host.dialogs.size(), 3);
        QCOMPARE(scope.host.dialogs.last().folder, QString("/pictures"));   // opens where the last file was
        QCOMPARE(scope.host.dialogs.last().title, QString("Open"));
    }
};

ZORVA_TEST_MAIN(TestPicture, .title = "Zorva Photoframe", .major = 2002, .minor = 0, .revision = 0)
#include "tst_picture.moc"
