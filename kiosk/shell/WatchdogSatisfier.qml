import QtQuick
import Application

// Runs satisfy-watchdog every interval with "0", "1", "0", ... Changing the interval
// restarts the count-down.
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
        onTriggered: {
            watchdogSatisfier.value = watchdogSatisfier.value === 0 ? 1 : 0;
            satisfyApp.launchScriptWithArgs([String(watchdogSatisfier.value)]);
        }
    }
}
