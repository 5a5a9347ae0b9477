#include "jsonfile.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>

class TestJsonFile : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void setName_data();
    void setName();
    void setNameAgainEmitsNothing();
    void relativeNameResolvesAgainstWorkingDirectory();

    void writeFails_data();
    void writeFails();
    void writeIndentsSortsAndTruncates();
    void successKeepsEarlierError();

    void read_data();
    void read();

    void fileProperties();
    void renameCopyRemove();
    void relativeFilePath();
    void errorTextsAreTranslatable();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }
    void createFile(const QString &name, const QByteArray &content) const;
    QByteArray contentOf(const QString &name) const;

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestJsonFile::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestJsonFile::createFile(const QString &name, const QByteArray &content) const
{
    QFile file(path(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

QByteArray TestJsonFile::contentOf(const QString &name) const
{
    QFile file(path(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void TestJsonFile::setName_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("logged");

    QTest::newRow("absolute path") << "/etc/vexo/settings.json"
                                   << "/etc/vexo/settings.json"
                                   << "QUrl(\"/etc/vexo/settings.json\")";
    QTest::newRow("relative path") << "conf/settings.json"
                                   << "conf/settings.json"
                                   << "QUrl(\"conf/settings.json\")";
    QTest::newRow("local file URL") << "file:///etc/vexo/settings.json"
                                    << "/etc/vexo/settings.json"
                                    << "QUrl(\"file:///etc/vexo/settings.json\")";
    QTest::newRow("encoded file URL") << "file:///opt/my%20cab/settings.json"
                                      << "/opt/my cab/settings.json"
                                      << "QUrl(\"file:///opt/my cab/settings.json\")";
    QTest::newRow("other scheme kept") << "http://host/settings.json"
                                       << "http://host/settings.json"
                                       << "QUrl(\"http://host/settings.json\")";
}

void TestJsonFile::setName()
{
    QFETCH(QString, given);
    QFETCH(QString, name);
    QFETCH(QString, logged);

    JsonFile file;
    QSignalSpy changed(&file, &JsonFile::nameChanged);
    QTest::ignoreMessage(QtDebugMsg, logged.toUtf8());
    file.setName(given);

    QCOMPARE(file.name(), name);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toString(), name);
}

void TestJsonFile::setNameAgainEmitsNothing()
{
    JsonFile file(path("a.json"));
    QSignalSpy changed(&file, &JsonFile::nameChanged);
    file.setName(path("a.json"));
    file.setName(QUrl::fromLocalFile(path("a.json")).toString());
    QCOMPARE(changed.count(), 0);
}

void TestJsonFile::relativeNameResolvesAgainstWorkingDirectory()
{
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_dir->path()));
    JsonFile file;
    file.setName("settings.json");
    const bool written = file.write(QVariantMap{{"a", 1}});
    QDir::setCurrent(previous);

    QVERIFY(written);
    QCOMPARE(file.name(), QString("settings.json"));
    QVERIFY(QFile::exists(path("settings.json")));
}

void TestJsonFile::writeFails_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariant>("data");
    QTest::addColumn<QString>("error");

    const QString missingDir = "no/such/dir/out.json";
    QTest::newRow("no name") << "" << QVariant(QVariantMap{{"a", 1}}) << "empty name";
    QTest::newRow("number") << "out.json" << QVariant(3.5)
                            << "cannot convert 'double' to JSON document";
    QTest::newRow("text") << "out.json" << QVariant("text")
                          << "cannot convert 'QString' to JSON document";
    QTest::newRow("invalid variant")
        << "out.json" << QVariant() << "cannot convert '' to JSON document";
    QTest::newRow("empty object") << "out.json" << QVariant(QVariantMap()) << "empty data";
    QTest::newRow("empty list") << "out.json" << QVariant(QVariantList()) << "empty data";
    QTest::newRow("missing directory")
        << missingDir << QVariant(QVariantList{1})
        << "cannot open file '%1' for writing: No such file or directory";
}

void TestJsonFile::writeFails()
{
    QFETCH(QString, name);
    QFETCH(QVariant, data);
    QFETCH(QString, error);

    const QString fullName = name.isEmpty() ? QString() : path(name);
    createFile("out.json", "untouched");
    JsonFile file(fullName);

    QVERIFY(!file.write(data));
    QCOMPARE(file.error(), error.contains("%1") ? error.arg(fullName) : error);
    QCOMPARE(contentOf("out.json"), QByteArray("untouched"));
}

void TestJsonFile::writeIndentsSortsAndTruncates()
{
    createFile("out.json", QByteArray(200, 'x'));
    JsonFile file(path("out.json"));

    QVERIFY(file.write(QVariantMap{{"name", "qor"}, {"apps", QStringList{"a", "b"}}}));
    QCOMPARE(contentOf("out.json"), QByteArray("{\n"
                                               "    \"apps\": [\n"
                                               "        \"a\",\n"
                                               "        \"b\"\n"
                                               "    ],\n"
                                               "    \"name\": \"qor\"\n"
                                               "}\n"));
}

void TestJsonFile::successKeepsEarlierError()
{
    JsonFile file(path("out.json"));
    QVERIFY(!file.write(QVariantMap()));
    QVERIFY(file.write(QVariantList{true}));
    QCOMPARE(file.error(), QString("empty data"));
    QVERIFY(file.read().isValid());
    QCOMPARE(file.error(), QString("empty data"));
}

void TestJsonFile::read_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("error");

    QTest::newRow("object") << "in.json" << QByteArray("{\"logLevel\": \"warn\", \"n\": 2}")
                            << QVariant(QVariantMap{{"logLevel", "warn"}, {"n", 2}}) << "";
    QTest::newRow("array") << "in.json" << QByteArray("[1, \"a\"]")
                           << QVariant(QVariantList{1, "a"}) << "";
    QTest::newRow("truncated object") << "in.json" << QByteArray("{\"a\": 1") << QVariant()
                                      << "invalid JSON file '%1' at offset 7";
    QTest::newRow("empty file") << "in.json" << QByteArray() << QVariant()
                                << "invalid JSON file '%1' at offset 0";
    QTest::newRow("missing file") << "missing.json" << QByteArray() << QVariant()
                                  << "cannot open file '%1' for reading: No such file or directory";
    QTest::newRow("directory") << "." << QByteArray() << QVariant()
                               << "cannot open file '%1' for reading: file to open is a directory";
    QTest::newRow("no name") << "" << QByteArray() << QVariant() << "empty name";
}

