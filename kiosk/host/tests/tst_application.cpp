#include "application.h"
#include "fakecommands.h"
#include "startup.h"

#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QTest>

class TestApplication : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void argumentsArriveWhole();
    void scriptValuesArriveAsText();
    void resultIsStandardOutputOnly();
    void withoutArguments();
    void nothingToStart_data();
    void nothingToStart();
    void longCommandIsLeftRunning();
    void callsDuringALongCommandRunLatestFirst();
    void launchScriptStartsInBackground();

private:
    QByteArray marker(const QString &name) const
    {
        return QFile::encodeName(m_fakes->filePath(name));
    }

    std::unique_ptr<FakeCommands> m_fakes;
};

void TestApplication::initTestCase()
{
    m_fakes = std::make_unique<FakeCommands>();
    QVERIFY(m_fakes->add("print-args", "for a; do printf '[%s]\\n' \"$a\"; done\n"));
    QVERIFY(m_fakes->add("noisy", "printf out; printf err >&2; exit 3\n"));
    // Runs two seconds: one line at once, one after 1.5 s.
    QVERIFY(m_fakes->add("slow", "echo started >> '" + marker("slow-starts") +
                                     "'\n"
                                     "printf 'first\\n'; sleep 1.5; printf 'second\\n'; sleep 0.5\n"
                                     "touch '" +
                                     marker("slow-finished") + "'\n"));
    // Records its arguments, then takes 1.2 s, longer than a bounded wait.
    QVERIFY(m_fakes->add("slow-record",
                         "echo \"$*\" >> '" + marker("slow-record-calls") + "'\nsleep 1.2\n"));
    QVERIFY(m_fakes->add("background", "touch '" + marker("background-started") +
                                           "'; sleep 2; touch '" + marker("background-finished") +
                                           "'\n"));
    QVERIFY(m_fakes->add("not-executable", ""));
    QVERIFY(QFile::setPermissions(m_fakes->filePath("not-executable"), QFileDevice::ReadOwner));
    qml_register_types_Application();
}

void TestApplication::argumentsArriveWhole()
{
    Application launcher;
    launcher.setAppName("print-args");

    QTest::ignoreMessage(QtDebugMsg, R"(Application::launchScriptWithArgs()  "print-args"  args  )"
                                     R"(QList("a b", "", "c"))");
    QTest::ignoreMessage(QtDebugMsg,
                         R"(Application::launchScriptWithArgs() ->  "[a b]\n[]\n[c]\n")");
    QCOMPARE(launcher.launchScriptWithArgs({"a b", "", "c"}), QString("[a b]\n[]\n[c]\n"));
}

void TestApplication::scriptValuesArriveAsText()
{
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(
        "import Application\n"
        "AppLaunch {\n"
        "    appName: \"print-args\"\n"
        "    function run() { return launchScriptWithArgs([0, 1, 2.5, \"a b\", true]) }\n"
        "}\n",
        QUrl());
    std::unique_ptr<QObject> launcher(component.create());
    QVERIFY2(launcher, qPrintable(component.errorString()));

    QVariant output;
    QVERIFY(QMetaObject::invokeMethod(launcher.get(), "run", Q_RETURN_ARG(QVariant, output)));
    QCOMPARE(output.toString(), QString("[0]\n[1]\n[2.5]\n[a b]\n[true]\n"));
}

void TestApplication::resultIsStandardOutputOnly()
{
    Application launcher;
    launcher.setAppName("noisy");
    QCOMPARE(launcher.launchScriptWithArgs({}), QString("out"));
}

void TestApplication::withoutArguments()
{
    Application launcher;
    launcher.setAppName("print-args");
    QTest::ignoreMessage(QtDebugMsg, R"(Application::launchScriptWithOutput()  "print-args")");
    QTest::ignoreMessage(QtDebugMsg, R"(Application::launchScriptWithOutput() ->  "")");
    QCOMPARE(launcher.launchScriptWithOutput(), QString());

    launcher.setAppName("noisy");
    QCOMPARE(launcher.launchScriptWithOutput(), QString("out"));
}

