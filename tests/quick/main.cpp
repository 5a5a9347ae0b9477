// Runs one QML test file (-input <file>) with what the kiosk gives its documents: the web engine
// initialised before the application object, AppLaunch, the resource bundle under "qrc:/" and
// the three context properties, taken here from the environment:
//   KIOSK_TEST_IP_ADDRESS   ipAddress (empty when unset)
//   KIOSK_TEST_SETTINGS     path of a settings file for appSettings (undefined when unset)
//   KIOSK_TEST_APP_PATH     appPath
// and testSupport for the tests themselves.
#include "application.h"
#include "jsonfile.h"
#include "testsupport.h"

#include <QQmlContext>
#include <QQmlEngine>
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
        context->setContextProperty(QStringLiteral("appSettings"), testSettings());
        context->setContextProperty(QStringLiteral("appPath"),
                                    QUrl(qEnvironmentVariable("KIOSK_TEST_APP_PATH")));
        context->setContextProperty(QStringLiteral("testSupport"), new TestSupport(engine));
    }

private:
    static QVariant testSettings()
    {
        if (!qEnvironmentVariableIsSet("KIOSK_TEST_SETTINGS"))
            return {};
        JsonFile file;
        file.setName(qEnvironmentVariable("KIOSK_TEST_SETTINGS"));
        return file.readDocument().toVariant();
    }
};

int main(int argc, char *argv[])
{
    QtWebEngineQuick::initialize();
    registerAppLaunch();
    Setup setup;
    return quick_test_main_with_setup(argc, argv, "kiosk_quick_tests", nullptr, &setup);
}

#include "main.moc"
