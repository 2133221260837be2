// The pictures of the first windows are built in twice: as drawn (PNG) and
// decoded, so that no decoder runs before a first window is on screen. The
// decoded copy must be the same picture, and a damaged one is never shown.
#include "testmain.h"
#include "platform/zorva.h"

#include <QDirIterator>
#include <QResource>
#include <QtEndian>

using namespace zorva;

namespace {

QByteArray pixels(quint32 width, quint32 height, quint32 format, qsizetype bytes)
{
    QByteArray b("ZPX1");
    for (const quint32 v : {width, height, format}) {
        const quint32 le = qToLittleEndian(v);
        b.append(reinterpret_cast<const char*>(&le), 4);
    }
    return b + QByteArray(bytes, '\x7f');
}

} // namespace

class TestStartPictures : public QObject {
    Q_OBJECT
private slots:
    void decodedCopyIsThePicture_data()
    {
        QTest::addColumn<QString>("picture");
        QDirIterator it(QStringLiteral(":/"), {QStringLiteral("*.pixels")}, QDir::Files, QDirIterator::Subdirectories);
        QStringList found;
        while (it.hasNext())
            found << it.next();
        found.sort();
        for (const QString& p : std::as_const(found)) {
            const QString picture = p.chopped(int(qstrlen(".pixels")));
            QTest::newRow(qPrintable(picture)) << picture;
        }
        // The pointer and the splashes of Homescape and Photoframe.
        QCOMPARE(found.size(), 3);
    }
    void decodedCopyIsThePicture()
    {
        QFETCH(QString, picture);
        const QResource stored(picture + QStringLiteral(".pixels"));
        // Stored as it is: inflating it would cost what the copy saves.
        QCOMPARE(stored.compressionAlgorithm(), QResource::NoCompression);
        const QImage decoded = imageFromPixels(QByteArrayView(stored.data(), stored.size()));
        QVERIFY(!decoded.isNull());
        const QImage drawn = QImage(picture).convertToFormat(decoded.format());
        QCOMPARE(decoded, drawn);
        QCOMPARE(loadImage(picture).toImage().convertToFormat(decoded.format()), drawn);
    }

    void damagedCopyIsRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("refused");
        const quint32 rgb = QImage::Format_RGB32;
        QTest::newRow("sound, 2 x 3") << pixels(2, 3, rgb, 24) << false;
        QTest::newRow("with alpha") << pixels(1, 1, QImage::Format_ARGB32_Premultiplied, 4) << false;
        QTest::newRow("empty") << QByteArray() << true;
        QTest::newRow("header cut") << pixels(2, 3, rgb, 0).left(10) << true;
        QTest::newRow("other mark") << QByteArray("ZPX2") + pixels(2, 3, rgb, 24).mid(4) << true;
        QTest::newRow("one byte short") << pixels(2, 3, rgb, 23) << true;
        QTest::newRow("one byte over") << pixels(2, 3, rgb, 25) << true;
        QTest::newRow("no width") << pixels(0, 3, rgb, 0) << true;
        QTest::newRow("sizes whose product wraps") << pixels(65536, 65536, rgb, 0) << true;
        QTest::newRow("too wide") << pixels(20000, 1, rgb, 80000) << true;
        QTest::newRow("format of another depth") << pixels(4, 1, QImage::Format_RGB16, 8) << true;
        QTest::newRow("no format") << pixels(2, 3, 0, 24) << true;
    }
    void damagedCopyIsRefused()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, refused);
        const QImage image = imageFromPixels(bytes);
        QCOMPARE(image.isNull(), refused);
        if (!refused)
            QCOMPARE(image.pixel(0, 0), 0x7f7f7f7fu | (image.hasAlphaChannel() ? 0 : 0xff000000u));
    }
};

ZORVA_TEST_MAIN(TestStartPictures, .title = "Start Pictures Test")
#include "tst_startpictures.moc"
