// The least a Qt WebEngine Quick program can be to show pages full screen: one Window, one
// WebEngineView per URL on the command line, stacked, nothing else. The comparison runs it beside
// the kiosk to tell what the kiosk adds to the engine it hosts.
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

int main(int argc, char *argv[])
{
    QtWebEngineQuick::initialize();
    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine;
    engine.rootContext()->setContextProperty(QStringLiteral("urls"), app.arguments().mid(1));
    engine.loadData(R"(
        import QtQuick
        import QtWebEngine
        Window {
            width: Screen.width
            height: Screen.height
            flags: Qt.FramelessWindowHint
            visibility: Window.FullScreen
            Repeater {
                model: urls
                WebEngineView {
                    required property string modelData
                    anchors.fill: parent
                    url: modelData
                }
            }
        })");
    return app.exec();
}
