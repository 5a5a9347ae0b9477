/*
 * Runs the kiosk's startup steps one by one and checks both what each returns and the exact log
 * lines it writes. The steps run from locating and reading the settings file, through the cache
 * directory, the log level and the default TLS configuration, to the watchdog time, the address
 * command and a compiled document. Certificates and keys are made once with openssl, and the tests
 * that follow compare with them. Several steps act on state of the whole process: the default TLS
 * configuration, the environment, the working directory and the host's log level. Tests that
 * change these set them again afterwards, mostly before comparing, because a failing QCOMPARE
 * leaves the function at once.
 */
#include "commandline.h"
#include "deploymentcommand.h"
#include "fakecommands.h"
#include "hostlog.h"
#include "jsonfile.h"
#include "logcapture.h"
#include "loglevel.h"
#include "startup.h"
#include "testcertificates.h"
#include "textescapes.h"
#include "tlsdefault.h"

#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QTemporaryDir>
#include <QTest>

// Qt Test runs each slot once for every row that the slot of the same name ending in _data adds,
// and once if there is no such slot. A row's columns are fetched by name, so a column and the
// QFETCH variable must keep the same name and type.
class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this once before the first test, and init before each test function and each
    // of its rows.
    void initTestCase();
    void init();

    void settingsLocation_data();
    void settingsLocation();
    void argumentIsLoggedBeforeTheFileIsRead();
    void settingsFile_data();
    void settingsFile();
    void hostSettings_data();
    void hostSettings();
    void cacheDirectory_data();
    void cacheDirectory();
    void shellSettings_data();
    void shellSettings();
    void logThreshold_data();
    void logThreshold();
    void hostLogLevel_data();
    void hostLogLevel();
    void logEscapes_data();
    void logEscapes();

    void tlsDefault_data();
    void tlsDefault();

    void tlsDefaultKeepsSystemRoots();
    void serviceWatchdog_data();
    void serviceWatchdog();
    void ipAddress_data();
    void ipAddress();
    void hangingIpAddressCommandIsLeftRunning();
    void documentCompiledAhead_data();
    void documentCompiledAhead();

private:
    // Only builds the path; the file need not exist, which the row "missing files" of tlsDefault
    // relies on.
    QString certificate(const QString &name) const { return m_certificates.filePath(name); }

    TestCertificates m_certificates;
    // The default configuration that each test starts from: init installs it, and tlsDefault
    // compares the installed one with it. It is set at the end of initTestCase and not changed
    // after that.
    QSslConfiguration m_originalDefault;
    // The client's key as read from the unencrypted file. The encrypted files hold the same key,
    // so every row that installs a client is compared with this one object.
    QSslKey m_clientKey;
    QSslCertificate m_clientCertificate;
    QSslCertificate m_caCertificate;
    QSslCertificate m_selfSignedCaCertificate;
};

// A pass phrase beyond ASCII, so that the UTF-8 bytes matter.
static const QString passPhrase = QString::fromUtf8("p\u00e4ss w\u00f6rd");

