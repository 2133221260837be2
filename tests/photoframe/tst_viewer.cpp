// The viewer window: fitting and centring, drawing, bad files, help, about, exit.
#include "fakehost.h"
#include "testmain.h"
#include "testpictures.h"
#include "metafiles.h"
#include "stalls.h"
#include "toolpictures.h"
#include "photoframe/photoframe.h"
#include "photoframe/viewer.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <climits>

using namespace zorva;
using namespace zorva::photoframe;
using namespace testpictures;

namespace {

// This is the light grey of the viewer's picture area as it appears in a grab. checkDrawing
// demands it exactly wherever nothing is drawn.
const QColor Background(0xE0, 0xE0, 0xE0);

// True when red, green and blue each differ by at most tolerance. Alpha is ignored, and a
// tolerance of 0 means the same RGB.
bool near(QColor a, QColor b, int tolerance)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
        && qAbs(a.blue() - b.blue()) <= tolerance;
}

// Every pixel of `inside` shows `c`; every pixel of `area` outside `outside` shows the background.
QString checkDrawing(const QImage& shown, QRect inside, QRect outside, QRect area, QColor c, int tolerance)
{
    // Returns an empty string when every pixel passes; otherwise it names the first pixel that
    // fails, scanning row by row, so comparing the result with QString() shows where. Pixels in
    // outside but not in inside are not checked at all; that band takes edges that may round
    // either way. With empty inside and outside, every pixel of area must be background.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor got = shown.pixelColor(x, y);
            if (inside.contains(x, y) && !near(got, c, tolerance))
                return QStringLiteral("picture missing at %1,%2: %3").arg(x).arg(y).arg(got.name());
            if (!outside.contains(x, y) && got != Background)
                return QStringLiteral("background missing at %1,%2: %3").arg(x).arg(y).arg(got.name());
        }
    }
    return {};
}

} // namespace

class TestViewer : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

    // Saves only when the file is not there yet, so a name used by several rows or tests keeps the
    // picture first written under it. The QByteArray overload below always writes.
    QString file(const QString& name, const QImage& img, const char* fmt)
    {
        const QString p = m_dir.filePath(name);
        if (!QFile::exists(p) && !img.save(p, fmt))
            qFatal("cannot write %s", qPrintable(p));
        return p;
    }
    QString file(const QString& name, const QByteArray& data)
    {
        const QString p = m_dir.filePath(name);
        writeFile(p, data);
        return p;
    }

    // Shows the viewer through the runtime and returns that form; init registers the forms before
    // each test.
    static Form2& viewer() { return rt().show<Form2>(); }
    // Queues path as the host's next dialog answer and clicks "Open picture"; an empty path stands
    // for a cancelled dialog.
    static void open(test::HostScope& scope, Form2& f, const QString& path)
    {
        scope.host.fileAnswers << path;
        QTest::mouseClick(f.Command1, Qt::LeftButton);
    }
    // What the picture area shows at this moment, grabbed at its 489 × 401 pixels.
    static QImage shown(Form2& f) { return f.picContainer->grab().toImage(); }

