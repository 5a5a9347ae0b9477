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
    void failedRunsAreARepeatedFailure_data();
    void failedRunsAreARepeatedFailure();
    void aRunThatFailsTwiceCountsOnce();
    void standardErrorIsEscapedAndBounded();
    void stoppedWithoutAReport();
};

void TestDeploymentCommand::failedRunsAreARepeatedFailure_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<QString>("warning");
    QTest::addColumn<QString>("again");

    QTest::newRow("exits with a status")
        << QByteArray("printf 'first line\\nsecond line\\n' >&2; exit 3\n")
        << "Command check-line exited with status 3; standard error: first line"
        << "Command check-line exited with status 3 (2 failed runs in a row); standard error: "
           "first line";
    QTest::newRow("ended by a signal")
        << QByteArray("kill -9 $$\n") << "Command check-line was ended by signal 9"
        << "Command check-line was ended by signal 9 (2 failed runs in a row)";
    QTest::newRow("outlives the wait")
        << QByteArray("echo waiting >&2; sleep 1.3\n")
        << "Command check-line still runs after 1000 ms; standard error: waiting"
        << "Command check-line still runs after 1000 ms (2 failed runs in a row); standard error: "
           "waiting";
    QTest::newRow("cannot start") << QByteArray() << "Command check-line cannot start: %1"
                                  << "Command check-line cannot start: %1 (2 failed runs in a row)";
}

// A command that fails at every run is said as a warning at its first failed run and at debug,
// with the count, at the next; once it works that is said at info, and a later failure starts a
// new row. The 10th, 100th ... time is RepeatedFailure's.
void TestDeploymentCommand::failedRunsAreARepeatedFailure()
{
    QFETCH(QByteArray, script);
    QFETCH(QString, warning);
    QFETCH(QString, again);

    FakeCommands fakes;
    if (!script.isEmpty()) {
        QVERIFY(fakes.add("check-line", script));
    } else {
        warning = warning.arg(cannotStartReason("check-line"));
        again = again.arg(cannotStartReason("check-line"));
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
    QCOMPARE(capture.lines(QtWarningMsg), QStringList(warning));
    QCOMPARE(capture.lines(QtDebugMsg), QStringList(again));

    QVERIFY(fakes.add("check-line", "exit 0\n"));
    runToEnd();
    runToEnd();
    QCOMPARE(capture.lines(QtInfoMsg), QStringList("Command check-line works again"));

    QVERIFY(fakes.add("check-line", script.isEmpty() ? "exit 0\n" : script));
    if (script.isEmpty())
        QVERIFY(QFile::remove(fakes.filePath("check-line")));
    runToEnd();
    QCOMPARE(capture.lines(QtWarningMsg), QStringList({warning, warning}));
    QCOMPARE(capture.lines(),
             QStringList({warning, again, "Command check-line works again", warning}));
}

// A run that outlives the wait and then fails is one failed run: both lines come at its level.
void TestDeploymentCommand::aRunThatFailsTwiceCountsOnce()
{
    FakeCommands fakes;
    QVERIFY(fakes.add("late-failure", "sleep 1.3; exit 4\n"));
    DeploymentCommand command;
    LogCapture capture;
    for (int run = 1; run <= 2; ++run) {
        command.run("late-failure", {});
        QTRY_VERIFY_WITH_TIMEOUT(!command.isRunning(), 5000);
    }
    QCOMPARE(capture.lines(QtWarningMsg),
             QStringList({"Command late-failure still runs after 1000 ms",
                          "Command late-failure exited with status 4"}));
    QCOMPARE(capture.lines(QtDebugMsg),
             QStringList({"Command late-failure still runs after 1000 ms (2 failed runs in a row)",
                          "Command late-failure exited with status 4 (2 failed runs in a row)"}));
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