// Makes the files that the TLS rows name, then loads the expected objects from them. If a check
// fails here, Qt Test runs none of the tests, so they can count on the files being there.
void TestStartup::initTestCase()
{
    QVERIFY(m_certificates.makeRoot("ca", "/CN=Vexo Test Root"));
    QVERIFY(m_certificates.makeRoot("self-signed-ca", "/CN=Vexo Test Self-Signed Root"));
    QVERIFY(m_certificates.makeRoot("client", "/CN=cab-display-1"));
    const QString passArgument = "pass:" + passPhrase;
    // The same key is encrypted in two forms, because PEM marks them differently: the traditional
    // form keeps its RSA header and names the cipher in extra lines, while PKCS#8 has a header of
    // its own for encrypted keys. A reader that knows only one of them would fail one of the rows.
    QVERIFY(
        m_certificates.openssl({"rsa", "-in", "client.key", "-aes256", "-traditional", "-passout",
                                passArgument, "-out", "client-legacy-encrypted.key"}));
    QVERIFY(
        m_certificates.openssl({"pkcs8", "-topk8", "-in", "client.key", "-v2", "aes-256-cbc",
                                "-passout", passArgument, "-out", "client-pkcs8-encrypted.key"}));
    // Both orders of key and certificate are made, as the rows expect either one to be accepted.
    QVERIFY(m_certificates.concatenate({"client.key", "client.crt"}, "client.pem"));
    QVERIFY(
        m_certificates.concatenate({"client.crt", "client.key"}, "client-certificate-first.pem"));
    QVERIFY(m_certificates.concatenate({"client-legacy-encrypted.key", "client.crt"},
                                       "client-legacy.pem"));
    QVERIFY(m_certificates.concatenate({"client-pkcs8-encrypted.key", "client.crt"},
                                       "client-pkcs8.pem"));
    // A complete pair of certificate and unencrypted key, so that the key's type is the only
    // reason to refuse it.
    QVERIFY(m_certificates.makeRoot(
        "client-ec", "/CN=cab-display-ec",
        {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes"}));
    QVERIFY(m_certificates.concatenate({"client-ec.key", "client-ec.crt"}, "client-ec.pem"));

    m_clientKey = QSslKey(m_certificates.read("client.key"), QSsl::Rsa);
    m_clientCertificate = m_certificates.certificate("client");
    m_caCertificate = m_certificates.certificate("ca");
    m_selfSignedCaCertificate = m_certificates.certificate("self-signed-ca");
    // Without these checks a null key or certificate would equal the empty one that tlsDefault
    // finds when nothing was installed, and its rows for an installed client could pass without a
    // client.
    QVERIFY(!m_clientKey.isNull());
    QVERIFY(!m_clientCertificate.isNull());
    QVERIFY(!m_caCertificate.isNull());

    // One CA already in the default list shows that the two are appended, not replacing it.
    QSslConfiguration original = QSslConfiguration::defaultConfiguration();
    // This is the same certificate that selfSignedCaRootCert names in the rows, so a row that
    // loads both CAs expects it twice: self-signed, ca, self-signed. Removing duplicates from the
    // installed list would fail the comparison.
    original.setCaCertificates({m_selfSignedCaCertificate});
    QSslConfiguration::setDefaultConfiguration(original);
    m_originalDefault = original;
}

// The TLS tests replace the default of the whole process. Without this reset a second row would
// append its two CAs to the three left by the first, and find five where it expects three.
void TestStartup::init()
{
    QSslConfiguration::setDefaultConfiguration(m_originalDefault);
}

// A row gives the executable's directory and the arguments, then the directory, the settings path
// and the log lines expected from them. Without an argument the path is settings.json in that
// directory, and nothing is logged.
void TestStartup::settingsLocation_data()
{
    QTest::addColumn<QString>("applicationDirPath");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("appPath");
    QTest::addColumn<QString>("settingsPath");
    QTest::addColumn<QStringList>("log");

    const QStringList nothing;
    QTest::newRow("beside the executable")
        << "/opt/vexo/bin" << QStringList{"VexoKiosk"} << "/opt/vexo/bin"
        << "/opt/vexo/bin/settings.json" << nothing;
    QTest::newRow("directory with a blank")
        << "/opt/my cab" << QStringList{"VexoKiosk"} << "/opt/my cab"
        << "/opt/my cab/settings.json" << nothing;
    // Inside a bundle the last three parts of the path, VexoKiosk.app/Contents/MacOS, are dropped,
    // so the settings lie next to the bundle and not within it.
    QTest::newRow("beside an application bundle") << "/Applications/VexoKiosk.app/Contents/MacOS"
                                                  << QStringList{"VexoKiosk"} << "/Applications"
                                                  << "/Applications/settings.json" << nothing;
    // The bundle's name is compared with its letter case: vexokiosk.app counts as an ordinary
    // directory and the path stays whole.
    QTest::newRow("bundle name in another letter case")
        << "/opt/vexokiosk.app/Contents/MacOS" << QStringList{"VexoKiosk"}
        << "/opt/vexokiosk.app/Contents/MacOS"
        << "/opt/vexokiosk.app/Contents/MacOS/settings.json" << nothing;
    // The first argument after the program's name replaces the path beside the executable, while
    // the application directory stays as it was. Further arguments have no effect.
    QTest::newRow("first argument")
        << "/opt/vexo/bin" << QStringList{"VexoKiosk", "/etc/vexo/settings.json", "ignored"}
        << "/opt/vexo/bin"
        << "/etc/vexo/settings.json" << QStringList{"Got args:  /etc/vexo/settings.json"};
    QTest::newRow("URL argument unchanged")
        << "/opt/vexo/bin" << QStringList{"VexoKiosk", "file:///etc/vexo/settings.json"}
        << "/opt/vexo/bin"
        << "file:///etc/vexo/settings.json"
        << QStringList{"Got args:  file:///etc/vexo/settings.json"};
    // Only the log line is escaped. The returned path keeps the real line end, as it must still
    // name the file.
    QTest::newRow("line end in the argument")
        << "/opt/vexo/bin" << QStringList{"VexoKiosk", "/etc/a\nb.json"} << "/opt/vexo/bin"
        << "/etc/a\nb.json" << QStringList{"Got args:  /etc/a\\nb.json"};
    QTest::newRow("test window argument")
        << "/opt/vexo/bin" << QStringList{"VexoKiosk", "test"} << "/opt/vexo/bin"
        << "test" << QStringList{"Got args:  test"};
}

void TestStartup::settingsLocation()
{
    QFETCH(QString, applicationDirPath);
    QFETCH(QStringList, arguments);
    QFETCH(QString, appPath);
    QFETCH(QString, settingsPath);
    QFETCH(QStringList, log);

    LogCapture capture;
    const QUrl directory = applicationDirectoryUrl(applicationDirPath);
    QCOMPARE(directory.toString(), appPath);
    // The leading :: is needed because the fetched variable settingsPath hides the function of
    // that name.
    QCOMPARE(::settingsPath(arguments, directory), settingsPath);
    QCOMPARE(capture.lines(), log);
}

// Follows one argument through the steps in their startup order: settingsPath logs it, the
// JsonFile takes the result as its name, and readSettings logs the version with the file. The
// expected lines come in that order, so logging the argument later, or reading the file sooner,
// fails the test. The argument is a URL, but the last line shows the local path.
void TestStartup::argumentIsLoggedBeforeTheFileIsRead()
{
    QTemporaryDir dir;
    QFile file(dir.filePath("my settings.json"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(R"({"cachePath": "/var/cache/vexo"})");
    file.close();
    const QString url = QUrl::fromLocalFile(file.fileName()).toString();

    LogCapture capture;
    JsonFile settingsFile;
    settingsFile.setName(settingsPath({"VexoKiosk", url}, QUrl("/opt/vexo/bin")));
    const QJsonDocument settings = readSettings(settingsFile);

    QCOMPARE(readHostSettings(settings).cachePath, QString("/var/cache/vexo"));
    QCOMPARE(capture.lines(), QStringList({"Got args:  " + url, "QUrl(\"" + url + "\")",
                                           "VexoKiosk " + kioskVersion() +
                                               " with the settings file " + file.fileName()}));
}

// In the warning, %1 stands for the file's path, which is known only once the test has its
// temporary directory. Empty content means that the file is not created at all.
void TestStartup::settingsFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("warning");

    // The prefix ends with the first ": " of the warning; settingsFile cuts there to get the bare
    // reason.
    const QString noSettings = "No settings, the kiosk starts without them: ";
    QTest::newRow("an object") << "settings.json" << QByteArray(R"({"logLevel": "info"})")
                               << QString();
    QTest::newRow("missing") << "settings.json" << QByteArray()
                             << noSettings + "cannot open file '%1' for reading: "
                                             "No such file or directory";
    // The offset equals the length of the text: these 21 bytes give offset 21, just past the
    // closing brace, and the single "{" of the last row gives 1.
    QTest::newRow("a trailing comma") << "settings.json" << QByteArray(R"({"logLevel": "info",})")
                                      << noSettings + "invalid JSON file '%1' at offset 21";
    // This text is valid JSON, so the parser has no error to report; the document is refused
    // because its top level is not an object.
    QTest::newRow("an array") << "settings.json" << QByteArray(R"([{"logLevel": "info"}])")
                              << noSettings + "%1 holds no JSON object";
    QTest::newRow("a line end in the name") << "settings\n.json" << QByteArray("{")
                                            << noSettings + "invalid JSON file '%1' at offset 1";
}

// What is wrong with the file is said once, with the path and the reason, whatever logLevel
// says; the version and the file come first at info.
void TestStartup::settingsFile()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QString, warning);

    QTemporaryDir dir;
    QFile file(dir.filePath(name));
    if (!content.isEmpty()) {
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
    }
    JsonFile settingsFile(file.fileName());
    const QString logged = escapedForLog(file.fileName());

    LogCapture capture;
    // From here the host's lines are held until a level is applied. Applying "fatal" then drops
    // the info line with the version and lets the warning through, which shows that the warning
    // does not depend on logLevel.
    holdHostLogLines();
    const QJsonDocument settings = readSettings(settingsFile);
    applyHostLogLevel("fatal");
    const QStringList lines = capture.lines();
    // The level applies to the whole process, so it is set to debug again before anything is
    // compared; otherwise a later test would run at "fatal" and miss info lines.
    applyHostLogLevel("debug");

    QCOMPARE(settings.isObject(), warning.isEmpty());
    QCOMPARE(lines, warning.isEmpty() ? QStringList() : QStringList(warning.arg(logged)));
    QVERIFY(!logged.contains('\n'));
    // The documents get the reason as it is: their log lines and the status escape it.
    const QString reason = warning.isEmpty()
                               ? QString()
                               : warning.section(QStringLiteral(": "), 1).arg(file.fileName());
    // The reason is everything after the first ": ", so a later one, as in "for reading: No such
    // file or directory", stays part of it. It carries the raw file name, line end included, and
    // is empty when the settings are an object.
    QCOMPARE(settingsError(settingsFile, settings), reason);
}

// The expected members are listed in the order cachePath, caRootCert, selfSignedCaRootCert,
// clientCert, clientCertPwd, logLevel, which must match the list that hostSettings builds.
void TestStartup::hostSettings_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QStringList>("members");

    QTest::newRow("all members") << QByteArray(R"({"cachePath": "/c", "caRootCert": "/ca.crt",
                          "selfSignedCaRootCert": "/ss.crt", "clientCert": "/client.pem",
                          "clientCertPwd": "pw", "logLevel": "warn"})")
                                 << QStringList{"/c",          "/ca.crt", "/ss.crt",
                                                "/client.pem", "pw",      "warn"};
    // Covers a number, a boolean, null, an object and an array. None is converted to text: 5
    // becomes an empty string and not "5".
    QTest::newRow("non-string members read as empty")
        << QByteArray(R"({"cachePath": 5, "caRootCert": true, "selfSignedCaRootCert": null,
                          "clientCert": {"path": "/x"}, "clientCertPwd": ["pw"], "logLevel": 3})")
        << QStringList{"", "", "", "", "", ""};
    QTest::newRow("some members absent") << QByteArray(R"({"clientCert": "/client.pem"})")
                                         << QStringList{"", "", "", "/client.pem", "", ""};
    QTest::newRow("array instead of object")
        << QByteArray(R"([{"cachePath": "/c"}])") << QStringList{"", "", "", "", "", ""};
    // The text does not parse, so the settings are read from a null document, which gives empty
    // members like an absent one.
    QTest::newRow("no document") << QByteArray("{") << QStringList{"", "", "", "", "", ""};
}

