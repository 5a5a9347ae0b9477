// demo-screenshot <file.png>: saves the whole X display named by DISPLAY as a PNG image.
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() != 2) {
        qWarning("usage: demo-screenshot <file.png>");
        return 2;
    }
    const QPixmap display = QGuiApplication::primaryScreen()->grabWindow(0);
    return display.save(arguments.at(1), "PNG") ? 0 : 1;
}
