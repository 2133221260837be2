// Zorva Sketch: what the pointer leaves on the surface, checked pixel by pixel.
#include "deskwork/deskwork.h"
#include "deskwork/sketch.h"
#include "fakehost.h"
#include "testmain.h"

#include <QMouseEvent>

using namespace zorva;
using deskwork::Form18;

namespace {

// Shows a Form18 through the runtime and waits until it is on screen, so that later synthetic
// mouse moves reach a mapped surface; a timeout only logs a warning and the test goes on.
Form18& openSketch()
{
    Form18& s = rt().show<Form18>();
    if (!QTest::qWaitForWindowExposed(&s))
        qWarning("Zorva Sketch was not exposed");
    return s;
}

// A mouse move over the window with these buttons held.
void moveTo(Form18& s, QPoint at, Qt::MouseButtons buttons = Qt::NoButton)
{
    // The event goes to the client surface rather than the form, with the global position mapped
    // from that same surface so both coordinates agree; the changed button is NoButton because
    // this is a move, while buttons carries the held set.
    Surface* c = s.client();
    QMouseEvent e(QEvent::MouseMove, QPointF(at), QPointF(c->mapToGlobal(at)), Qt::NoButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(c, &e);
}

bool isInk(const QImage& img, int x, int y)
{
    // Ink means opaque pure black; points outside the image count as blank instead of reading out
    // of range, so callers may probe the origin or a line's far end freely.
    return img.rect().contains(x, y) && img.pixel(x, y) == qRgba(0, 0, 0, 255);
}

// The drawn pixels, as the smallest box around them and their count.
QRect inkBox(const QImage& img, int* count = nullptr)
{
    // A default QRect is empty, and uniting it with the first one-pixel rect yields that rect, so
    // an image without ink returns an empty box and a count of 0.
    QRect box;
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (isInk(img, x, y)) {
                box |= QRect(x, y, 1, 1);
                ++n;
            }
    if (count)
        *count = n;
    return box;
}

// Converting to ARGB32 makes pixel() return values comparable with qRgba whatever format the
// drawing is stored in.
QImage drawn(const Form18& s) { return s.surface().drawing().convertToFormat(QImage::Format_ARGB32); }

QAction* widthEntry(Form18& s, int width)
{
    // Any width other than 1 or 2 maps to the 3-pixel menu entry.
    return width == 1 ? s.mpix
        : width == 2  ? s.mpix2
                      : s.mpix3;
}

} // namespace

class TestSketch : public QObject {
    Q_OBJECT
private slots:
    // Forms are registered once for the whole class, before any test shows Form18.
    void initTestCase() { deskwork::registerForms(); }

    void moveSetsADotOfTheCurrentWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("1 Pixel") << 1;
        QTest::newRow("2 Pixel") << 2;
        QTest::newRow("3 Pixel") << 3;
    }
    // One move with no button held leaves a single square dot: width 3 gives a 3 by 3 box of 9 ink
    // pixels containing the pointer, and the surface's current position becomes the pointer's.
    void moveSetsADotOfTheCurrentWidth()
    {
        QFETCH(int, width);
        test::HostScope scope;
        Form18& s = openSketch();
        widthEntry(s, width)->trigger();
        const QPoint at(100, 80);
        moveTo(s, at);
        int count = 0;
        const QRect box = inkBox(drawn(s), &count);
        QCOMPARE(box.size(), QSize(width, width));
        QCOMPARE(count, width * width);
        QVERIFY(box.contains(at));
        QCOMPARE(s.surface().currentX, 100.0);
        QCOMPARE(s.surface().currentY, 80.0);
    }

    void aTrailOfSinglePointsWithGaps()
    {
        test::HostScope scope;
        Form18& s = openSketch();
        // Moves at x = 20, 30, ..., 200 make 19 points; with no button held, no lines join them,
        // so there are 19 one-pixel dots and x = 25, between two of them, stays blank.
        for (int x = 20; x <= 200; x += 10)
            moveTo(s, QPoint(x, 50));
        int count = 0;
        inkBox(drawn(s), &count);
        QCOMPARE(count, 19);
        QVERIFY(isInk(drawn(s), 20, 50));
        QVERIFY(!isInk(drawn(s), 25, 50));
    }

    void earlierDotsKeepTheirWidth()
    {
        test::HostScope scope;
        Form18& s = openSketch();
        s.mpix3->trigger();
        moveTo(s, QPoint(40, 40));
        s.mpix->trigger();
        moveTo(s, QPoint(120, 40));
        const QImage img = drawn(s);
        int thick = 0, thin = 0;
        // Splitting the image at x = 80 puts the 3-pixel dot at 40 in the left copy and the
        // 1-pixel dot at 120 in the right, so each is measured alone; choosing a new width must
        // not redraw the earlier dot.
        QCOMPARE(inkBox(img.copy(0, 0, 80, 80), &thick).size(), QSize(3, 3));
        QCOMPARE(inkBox(img.copy(80, 0, 80, 80), &thin).size(), QSize(1, 1));
        QCOMPARE(thick, 9);
        QCOMPARE(thin, 1);
    }

