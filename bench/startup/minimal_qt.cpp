// Shows one plain window of the splash's size: the floor for start-up time.
// With the argument "controls" the window holds four plain frames (no text,
// so no font is looked up): what any Qt window with controls costs beyond
// the floor, Qt's bridge to assistive tools connecting before it is mapped.
#include <QApplication>
#include <QFrame>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget w;
    w.setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint);
    w.resize(642, 215);
    if (argc > 1 && QByteArrayView(argv[1]) == "controls") {
        for (int i = 0; i < 4; ++i) {
            auto* f = new QFrame(&w);
            f->setFrameShape(QFrame::Box);
            f->setGeometry(8 + 160 * i, 8, 150, 150);
        }
    }
    w.show();
    return app.exec();
}
