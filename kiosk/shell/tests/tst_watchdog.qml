import QtQuick
import QtTest
import KioskTest
import "qrc:/"

// The watchdog satisfier runs satisfy-watchdog (the recording fake) at once, then every interval.
TestCase {
    id: testCase

    // Animation-driven timers may fire up to a frame early.
    readonly property int timerSlackMs: 50

    function callLog() {
        return TestSupport.readFile(TestSupport.env("FAKE_COMMAND_LOG"));
    }

    function callsSince(start) {
        return callLog().substring(start).split("\n").filter(line => line.startsWith("satisfy-watchdog")).map(line => line.substring("satisfy-watchdog".length));
    }

    function startSatisfier(interval) {
        const satisfier = createTemporaryObject(satisfierComponent, testCase, {
                "interval": interval
            });
        const ticks = [];
        const created = Date.now();
        satisfier.valueChanged.connect(() => ticks.push(Date.now() - created));
        return ticks;
    }

    // The first run comes at once, before one interval could pass: the service's watchdog counts
    // from the process's start.
    function test_first_run_at_once_then_alternating_values_at_the_interval() {
        const start = callLog().length;
        const ticks = startSatisfier(1000);
        tryVerify(() => callsSince(start).length >= 3, 10000);
        compare(callsSince(start).slice(0, 3), [" 0", " 1", " 0"]);
        verify(ticks[0] < 1000 - timerSlackMs, "first run at once: " + ticks);
        verify(ticks[2] >= 2000 - timerSlackMs, "third run two intervals later: " + ticks);
    }

    // The intervals leave room for a first run that blocks for the whole bounded wait, as a
    // command slow to start on a loaded machine makes it; the command's lines can come late.
    function test_interval_change_restarts_the_count_down() {
        const start = callLog().length;
        const satisfier = createTemporaryObject(satisfierComponent, testCase, {
                "interval": 2000
            });
        tryCompare(satisfier, "value", 0, 5000, "the first run");
        wait(250);
        const changed = Date.now();
        let nextRun = 0;
        satisfier.valueChanged.connect(() => nextRun = nextRun || Date.now() - changed);
        satisfier.interval = 3000;
        tryVerify(() => nextRun > 0, 10000);
        verify(nextRun >= 3000 - timerSlackMs, "next run one new interval after the change: " + nextRun);
        tryVerify(() => JSON.stringify(callsSince(start)) === JSON.stringify([" 0", " 1"]), 5000, "the two runs");
    }

    // An interval set while the satisfier is being made (as the shell applies its setting) still
    // gives one run at once, not two.
    function test_one_first_run_with_an_interval_set_at_once() {
        const start = callLog().length;
        const satisfier = createTemporaryObject(satisfierComponent, testCase);
        satisfier.interval = 2000;
        // Each run turns the value over; the command's line can come late.
        wait(1000);
        compare(satisfier.value, 0, "one run");
        tryVerify(() => callsSince(start).length > 0, 5000, "the run's line");
        compare(callsSince(start), [" 0"]);
    }

    name: "Watchdog"
    when: windowShown

    Component {
        id: satisfierComponent

        WatchdogSatisfier {
        }
    }
}
