import QtQuick
import QtTest
import Application
import "qrc:/"

// The drift-corrected timer: its tick step against the monotonic clock (periods opened as long
// ago as the test says), then its trigger times with real ticks (short intervals, wide margins
// for a loaded machine).
TestCase {
    id: testCase

    property var triggerTimes: []

    function createTimer(properties) {
        const timer = createTemporaryQmlObject("import \"qrc:/\"; AccurateTimer {}", testCase);
        for (const name in properties)
            timer[name] = properties[name];
        triggerTimes = [];
        timer.triggered.connect(() => triggerTimes.push(MonotonicClock.now()));
        return timer;
    }

    // The 200 ms Timer inside the element; it runs exactly while the element runs.
    function ticker(timer) {
        for (let i = 0; i < timer.data.length; i++)
            if (timer.data[i].interval === 200 && timer.data[i].running !== undefined)
                return timer.data[i];
        fail("no ticker inside AccurateTimer");
    }

    // One tick step with the period opened `elapsed` ms ago (null: no period open yet). Elapsed times stay well clear of the boundary so that the milliseconds the test
    // itself takes do not matter.
    function test_tick_step_data() {
        return [{
                "tag": "first tick opens the period",
                "interval": 1000,
                "elapsed": null,
                "triggers": false
            }, {
                "tag": "interval below 200 triggers at the first tick",
                "interval": 100,
                "elapsed": null,
                "triggers": true
            }, {
                "tag": "interval of 200 does not trigger at the first tick",
                "interval": 200,
                "elapsed": null,
                "triggers": false
            }, {
                "tag": "interval of 200 triggers at the second tick",
                "interval": 200,
                "elapsed": 200,
                "triggers": true
            }, {
                "tag": "period not over while elapsed + 200 is below the interval",
                "interval": 5000,
                "elapsed": 4700,
                "triggers": false
            }, {
                "tag": "period over once elapsed + 200 exceeds the interval",
                "interval": 5000,
                "elapsed": 4900,
                "triggers": true
            }, {
                "tag": "a tick an hour late ends the period",
                "interval": 5000,
                "elapsed": 3600000,
                "triggers": true
            }];
    }

    function test_tick_step(data) {
        for (const repeat of [false, true]) {
            const timer = createTimer({
                    "interval": data.interval,
                    "repeat": repeat
                });
            timer.start();
            if (data.elapsed !== null)
                timer.startTime = MonotonicClock.now() - data.elapsed;
            const before = MonotonicClock.now();
            timer.timeChanged();
            const after = MonotonicClock.now();
            compare(triggerTimes.length, data.triggers ? 1 : 0, "repeat " + repeat);
            if (data.elapsed === null) {
                verify(timer.startTime >= before && timer.startTime <= after);
                verify(timer.milliSecondsElapsed >= 0 && timer.milliSecondsElapsed <= after - before);
            } else {
                verify(Math.abs(timer.milliSecondsElapsed - data.elapsed) <= after - before + 5, "elapsed " + timer.milliSecondsElapsed);
            }
            if (data.triggers)
                verify(timer.startTime >= before && timer.startTime <= after, "the next period begins at the tick");
            // Only a trigger of a single-shot element stops it.
            compare(ticker(timer).running, repeat || !data.triggers, "ticker running, repeat " + repeat);
            timer.stop();
        }
    }

    function test_interval_read_at_every_tick() {
        const timer = createTimer({
                "interval": 5000
            });
        timer.start();
        timer.startTime = MonotonicClock.now() - 1000;
        timer.timeChanged();
        compare(triggerTimes.length, 0);
        timer.interval = 1100;
        timer.timeChanged();
        compare(triggerTimes.length, 1);
    }

    function test_stop_keeps_the_state() {
        const timer = createTimer({
                "interval": 5000
            });
        timer.stop();
        compare(timer.startTime, 0);
        timer.start();
        timer.startTime = MonotonicClock.now() - 1000;
        timer.timeChanged();
        const startTime = timer.startTime;
        const elapsed = timer.milliSecondsElapsed;
        timer.stop();
        timer.stop();
        compare(ticker(timer).running, false);
        compare(timer.startTime, startTime);
        compare(timer.milliSecondsElapsed, elapsed);
        compare(triggerTimes.length, 0);
    }

    function test_start_on_a_running_timer_reopens_the_period() {
        const timer = createTimer({
                "interval": 5000,
                "repeat": true,
                "triggeredOnStart": true
            });
        timer.start();
        compare(triggerTimes.length, 1, "triggered inside start()");
        timer.startTime = MonotonicClock.now() - 3000;
        timer.start();
        compare(timer.startTime, 0);
        compare(triggerTimes.length, 2, "triggered again inside the second start()");
        verify(ticker(timer).running);
    }

    // Real ticks from here on. A timer as created: stopped, single-shot, 1000 ms, no trigger on
    // start.
    function test_single_shot() {
        const timer = createTimer({});
        compare(ticker(timer).running, false);
        const started = MonotonicClock.now();
        timer.start();
        tryVerify(() => triggerTimes.length === 1, 5000);
        const delay = triggerTimes[0] - started;
        // On time: 1200 ms (the first tick only opens the period).
        verify(delay >= 950 && delay < 4000, "triggered after " + delay + " ms");
        verify(timer.milliSecondsElapsed + 200 > 1000);
        compare(ticker(timer).running, false);
        wait(1500);
        compare(triggerTimes.length, 1, "a single-shot timer triggers once");
        timer.start();
        tryVerify(() => triggerTimes.length === 2, 5000);
    }

    function test_repeating_with_trigger_on_start() {
        const timer = createTimer({
                "interval": 600,
                "repeat": true,
                "triggeredOnStart": true
            });
        const started = MonotonicClock.now();
        timer.start();
        compare(triggerTimes.length, 1, "triggered before start() returns");
        tryVerify(() => triggerTimes.length === 5, 10000);
        timer.stop();
        // On time: 800 ms after start (one tick to open the period), then every 600 ms.
        const first = triggerTimes[1] - started;
        verify(first >= 550 && first < 3000, "first period after " + first + " ms");
        for (let i = 2; i < triggerTimes.length; i++) {
            const gap = triggerTimes[i] - triggerTimes[i - 1];
            verify(gap >= 350 && gap < 3000, "period " + i + " took " + gap + " ms");
        }
    }

    function test_restart_begins_a_fresh_phase() {
        const timer = createTimer({
                "interval": 1000
            });
        timer.start();
        wait(700);
        const restarted = MonotonicClock.now();
        timer.restart();
        compare(timer.startTime, 0);
        tryVerify(() => triggerTimes.length === 1, 5000);
        const delay = triggerTimes[0] - restarted;
        verify(delay >= 950 && delay < 4000, "triggered " + delay + " ms after restart()");
    }

    function test_stop_from_the_handler() {
        const timer = createTimer({
                "interval": 200,
                "repeat": true
            });
        timer.triggered.connect(() => timer.stop());
        timer.start();
        tryVerify(() => triggerTimes.length === 1, 5000);
        wait(1000);
        compare(triggerTimes.length, 1, "stopped for good");
    }

    function test_stop_inside_the_trigger_of_start() {
        const timer = createTimer({
                "interval": 400,
                "triggeredOnStart": true
            });
        let stopNow = true;
        timer.triggered.connect(() => {
                if (stopNow)
                    timer.stop();
                stopNow = false;
            });
        timer.start();
        compare(triggerTimes.length, 1);
        verify(ticker(timer).running, "start() sets the ticker running after its own trigger");
        tryVerify(() => triggerTimes.length === 2, 5000);
    }

    function test_single_shot_restarted_from_its_handler() {
        const timer = createTimer({
                "interval": 200
            });
        timer.triggered.connect(() => {
                if (triggerTimes.length < 3)
                    timer.start();
            });
        timer.start();
        tryVerify(() => triggerTimes.length === 3, 5000);
        wait(800);
        compare(triggerTimes.length, 3);
    }

    function test_longer_interval_while_running() {
        const timer = createTimer({
                "interval": 600
            });
        const started = MonotonicClock.now();
        timer.start();
        wait(300);
        timer.interval = 1600;
        tryVerify(() => triggerTimes.length === 1, 6000);
        const delay = triggerTimes[0] - started;
        verify(delay >= 1550, "the new interval counts from the period's start: " + delay + " ms");
    }

    name: "AccurateTimer"
}
