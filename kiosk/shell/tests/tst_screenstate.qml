import QtQuick
import QtTest
import KioskTest
import "qrc:/screenstate.js" as ScreenState

// The screen state as plain functions: a page's brightness brought to what the state command
// takes, and the command's arguments. qmllint does not follow the "qrc:/" import: the lines that
// use it say so.
TestCase {
    id: testCase

    readonly property string tag: "main::framework.setBrightness()"

    function test_brightness_data() {
        // The brightness is 40 before; said: the warning's end, "" for none.
        return [{
                "tag": "whole number",
                "value": 80,
                "brightness": 80,
                "said": ""
            }, {
                "tag": "lowest",
                "value": 0,
                "brightness": 0,
                "said": ""
            }, {
                "tag": "highest",
                "value": 100,
                "brightness": 100,
                "said": ""
            }, {
                "tag": "text of a whole number",
                "value": " 80",
                "brightness": 80,
                "said": ""
            }, {
                "tag": "above",
                "value": 150,
                "brightness": 100,
                "said": "150 is not a whole number from 0 to 100: 100 is used"
            }, {
                "tag": "below",
                "value": -5,
                "brightness": 0,
                "said": "-5 is not a whole number from 0 to 100: 0 is used"
            }, {
                "tag": "fraction",
                "value": 57.5,
                "brightness": 58,
                "said": "57.5 is not a whole number from 0 to 100: 58 is used"
            }, {
                "tag": "text of a number in another notation",
                "value": "1e3",
                "brightness": 40,
                "said": "\"1e3\" is not a whole number from 0 to 100: the brightness stays 40"
            }, {
                "tag": "infinite",
                "value": Infinity,
                "brightness": 40,
                "said": "Infinity is not a whole number from 0 to 100: the brightness stays 40"
            }, {
                "tag": "other text",
                "value": "bright",
                "brightness": 40,
                "said": "\"bright\" is not a whole number from 0 to 100: the brightness stays 40"
            }, {
                "tag": "empty text",
                "value": "",
                "brightness": 40,
                "said": "\"\" is not a whole number from 0 to 100: the brightness stays 40"
            }, {
                "tag": "null",
                "value": null,
                "brightness": 40,
                "said": "null is not a whole number from 0 to 100: the brightness stays 40"
            }, {
                "tag": "true",
                "value": true,
                "brightness": 40,
                "said": "true is not a whole number from 0 to 100: the brightness stays 40"
            }, {
                "tag": "an object",
                "value": {
                    "value": 80
                },
                "brightness": 40,
                "said": "{\"value\":80} is not a whole number from 0 to 100: the brightness stays 40"
            }];
    }

    function test_brightness(data) {
        TestSupport.clearLog();
        const next = ScreenState.brightnessFrom(data.value, 40, 0); // qmllint disable unqualified
        compare([next.brightness, next.wrongInARow], [data.brightness, data.said === "" ? 0 : 1]);
        compare(TestSupport.shellLines(tag), data.said === "" ? [] : ["W - Brightness " + data.said]);
    }

    // A page that sets a wrong brightness again and again: warnings the 1st, 10th, 100th time.
    function test_wrong_values_in_a_row() {
        TestSupport.clearLog();
        let wrong = 0;
        for (let i = 0; i < 100; ++i)
            wrong = ScreenState.brightnessFrom(150, 100, wrong).wrongInARow; // qmllint disable unqualified
        const said = TestSupport.shellLines(tag).filter(line => line.startsWith("W - "));
        const line = "W - Brightness 150 is not a whole number from 0 to 100: 100 is used";
        compare(said, [line, line + " (10 such values in a row)", line + " (100 such values in a row)"]);
        compare(ScreenState.brightnessFrom(60, 100, wrong).wrongInARow, 0); // qmllint disable unqualified
    }

    function test_command_arguments() {
        compare(ScreenState.commandArguments(80, true, false), ["80", "1", "1"]); // qmllint disable unqualified
        compare(ScreenState.commandArguments(0, false, true), ["0", "0", "0"]); // qmllint disable unqualified
    }

    name: "ScreenState"
}