void TestStartup::hostSettings()
{
    QFETCH(QByteArray, json);
    QFETCH(QStringList, members);

    const HostSettings settings = readHostSettings(QJsonDocument::fromJson(json));
    QCOMPARE(QStringList({settings.cachePath, settings.caRootCert, settings.selfSignedCaRootCert,
                          settings.clientCert, settings.clientCertPwd, settings.logLevel}),
             members);
}

// The paths are relative to a temporary directory that holds one regular file named "file". A path
// that exists but is no directory counts as a failure, and one that is already a directory passes
// without a log line.
void TestStartup::cacheDirectory_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("created");
    QTest::addColumn<QStringList>("log");

    QTest::newRow("missing parents") << "a/b/cache" << true << QStringList();
    QTest::newRow("already there") << "." << true << QStringList();
    QTest::newRow("below a file")
        << "file/cache" << false
        << QStringList("Cannot create the cache directory file/cache: Not a directory");
    QTest::newRow("a file") << "file" << false
                            << QStringList(
                                   "Cannot create the cache directory file: Not a directory");
    QTest::newRow("line end in the path")
        << "file/a\nb" << false
        << QStringList("Cannot create the cache directory file/a\\nb: Not a directory");
    // The documents then use a directory of their own.
    QTest::newRow("empty") << "" << false << QStringList("Cannot create  \"\"");
}

