#include "deploymentcommand.h"
#include "fakecommands.h"
#include "hostlog.h"
#include "logcapture.h"

#include <QProcess>
#include <QTest>

namespace
{

// Qt's own words for a program that cannot start differ between its versions ("execvp: No such
// file or directory" in 6.4, "Child process set up failed: execve: ..." in 6.8).
QString cannotStartReason(const QString &program)
{
    QProcess process;
    process.start(program, {});
    process.waitForFinished();
    return process.errorString();
}

} // namespace

class TestDeploymentCommand : public QObject
{
    Q_OBJECT

private slots:
    void failuresAreSaidOnceUntilItWorks_data();
    void failuresAreSaidOnceUntilItWorks();
    void standardErrorIsEscapedAndBounded();
    void stoppedWithoutAReport();
};

void TestDeploymentCommand::failuresAreSaidOnceUntilItWorks_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<QString>("warning");

    QTest::newRow("exits with a status")
        << QByteArray("printf 'first line\\nsecond line\\n' >&2; exit 3\n")
        << "Command check-line exited with status 3; standard error: first line";
    QTest::newRow("ended by a signal")
        << QByteArray("kill -9 $$\n") << "Command check-line was ended by signal 9";
    QTest::newRow("outlives the wait")
        << QByteArray("echo waiting >&2; sleep 1.3\n")
        << "Command check-line still runs after 1000 ms; standard error: waiting";
    QTest::newRow("cannot start") << QByteArray() << "Command check-line cannot start: %1";
}

// A command that fails every run is said once; once it works it is said at info, and a later
// failure is said again.
void TestDeploymentCommand::failuresAreSaidOnceUntilItWorks()
{
    QFETCH(QByteArray, script);
    QFETCH(QString, warning);

    FakeCommands fakes;
    if (!script.isEmpty()) {
        QVERIFY(fakes.add("check-line", script));
    } else {
        warning = warning.arg(cannotStartReason("check-line"));
        QVERIFY2(warning.endsWith("No such file or directory"), qPrintable(warning));
    }
    DeploymentCommand command;
    const auto runToEnd = [&command] {
        command.run("check-line", {});
        QTRY_VERIFY_WITH_TIMEOUT(!command.isRunning(), 5000);
    };

    LogCapture capture;
    runToEnd();
    runToEnd();
    QCOMPARE(capture.lines(), QStringList(warning));

    QVERIFY(fakes.add("check-line", "exit 0\n"));
    runToEnd();
    runToEnd();
    QCOMPARE(capture.lines(), QStringList({warning, "Command check-line works again"}));

    QVERIFY(fakes.add("check-line", script.isEmpty() ? "exit 0\n" : script));
    if (script.isEmpty())
        QVERIFY(QFile::remove(fakes.filePath("check-line")));
    runToEnd();
    QCOMPARE(capture.lines(), QStringList({warning, "Command check-line works again", warning}));
}

void TestDeploymentCommand::standardErrorIsEscapedAndBounded()
{
    FakeCommands fakes;
    QVERIFY(fakes.add("hostile", "printf '\\033[2J\\rkiosk: forged\\t' >&2\n"
                                 "head -c 1000000 /dev/zero | tr '\\0' x >&2\n"
                                 "printf '\\nkiosk: forged too\\n' >&2; exit 1\n"));
    DeploymentCommand command;
    LogCapture capture;
    command.run("hostile", {});
    QTRY_VERIFY_WITH_TIMEOUT(!command.isRunning(), 5000);

    const QString shown = "\\x1b[2J\\rkiosk: forged\\t";
    QCOMPARE(capture.lines(), QStringList("Command hostile exited with status 1; standard error: " +
                                          shown + QString(200 - 19, 'x') + "..."));
}

void TestDeploymentCommand::stoppedWithoutAReport()
{
    FakeCommands fakes;
    QVERIFY(fakes.add("hanging", "exec sleep 60\n"));
    LogCapture capture;
    {
        DeploymentCommand command;
        command.start("hanging", {});
        QTRY_VERIFY(command.isRunning());
    }
    QCOMPARE(capture.lines(), QStringList());
}

QTEST_GUILESS_MAIN(TestDeploymentCommand)
#include "tst_deploymentcommand.moc"
