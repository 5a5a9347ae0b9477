#include "application.h"
#include "deploymentcommand.h"
#include "fakecommands.h"
#include "startup.h"

#include <QElapsedTimer>
#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QTest>
#include <QTimer>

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
    void burstBehindASlowCommand_data();
    void burstBehindASlowCommand();
    void burstInOneTurnRunsTwice();
    void launchScriptStartsInBackground();

private:
    QByteArray marker(const QString &name) const
    {
        return QFile::encodeName(m_fakes->filePath(name));
    }
    // The lines that a command appended to the marker file name.
    QStringList recorded(const QString &name) const
    {
        QFile file(m_fakes->filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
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
    // Record their arguments, the one at once, the other then taking 1.5 s, longer than a bounded
    // wait.
    QVERIFY(m_fakes->add("record", "echo \"$*\" >> '" + marker("record-calls") + "'\n"));
    QVERIFY(m_fakes->add("slow-record",
                         "echo \"$*\" >> '" + marker("slow-record-calls") + "'\nsleep 1.5\n"));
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

    QCoreApplication::processEvents();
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

    // The earlier command still runs: the call returns at once, and its own run follows once
    // that command has ended.
    QCoreApplication::processEvents();
    QElapsedTimer call;
    call.start();
    launcher.launchScriptWithArgs({"again"});
    QVERIFY2(call.elapsed() < commandWaitMs / 2, qPrintable(QString::number(call.elapsed())));
    QCOMPARE(recorded("slow-starts"), QStringList("started"));

    QTRY_COMPARE_WITH_TIMEOUT(recorded("slow-starts"), QStringList({"started", "started"}), 5000);
}

void TestApplication::burstBehindASlowCommand_data()
{
    QTest::addColumn<bool>("turnEachCall");
    QTest::newRow("in one turn") << false;
    QTest::newRow("a turn for each call") << true;
}

// A page that sets the brightness 40 times in a loop, to a screen state command that takes
// 1.5 s: the first change blocks for the bounded wait, the others return at once, and the
// latest of them runs once the command has ended. Meanwhile the event loop goes on.
void TestApplication::burstBehindASlowCommand()
{
    QFETCH(bool, turnEachCall);
    QFile::remove(m_fakes->filePath("slow-record-calls"));
    Application launcher;
    launcher.setAppName("slow-record");

    QElapsedTimer loop;
    loop.start();
    for (int brightness = 1; brightness <= 40; ++brightness) {
        launcher.launchScriptWithArgs({QString::number(brightness), "1", "1"});
        if (turnEachCall)
            QCoreApplication::processEvents();
    }
    // Bounds that one more bounded wait would break, with room for a loaded machine.
    const qint64 loopMs = loop.elapsed();
    QVERIFY2(loopMs < 2 * commandWaitMs, qPrintable(QString::number(loopMs)));

    QElapsedTimer answer;
    answer.start();
    qint64 answerMs = -1;
    QTimer::singleShot(0, this, [&] { answerMs = answer.elapsed(); });
    QTRY_VERIFY(answerMs >= 0);
    QVERIFY2(answerMs < commandWaitMs / 2, qPrintable(QString::number(answerMs)));

    QTRY_VERIFY_WITH_TIMEOUT(recorded("slow-record-calls").endsWith("40 1 1"), 10000);
    QTest::qWait(2000);
    const QStringList runs = recorded("slow-record-calls");
    QVERIFY2(runs.size() <= 3 && runs.first() == "1 1 1" && runs.last() == "40 1 1",
             qPrintable(runs.join(", ")));
}

// Changes within one event-loop turn, after the first, run once: with the last values.
void TestApplication::burstInOneTurnRunsTwice()
{
    Application launcher;
    launcher.setAppName("record");
    for (int brightness = 0; brightness <= 100; ++brightness)
        launcher.launchScriptWithArgs({QString::number(brightness), "0", "1"});

    QTRY_COMPARE_WITH_TIMEOUT(recorded("record-calls"), QStringList({"0 0 1", "100 0 1"}), 5000);
    QTest::qWait(200);
    QCOMPARE(recorded("record-calls"), QStringList({"0 0 1", "100 0 1"}));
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