// Makes the directory from a relative path, then checks three things: whether it is there, what
// was logged, and the path returned.
void TestStartup::cacheDirectory()
{
    QFETCH(QString, path);
    QFETCH(bool, created);
    QFETCH(QStringList, log);

    QTemporaryDir dir;
    QFile file(dir.filePath("file"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // Relative paths count from the working directory.
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    LogCapture capture;
    const QString directory = createCacheDirectory(path);
    // Put back before the comparisons, since a failing one would return with the process still in
    // a temporary directory that is about to be removed.
    QDir::setCurrent(previous);

    // The empty path is left out because dir.filePath would then name the temporary directory
    // itself, which exists although the row expects nothing to be created.
    if (!path.isEmpty())
        QCOMPARE(QFileInfo(dir.filePath(path)).isDir(), created);
    QCOMPARE(capture.lines(), log);
    // Absolute, whether the directory could be made or not.
    QCOMPARE(directory, path.isEmpty() ? QString() : QDir(dir.filePath(path)).absolutePath());
}

// Published is the value handed to the QML documents: the settings with cachePath replaced by the
// directory that the host uses.
void TestStartup::shellSettings_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QVariant>("published");

    const QVariantMap others{{"logLevel", "info"}, {"windowed", true}};
    QTest::newRow("cachePath replaced, other members kept")
        << QByteArray(R"({"cachePath": "cache", "logLevel": "info", "windowed": true})")
        << QVariant(QVariantMap{
               {"cachePath", "/var/cache/vexo"}, {"logLevel", "info"}, {"windowed", true}});
    // The replacement goes by the member being present, not by its type: 5 gives way to the empty
    // directory, so the documents find a string there.
    QTest::newRow("non-string cachePath")
        << QByteArray(R"({"cachePath": 5})") << QVariant(QVariantMap{{"cachePath", ""}});
    // A cachePath that the file lacks is not added.
    QTest::newRow("no cachePath") << QByteArray(R"({"logLevel": "info", "windowed": true})")
                                  << QVariant(others);
    // A top level that is not an object is passed on unchanged, its inner cachePath included.
    QTest::newRow("array") << QByteArray(R"([{"cachePath": "cache"}])")
                           << QVariant(QVariantList{QVariantMap{{"cachePath", "cache"}}});
    QTest::newRow("no document") << QByteArray("{") << QVariant();
}

void TestStartup::shellSettings()
{
    QFETCH(QByteArray, json);
    QFETCH(QVariant, published);

    const QJsonDocument settings = QJsonDocument::fromJson(json);
    // Takes the place of createCacheDirectory's result: empty for an empty setting, otherwise an
    // absolute path that differs from the one in the file, so that the replacement can be seen.
    const QString directory =
        readHostSettings(settings).cachePath.isEmpty() ? QString() : "/var/cache/vexo";
    QCOMPARE(::shellSettings(settings, directory), published);
}

// A higher threshold lets more through. Letter case is ignored but blanks are not trimmed, so
// "debug " is an unknown name, and unknown or empty names give 3, the same as info.
void TestStartup::logThreshold_data()
{
    QTest::addColumn<QString>("logLevel");
    QTest::addColumn<int>("threshold");

    QTest::newRow("fatal") << "fatal" << 0;
    QTest::newRow("error, in capitals") << "ERROR" << 1;
    QTest::newRow("warn, in mixed case") << "Warn" << 2;
    QTest::newRow("info") << "info" << 3;
    QTest::newRow("debug") << "debug" << 4;
    QTest::newRow("unknown") << "verbose" << 3;
    QTest::newRow("a name and a blank") << "debug " << 3;
    QTest::newRow("none") << "" << 3;
}

// The level names of the host's lines and the shell's, as LogThreshold gives them to the
// documents too.
void TestStartup::logThreshold()
{
    QFETCH(QString, logLevel);
    QFETCH(int, threshold);

    QCOMPARE(logThresholdFromSetting(logLevel), threshold);
    QCOMPARE(LogThreshold().fromSetting(logLevel), threshold);
}

void TestStartup::hostLogLevel_data()
{
    QTest::addColumn<QString>("logLevel");
    QTest::addColumn<QStringList>("written");

    // Ordered from the least severe up, so mid(n) drops the n lowest types: mid(1) is what info
    // writes, and mid(2) what warn and the stricter levels write.
    const QStringList all{"debug", "info", "warning", "critical"};
    QTest::newRow("debug") << "debug" << all;
    QTest::newRow("info, another letter case") << "INFO" << all.mid(1);
    QTest::newRow("warn") << "warn" << all.mid(2);
    // The host's warnings say what is wrong: they show at every level.
    QTest::newRow("error") << "error" << all.mid(2);
    QTest::newRow("fatal") << "fatal" << all.mid(2);
    QTest::newRow("unknown") << "verbose" << all.mid(1);
    QTest::newRow("none") << "" << all.mid(1);
}

// The host's lines written before the level is known are held back and then follow it, like
// later ones. The shell's own lines (category "qml") are the shell's to filter, and Qt's, the
// script engine's errors among them (the default category), always pass.
void TestStartup::hostLogLevel()
{
    QFETCH(QString, logLevel);
    QFETCH(QStringList, written);

    // Writes one line for each type of the host's category, one as the shell and two in the
    // default category. The shell's line lacks noquote, so its QString appears in quotes in the
    // expected text.
    const auto writeEach = [](const QString &when) {
        qCDebug(lcHost).noquote() << "debug" << when;
        qCInfo(lcHost).noquote() << "info" << when;
        qCWarning(lcHost).noquote() << "warning" << when;
        qCCritical(lcHost).noquote() << "critical" << when;
        QMessageLogger(nullptr, 0, nullptr, "qml").debug() << "shell" << when;
        qDebug().noquote() << "engine debug" << when;
        qWarning().noquote() << "engine warning" << when;
    };
    LogCapture capture;
    // The capture must already exist here, as the shell's and the engine's lines pass at once
    // while the host's are held.
    holdHostLogLines();
    writeEach("before");
    applyHostLogLevel(logLevel);
    writeEach("after");
    const QStringList lines = capture.lines();
    applyHostLogLevel("debug");

    // The held lines come out only when the level is applied, so the three others written with
    // them stand first. For "warn" the order is: these three, then warning and critical "before",
    // warning and critical "after", and the last three, ten lines in all.
    QStringList expected{"shell \"before\"", "engine debug before", "engine warning before"};
    for (const QString &type : written)
        expected.append(type + " before");
    for (const QString &type : written)
        expected.append(type + " after");
    expected << "shell \"after\""
             << "engine debug after"
             << "engine warning after";
    QCOMPARE(lines, expected);
}

// The cases of the table that the shell's log test reads too.
void TestStartup::logEscapes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("escaped");
    const QList<TextEscapeCase> cases = textEscapeCases();
    // An empty table counts as a failure and not as a test with nothing to compare.
    QVERIFY(!cases.isEmpty());
    for (const TextEscapeCase &row : cases)
        QTest::newRow(qPrintable(row.name)) << row.text << row.logged;
}

