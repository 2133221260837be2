// Shows one plain window of the splash's size: the floor for start-up time.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget w;
    w.setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint);
    w.resize(642, 215);
    w.show();
    return app.exec();
}
