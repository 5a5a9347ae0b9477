import QtQuick
import QtTest
import KioskTest
import "qrc:/log.js" as Log

// The shell window's start-up, its framework object and the screen state command.
ShellTestCase {
    id: testCase

    // The shell window's first two lines, written before it reads its settings.
    function firstLines() {
        return ["D - args: " + Array.from(Qt.application.arguments).join(","), "D - got VEXO address: " + TestSupport.env("KIOSK_TEST_IP_ADDRESS")];
    }

    function test_startup_lines() {
        createShell({
                "clientCertPwd": "pass-phrase-1234",
                "logLevel": "debug",
                "windowed": false
            });
        compare(TestSupport.shellLines("main::root.onCompleted()"), firstLines().concat(["D - canLoadClientApps: false", "D - loaded settings: " + JSON.stringify({
                            "logLevel": "debug",
                            "windowed": false
                        })]));
        verify(TestSupport.logLines().every(line => line.indexOf("pass-phrase-1234") === -1)); // qmllint disable
    }

    // Without settings the log shows information, not every step of the kiosk.
    function test_without_settings_file() {
        compare(appSettings, undefined); // qmllint disable unqualified
        createShell(null);
        compare(TestSupport.shellLines("main::root.onCompleted()"), firstLines());
        compare([shell.logLevel, shell.flags, part("satisfier").interval], [Log.INFO, Qt.Window | Qt.FramelessWindowHint, 5000]);
    }

    // The setting's threshold, as the host names the levels (tst_startup.cpp), filters the shell's
    // lines.
    function test_log_level_data() {
        return [{
                "tag": "Warn",
                "setting": "Warn",
                "level": 2
            }, {
                "tag": "absent",
                "setting": undefined,
                "level": 3
            }];
    }

    function test_log_level(data) {
        createShell(data.setting === undefined ? {} : {
                "logLevel": data.setting
            });
        compare(shell.logLevel, data.level);
        TestSupport.clearLog();
        for (let level = Log.FATAL; level <= Log.DEBUG; ++level)
            Log.write(level, "tst_framework::testCase.test_log_level()", "");
        compare(TestSupport.shellLines("tst_framework::testCase.test_log_level()").length, data.level + 1);
    }

    function test_first_lines_pass_any_threshold() {
        createShell({
                "logLevel": "fatal"
            });
        compare(TestSupport.shellLines("main::root.onCompleted()"), firstLines());
    }

    // The setting reaches the satisfier, and a refused one is said (the values: tst_settings.qml).
    function test_watchdog_interval_setting_data() {
        return [{
                "tag": "set",
                "setting": 2000,
                "interval": 2000,
                "lines": []
            }, {
                "tag": "beyond the service's watchdog",
                "setting": 60000,
                "interval": 5000,
                "lines": ["W - watchdogIntervalMs 60000 is not used: it must be a whole number of milliseconds from 1000 to 15000; the watchdog runs every 5000 ms"]
            }];
    }

    function test_watchdog_interval_setting(data) {
        createShell(data.setting === undefined ? {} : {
                "watchdogIntervalMs": data.setting
            });
        compare(part("satisfier").interval, data.interval);
        compare(TestSupport.shellLines("main::root.onCompleted()").filter(line => !line.startsWith("D - ")), data.lines);
    }

    function test_test_mode_data() {
        return [{
                "tag": "test",
                "args": ["VexoKiosk", "test"],
                "testMode": true
            }, {
                "tag": "in capitals",
                "args": ["VexoKiosk", "TEST"],
                "testMode": false
            }, {
                "tag": "as second argument",
                "args": ["VexoKiosk", "settings.json", "test"],
                "testMode": false
            }, {
                "tag": "no argument",
                "args": ["VexoKiosk"],
                "testMode": false
            }];
    }

    function test_test_mode(data) {
        createShell();
        compare(shell.flags, Qt.Window | Qt.FramelessWindowHint);
        shell.height = 600;
        shell.applyTestMode(data.args);
        compare(shell.flags, data.testMode ? Qt.Dialog : Qt.Window | Qt.FramelessWindowHint);
        compare(shell.height, data.testMode ? 768 : 600);
    }

    function test_windowed() {
        createShell({
                "windowed": true
            });
        compare(shell.flags, Qt.Window);
    }

    function test_switching_applications_data() {
        // Each step: the call, its argument, then currentApp and lastApp afterwards.
        return [{
                "tag": "setCurrentApp",
                "steps": [["setCurrentApp", "tolva", "tolva", "qor"], ["setCurrentApp", "dora", "dora", "tolva"]]
            }, {
                "tag": "current app again",
                "steps": [["setCurrentApp", "tolva", "tolva", "qor"], ["setCurrentApp", "tolva", "tolva", "qor"]]
            }, {
                "tag": "showMe then hide twice",
                "steps": [["showMe", "dora", "dora", "qor"], ["hide", undefined, "qor", "dora"], ["hide", undefined, "dora", "qor"]]
            }];
    }

    function test_switching_applications(data) {
        createShell();
        const framework = part("framework");
        compare([framework.currentApp, framework.lastApp], ["qor", "qor"]);
        for (const [call, app, current, last] of data.steps) {
            const name = call === "hide" ? framework.lastApp : app;
            const wasCurrent = framework.currentApp;
            TestSupport.clearLog();
            framework[call](app);
            compare([framework.currentApp, framework.lastApp], [current, last], call + " " + app);
            const expected = ["D - Value: " + name];
            if (wasCurrent === name)
                expected.push("D - " + name + " is already current app");
            compare(TestSupport.shellLines("main::framework.setCurrentApp()"), expected);
        }
    }

    function test_screen_state_command_data() {
        // Each step: what is done, then the arguments of the commands it runs. Only a brightness
        // that the command takes reaches it, also when a page writes the property itself, and
        // the flags always get through.
        return [{
                "tag": "brightness",
                "steps": [[f => f.setBrightness(80), ["80 1 1"]], [f => f.setBrightness(80), []], [f => f.brightness = 5, ["5 1 1"]]]
            }, {
                "tag": "automatic adjustment",
                "steps": [[f => f.autoBrightnessAdjust = false, ["100 0 1"]], [f => f.autoBrightnessAdjust = false, []], [f => f.autoBrightnessAdjust = true, ["100 1 1"]]]
            }, {
                "tag": "screen off and on",
                "steps": [[f => f.disableScreen(), ["100 1 0"]], [f => f.disableScreen(), []], [f => f.enableScreen(), ["100 1 1"]]]
            }, {
                "tag": "brightness out of range",
                "steps": [[f => f.setBrightness(150), []], [f => f.setBrightness(-20), ["0 1 1"]], [f => f.setBrightness("bright"), []]]
            }, {
                "tag": "flags after a brightness out of range",
                "steps": [[f => f.setBrightness(150), []], [f => f.disableScreen(), ["100 1 0"]], [f => f.autoBrightnessAdjust = false, ["100 0 0"]]]
            }, {
                "tag": "brightness written out of range",
                "steps": [[f => f.brightness = 250, ["100 1 1"]], [f => f.brightness = 40, ["40 1 1"]], [f => f.brightness = -1, ["0 1 1"]]]
            }];
    }

    function test_screen_state_command(data) {
        createShell();
        const framework = part("framework");
        compare(calls("brightness-control-set-state"), [], "no command at start-up");
        let expected = [];
        for (const [step, runs] of data.steps) {
            step(framework);
            expected = expected.concat(runs);
            tryCompareCalls("brightness-control-set-state", expected);
        }
    }

    function test_screen_state_lines() {
        createShell();
        const framework = part("framework");
        framework.setBrightness(80);
        compare(TestSupport.shellLines("main::framework.setBrightness()"), ["D - Value: 80"]);
        compare(TestSupport.shellLines("main::framework.onBrightnessChanged()"), ["D - "]);
        compare(TestSupport.shellLines("main::framework.getBrightness()"), ["D - Return: 80"]);
        TestSupport.clearLog();
        framework.disableScreen();
        framework.autoBrightnessAdjust = false;
        compare(TestSupport.shellLines("main::framework.onScreenDisabledChanged()"), ["D - "]);
        compare(TestSupport.shellLines("main::framework.onAutoBrightnessAdjustChanged()"), ["D - "]);
    }

    function test_screen_off_and_on() {
        createShell();
        const framework = part("framework");
        const overlay = part("screenOffOverlay");
        verify(!overlay.visible);
        releaseOn(part("screenDisableButton"));
        verify(framework.screenDisabled);
        verify(overlay.visible);
        // The first press, even on the day/night button, only turns the screen on.
        releaseOn(part("dayNightButton"));
        verify(!framework.screenDisabled);
        verify(!overlay.visible);
        verify(!shell.nightMode);
        tryCompareCalls("brightness-control-set-state", ["100 1 0", "100 1 1"]);
    }

    function test_screen_comes_on_at_the_press_data() {
        // Where the press lands while the screen is off; the menu is open for the menu entry.
        return [{
                "tag": "power button",
                "target": "screenDisableButton"
            }, {
                "tag": "day/night button",
                "target": "dayNightButton"
            }, {
                "tag": "MENU button",
                "target": "menuOpenButton"
            }, {
                "tag": "menu entry",
                "target": "tolva",
                "menu": true
            }];
    }

    function test_screen_comes_on_at_the_press(data) {
        createShell();
        shell.canLoadClientApps = true;
        const framework = part("framework");
        const overlay = part("screenOffOverlay");
        if (data.menu) {
            part("navbar").createMenuButton({
                    "name": "tolva",
                    "menuText": "TOLVA",
                    "alwaysVisible": true
                });
            framework.showMenu = true;
            waitForItemPolished(part("menuPanel").children[0]);
        }
        const target = data.menu ? menuButtons()[0] : part(data.target);
        framework.disableScreen();
        const state = () => [framework.screenDisabled, shell.nightMode, framework.showMenu, framework.currentApp];
        mousePress(target);
        compare(state(), [false, false, data.menu === true, "qor"], "on at the press");
        verify(!overlay.children[0].visible, "the overlay's cover goes at the press");
        verify(overlay.visible, "the overlay keeps the press");
        mouseRelease(target);
        compare(state(), [false, false, data.menu === true, "qor"], "the release triggers nothing");
        verify(!overlay.visible);
        tryCompareCalls("brightness-control-set-state", ["100 1 0", "100 1 1"]);
        // The next press and release work as ever.
        releaseOn(part("dayNightButton"));
        verify(shell.nightMode);
    }

    function test_day_night() {
        createShell();
        const framework = part("framework");
        const button = part("dayNightButton");
        const events = [];
        framework.dayNightChanged.connect(value => events.push("dayNightChanged " + value));
        framework.toggleDayNight.connect(() => events.push("toggleDayNight"));
        compare([shell.back, shell.front, button.rotation], [Qt.color("#282828"), Qt.color("#d1d1d1"), 225]);
        releaseOn(button);
        compare([shell.back, shell.front, button.rotation], [Qt.color("#020b17"), Qt.color("#555555"), 45]);
        compare(framework.getDayNight(), true);
        releaseOn(button);
        compare(events, ["dayNightChanged true", "toggleDayNight", "dayNightChanged false", "toggleDayNight"]);
        compare([shell.back, shell.front, button.rotation], [Qt.color("#282828"), Qt.color("#d1d1d1"), 225]);
        compare(framework.getDayNight(), false);
    }

    name: "Framework"
}