void TestStartup::logEscapes()
{
    QFETCH(QString, text);
    QFETCH(QString, escaped);
    QCOMPARE(escapedForLog(text), escaped);
}

// clientInstalled covers key and certificate together: either both are installed or neither is. In
// casLoad the first value is for caRootCert and the second for selfSignedCaRootCert.
void TestStartup::tlsDefault_data()
{
    QTest::addColumn<QString>("clientCert");
    QTest::addColumn<QString>("clientCertPwd");
    QTest::addColumn<QString>("caRootCert");
    QTest::addColumn<QString>("selfSignedCaRootCert");
    QTest::addColumn<bool>("clientInstalled");
    QTest::addColumn<QList<bool>>("casLoad");
    QTest::addColumn<QStringList>("log");

    const QString ca = certificate("ca.crt");
    const QString selfSigned = certificate("self-signed-ca.crt");
    const QList<bool> both{true, true};
    const auto noClient = [](const QString &reason) {
        return QStringList("No client certificate: " + reason);
    };
    QTest::newRow("key, then certificate")
        << certificate("client.pem") << "" << ca << selfSigned << true << both << QStringList();
    QTest::newRow("certificate, then key") << certificate("client-certificate-first.pem") << ""
                                           << ca << selfSigned << true << both << QStringList();
    QTest::newRow("encrypted key, right pass phrase")
        << certificate("client-legacy.pem") << passPhrase << ca << selfSigned << true << both
        << QStringList();
    QTest::newRow("PKCS#8 encrypted key, right pass phrase")
        << certificate("client-pkcs8.pem") << passPhrase << ca << selfSigned << true << both
        << QStringList();
    // A client that cannot be used does not hold back the CAs: both still load, and the log has
    // the client's line alone.
    QTest::newRow("encrypted key, wrong pass phrase")
        << certificate("client-legacy.pem") << "wrong" << ca << selfSigned << false << both
        << noClient("clientCertPwd does not open the key in clientCert " +
                    certificate("client-legacy.pem"));
    // An encrypted key with no pass phrase has a message of its own, so the log tells a missing
    // setting from a wrong one.
    QTest::newRow("PKCS#8 encrypted key, no pass phrase")
        << certificate("client-pkcs8.pem") << "" << ca << selfSigned << false << both
        << noClient("the key in clientCert " + certificate("client-pkcs8.pem") +
                    " is encrypted and clientCertPwd is empty");
    QTest::newRow("certificate without key")
        << certificate("client.crt") << "" << ca << selfSigned << false << both
        << noClient("clientCert " + certificate("client.crt") + " holds no private key");
    QTest::newRow("key without certificate")
        << certificate("client.key") << "" << ca << selfSigned << false << both
        << noClient("clientCert " + certificate("client.key") + " holds no PEM certificate");
    QTest::newRow("an EC key") << certificate("client-ec.pem") << "" << ca << selfSigned << false
                               << both
                               << noClient("the key in clientCert " + certificate("client-ec.pem") +
                                           " is not an RSA key");
    // Each file fails on its own and gets its own line, in the order client, caRootCert,
    // selfSignedCaRootCert.
    QTest::newRow("missing files")
        << certificate("none.pem") << passPhrase << certificate("none.crt")
        << certificate("none2.crt") << false << QList<bool>{false, false}
        << QStringList{"No client certificate: clientCert " + certificate("none.pem") +
                           " cannot be read: No such file or directory",
                       "caRootCert " + certificate("none.crt") +
                           " cannot be read: No such file or directory",
                       "selfSignedCaRootCert " + certificate("none2.crt") +
                           " cannot be read: No such file or directory"};
    // The file can be read but holds a key, so the reason differs from that of a missing file. The
    // client and the other CA are installed all the same.
    QTest::newRow("a CA file without a certificate")
        << certificate("client.pem") << "" << certificate("client.key") << selfSigned << true
        << QList<bool>{false, true}
        << QStringList("caRootCert " + certificate("client.key") + " holds no PEM certificate");
    // Settings that are empty are not errors, so nothing is logged.
    QTest::newRow("no settings") << ""
                                 << ""
                                 << ""
                                 << "" << false << QList<bool>{false, false} << QStringList();
}

