import QtQuick
import QtTest
import KioskTest
import "qrc:/settings.js" as Settings

// The shell's own settings as plain functions: the watchdog's interval and the settings line of
// the log. qmllint does not follow the "qrc:/" import: the lines that use it
// say so.
TestCase {
    id: testCase

    readonly property string tag: "main::root.onCompleted()"

    function test_watchdog_interval_data() {
        // Under the service's watchdog of 30 s unless a row says otherwise. A refused value keeps
        // the interval the watchdog runs at and is said once, as a warning.
        const refused = (shown, longest) => {
            const bound = "it must be a whole number of milliseconds from 1000 to " + (longest ?? 15000);
            return ["W - watchdogIntervalMs " + shown + " is not used: " + bound + "; the watchdog runs every 5000 ms"];
        };
        return [{
                "tag": "half of a longer watchdog",
                "setting": 30000,
                "watchdog": 60000,
                "interval": 30000,
                "lines": []
            }, {
                "tag": "beyond half of a longer watchdog",
                "setting": 30001,
                "watchdog": 60000,
                "interval": 5000,
                "lines": refused("30001", 30000)
            }, {
                "tag": "half of an odd watchdog, rounded down",
                "setting": 1501,
                "watchdog": 3001,
                "interval": 5000,
                "lines": refused("1501", 1500)
            }, {
                "tag": "without a watchdog, a long one",
                "setting": 600000,
                "watchdog": 0,
                "interval": 600000,
                "lines": []
            }, {
                "tag": "without a watchdog, still too short",
                "setting": 999,
                "watchdog": 0,
                "interval": 5000,
                "lines": refused("999", 2147483647)
            }, {
                "tag": "set",
                "setting": 2000,
                "interval": 2000,
                "lines": []
            }, {
                "tag": "shortest",
                "setting": 1000,
                "interval": 1000,
                "lines": []
            }, {
                "tag": "longest",
                "setting": 15000,
                "interval": 15000,
                "lines": []
            }, {
                "tag": "zero",
                "setting": 0,
                "interval": 5000,
                "lines": []
            }, {
                "tag": "absent",
                "setting": undefined,
                "interval": 5000,
                "lines": []
            }, {
                "tag": "negative",
                "setting": -1,
                "interval": 5000,
                "lines": refused("-1")
            }, {
                "tag": "just too short",
                "setting": 999,
                "interval": 5000,
                "lines": refused("999")
            }, {
                "tag": "just beyond the service's watchdog",
                "setting": 15001,
                "interval": 5000,
                "lines": refused("15001")
            }, {
                "tag": "text of a usable number",
                "setting": "2000",
                "interval": 5000,
                "lines": refused("\"2000\"")
            }, {
                "tag": "fraction",
                "setting": 2500.5,
                "interval": 5000,
                "lines": refused("2500.5")
            }, {
                "tag": "null",
                "setting": null,
                "interval": 5000,
                "lines": refused("null")
            }, {
                "tag": "long text, shown cut in its quotes",
                "setting": "x".repeat(1000),
                "interval": 5000,
                "lines": refused("\"" + "x".repeat(64) + "...\"")
            }];
    }

    function test_watchdog_interval(data) {
        TestSupport.clearLog();
        compare(Settings.watchdogInterval(data.setting, 5000, data.watchdog ?? 30000), data.interval); // qmllint disable unqualified
        compare(TestSupport.shellLines(tag), data.lines);
    }

    function test_settings_line_data() {
        return [{
                "tag": "pass phrase left out",
                "settings": {
                    "clientCertPwd": "c2VjcmV0",
                    "logLevel": "info"
                },
                "line": "{\"logLevel\":\"info\"}"
            }, {
                "tag": "director address with a password",
                "settings": {
                    "vexoDirectorEdgeEndpoint": "wss://user:c2VjcmV0@director.example"
                },
                "line": "{\"vexoDirectorEdgeEndpoint\":\"(not shown: it may hold a password)\"}"
            }, {
                "tag": "director address as it is",
                "settings": {
                    "vexoDirectorEdgeEndpoint": "wss://director.example:8443",
                    "watchdogIntervalMs": 2000
                },
                "line": "{\"vexoDirectorEdgeEndpoint\":\"wss://director.example:8443\",\"watchdogIntervalMs\":2000}"
            }, {
                "tag": "no settings",
                "settings": {},
                "line": "{}"
            }];
    }

    function test_settings_line(data) {
        compare(Settings.forLog(data.settings), data.line); // qmllint disable unqualified
    }

    name: "Settings"
}
