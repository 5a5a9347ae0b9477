// Runs one QML test file (-input <file>) with what the kiosk gives its documents: the web engine
// initialised before the application object, the host's types of module "Application", the
// resource bundle under "qrc:/" and the three context properties: ipAddress from
// KIOSK_TEST_IP_ADDRESS (empty when unset), appSettings undefined and appPath empty (the tests give
// their documents settings of their own), and testSupport for the tests themselves.
// KIOSK_TEST_OPENGL_ES=1 asks for an OpenGL ES context, as the panel's display (eglfs) gives.
#include "compileddocuments.h"
#include "startup.h"
#include "testsupport.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QSurfaceFormat>
#include <QtQuickTest>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

class Setup : public QObject
{
    Q_OBJECT

public slots:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        QQmlContext *context = engine->rootContext();
        context->setContextProperty(QStringLiteral("ipAddress"),
                                    qEnvironmentVariable("KIOSK_TEST_IP_ADDRESS"));
        context->setContextProperty(QStringLiteral("appSettings"), QVariant());
        context->setContextProperty(QStringLiteral("appPath"), QUrl());
        context->setContextProperty(QStringLiteral("testSupport"), new TestSupport(engine));
    }
};

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIntValue("KIOSK_TEST_OPENGL_ES")) {
        QSurfaceFormat format = QSurfaceFormat::defaultFormat();
        format.setRenderableType(QSurfaceFormat::OpenGLES);
        QSurfaceFormat::setDefaultFormat(format);
    }
    QtWebEngineQuick::initialize();
    qml_register_types_Application();
    keepCompiledDocuments();
    Setup setup;
    return quick_test_main_with_setup(argc, argv, "kiosk_quick_tests", nullptr, &setup);
}

#include "main.moc"
