// How long one launchScriptWithArgs of a command that exits at once blocks the calling thread
// (the GUI thread, in the kiosk). Prints the distribution over many runs.
#include "application.h"
#include "fakecommands.h"

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QTest>
#include <algorithm>

class BenchApplication : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void blockingTime_data();
    void blockingTime();

private:
    std::unique_ptr<FakeCommands> m_fakes;
};

void BenchApplication::initTestCase()
{
    m_fakes = std::make_unique<FakeCommands>();
    // Like a deployment's screen state command: a shell script that takes three values.
    QVERIFY(m_fakes->add("brightness-control-set-state", "printf '%s %s %s\\n' \"$@\"\n"));
    // The launcher's two debug lines per run would flood the output.
    QLoggingCategory::setFilterRules("kiosk.debug=false");
}

void BenchApplication::blockingTime_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("output");
    QTest::newRow("sh script") << "brightness-control-set-state"
                               << "80 1 1\n";
    QTest::newRow("binary") << "echo"
                            << "80 1 1\n";
}

void BenchApplication::blockingTime()
{
    QFETCH(QString, command);
    QFETCH(QString, output);

    Application launcher;
    launcher.setAppName(command);
    const int runs = 300;
    QList<double> milliseconds;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        const QString result = launcher.launchScriptWithArgs({"80", "1", "1"});
        milliseconds << timer.nsecsElapsed() / 1e6;
        QCOMPARE(result, output);
        // A later call of the same event-loop turn would only be queued.
        QCoreApplication::processEvents();
    }
    std::sort(milliseconds.begin(), milliseconds.end());
    qInfo("%s: %d runs, blocking ms: min %.2f, median %.2f, 95th percentile %.2f, max %.2f",
          qPrintable(command), runs, milliseconds.first(), milliseconds.at(runs / 2),
          milliseconds.at(runs * 95 / 100), milliseconds.last());
}

QTEST_GUILESS_MAIN(BenchApplication)
#include "bench_application.moc"