void TestApplication::nothingToStart_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("empty name") << "";
    QTest::newRow("no such command") << "no-such-command-anywhere";
    QTest::newRow("not executable") << "not-executable";
}

void TestApplication::nothingToStart()
{
    QFETCH(QString, name);
    Application launcher;
    launcher.setAppName(name);

    QTest::ignoreMessage(QtDebugMsg, qPrintable(R"(Application::launchScriptWithArgs()  ")" + name +
                                                R"("  args  QList("1"))"));
    QTest::ignoreMessage(QtDebugMsg, R"(Application::launchScriptWithArgs() ->  "")");
    QCOMPARE(launcher.launchScriptWithArgs({"1"}), QString());
}

void TestApplication::longCommandIsLeftRunning()
{
    Application launcher;
    launcher.setAppName("slow");

    QCOMPARE(launcher.launchScriptWithArgs({}), QString("first\n"));
    QVERIFY(!QFile::exists(m_fakes->filePath("slow-finished")));

    // The earlier command still runs: the call collects what the earlier command printed since,
    // and its own run follows once that command has ended.
    QCOMPARE(launcher.launchScriptWithArgs({"again"}), QString("second\n"));
    QFile starts(m_fakes->filePath("slow-starts"));
    QVERIFY(starts.open(QIODevice::ReadOnly));
    QCOMPARE(starts.readAll(), QByteArray("started\n"));

    QTRY_VERIFY_WITH_TIMEOUT(starts.seek(0) && starts.readAll() == "started\nstarted\n", 5000);
}

// Screen states as the shell sends them, to a command slower than the bounded wait: a change made
// while the command runs reaches it once the command has ended; one that a later call has
// overtaken never runs, and none runs twice.
void TestApplication::callsDuringALongCommandRunLatestFirst()
{
    Application launcher;
    launcher.setAppName("slow-record");
    QFile calls(m_fakes->filePath("slow-record-calls"));
    const auto recorded = [&calls] {
        if (!calls.open(QIODevice::ReadOnly))
            return QStringList();
        const QString text = QString::fromUtf8(calls.readAll());
        calls.close();
        return text.split('\n', Qt::SkipEmptyParts);
    };

    launcher.launchScriptWithArgs({"10", "1", "1"});
    // Collects the first command, which ends during this call's wait; its own run follows.
    launcher.launchScriptWithArgs({"10", "1", "0"});
    QTRY_COMPARE_WITH_TIMEOUT(recorded(), QStringList({"10 1 1", "10 1 0"}), 10000);

    // Without the event loop between calls, each call after the first finds the command of the
    // one before it still running or just ended: whichever it is, the changes that run do so in
    // their order, the last one always runs, and one that a later change overtook never does
    // (of the second and third, at most one).
    QTest::qWait(1500);
    launcher.launchScriptWithArgs({"20", "1", "0"});
    launcher.launchScriptWithArgs({"30", "1", "0"});
    launcher.launchScriptWithArgs({"40", "1", "0"});
    launcher.launchScriptWithArgs({"50", "0", "0"});
    QTRY_VERIFY_WITH_TIMEOUT(recorded().endsWith("50 0 0"), 10000);
    QTest::qWait(1500);
    const QStringList later = recorded().mid(2);
    QVERIFY2(later.size() <= 3 && later.first() == "20 1 0" && later.last() == "50 0 0",
             qPrintable(later.join(", ")));
    QVERIFY2(!(later.contains("30 1 0") && later.contains("40 1 0")), qPrintable(later.join(", ")));
}

void TestApplication::launchScriptStartsInBackground()
{
    Application launcher;
    launcher.setAppName("background");

    QTest::ignoreMessage(QtDebugMsg, R"(Application::launchScript()  "background")");
    launcher.launchScript();
    QVERIFY(!QFile::exists(m_fakes->filePath("background-finished")));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(m_fakes->filePath("background-started")), 10000);
}

QTEST_GUILESS_MAIN(TestApplication)
#include "tst_application.moc"