void TestStartup::tlsDefault()
{
    QFETCH(QString, clientCert);
    QFETCH(QString, clientCertPwd);
    QFETCH(QString, caRootCert);
    QFETCH(QString, selfSignedCaRootCert);
    QFETCH(bool, clientInstalled);
    QFETCH(QList<bool>, casLoad);
    QFETCH(QStringList, log);

    HostSettings settings;
    settings.clientCert = clientCert;
    settings.clientCertPwd = clientCertPwd;
    settings.caRootCert = caRootCert;
    settings.selfSignedCaRootCert = selfSignedCaRootCert;

    LogCapture capture;
    // The default's own list is not empty here, so the system's certificates given as the second
    // argument must not show up in the result; tlsDefaultKeepsSystemRoots covers the empty list.
    installDefaultTlsConfiguration(settings, loadSystemCaCertificates());
    // Never the pass phrase.
    QCOMPARE(capture.lines(), log);

    const QSslConfiguration installed = QSslConfiguration::defaultConfiguration();
    QCOMPARE(installed.privateKey(), clientInstalled ? m_clientKey : QSslKey());
    QCOMPARE(installed.localCertificate(),
             clientInstalled ? m_clientCertificate : QSslCertificate());
    // A CA that does not load still takes its place as a null certificate, so the installed list
    // has three entries in each row. With both files missing it is the original certificate
    // followed by two null ones.
    const QList<QSslCertificate> appended{casLoad[0] ? m_caCertificate : QSslCertificate(),
                                          casLoad[1] ? m_selfSignedCaCertificate
                                                     : QSslCertificate()};
    QCOMPARE(installed.caCertificates(), m_originalDefault.caCertificates() + appended);
    // Only the key and the certificates may change: protocol and peer verification must stay those
    // of the earlier default.
    QCOMPARE(installed.protocol(), m_originalDefault.protocol());
    QCOMPARE(installed.peerVerifyMode(), m_originalDefault.peerVerifyMode());
}

