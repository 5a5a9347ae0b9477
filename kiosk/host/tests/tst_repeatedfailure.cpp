/*
 * Counts failures through RepeatedFailure and checks which are said as warnings, which go to debug
 * and how the count is worded. For each failure count comes first, since isSaid, inARow and write
 * all go by the number it has reached. end closes the row, returns its length and lets the next
 * failure be a first one again.
 */
#include "logcapture.h"
#include "repeatedfailure.h"

#include <QTest>

class TestRepeatedFailure : public QObject
{
    Q_OBJECT

private slots:
    void saidAtTheFirstAndEachPowerOfTen();
    void successStartsTheCountAgain();
};

// 1001 failures in a row: four warnings, the rest at debug, each after the first with its count.
void TestRepeatedFailure::saidAtTheFirstAndEachPowerOfTen()
{
    LogCapture log;
    RepeatedFailure failure;
    QStringList said;
    // Goes one past 1000, so that the run ends with a failure that is back at debug.
    for (int time = 1; time <= 1001; ++time) {
        failure.count();
        QCOMPARE(failure.timesInARow(), time);
        if (failure.isSaid())
            said.append(QString::number(time));
        failure.write(QStringLiteral("Command x exited with status 1") +
                      failure.inARow(QStringLiteral("failed runs")));
    }
    QCOMPARE(said, QStringList({"1", "10", "100", "1000"}));
    QCOMPARE(log.lines(QtWarningMsg),
             QStringList({"Command x exited with status 1",
                          "Command x exited with status 1 (10 failed runs in a row)",
                          "Command x exited with status 1 (100 failed runs in a row)",
                          "Command x exited with status 1 (1000 failed runs in a row)"}));
    // Time 1 is a warning, so the first debug line is already the one for time 2.
    const QStringList debug = log.lines(QtDebugMsg);
    QCOMPARE(debug.size(), 1001 - 4);
    QCOMPARE(debug.first(),
             QStringLiteral("Command x exited with status 1 (2 failed runs in a row)"));
    QCOMPARE(debug.last(),
             QStringLiteral("Command x exited with status 1 (1001 failed runs in a row)"));
}

void TestRepeatedFailure::successStartsTheCountAgain()
{
    LogCapture log;
    RepeatedFailure failure;
    // With no failure before it, end returns 0, which tells a plain success from one that ends a
    // row.
    QCOMPARE(failure.end(), 0);
    for (int time = 1; time <= 3; ++time)
        failure.count();
    QCOMPARE(failure.end(), 3);
    failure.count();
    QVERIFY(failure.isSaid());
    // A first failure has no count to tell, whatever the noun, so its line stays without brackets.
    QCOMPARE(failure.inARow(QStringLiteral("refusals")), QString());
    failure.write(QStringLiteral("refused"));
    QCOMPARE(log.lines(QtWarningMsg), QStringList("refused"));
}

QTEST_GUILESS_MAIN(TestRepeatedFailure)
#include "tst_repeatedfailure.moc"
