import QtQuick
import Application

// Runs satisfy-watchdog with "0", "1", "0", ... at once when created, then every interval. The
// first run comes at once: the service's watchdog counts from the process's start, and a slow
// start must not use up its time before the first keep-alive. Changing the interval restarts
// the count-down.
Item {
    id: watchdogSatisfier

    property int interval: 5000
    property int value: 1

    AppLaunch {
        id: satisfyApp

        appName: "satisfy-watchdog"
    }

    Timer {
        id: satisfierTimer

        interval: watchdogSatisfier.interval
        repeat: true
        running: true
        triggeredOnStart: true
        onTriggered: {
            watchdogSatisfier.value = watchdogSatisfier.value === 0 ? 1 : 0;
            satisfyApp.launchScriptWithArgs([String(watchdogSatisfier.value)]);
        }
    }
}