// The counterpart of tlsDefault, with an empty default list in place of one that holds a CA. The
// next call of init undoes the change.
void TestStartup::tlsDefaultKeepsSystemRoots()
{
    // Qt's own default holds no list and loads the system's roots on demand; the installed list
    // must still trust them, followed by the two of the settings.
    QSslConfiguration onDemand = m_originalDefault;
    onDemand.setCaCertificates({});
    QSslConfiguration::setDefaultConfiguration(onDemand);

    HostSettings settings;
    settings.caRootCert = certificate("ca.crt");
    settings.selfSignedCaRootCert = certificate("self-signed-ca.crt");
    installDefaultTlsConfiguration(settings, loadSystemCaCertificates());

    const QList<QSslCertificate> expected = QSslConfiguration::systemCaCertificates() +
                                            QList{m_caCertificate, m_selfSignedCaCertificate};
    QCOMPARE(QSslConfiguration::defaultConfiguration().caCertificates(), expected);
}

// The variable counts microseconds and the result milliseconds: 30000000 becomes 30000.
void TestStartup::serviceWatchdog_data()
{
    QTest::addColumn<QByteArray>("watchdogUsec");
    QTest::addColumn<int>("milliseconds");

    QTest::newRow("WatchdogSec=30s") << QByteArray("30000000") << 30000;
    // The division rounds down: 2500999 / 1000 gives 2500, not 2501.
    QTest::newRow("a part of a millisecond dropped") << QByteArray("2500999") << 2500;
    // Divided by 1000 this is still 99999999999, far above the 2147483647 that an int holds, so
    // the result is capped instead of wrapping round.
    QTest::newRow("beyond what an interval holds") << QByteArray("99999999999999") << INT_MAX;
    QTest::newRow("not set") << QByteArray() << 0;
    QTest::newRow("zero") << QByteArray("0") << 0;
    QTest::newRow("negative") << QByteArray("-30000000") << 0;
    // The whole value must be a number: "30s" gives 0 and is not read as 30.
    QTest::newRow("not a number") << QByteArray("30s") << 0;
}