void TestJsonFile::read()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QVariant, value);
    QFETCH(QString, error);

    createFile("in.json", content);
    const QString fullName = name.isEmpty() ? QString() : path(name);
    JsonFile file(fullName);

    const QVariant result = file.read();
    QCOMPARE(result, value);
    QCOMPARE(file.readDocument().isNull(), !value.isValid());
    QCOMPARE(file.error(), error.contains("%1") ? error.arg(fullName) : error);
}

void TestJsonFile::fileProperties()
{
    JsonFile missing(path("missing.json"));
    QCOMPARE(missing.fileName(), QString("missing.json"));
    QVERIFY(!missing.exists());
    QVERIFY(!missing.readable());
    QVERIFY(!missing.writeable());
    QCOMPARE(missing.size(), 0);

    createFile("present.json", "[1]");
    JsonFile present(path("present.json"));
    QVERIFY(present.exists());
    QVERIFY(present.readable());
    QVERIFY(present.writeable());
    QCOMPARE(present.size(), 3);
}

void TestJsonFile::renameCopyRemove()
{
    createFile("a.json", "[1]");
    createFile("taken.json", "[2]");
    JsonFile file(path("a.json"));
    QSignalSpy changed(&file, &JsonFile::nameChanged);

    QVERIFY(!file.rename(path("taken.json")));
    QCOMPARE(changed.count(), 0);
    QCOMPARE(file.error(), QString());
    QCOMPARE(contentOf("taken.json"), QByteArray("[2]"));

    QVERIFY(!file.copy(path("taken.json")));
    QVERIFY(file.copy(path("copy.json")));
    QCOMPARE(file.name(), path("a.json"));
    QCOMPARE(contentOf("copy.json"), QByteArray("[1]"));

    QVERIFY(file.rename(path("b.json")));
    QCOMPARE(file.name(), path("b.json"));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toString(), path("b.json"));
    QVERIFY(!QFile::exists(path("a.json")));

    QVERIFY(file.remove());
    QVERIFY(!QFile::exists(path("b.json")));
    QCOMPARE(file.name(), path("b.json"));
    QVERIFY(!file.remove());
    QCOMPARE(changed.count(), 1);
}

void TestJsonFile::relativeFilePath()
{
    QVERIFY(QDir(m_dir->path()).mkdir("conf"));
    JsonFile file(path("conf/settings.json"));
    QCOMPARE(file.relativeFilePath(m_dir->path()), QString("conf/settings.json"));

    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_dir->filePath("conf")));
    const QString fromWorkingDirectory = file.relativeFilePath();
    QDir::setCurrent(previous);
    QCOMPARE(fromWorkingDirectory, QString("settings.json"));
}

// Looks every text of the JsonFile context up, so that an untranslated text shows.
class MarkingTranslator : public QTranslator
{
public:
    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        return QByteArray(context) == "JsonFile" ? QString("[%1]").arg(sourceText) : QString();
    }
    bool isEmpty() const override { return false; }
};

void TestJsonFile::errorTextsAreTranslatable()
{
    MarkingTranslator translator;
    QCoreApplication::installTranslator(&translator);
    JsonFile file;
    file.read();
    const QString noName = file.error();
    file.setName(path("out.json"));
    file.write(QVariant(1));
    const QString noDocument = file.error();
    file.write(QVariantMap());
    const QString noData = file.error();
    file.setName(path("missing/out.json"));
    file.write(QVariantList{1});
    const QString notWritable = file.error();
    file.read();
    const QString notReadable = file.error();
    createFile("bad.json", "{");
    file.setName(path("bad.json"));
    file.read();
    const QString invalid = file.error();
    QCoreApplication::removeTranslator(&translator);

    QCOMPARE(noName, QString("[empty name]"));
    QCOMPARE(noDocument, QString("[cannot convert 'int' to JSON document]"));
    QCOMPARE(noData, QString("[empty data]"));
    QVERIFY2(notWritable.startsWith("[cannot open file '" + path("missing/out.json") +
                                    "' for writing: "),
             qPrintable(notWritable));
    QVERIFY2(notReadable.startsWith("[cannot open file '" + path("missing/out.json") +
                                    "' for reading: "),
             qPrintable(notReadable));
    QCOMPARE(invalid, "[invalid JSON file '" + path("bad.json") + "' at offset 1]");
}

QTEST_GUILESS_MAIN(TestJsonFile)
#include "tst_jsonfile.moc"
