.pragma library
.import "log.js" as Log
.import "directorendpoint.js" as DirectorEndpoint

// The shell's own settings: the watchdog's interval, and the settings as the log shows them. The
// host reads logLevel, whose names it keeps (LogThreshold).

var TAG = "main::root.onCompleted()";

// The service's watchdog ends a kiosk whose keep-alive has not come for serviceWatchdogMs (its
// WatchdogSec): at most half of that apart, two runs fall within it, so one run that is late or
// lost does not end the kiosk. Below 1 s the command would run several times a second for
// nothing. Without a watchdog, any interval a timer can hold serves.
var SHORTEST_WATCHDOG_INTERVAL = 1000;
var LONGEST_TIMER_INTERVAL = 2147483647;

function longestWatchdogInterval(serviceWatchdogMs) {
    return serviceWatchdogMs > 0 ? Math.floor(serviceWatchdogMs / 2) : LONGEST_TIMER_INTERVAL;
}

// The watchdog's interval that the setting watchdogIntervalMs gives, while the watchdog runs
// every interval ms under the service's watchdog of serviceWatchdogMs (0 for none): absent or 0
// keeps that; a value that the service's watchdog cannot live with keeps it too and is said as a
// warning.
function watchdogInterval(setting, interval, serviceWatchdogMs) {
    if (setting === undefined || setting === 0)
        return interval;
    var low = SHORTEST_WATCHDOG_INTERVAL;
    var high = longestWatchdogInterval(serviceWatchdogMs);
    if (Number.isInteger(setting) && setting >= low && setting <= high)
        return setting;
    var shown = Log.quoted(setting);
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
