// The platform's picture loader and open-file dialog, as the viewer uses them.
#include "fakehost.h"
#include "testmain.h"
#include "testpictures.h"
#include "platform/controls/commondialog.h"
#include "platform/pictures/picture.h"
#include "platform/zorva.h"

#include <QDir>
#include <QTemporaryDir>

using namespace zorva;
using namespace testpictures;

Q_DECLARE_METATYPE(zorva::ScaleUnit)
Q_DECLARE_METATYPE(zorva::PictureFault)

class TestPicture : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // Every file the tests write lands in the temporary folder, which is removed with the test
    // object, so no row sees a file left by an earlier run.
    QString path(const QString& name) const { return m_dir.filePath(name); }

    // Writes img in the given format and returns its path. A write that fails stops the whole run
    // through qFatal, because every row reading the file would otherwise fail for a reason that
    // has nothing to do with the loader. A quality of -1 leaves the format's default.
    QString saved(const QString& name, const QImage& img, const char* fmt, int quality = -1)
    {
        const QString p = path(name);
        if (!img.save(p, fmt, quality))
            qFatal("cannot write %s", qPrintable(p));
        return p;
    }

private slots:
    // Each row converts one value between two units. 4 pixels give 60 twips, so a pixel is 15
    // twips, and 7275 twips back to pixels is 7275 / 15 = 485. An inch is 1440 twips, 2540
    // HiMetric and 96 pixels, and the HiMetric rows check this in both directions.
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
    // scaleX and scaleY are held to the same figure, so both axes share one scale. The expected
    // value is narrowed to float because both return single precision.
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
        // Comparing with float(exact) succeeds while the double comparison below differs. Together
        // they show that the result was rounded to float and not kept in double.
        QCOMPARE(got, float(exact));
        QVERIFY(double(got) != exact);
    }

    // Each row gives the size the loader must report in pixels and in HiMetric, computed as pixels
    // / 96 × 2540 and rounded to nearest: 200 → 5291.67 → 5292, 32 → 846.67 → 847, 30 → 793.75 →
    // 794, 20 → 529.17 → 529.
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
        // fault starts as Damaged, a value no row may end with, so the check for None proves that
        // loadPicture wrote it.
        PictureFault fault = PictureFault::Damaged;
        Picture p = loadPicture(file, &fault);
        QCOMPARE(fault, PictureFault::None);
        QCOMPARE(p.format(), format);
        QCOMPARE(p.pixelSize(), size);
        QCOMPARE(p.width(), himetricWidth);
        QCOMPARE(p.height(), himetricHeight);
        QVERIFY(p.image().isNull());   // nothing decoded yet
        // Loading reads only format and size; prepare decodes at the size it is asked for and
        // reports its own PictureFault.
        QCOMPARE(p.prepare(size), PictureFault::None);
        QCOMPARE(p.image().size(), size);
        // The centre pixel gets a margin instead of exact red because JPEG is lossy. Red above 240
        // with green and blue below 16 still rejects a wrong colour or an image that was never
        // decoded.
        const QColor c = p.image().pixelColor(size.width() / 2, size.height() / 2);
        QVERIFY2(c.red() > 240 && c.green() < 16 && c.blue() < 16, qPrintable(c.name()));
    }

    // An empty path is not an error: it gives no PictureFault and a null picture whose HiMetric
    // width and height are both zero.
    void emptyPathIsEmptyPicture()
    {
        PictureFault fault = PictureFault::Damaged;
        const Picture p = loadPicture(QString(), &fault);
        QCOMPARE(fault, PictureFault::None);
        QVERIFY(p.isNull());
        QCOMPARE(p.width(), 0);
        QCOMPARE(p.height(), 0);
    }

    // Each row pairs a file with the PictureFault it must give, whether that shows at load or at
    // decode. The cut rows truncate a valid file of each kind: three quarters of a JPEG keeps its
    // header, while its first 40 bytes end inside it. The claiming rows carry a header with a size
    // that must be refused as too large. 10000 × 10000 pixels at four bytes each come to the 400
    // MB in the last row's name.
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
        // Writes data under name in the temporary folder and returns the path; an empty QByteArray
        // makes an empty file.
        auto file = [&](const char* name, const QByteArray& data) {
            writeFile(path(name), data);
            return path(name);
        };
        QTest::newRow("missing") << path("nothing-here.png") << PictureFault::Unreadable;
        // The temporary folder itself exists but is not a file, and it gives the same PictureFault
        // as a path with nothing there.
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
        // got starts at None, so a load that reports nothing goes on to the full-size decode
        // below.
        PictureFault got = PictureFault::None;
        Picture p = loadPicture(file, &got);
        if (got == PictureFault::None)
            got = p.prepare(p.pixelSize());   // some faults only show when decoding
        QCOMPARE(got, fault);
    }

    // Each row is input that the format's own decoder accepts, and the loader must take it too
    // instead of refusing it on stricter grounds.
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
        // Each row writes its own file named after its data tag, with no extension, so the kind
        // can only be found from the content.
        const QString file = path(QStringLiteral("accepted-%1").arg(QTest::currentDataTag()));
        writeFile(file, data);
        PictureFault fault = PictureFault::Damaged;
        Picture p = loadPicture(file, &fault);
        QCOMPARE(fault, PictureFault::None);
        QCOMPARE(p.prepare(p.pixelSize()), PictureFault::None);
        QCOMPARE(p.image().size(), QSize(64, 48));
    }

    // Fitted to 485 wide, the 3:2 picture is 1600 × 485 / 2400 = 323.33 tall, and prepare returns
    // exactly the 485 × 323 it is given. Asked for more than the picture holds, it returns the
    // 2400 × 1600 original.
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
        // The surface is filled white first, so any pixel the painting leaves alone reads white.
        Surface s;
        s.resize(200, 100);
        setBackColor(&s, White);
        // At 15 twips a pixel, the destination 150, 150, 750, 750 is 10, 10, 50, 50 pixels. The
        // source 750, 0, 750, 750 starts 50 pixels in and takes 50 × 50, which is the blue right
        // half of the 100 × 50 picture. The checks at 10 and 59 inside and at 9 and 60 outside pin
        // the painted square to pixels 10 through 59 on both axes.
        paintPicture(s, p, 150, 150, 750, 750, 750, 0, 750, 750);   // twips
        const QImage shown = s.grab().toImage();
        QCOMPARE(shown.pixelColor(10, 10), QColor(Qt::blue));
        QCOMPARE(shown.pixelColor(59, 59), QColor(Qt::blue));
        QCOMPARE(shown.pixelColor(9, 9), QColor(Qt::white));
        QCOMPARE(shown.pixelColor(60, 60), QColor(Qt::white));
    }

    // Each row turns the dialog's filter into the string handed to the host. Patterns separated by
    // commas or semicolons become separated by spaces. A description alone yields the patterns it
    // names, or the default patterns when any are set. "All files (*)" follows except where pairs
    // were given, and an empty filter yields only that.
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

    // The fake host answers each showOpen from fileAnswers in order, and an empty answer counts as
    // a cancel. A cancel leaves fileName and fileTitle as they were: empty at first, later the
    // file picked in between. Three dialogs are recorded, and the last has the title "Open".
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
