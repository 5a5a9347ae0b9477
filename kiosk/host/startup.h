#pragma once

#include <QJsonDocument>
#include <QQmlComponent>
#include <QString>
#include <QStringList>
#include <QUrl>

class DeploymentCommand;
class JsonFile;

// The pieces of the kiosk's start-up that main() runs in order.

// Asks the web engine to write what pages put in localStorage within a second of each change:
// of its own it writes a page that keeps writing at most once a minute, and a kiosk killed or
// cut off from power loses what is not written. Called before the web engine is initialised;
// flags already in QTWEBENGINE_CHROMIUM_FLAGS are kept.
void askForPromptStorageWrites();

// The directory that holds the executable, as the URL published to the documents as appPath. An
// application bundle's "/VexoKiosk.app/Contents/MacOS" is left out, so that the settings file
// lies beside the bundle.
QUrl applicationDirectoryUrl(const QString &applicationDirPath);

// The settings file: the first command-line argument when there is one (logged as
// "Got args: "), otherwise "settings.json" in the application directory.
QString settingsPath(const QStringList &arguments, const QUrl &applicationDirectory);

// Reads the settings document from file, the settings file named at info level first. A file
// that cannot be read or holds no JSON object is said as a warning with the reason.
QJsonDocument readSettings(JsonFile &file);

// Why the settings read from file give the kiosk no settings: the file's read error, or that it
// holds no JSON object; empty when it holds settings. The documents get it as appSettingsError.
QString settingsError(const JsonFile &file, const QJsonDocument &settings);

// The members of settings.json that the host reads; absent or non-string members are empty.
struct HostSettings {
    QString cachePath;
    QString caRootCert;
    QString selfSignedCaRootCert;
    QString clientCert;
    QString clientCertPwd;
    QString logLevel;
};
HostSettings readHostSettings(const QJsonDocument &settings);

// Creates the web views' cache directory with its missing parents (a failure is said as a
// warning with the system's reason) and returns it as an absolute path, a relative one counted from
// the working directory; empty when cachePath is.
QString createCacheDirectory(const QString &cachePath);

// The settings as the shell documents get them (appSettings): a cachePath member becomes the
// directory the host created, so that the web views never get a relative path; one that is not
// text counts as empty.
QVariant shellSettings(const QJsonDocument &settings, const QString &cacheDirectory);

// The service manager's watchdog time in ms: WATCHDOG_USEC, which systemd sets from the unit's
// WatchdogSec; 0 when the kiosk runs under no watchdog.
int serviceWatchdogMs();

// The device's address as the deployment's get-ip-address prints it, line end included. A command
// that is still running after the bounded wait keeps running.
QString readIpAddress(DeploymentCommand &command);

// Registers the host's types of the documents' module "Application" (version 1.0), under the
// names that their classes' QML_ELEMENT and QML_NAMED_ELEMENT macros give them. The build
// generates it from those macros.
void qml_register_types_Application();

// Starts the web engine, which would otherwise start with the first hosted view, once the
// director has named the applications. It stays up; the profile that starts it goes again.
void startWebEngine();

// Returns once the component, loading asynchronously, is compiled (or has failed). The loader
// thread needs this thread now and then meanwhile: an event loop runs here until then.
void waitUntilCompiled(QQmlComponent &component);

// Ends the event loop for a stop signal, said at info: main() then takes the documents and the
// web engine down in order, so that what pages stored is written out.
void stopOnSignal(const QString &signalName);
