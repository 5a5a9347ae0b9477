import QtQuick
import Application

// A timer with the vocabulary of Timer that measures each period on the monotonic clock: a
// 200 ms ticker reads the clock and ends the period at the first tick at which more than
// interval - 200 ms have passed, so late or missed timer events do not stretch the link's
// heartbeat and ping time-out, and neither does a step of the wall clock.
Item {
    id: accurateTimer

    property int interval: 1000
    property bool repeat: false
    property bool triggeredOnStart: false
    // Start of the current period on MonotonicClock, in ms; 0: no period open yet.
    property double startTime: 0
    property int milliSecondsElapsed: 0

    signal triggered

    function start() {
        startTime = 0;
        if (triggeredOnStart)
            triggered();
        // A running ticker keeps its phase: Timer.start() on a running timer does nothing.
        elapsedTimer.start();
    }

    function stop() {
        elapsedTimer.stop();
    }

    function restart() {
        stop();
        start();
    }

    function timeChanged() {
        if (startTime === 0)
            startTime = MonotonicClock.now();
        const tickTime = MonotonicClock.now();
        milliSecondsElapsed = tickTime - startTime;
        if (milliSecondsElapsed + elapsedTimer.interval > interval) {
            startTime = tickTime;
            if (!repeat)
                elapsedTimer.stop();
            triggered();
        }
    }

    Timer {
        id: elapsedTimer

        interval: 200
        repeat: true
        onTriggered: accurateTimer.timeChanged()
    }
}