void TestStartup::serviceWatchdog()
{
    QFETCH(QByteArray, watchdogUsec);
    QFETCH(int, milliseconds);

    // A null value means that the variable is removed, which is not the same as setting it to an
    // empty string.
    if (watchdogUsec.isNull())
        qunsetenv("WATCHDOG_USEC");
    else
        qputenv("WATCHDOG_USEC", watchdogUsec);
    const int result = serviceWatchdogMs();
    // Removed before the comparison, so that a failing row leaves nothing behind for the next
    // test.
    qunsetenv("WATCHDOG_USEC");
    QCOMPARE(result, milliseconds);
}

// Each script becomes the body of a fake get-ip-address. The text is expected just as printed,
// line end included.
void TestStartup::ipAddress_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<QString>("address");

    QTest::newRow("line end kept") << QByteArray("printf '10.20.30.40\\n'\n") << "10.20.30.40\n";
    // Neither the text on standard error nor the exit status of 1 affects the address: what
    // reached standard output still counts.
    QTest::newRow("standard output only")
        << QByteArray("printf '10.1.1.1'; echo oops >&2; exit 1\n") << "10.1.1.1";
    QTest::newRow("prints nothing") << QByteArray("exit 0\n") << "";
    QTest::newRow("absent") << QByteArray() << "";
}

void TestStartup::ipAddress()
{
    QFETCH(QByteArray, script);
    QFETCH(QString, address);

    FakeCommands fakes;
    if (!script.isEmpty())
        QVERIFY(fakes.add("get-ip-address", script));
    // Without a fake, the command must not be found anywhere on PATH either.
    const QByteArray previousPath = qgetenv("PATH");
    // PATH becomes the fakes' directory alone, which holds no such command in this case, so one
    // installed on the machine cannot answer instead.
    if (script.isEmpty())
        qputenv("PATH", QFile::encodeName(fakes.filePath("")));
    DeploymentCommand command;
    const QString result = readIpAddress(command);
    qputenv("PATH", previousPath);
    QCOMPARE(result, address);
}

// The script prints its address and then stays alive for a minute. The address must come back
// while the command still runs, so startup cannot depend on its end. Because of exec, the sleep
// replaces the shell and no child process is left behind it.
void TestStartup::hangingIpAddressCommandIsLeftRunning()
{
    FakeCommands fakes;
    QVERIFY(fakes.add("get-ip-address", "printf '10.9.8.7\\n'; exec sleep 60\n"));
    DeploymentCommand command;
    QCOMPARE(readIpAddress(command), QString("10.9.8.7\n"));
    QVERIFY(command.isRunning());
}

void TestStartup::documentCompiledAhead_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QQmlComponent::Status>("status");

    QTest::newRow("valid") << QByteArray("import QtQml\nQtObject { property int answer: 42 }\n")
                           << QQmlComponent::Ready;
    // A binding without a value is a syntax error, so the document ends in the state Error and
    // never becomes Ready.
    QTest::newRow("broken") << QByteArray("import QtQml\nQtObject { answer: }\n")
                            << QQmlComponent::Error;
}

void TestStartup::documentCompiledAhead()
{
    QFETCH(QByteArray, document);
    QFETCH(QQmlComponent::Status, status);

    QTemporaryDir dir;
    QFile file(dir.filePath("document.qml"));
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(document) == document.size());
    file.close();
    const QUrl url = QUrl::fromLocalFile(file.fileName());

    // Declared before the components so that it is destroyed after them. Both use this one engine,
    // as the cache of compiled documents belongs to the engine.
    QQmlEngine engine;
    // A document that fails early may be done before the wait begins.
    QQmlComponent compiled(&engine, url, QQmlComponent::Asynchronous);
    // Returns for a broken document as well as for a valid one; the status then tells which it
    // was.
    waitUntilCompiled(compiled);
    QCOMPARE(compiled.status(), status);

    // A later load of the same document takes the compiled one, at once.
    QQmlComponent loaded(&engine, url);
    // Checked straight after construction with no wait between, so a status of Loading would fail
    // here.
    QCOMPARE(loaded.status(), status);
    if (status == QQmlComponent::Ready) {
        // Only a Ready component gives an object; for a broken document create returns null and
        // the property call would crash. The caller owns the object, so it is deleted at the end
        // of this block, before the engine.
        std::unique_ptr<QObject> object(loaded.create());
        QCOMPARE(object->property("answer").toInt(), 42);
    }
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc file is included after
// it because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
