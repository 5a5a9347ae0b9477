// Writes Qt's own web channel client, which libQt6WebChannel carries only as the resource
// ":/qtwebchannel/qwebchannel.js", to a file. Usage: copy_qwebchannel <output file>
#include <QFile>
#include <QTextStream>
#include <QWebChannel>

int main(int argc, char *argv[])
{
    QTextStream err(stderr);
    if (argc != 2) {
        err << "usage: copy_qwebchannel <output file>\n";
        return 2;
    }
    // Using the library keeps the linker from dropping it, and with it the resource.
    QWebChannel channel;

    QFile source(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    if (!source.open(QIODevice::ReadOnly)) {
        err << "copy_qwebchannel: " << source.fileName() << ": " << source.errorString() << "\n";
        return 1;
    }
    QFile target(QString::fromLocal8Bit(argv[1]));
    const QByteArray script = source.readAll();
    if (!target.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        target.write(script) != script.size()) {
        err << "copy_qwebchannel: " << target.fileName() << ": " << target.errorString() << "\n";
        return 1;
    }
    return 0;
}
