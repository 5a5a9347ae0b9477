#include "commandline.h"

#include <QByteArrayView>

#include <cstdio>

QString kioskVersion()
{
    return QStringLiteral(KIOSK_VERSION);
}

std::optional<int> answerInformationalOptions(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i) {
        const QByteArrayView argument(argv[i]);
        if (argument == "--version" || argument == "-v") {
            std::printf("VexoKiosk %s\n", KIOSK_VERSION);
            return 0;
        }
        if (argument == "--help" || argument == "-h") {
            std::printf(
                "Usage: VexoKiosk [settings path]\n"
                "\n"
                "The cab display's kiosk shell. It reads its settings from the file named\n"
                "(a path or a file:// URL), or from settings.json beside the executable.\n"
                "The argument \"test\" in place of the settings path opens the shell in a\n"
                "decorated test window. Qt's own options (such as -platform) may come too.\n"
                "\n"
                "  -h, --help     show this text and exit\n"
                "  -v, --version  show the version and exit\n");
            return 0;
        }
    }
    return std::nullopt;
}
