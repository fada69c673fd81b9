// The least Qt program that maps a window like the gadget's: the anchor of
// the start-up comparison, built with the same toolkit and flags.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv)
{
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    QApplication application(argc, argv);
    QWidget window(nullptr, Qt::FramelessWindowHint);
    window.resize(64, 64);
    window.show();
    return QApplication::exec();
}
