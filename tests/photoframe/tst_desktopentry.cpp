// Photoframe's desktop entry offers it for every picture type its loader
// reads, so "Open with" lists it for them and for nothing it would refuse.
#include "platform/pictures/picture.h"

#include <QFile>
#include <QMimeDatabase>
#include <QSettings>
#include <QTest>

class TestDesktopEntry : public QObject {
    Q_OBJECT
    QStringList offered;

private slots:
    void initTestCase()
    {
        QFile f(QStringLiteral(PHOTOFRAME_DESKTOP));
        QVERIFY(f.open(QIODevice::ReadOnly));
        for (const QByteArray& line : f.readAll().split('\n'))
            if (line.startsWith("MimeType="))
                offered = QString::fromUtf8(line.mid(9)).split(';', Qt::SkipEmptyParts);
        QVERIFY(!offered.isEmpty());
    }

    void offersEveryTypeTheLoaderReads()
    {
        const QMimeDatabase db;
        for (const QString& pattern : zorva::pictureFilePatterns()) {
            const QMimeType t = db.mimeTypeForFile(QStringLiteral("picture") + pattern.mid(1), QMimeDatabase::MatchExtension);
            if (t.isDefault())
                continue;   // no type by name (*.jfif): the desktop sniffs the content
            QVERIFY2(offered.contains(t.name()), qPrintable(pattern + " reads as " + t.name() + ", not offered"));
        }
    }

    void offersOnlyPictures()
    {
        const QMimeDatabase db;
        for (const QString& name : offered) {
            const QMimeType t = db.mimeTypeForName(name);
            QVERIFY2(t.isValid(), qPrintable(name + " is not a known type"));
            QVERIFY2(name.startsWith("image/"), qPrintable(name));
        }
    }
};

QTEST_APPLESS_MAIN(TestDesktopEntry)
#include "tst_desktopentry.moc"
