// Shows one plain window of the splash's size: the floor for start-up time.
// With the argument "controls" the window holds a few plain Qt controls, as
// the splash does: what any Qt window with controls costs beyond the floor
// (Qt's bridge to assistive tools connects before such a window is mapped).
#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget w;
    w.setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint);
    w.resize(642, 215);
    if (argc > 1 && QByteArrayView(argv[1]) == "controls") {
        auto* tips = new QFrame(&w);
        tips->setGeometry(496, 8, 137, 161);
        new QLabel(QStringLiteral("Tips"), tips);
        for (int i = 0; i < 3; ++i)
            (new QLabel(QStringLiteral("Label %1").arg(i), &w))->move(96, 184 + 16 * i);
    }
    w.show();
    return app.exec();
}
