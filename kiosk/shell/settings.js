.pragma library
.import "log.js" as Log
.import "directorendpoint.js" as DirectorEndpoint

// The shell's own settings: the watchdog's interval, and the settings as the log shows them. The
// host reads logLevel, whose names it keeps (LogThreshold).

var TAG = "main::root.onCompleted()";

// The service's WatchdogSec is 30 s: at most 15 s apart, two runs fall within it, so one run that
// is late or lost does not end the kiosk; below 1 s the command would run several times a second
// for nothing.
var SHORTEST_WATCHDOG_INTERVAL = 1000;
var LONGEST_WATCHDOG_INTERVAL = 15000;

function isUsableWatchdogInterval(milliseconds) {
    return Number.isInteger(milliseconds) && milliseconds >= SHORTEST_WATCHDOG_INTERVAL && milliseconds <= LONGEST_WATCHDOG_INTERVAL;
}

// The watchdog's interval that the setting watchdogIntervalMs gives, while the watchdog runs
// every interval ms: absent or 0 keeps that; a value that the service's watchdog cannot live with
// keeps it too and is said as a warning.
function watchdogInterval(setting, interval) {
    if (setting === undefined || setting === 0)
        return interval;
    if (isUsableWatchdogInterval(setting))
        return setting;
    var shown = Log.quoted(setting);
    var low = SHORTEST_WATCHDOG_INTERVAL;
    var high = LONGEST_WATCHDOG_INTERVAL;
    Log.write(Log.WARN, TAG, "watchdogIntervalMs " + shown + " is not used: it must be a whole number of milliseconds from " + low
        + " to " + high + "; the watchdog runs every " + interval + " ms");
    return interval;
}

// The settings as the log shows them, as JSON text: without the pass phrase, nor a director
// address that may hold a password.
function forLog(settings) {
    return JSON.stringify(settings, function (key, value) {
        if (key === "clientCertPwd")
            return undefined;
        if (key === "vexoDirectorEdgeEndpoint" && DirectorEndpoint.mayHoldPassword(value))
            return DirectorEndpoint.NOT_SHOWN;
        return value;
    });
}
