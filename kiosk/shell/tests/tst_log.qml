import QtQuick
import QtTest
import KioskTest
import "qrc:/log.js" as Log

// The shell's log lines: their format and the threshold that filters them. qmllint does not
// follow the "qrc:/" import to Log, the bundle's script: the lines that name it say so.
TestCase {
    id: testCase

    readonly property string tag: "tst_log::testCase.test()"

    // The whole lines, time stamp first, that Log.write handed to the Qt message log for this
    // test's tag since the last clearLog().
    function writtenLines() {
        return TestSupport.logLines().filter(line => line.indexOf(tag) !== -1); // qmllint disable
    }

    function cleanup() {
        Log.setThreshold(undefined); // qmllint disable unqualified
    }

    // qmllint disable unqualified
    function test_line_format_data() {
        return [{
                "tag": "debug line",
                "level": Log.DEBUG,
                "message": "Value: 80",
                "end": " - * - D - Value: 80"
            }, {
                "tag": "fatal line",
                "level": Log.FATAL,
                "message": "stop",
                "end": " - * - F - stop"
            }, {
                "tag": "error line",
                "level": Log.ERROR,
                "message": "lost",
                "end": " - * - E - lost"
            }, {
                "tag": "warning line",
                "level": Log.WARN,
                "message": "slow",
                "end": " - * - W - slow"
            }, {
                "tag": "empty message",
                "level": Log.INFO,
                "message": "",
                "end": " - * - I - "
            }, {
                "tag": "unknown level as its number",
                "level": 7,
                "message": "x",
                "end": " - * - 7 - x"
            }, {
                "tag": "negative level as its number",
                "level": -1,
                "message": "x",
                "end": " - * - -1 - x"
            }];
    }

    // qmllint enable unqualified
    function test_line_format(data) {
        TestSupport.clearLog();
        Log.write(data.level, tag, data.message); // qmllint disable unqualified
        const lines = writtenLines();
        compare(lines.length, 1);
        const match = /^(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z) - (.*)$/.exec(lines[0]);
        verify(match !== null, lines[0]);
        compare(match[2], tag + data.end);
        const written = Date.parse(match[1]);
        verify(Math.abs(Date.now() - written) < 60000, "time stamp " + match[1] + " is now, in UTC");
    }

    // A line shows at most MAX_MESSAGE_LENGTH characters of its message, and how long it was.
    function test_long_message_data() {
        const full = "a".repeat(Log.MAX_MESSAGE_LENGTH); // qmllint disable unqualified
        return [{
                "tag": "as long as a line shows",
                "message": full,
                "shown": full
            }, {
                "tag": "one character more",
                "message": full + "b",
                "shown": full + "... (" + (Log.MAX_MESSAGE_LENGTH + 1) + " characters)"
            }, {
                "tag": "a megabyte that is not text",
                "message": ["x".repeat(1024 * 1024)],
                "shown": "x".repeat(Log.MAX_MESSAGE_LENGTH) + "... (" + 1024 * 1024 + " characters)"
            }];
    }

    function test_long_message(data) {
        TestSupport.clearLog();
        Log.write(Log.DEBUG, tag, data.message); // qmllint disable unqualified
        compare(TestSupport.shellLines(tag), ["D - " + data.shown]);
    }

    // A caller tag holds an application's name, which the director chooses: it is bounded alike.
    function test_long_tag() {
        TestSupport.clearLog();
        Log.write(Log.DEBUG, "VexoAppView::" + "n".repeat(1024 * 1024) + ": view.onUrlChanged", "url"); // qmllint disable unqualified
        const lines = TestSupport.logLines();
        compare(lines.length, 1);
        const shown = "VexoAppView::" + "n".repeat(Log.MAX_MESSAGE_LENGTH - "VexoAppView::".length) + "... (" + (1024 * 1024 + "VexoAppView::: view.onUrlChanged".length) + " characters)";
        verify(lines[0].endsWith(" - " + shown + " - * - D - url"), lines[0].substring(0, 200));
    }

    // Text from outside cannot forge a line: controls and format characters are written as
    // escapes, in the message and in the caller tag (which may hold an application's name). The
    // cases are the host's too (KIOSK_TEXT_ESCAPES).
    function test_controls_escaped_data() {
        const table = JSON.parse(TestSupport.readFile(TestSupport.env("KIOSK_TEXT_ESCAPES"))); // qmllint disable unqualified
        return table.cases.map(row => ({
                        "tag": row.name,
                        "message": row.text,
                        "shown": row.logged
                    }));
    }

    function test_controls_escaped(data) {
        TestSupport.clearLog();
        Log.write(Log.DEBUG, tag, data.message); // qmllint disable unqualified
        Log.write(Log.DEBUG, "VexoAppView::" + data.message + ": view.onUrlChanged", "");
        const lines = TestSupport.logLines().filter(line => line.indexOf(" - * - D - ") !== -1);
        compare(lines.length, 2);
        compare(lines[0].substring(lines[0].indexOf(" - " + tag + " - * - D - ") + tag.length + 14), data.shown);
        verify(lines[1].indexOf(" - VexoAppView::" + data.shown + ": view.onUrlChanged - * - D - ") !== -1, lines[1]);
    }

    // qmllint disable unqualified
    function test_quoted_data() {
        return [{
                "tag": "text in its quotes, escaped",
                "value": "a \"b\"\n",
                "maxLength": undefined,
                "shown": "\"a \\\"b\\\"\\n\""
            }, {
                "tag": "text as long as shown",
                "value": "x".repeat(Log.SHOWN_LENGTH),
                "maxLength": undefined,
                "shown": "\"" + "x".repeat(Log.SHOWN_LENGTH) + "\""
            }, {
                "tag": "text cut, within its quotes",
                "value": "x".repeat(Log.SHOWN_LENGTH + 1),
                "maxLength": undefined,
                "shown": "\"" + "x".repeat(Log.SHOWN_LENGTH) + "...\""
            }, {
                "tag": "text cut at the length asked for",
                "value": "wss://director.example",
                "maxLength": 5,
                "shown": "\"wss:/...\""
            }, {
                "tag": "a number as it is",
                "value": 60000,
                "maxLength": undefined,
                "shown": "60000"
            }, {
                "tag": "a number that JSON has not",
                "value": -Infinity,
                "maxLength": undefined,
                "shown": "-Infinity"
            }, {
                "tag": "null and absent",
                "value": [null, undefined],
                "maxLength": undefined,
                "shown": "[null,null]"
            }, {
                "tag": "an object as JSON, cut",
                "value": {
                    "a": "y".repeat(100)
                },
                "maxLength": 8,
                "shown": "{\"a\":\"yy..."
            }];
    }

    // qmllint enable unqualified
    function test_quoted(data) {
        compare(Log.quoted(data.value, data.maxLength), data.shown); // qmllint disable unqualified
    }

    function test_time_stamp() {
        verify(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/.test(Log.getCurrentDateTimeString()));
    }

    // qmllint disable unqualified
    function test_threshold_data() {
        // written: for the levels -1 (below FATAL), 0 to 4, and 5 (beyond DEBUG).
        return [{
                "tag": "unset writes everything",
                "threshold": undefined,
                "written": [true, true, true, true, true, true, true]
            }, {
                "tag": "FATAL",
                "threshold": Log.FATAL,
                "written": [true, true, false, false, false, false, false]
            }, {
                "tag": "WARN",
                "threshold": Log.WARN,
                "written": [true, true, true, true, false, false, false]
            }, {
                "tag": "DEBUG",
                "threshold": Log.DEBUG,
                "written": [true, true, true, true, true, true, false]
            }];
    }

    // qmllint enable unqualified
    function test_threshold(data) {
        Log.setThreshold(data.threshold); // qmllint disable unqualified
        const written = [];
        for (let level = -1; level <= 5; ++level) {
            TestSupport.clearLog();
            Log.write(level, tag, "level " + level);
            written.push(writtenLines().length === 1);
        }
        compare(written, data.written);
    }

    name: "Log"
}
