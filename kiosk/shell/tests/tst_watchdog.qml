import QtQuick
import QtTest
import KioskTest
import "qrc:/"

// The watchdog satisfier runs satisfy-watchdog (the recording fake) every interval.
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

    function test_alternating_values_at_the_interval() {
        const start = callLog().length;
        const ticks = startSatisfier(300);
        tryVerify(() => callsSince(start).length >= 3, 10000);
        compare(callsSince(start).slice(0, 3), [" 0", " 1", " 0"]);
        verify(ticks[0] >= 300 - timerSlackMs, "first run after one interval: " + ticks);
        verify(ticks[2] >= 900 - timerSlackMs, "third run after three intervals: " + ticks);
    }

    function test_interval_change_restarts_the_count_down() {
        const start = callLog().length;
        const satisfier = createTemporaryObject(satisfierComponent, testCase, {
                "interval": 400
            });
        wait(250);
        const changed = Date.now();
        let firstRun = 0;
        satisfier.valueChanged.connect(() => firstRun = firstRun || Date.now() - changed);
        satisfier.interval = 600;
        tryVerify(() => firstRun > 0, 10000);
        verify(firstRun >= 600 - timerSlackMs, "first run one new interval after the change: " + firstRun);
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