    // A line from the window's origin to the pointer, only with the left button alone.
    void lineOnlyWithTheLeftButtonAlone_data()
    {
        QTest::addColumn<int>("buttons");
        QTest::addColumn<bool>("line");
        QTest::newRow("none") << int(Qt::NoButton) << false;
        QTest::newRow("left") << int(Qt::LeftButton) << true;
        QTest::newRow("right") << int(Qt::RightButton) << false;
        QTest::newRow("middle") << int(Qt::MiddleButton) << false;
        QTest::newRow("left and right") << int(Qt::LeftButton | Qt::RightButton) << false;
        QTest::newRow("left and middle") << int(Qt::LeftButton | Qt::MiddleButton) << false;
    }
    void lineOnlyWithTheLeftButtonAlone()
    {
        QFETCH(int, buttons);
        QFETCH(bool, line);
        test::HostScope scope;
        Form18& s = openSketch();
        // The first move after opening starts from the current position at the origin, so with the
        // left button alone a line runs from (0,0) to (200,100) and passes (100,50).
        moveTo(s, QPoint(200, 100), Qt::MouseButtons(buttons));
        const QImage img = drawn(s);
        QVERIFY(isInk(img, 200, 100));          // the point, whatever the buttons
        QCOMPARE(isInk(img, 100, 50), line);     // halfway along the line
        QCOMPARE(isInk(img, 0, 0), line);
        QCOMPARE(s.surface().currentX, 200.0);
        QCOMPARE(s.surface().currentY, 100.0);
    }

    void linesHaveTheCurrentWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("1 Pixel") << 1;
        QTest::newRow("2 Pixel") << 2;
        QTest::newRow("3 Pixel") << 3;
    }
    void linesHaveTheCurrentWidth()
    {
        QFETCH(int, width);
        test::HostScope scope;
        Form18& s = openSketch();
        widthEntry(s, width)->trigger();
        // The line runs from the origin to (200,100), so column x = 100 crosses it at y = 50; rows
        // 30 to 69 bracket that crossing with room for the thickest pen.
        moveTo(s, QPoint(200, 100), Qt::LeftButton);
        const QImage img = drawn(s);
        // Across a line of slope 1/2, a column meets it over width * 1.12 pixels.
        int run = 0;
        for (int y = 30; y < 70; ++y)
            run += isInk(img, 100, y) ? 1 : 0;
        // A 1-pixel pen may leave 1 or 2 ink pixels in that column and a 3-pixel pen 3 or 4, one
        // pixel of slack for rounding.
        QVERIFY2(run >= width && run <= width + 1, qPrintable(QString::number(run)));
    }

    void eraseClearsAndDrawingGoesOn()
    {
        test::HostScope scope;
        Form18& s = openSketch();
        s.mpix2->trigger();
        moveTo(s, QPoint(60, 60));
        moveTo(s, QPoint(150, 90), Qt::LeftButton);
        QVERIFY(!inkBox(drawn(s)).isEmpty());
        // The checks below expect mde to clear the drawing and put the current position back at
        // the origin while keeping the chosen width.
        s.mde->trigger();
        QVERIFY(inkBox(drawn(s)).isEmpty());
        QCOMPARE(s.surface().currentX, 0.0);
        QCOMPARE(s.surface().currentY, 0.0);
        // The window shows its background again.
        QCOMPARE(s.client()->grab().toImage().pixel(60, 60), qRgb(0xE0, 0xE0, 0xE0));
        moveTo(s, QPoint(30, 30));
        int count = 0;
        // A 2-pixel dot at (30,30) covers 29 to 30 in x and y, reaching one pixel up and left of
        // the point, 4 pixels in all.
        QCOMPARE(inkBox(drawn(s), &count), QRect(29, 29, 2, 2));   // the width stays 2
        QCOMPARE(count, 4);
    }

    void drawingShowsOnTheWindow()
    {
        test::HostScope scope;
        Form18& s = openSketch();
        s.mpix3->trigger();
        moveTo(s, QPoint(70, 40));
        const QImage shown = s.client()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // On screen a 3-pixel dot at (70,40) covers 69 to 71 in each direction; (72,40), just past
        // it, must still show the background grey.
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                QCOMPARE(shown.pixel(70 + dx, 40 + dy), qRgb(0, 0, 0));
        QCOMPARE(shown.pixel(72, 40), qRgb(0xE0, 0xE0, 0xE0));
        QCOMPARE(shown.pixel(5, 5), qRgb(0xE0, 0xE0, 0xE0));
    }

    void aNewWindowDrawsOnePixelDots()
    {
        test::HostScope scope;
        rt().show("Form12");   // keeps the program running while the sketch is closed
        Form18& first = openSketch();
        first.mpix3->trigger();
        moveTo(first, QPoint(50, 50));
        // The QPointer turns null once the form object is deleted, which shows the close really
        // unloaded it.
        QPointer<Form18> old = &first;
        first.close();                 // the close box unloads it
        // Deletion is deferred, so pending DeferredDelete events are run before the pointer is
        // checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(old.isNull());
        // A freshly loaded Form18 must start empty and at the 1-pixel width, not inherit the
        // 3-pixel choice of the unloaded one.
        Form18& s = openSketch();
        QVERIFY(inkBox(drawn(s)).isEmpty());
        moveTo(s, QPoint(50, 50));
        int count = 0;
        QCOMPARE(inkBox(drawn(s), &count), QRect(50, 50, 1, 1));
        QCOMPARE(count, 1);
    }

    void aboutSaysVersion()
    {
        test::HostScope scope;
        Form18& s = openSketch();
        s.mab->trigger();
        // The fake host in HostScope records every message box, so exactly one entry means About
        // posted one box with this text, style and title.
        QCOMPARE(scope.host.messages.size(), 1);
        QCOMPARE(scope.host.messages[0].text, QString("Version 1.0"));
        QCOMPARE(scope.host.messages[0].style, int(MsgOk));
        QCOMPARE(scope.host.messages[0].title, QString("Zorva Deskwork"));
    }
};

// The message titles checked in these tests equal the title given here.
ZORVA_TEST_MAIN(TestSketch, .title = "Zorva Deskwork", .major = 2, .minor = 0, .revision = 0)
#include "tst_sketch.moc"