private slots:
    // Sets the decoder folder for the whole run. windowAnswersWhileAPictureIsOnItsWay swaps in
    // other decoders and restores this folder afterwards.
    void initTestCase() { setPictureDecoderDir(QStringLiteral(ZORVA_DECODER_DIR)); }
    void init() { registerForms(); }

    // The area of 7275 × 5955 twips is 485 × 397 pixels at 15 twips a pixel. In these rows a
    // picture that fits keeps its size, a larger one shrinks by its larger ratio to the area, and
    // the result is centred. For 9000 × 3000 the width decides: height becomes 3000 × 7275 / 9000
    // = 2425 and top (5955 − 2425) / 2 = 1765. A single 15 × 15 pixel sits at (7275 − 15) / 2 =
    // 3630 and (5955 − 15) / 2 = 2970.
    void fitAndCentre_data()
    {
        QTest::addColumn<double>("pictureWidth");
        QTest::addColumn<double>("pictureHeight");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::addColumn<double>("left");
        QTest::addColumn<double>("top");
        QTest::newRow("both ratios below 1") << 4500.0 << 3000.0 << 4500.0 << 3000.0 << 1387.5 << 1477.5;
        QTest::newRow("both ratios exactly 1") << 7275.0 << 5955.0 << 7275.0 << 5955.0 << 0.0 << 0.0;
        QTest::newRow("width decides") << 14550.0 << 5955.0 << 7275.0 << 2977.5 << 0.0 << 1488.75;
        QTest::newRow("width decides, rh below 1") << 9000.0 << 3000.0 << 7275.0 << 2425.0 << 0.0 << 1765.0;
        QTest::newRow("height decides") << 7275.0 << 11910.0 << 3637.5 << 5955.0 << 1818.75 << 0.0;
        QTest::newRow("equal ratios above 1") << 14550.0 << 11910.0 << 7275.0 << 5955.0 << 0.0 << 0.0;
        QTest::newRow("height decides, rw below 1") << 3000.0 << 11910.0 << 1500.0 << 5955.0 << 2887.5 << 0.0;
        QTest::newRow("one pixel") << 15.0 << 15.0 << 15.0 << 15.0 << 3630.0 << 2970.0;
    }
    void fitAndCentre()
    {
        QFETCH(double, pictureWidth);
        QFETCH(double, pictureHeight);
        QFETCH(double, width);
        QFETCH(double, height);
        QFETCH(double, left);
        QFETCH(double, top);
        // FitToArea and CenterInArea are static, so they are checked without a window.
        const auto size = Form2::FitToArea(pictureWidth, pictureHeight, 7275, 5955);
        QCOMPARE(size.width, width);
        QCOMPARE(size.height, height);
        const auto at = Form2::CenterInArea(size.width, size.height, 7275, 5955);
        QCOMPARE(at.left, left);
        QCOMPARE(at.top, top);
    }

    void placeUsesSinglePrecisionWhereTheDrawRoutineDoes()
    {
        test::HostScope scope;
        Form2& f = viewer();
        // 485 x 397 pixels: 12832 x 10504 HiMetric, a hair wider and taller than the area in twips.
        const auto p = f.PlacePicture(12832, 10504);
        QCOMPARE(p.W, float(12832 * 1440.0 / 2540.0));
        QCOMPARE(p.H, float(10504 * 1440.0 / 2540.0));
        // The fit works on the single-precision size, in double precision.
        QCOMPARE(p.height, 5955.0);
        // The height decides here, because 10504 HiMetric comes to 5955.02 twips, just over the
        // area, while 12832 comes to 7274.83, just under it. The width computed from the float W
        // and H matches. The same ratio taken from the exact twips differs, which shows the fit
        // started from the rounded values.
        const double width = 5955.0 * (double(p.W) / double(p.H));
        QCOMPARE(p.width, width);
        QVERIFY(width != 5955.0 * ((12832 * 1440.0 / 2540.0) / (10504 * 1440.0 / 2540.0)));
        // The painter gets single-precision places.
        QCOMPARE(p.left, float((7275.0 - width) / 2));
        QCOMPARE(p.top, 0.0f);
    }

    // The form as its layout declares it: a 502 × 508 client, the picture area at 8, 48 measuring
    // 489 × 401 in light grey, and four graphical buttons whose captions mark their access keys
    // with &.
    void theWindowAsDeclared()
    {
        test::HostScope scope;
        Form2& f = viewer();
        QCOMPARE(f.caption(), QString("Zorva Photoframe"));
        QCOMPARE(f.client()->size(), QSize(502, 508));
        QCOMPARE(f.picContainer->geometry(), QRect(8, 48, 489, 401));
        QCOMPARE(backColor(f.picContainer), LightGrey);
        for (CommandButton* b : {f.Command1, f.Command4, f.Command3, f.Command2})
            QVERIFY(b->graphical());
        QCOMPARE(f.Command1->caption(), QString("&Open picture"));
        QCOMPARE(f.Command4->caption(), QString("&Help"));
        QCOMPARE(f.Command3->caption(), QString("&About"));
        QCOMPARE(f.Command2->caption(), QString("E&xit"));
        // Nothing drawn before the first Open.
        QCOMPARE(checkDrawing(shown(f), {}, {}, QRect(0, 0, 489, 401), Qt::black, 0), QString());
    }

    // Expected rectangles are the twips of fitAndCentre divided by 15. 300 × 200 fits as it is:
    // left (485 − 300) / 2 = 92.5 and top (397 − 200) / 2 = 98.5. 600 × 200 is limited by its
    // width: height 200 × 485 / 600 = 161.67 and top (397 − 161.67) / 2 = 117.67. The 3000 × 1500
    // twips metafile is 200 × 100 pixels at 142.5, 148.5. Only the JPEG row has a tolerance, 12,
    // for its lossy colour.
    void drawsFittedAndCentred_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QRectF>("expected");   // pixels, from the twips of the fitting table
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<int>("tolerance");
        const QColor red(220, 20, 20);
        QTest::newRow("small bitmap, natural size") << file("small.bmp", solid(300, 200, red), "bmp")
                                                    << QRectF(92.5, 98.5, 300, 200) << red << 0;
        QTest::newRow("the area's own size") << file("exact.png", solid(485, 397, red), "png")
                                             << QRectF(0, 0, 485, 397) << red << 0;
        QTest::newRow("wide gif, width decides") << file("wide.gif", solidGif(970, 397, red))
                                                 << QRectF(0, 99.25, 485, 198.5) << red << 0;
        QTest::newRow("wide, rh below 1") << file("wide.png", solid(600, 200, red), "png")
                                          << QRectF(0, 117.67, 485, 161.67) << red << 0;
        QTest::newRow("tall jpeg, height decides") << file("tall.jpg", solid(485, 794, red), "jpeg")
                                                   << QRectF(121.25, 0, 242.5, 397) << red << 12;
        QTest::newRow("large, equal ratios") << file("large.png", solid(970, 794, red), "png")
                                             << QRectF(0, 0, 485, 397) << red << 0;
        QTest::newRow("icon") << file("icon.ico", solid(32, 32, red), "ico")
                              << QRectF(226.5, 182.5, 32, 32) << red << 0;
        // The rectangle scene: 3000 x 1500 twips, its red fill 20..180 x 20..80 of its 200 x 100 pixels.
        QTest::newRow("wmf, red inside its frame") << file("rectangle.wmf", metafiles::scenes().first().wmf)
                                                   << QRectF(142.5 + 24, 148.5 + 24, 152, 52) << QColor(255, 0, 0) << 0;
        QTest::newRow("emf, red inside its frame") << file("rectangle.emf", metafiles::scenes().first().emf)
                                                   << QRectF(142.5 + 24, 148.5 + 24, 152, 52) << QColor(255, 0, 0) << 0;
    }
    void drawsFittedAndCentred()
    {
        QFETCH(QString, path);
        QFETCH(QRectF, expected);
        QFETCH(QColor, colour);
        QFETCH(int, tolerance);
        test::HostScope scope;
        Form2& f = viewer();
        open(scope, f, path);
        // No message means the viewer took the row's file.
        QCOMPARE(scope.host.messages.size(), 0);
        // Within a pixel of the exact place: edges may round either way.
        const QRect inside = expected.toAlignedRect().adjusted(1, 1, -1, -1);
        QRect outside = expected.toAlignedRect().adjusted(-1, -1, 1, 1);
        // For the metafile rows only the red fill is checked for colour. outside widens to the
        // whole 200 × 100 metafile so that its frame is not read as background gone missing.
        if (QByteArray(QTest::currentDataTag()).contains("frame"))
            outside = QRectF(142.5, 148.5, 200, 100).toAlignedRect().adjusted(-1, -1, 1, 1);   // the whole metafile
        QCOMPARE(checkDrawing(shown(f), inside, outside, QRect(0, 0, 489, 401), colour, tolerance), QString());
    }

    // LibreOffice's shadow of an ellipse is a mask ORed and a picture ANDed
    // onto the page: played onto the viewer's grey, the shadow is the
    // writer's grey, and the corners of its box the viewer's.
    void rasterOperationsAgainstTheViewersBackground_data()
    {
        // Both rows play the same shadow, once from each metafile kind.
        QTest::addColumn<QString>("path");
        QTest::newRow("emf") << QStringLiteral(ZORVA_WRITERS_DIR "/libreoffice-shadow.emf");
        QTest::newRow("wmf") << QStringLiteral(ZORVA_WRITERS_DIR "/libreoffice-shadow.wmf");
    }
    void rasterOperationsAgainstTheViewersBackground()
    {
        QFETCH(QString, path);
        test::HostScope scope;
        Form2& f = viewer();
        open(scope, f, path);
        QCOMPARE(scope.host.messages.size(), 0);
        // The drawn box is found the way the viewer places it, from the current picture's HiMetric
        // size through PlacePicture and twipsToPixels. The spots below are fractions of that box,
        // so they hold whatever its size in pixels: two must be the untouched background, and one
        // the shadow's grey within 16.
        const auto p = f.PlacePicture(f.CurrentPicture.width(), f.CurrentPicture.height());
        const QRect at = twipsToPixels(p.left, p.top, p.width, p.height);
        const QImage img = shown(f);
        auto spot = [&](double x, double y) { return img.pixelColor(at.x() + int(x * at.width()), at.y() + int(y * at.height())); };
        QCOMPARE(spot(0.42, 0.72), Background);
        QCOMPARE(spot(0.93, 0.33), Background);
        QVERIFY2(near(spot(0.85, 0.6), QColor(0x80, 0x80, 0x80), 16), qPrintable(spot(0.85, 0.6).name()));
    }

    // A 970 × 794 picture is exactly twice the 485 × 397 area, so it fills pixels 0..484 and
    // 0..396. The last 4 columns and rows of the 489 × 401 area stay background: the fit area
    // starts at the top left corner and is not inset on every side.
    void fullWidthLeavesTheMarginOnTheRightAndBelow()
    {
        test::HostScope scope;
        Form2& f = viewer();
        open(scope, f, file("large-red.png", solid(970, 794, Qt::red), "png"));
        const QImage img = shown(f);
        QCOMPARE(img.pixelColor(0, 0), QColor(Qt::red));
        QCOMPARE(img.pixelColor(484, 396), QColor(Qt::red));
        for (int x = 485; x < 489; ++x)
            QCOMPARE(img.pixelColor(x, 200), Background);
        for (int y = 397; y < 401; ++y)
            QCOMPARE(img.pixelColor(200, y), Background);
    }

    // The check covers the whole area, so any red left outside the blue rectangle fails as missing
    // background. The two rectangles are 92.5, 98.5, 300 × 200 shrunk and grown by a pixel.
    void smallerPictureLeavesNothingOfTheLarger()
    {
        test::HostScope scope;
        Form2& f = viewer();
        open(scope, f, file("large-red.png", solid(970, 794, Qt::red), "png"));
        open(scope, f, file("small-blue.png", solid(300, 200, Qt::blue), "png"));
        QCOMPARE(f.CurrentPicture.pixelSize(), QSize(300, 200));
        QCOMPARE(checkDrawing(shown(f), QRect(93, 99, 298, 198), QRect(91, 97, 302, 202), QRect(0, 0, 489, 401), Qt::blue, 0),
                 QString());
    }

    // Fitted to 485 wide, 2400 × 1600 is 323.33 tall, and the viewer decodes the photograph at 485
    // × 323 instead of its full size.
    void largePhotographIsDecodedAtTheDrawnSize()
    {
        test::HostScope scope;
        Form2& f = viewer();
        open(scope, f, file("photo.jpg", solid(2400, 1600, Qt::darkGreen), "jpeg"));
        QCOMPARE(f.CurrentPicture.pixelSize(), QSize(2400, 1600));
        QCOMPARE(f.CurrentPicture.image().size(), QSize(485, 323));
    }

    // The form's filter stays exactly as written, 39 characters. The host gets the
    // description-only expansion: the form's longer list of default patterns, then "All files
    // (*)".
    void dialogFilter()
    {
        test::HostScope scope;
        Form2& f = viewer();
        QTest::mouseClick(f.Command1, Qt::LeftButton);   // cancelled
        QCOMPARE(f.CommonDialog1->filter(), QString("Pictures (*.bmp,*.ico,*.wmf,*.jpg,*.gif"));
        QCOMPARE(f.CommonDialog1->filter().size(), 39);
        QCOMPARE(scope.host.dialogs.size(), 1);
        QCOMPARE(scope.host.dialogs[0].filter,
                 QString("Pictures (*.bmp *.dib *.ico *.cur *.wmf *.emf *.jpg *.jpeg *.jpe *.jfif *.gif *.png *.webp *.heic *.heif *.avif *.tif *.tiff);;All files (*)"));
    }

    // The second dialog is cancelled. Two dialogs are recorded, no message appears, and both the
    // grab and the current picture are unchanged from the first open.
    void cancelKeepsThePicture()
    {
        test::HostScope scope;
        Form2& f = viewer();
        open(scope, f, file("small.bmp", solid(300, 200, Qt::red), "bmp"));
        const QImage before = shown(f);
        open(scope, f, QString());   // cancelled
        QCOMPARE(scope.host.dialogs.size(), 2);
        QCOMPARE(scope.host.messages.size(), 0);
        QCOMPARE(shown(f), before);
        QCOMPARE(f.CurrentPicture.pixelSize(), QSize(300, 200));
    }

    void badFileKeepsThePicture_data()
    {
        // Each row pairs a file the viewer must refuse with the exact error it must show. Empty
        // and text files are not pictures. Cut files and metafiles are damaged. A PNG header
        // claiming INT_MAX × INT_MAX is too large. The last row names a file that is never
        // written.
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("message");
        const QByteArray jpeg = readFile(file("source.jpg", solid(200, 100, Qt::blue), "jpeg"));
        QTest::newRow("empty file") << file("empty.jpg", QByteArray())
                                    << "\"empty.jpg\" is not a picture that Zorva Photoframe can show. It shows bitmaps, "
                                       "icons, metafiles, JPEG, GIF, PNG, WebP, HEIC, AVIF and TIFF pictures.";
        QTest::newRow("text file") << file("readme.txt", QByteArray("Just words, no pixels.\n"))
                                   << "\"readme.txt\" is not a picture that Zorva Photoframe can show. It shows bitmaps, "
                                      "icons, metafiles, JPEG, GIF, PNG, WebP, HEIC, AVIF and TIFF pictures.";
        QTest::newRow("truncated jpeg") << file("cut.jpg", jpeg.left(jpeg.size() * 2 / 3))
                                        << "The picture \"cut.jpg\" is damaged or incomplete and cannot be shown.";
        QTest::newRow("png claiming 50000 x 50000, no pixels") << file("bomb.png", pngClaiming(50000, 50000))
                                                               << "The picture \"bomb.png\" is damaged or incomplete and cannot be shown.";
        QTest::newRow("bmp claiming 50000 x 50000, no pixels") << file("bomb.bmp", bmpClaiming(50000, 50000))
                                                               << "The picture \"bomb.bmp\" is damaged or incomplete and cannot be shown.";
        QTest::newRow("png claiming 2147483647 x 2147483647") << file("huge.png", pngClaiming(INT_MAX, INT_MAX))
                                                              << "The picture \"huge.png\" is too large to be shown.";
        QTest::newRow("truncated metafile") << file("cut.wmf", metafiles::scenes().first().wmf.left(60))
                                            << "The picture \"cut.wmf\" is damaged or incomplete and cannot be shown.";
        // The newer kinds, written by their own tools and cut short.
        QVERIFY(toolpictures::quarters(96, 64).save(m_dir.filePath("quarters.png")));
        // Each entry pairs the row's file name with a command that runs in the temporary folder on
        // quarters.png; its last argument is the output file it writes.
        const struct {
            const char* name;
            QStringList command;
        } tools[] = {{"cut.webp", {"cwebp", "-quiet", "quarters.png", "-o", "whole.webp"}},
                     {"cut.heic", {"heif-enc", "quarters.png", "-o", "whole.heic"}},
                     {"cut.avif", {"heif-enc", "-A", "quarters.png", "-o", "whole.avif"}},
                     {"cut.tif", {"convert", "quarters.png", "-compress", "lzw", "whole.tif"}}};
        for (const auto& t : tools) {
            // A row is added only when its tool is installed, so these kinds go untested where
            // their tools are absent.
            if (const QString missing = toolpictures::missingTool({t.command[0]}); !missing.isEmpty()) {
                qInfo("%s is missing (scripts/setup.sh installs it): no row for %s", qPrintable(missing), t.name);
                continue;
            }
            const QString error = toolpictures::run(m_dir.path(), t.command[0], t.command.mid(1));
            QVERIFY2(error.isEmpty(), qPrintable(error));
            const QByteArray whole = readFile(m_dir.filePath(t.command.last()));
            // The tool's output is cut to half its bytes before it is written under the row's
            // name.
            QTest::newRow(t.name) << file(t.name, whole.left(whole.size() / 2))
                                  << QStringLiteral("The picture \"%1\" is damaged or incomplete and cannot be shown.").arg(t.name);
        }
        QTest::newRow("gone before it was read") << m_dir.filePath("vanished.png")
                                                 << "The file \"vanished.png\" could not be opened.";
    }
    // A good picture is shown first so the test can prove the bad one leaves it alone: exactly one
    // error message titled with the application name, the same grab and pixel size, and the window
    // still up. A blue picture opened afterwards shows blue at 240, 200, inside the centred
    // 92.5..392.5 × 98.5..298.5.
    void badFileKeepsThePicture()
    {
        QFETCH(QString, path);
        QFETCH(QString, message);
        test::HostScope scope;
        Form2& f = viewer();
        open(scope, f, file("good.png", solid(300, 200, Qt::red), "png"));
        const QImage before = shown(f);
        open(scope, f, path);
        QCOMPARE(scope.host.messages.size(), 1);
        QCOMPARE(scope.host.messages[0].text, message);
        QCOMPARE(scope.host.messages[0].style, int(MsgError));
        QCOMPARE(scope.host.messages[0].title, QString("Zorva Photoframe"));
        QCOMPARE(shown(f), before);
        QCOMPARE(f.CurrentPicture.pixelSize(), QSize(300, 200));
        QVERIFY(f.isVisible());
        // And it goes on working.
        open(scope, f, file("small-blue.png", solid(300, 200, Qt::blue), "png"));
        QCOMPARE(shown(f).pixelColor(240, 200), QColor(Qt::blue));
    }

    // While a picture is on its way the window paints and takes clicks; what
    // a click starts runs once the open is over, after its picture or message.
    // Closed meanwhile, the window stays until the open is over and then goes
    // with its form, in its turn (docs/waits.md).
    void windowAnswersWhileAPictureIsOnItsWay_data()
    {
        // "mount goes" releases a stalled file so that it cannot be opened. "dead mount" never
        // answers, and a decode timeout cut to 1500 ms gives up. "slow decoder" uses decoders held
        // back until go(), so the picture does arrive. The "close" row closes the window during
        // the wait instead of clicking.
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("message");   // of the open; none when the picture shows
        const QString gone = QStringLiteral("The file \"photo.png\" could not be opened.");
        const QString late = QStringLiteral("Reading the picture \"photo.png\" took too long and was given up.");
        QTest::newRow("mount goes away, click") << "mount goes" << "click" << gone;
        QTest::newRow("mount never answers, click") << "dead mount" << "click" << late;
        QTest::newRow("slow decoder, click") << "slow decoder" << "click" << QString();
        QTest::newRow("slow decoder, window closed") << "slow decoder" << "close" << QString();
    }
    void windowAnswersWhileAPictureIsOnItsWay()
    {
        QFETCH(QString, way);
        QFETCH(QString, action);
        QFETCH(QString, message);
        test::HostScope scope;
        Form2& f = viewer();
        // Both stall helpers are made for every row. The mount serves only the mount rows, which
        // are skipped where it could not be mounted.
        stalls::DeadMount mount;
        stalls::SlowDecoders slow(QStringLiteral(ZORVA_DECODER_DIR));
        QString path;
        // letGo releases the stall. For the dead mount it stays empty, so only the timeout ends
        // the open.
        std::function<void()> letGo = [] {};
        if (way == QLatin1String("slow decoder")) {
            path = file("photo.png", solid(300, 200, Qt::blue), "png");
            setPictureDecoderDir(slow.path());
            letGo = [&] { slow.go(); };
        } else {
            if (!mount.mounted())
                QSKIP("mounting a FUSE file system needs root and /dev/fuse");
            path = mount.filePath(QStringLiteral("photo.png"));
            if (way == QLatin1String("mount goes"))
                letGo = [&] { mount.release(); };
            else
                setPictureDecodeTimeout(1500);
        }
        // Counts the paint events that reach the picture area; returning false lets each paint go
        // through.
        struct Paints : QObject {
            int count = 0;
            bool eventFilter(QObject*, QEvent* e) override
            {
                count += e->type() == QEvent::Paint;
                return false;
            }
        } paints;
        f.picContainer->installEventFilter(&paints);
        QSignalSpy clicks(f.Command3, &CommandButton::Click);
        bool waited = false, painted = false;
        // messagesMeanwhile starts at -1, so a probe that never ran fails the comparison with 0
        // instead of passing it.
        qsizetype clicked = 0, messagesMeanwhile = -1;
        bool stayed = false;
        // Runs once the open is waiting for its picture.
        QTimer probe;
        // The 5 ms timer acts once rt().waiting() is true and then stops itself. In order, it asks
        // for a repaint and waits up to 5 s for a paint event, clicks About or closes the window,
        // records how many messages exist, and only then releases the stall.
        QObject::connect(&probe, &QTimer::timeout, [&] {
            if (!rt().waiting())
                return;
            probe.stop();
            waited = true;
            const int before = paints.count;
            f.picContainer->update();
            painted = QTest::qWaitFor([&] { return paints.count > before; }, 5000);
            if (action == QLatin1String("click")) {
                QTest::mouseClick(f.Command3, Qt::LeftButton);
                // The Click signal has already fired once here, even though the About message it
                // leads to only appears after the open ends.
                clicked = clicks.size();
            } else {
                f.close();
                stayed = f.isVisible();
            }
            messagesMeanwhile = scope.host.messages.size();
            letGo();
        });
        probe.start(5);
        open(scope, f, path);
        probe.stop();
        // The decoder folder and timeout are restored right after the open and before any check,
        // so a failing check cannot leave the slow decoders or the short timeout to later tests.
        setPictureDecoderDir(QStringLiteral(ZORVA_DECODER_DIR));
        setPictureDecodeTimeout(Picture::TimeoutMs);
        QVERIFY(waited);
        QVERIFY(painted);
        QCOMPARE(messagesMeanwhile, 0);
        // Closed during the wait, the window stayed shown until the open ended. Then the form is
        // unloaded, and no message appears, not even for the open.
        if (action == QLatin1String("close")) {
            QVERIFY(stayed);
            QCOMPARE(rt().loaded<Form2>(), nullptr);
            QCOMPARE(scope.host.messages.size(), 0);
            return;
        }
        f.picContainer->removeEventFilter(&paints);
        QCOMPARE(clicked, 1);
        const QString about = QString::fromUtf8(" Zorva Photoframe\r\n Version 2002 for Microsoft® Windows®\r\n\r\n"
                                                "Copyright © 2002 Zorva Software. All rights reserved.");
        QStringList texts;
        for (const auto& m : scope.host.messages)
            texts << m.text;
        // With no message expected, the picture arrived and About is the only text. Otherwise the
        // open's message comes before About, and since nothing was shown before, the current
        // picture is null.
        if (message.isEmpty()) {
            QCOMPARE(texts, QStringList{about});
            QCOMPARE(f.CurrentPicture.pixelSize(), QSize(300, 200));
            QCOMPARE(shown(f).pixelColor(240, 200), QColor(Qt::blue));
        } else {
            QCOMPARE(texts, (QStringList{message, about}));
            QVERIFY(f.CurrentPicture.isNull());
        }
    }

    void fileFromTheCommandLine_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("message");
        // One row starts with a picture and the other with a file that must be refused with the
        // usual message.
        QTest::newRow("a picture") << file("started.png", solid(300, 200, Qt::blue), "png") << QString();
        QTest::newRow("not a picture") << file("started.txt", QByteArray("words"))
                                       << "\"started.txt\" is not a picture that "
                                          "Zorva Photoframe can show. It shows bitmaps, icons, metafiles, JPEG, GIF, PNG, WebP, HEIC, AVIF and TIFF pictures.";
    }
    void fileFromTheCommandLine()
    {
        QFETCH(QString, path);
        QFETCH(QString, message);
        {
            test::HostScope scope;
            // The startup path is opened without any dialog. The QTRY_VERIFY below keeps events
            // running until either the picture or a message has arrived.
            setStartupPicture(path);
            Form2& f = viewer();
            // Opened once the viewer is up, not while it is being made.
            QCOMPARE(f.CurrentPicture.isNull(), true);
            QTRY_VERIFY(!f.CurrentPicture.isNull() || !scope.host.messages.isEmpty());
            if (message.isEmpty()) {
                QCOMPARE(scope.host.messages.size(), 0);
                QCOMPARE(f.CurrentPicture.pixelSize(), QSize(300, 200));
                QCOMPARE(shown(f).pixelColor(240, 200), QColor(Qt::blue));
            } else {
                QCOMPARE(scope.host.messages.size(), 1);
                QCOMPARE(scope.host.messages[0].text, message);
                QCOMPARE(scope.host.messages[0].style, int(MsgError));
                QVERIFY(f.isVisible());
            }
            QCOMPARE(scope.host.dialogs.size(), 0);
        }
        // Only the first time the viewer appears.
        test::HostScope scope;
        // In a fresh host scope and after 50 ms of events, the viewer shown again opens nothing.
        Form2& again = viewer();
        QTest::qWait(50);
        QVERIFY(again.CurrentPicture.isNull());
        QCOMPARE(scope.host.messages.size(), 0);
    }

    void helpOpensTheHelpFile()
    {
        test::HostScope scope;
        Form2& f = viewer();
        // The help file lies in the application's folder. Clicking Help hands that path to the
        // host to open and shows no message.
        const QString help = app().path() + QStringLiteral("/Zorva.chm");
        QCOMPARE(app().helpFile, help);
        QTest::mouseClick(f.Command4, Qt::LeftButton);
        QCOMPARE(scope.host.opened, QStringList{help});
        QCOMPARE(scope.host.messages.size(), 0);
    }

    void about()
    {
        test::HostScope scope;
        Form2& f = viewer();
        // The About box is an information message whose first two lines each begin with a space,
        // with lines separated by CR LF.
        QTest::mouseClick(f.Command3, Qt::LeftButton);
        QCOMPARE(scope.host.messages.size(), 1);
        QCOMPARE(scope.host.messages[0].text,
                 QString::fromUtf8(" Zorva Photoframe\r\n Version 2002 for Microsoft® Windows®\r\n\r\n"
                                   "Copyright © 2002 Zorva Software. All rights reserved."));
        QCOMPARE(scope.host.messages[0].style, int(MsgInfo));
        QCOMPARE(scope.host.messages[0].title, QString("About Zorva Photoframe"));
    }

    void exitAnsweredNoKeepsEverything()
    {
        test::HostScope scope;
        Form2& f = viewer();
        open(scope, f, file("small.bmp", solid(300, 200, Qt::red), "bmp"));
        const QImage before = shown(f);
        // The fake host answers the Exit question with No, so the runtime keeps running, the
        // viewer stays shown and its picture is unchanged.
        scope.host.answers = {ResultNo};
        QTest::mouseClick(f.Command2, Qt::LeftButton);
        QCOMPARE(scope.host.messages.size(), 1);
        QCOMPARE(scope.host.messages[0].text, QString("Do you want to quit Zorva Photoframe?"));
        QCOMPARE(scope.host.messages[0].style, int(MsgQuestion));
        QCOMPARE(scope.host.messages[0].title, QString("Exit"));
        QVERIFY(!rt().ended());
        QVERIFY(f.isVisible());
        QCOMPARE(shown(f), before);
    }

    void exitAnsweredYesEnds()
    {
        test::HostScope scope;
        Form2& f = viewer();
        // Answered Yes, the runtime ends and Form2 is no longer loaded.
        scope.host.answers = {ResultYes};
        QTest::mouseClick(f.Command2, Qt::LeftButton);
        QVERIFY(rt().ended());
        QVERIFY(!rt().loaded<Form2>());
    }
};

// The title given here is the caption and message title that the tests above expect.
ZORVA_TEST_MAIN(TestViewer, .title = "Zorva Photoframe", .major = 2002, .minor = 0, .revision = 0)
#include "tst_viewer.moc"
