import QtQuick
import QtTest
import "qrc:/log.js" as Log

// The shell window's start-up, its framework object and the screen state command.
ShellTestCase {
    id: testCase

    function test_startup_lines() {
        createShell({
                "clientCertPwd": "pass-phrase-1234",
                "logLevel": "debug",
                "windowed": false
            });
        compare(shellLines("main::root.onCompleted()"), ["D - args: " + Qt.application.arguments.join(","), "D - got VEXO address: " + testSupport.env("KIOSK_TEST_IP_ADDRESS"), "D - canLoadClientApps: false", "D - loaded settings: " + JSON.stringify({
                        "logLevel": "debug",
                        "windowed": false
                    })]);
        verify(testSupport.logLines().every(line => line.indexOf("pass-phrase-1234") === -1));
    }

    function test_without_settings_file() {
        compare(appSettings, undefined);
        createShell();
        compare(shellLines("main::root.onCompleted()").slice(2), ["D - canLoadClientApps: false", "D - loaded settings: {}"]);
        compare([shell.logLevel, shell.flags, part("satisfier").interval], [Log.DEBUG, Qt.Window | Qt.FramelessWindowHint, 5000]);
    }

    function test_log_level_data() {
        return [{
                "tag": "WARN",
                "setting": "WARN",
                "level": 2
            }, {
                "tag": "Warn",
                "setting": "Warn",
                "level": 2
            }, {
                "tag": "info",
                "setting": "info",
                "level": 3
            }, {
                "tag": "error",
                "setting": "error",
                "level": 1
            }, {
                "tag": "Fatal",
                "setting": "Fatal",
                "level": 0
            }, {
                "tag": "unknown text",
                "setting": "verbose",
                "level": 4
            }, {
                "tag": "empty",
                "setting": "",
                "level": 4
            }, {
                "tag": "absent",
                "setting": undefined,
                "level": 4
            }];
    }

    function test_log_level(data) {
        createShell(data.setting === undefined ? {} : {
                "logLevel": data.setting
            });
        compare(shell.logLevel, data.level);
        testSupport.clearLog();
        for (let level = Log.FATAL; level <= Log.DEBUG; ++level)
            Log.write(level, "tst_framework::testCase.test_log_level()", "");
        compare(shellLines("tst_framework::testCase.test_log_level()").length, data.level + 1);
    }

    function test_first_lines_pass_any_threshold() {
        createShell({
                "logLevel": "fatal"
            });
        compare(shellLines("main::root.onCompleted()"), ["D - args: " + Qt.application.arguments.join(","), "D - got VEXO address: " + testSupport.env("KIOSK_TEST_IP_ADDRESS")]);
    }

    function test_watchdog_interval_setting_data() {
        return [{
                "tag": "set",
                "settings": {
                    "watchdogIntervalMs": 2000
                },
                "interval": 2000
            }, {
                "tag": "zero",
                "settings": {
                    "watchdogIntervalMs": 0
                },
                "interval": 5000
            }, {
                "tag": "absent",
                "settings": {},
                "interval": 5000
            }];
    }

    function test_watchdog_interval_setting(data) {
        createShell(data.settings);
        compare(part("satisfier").interval, data.interval);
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
            testSupport.clearLog();
            framework[call](app);
            compare([framework.currentApp, framework.lastApp], [current, last], call + " " + app);
            const expected = ["D - Value: " + name];
            if (wasCurrent === name)
                expected.push("I - " + name + " is already current app");
            compare(shellLines("main::framework.setCurrentApp()"), expected);
        }
    }

    function test_screen_state_command_data() {
        // Each step: what is done, then the arguments of the commands it runs.
        return [{
                "tag": "brightness",
                "steps": [[f => f.setBrightness(80), ["80 1 1"]], [f => f.setBrightness(80), []], [f => f.brightness = 5, ["5 1 1"]]]
            }, {
                "tag": "automatic adjustment",
                "steps": [[f => f.autoBrightnessAdjust = false, ["100 0 1"]], [f => f.autoBrightnessAdjust = false, []], [f => f.autoBrightnessAdjust = true, ["100 1 1"]]]
            }, {
                "tag": "screen off and on",
                "steps": [[f => f.disableScreen(), ["100 1 0"]], [f => f.disableScreen(), []], [f => f.enableScreen(), ["100 1 1"]]]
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
            compare(calls("brightness-control-set-state"), expected);
        }
    }

    function test_screen_state_lines() {
        createShell();
        const framework = part("framework");
        framework.setBrightness(80);
        compare(shellLines("main::framework.setBrightness()"), ["D - Value: 80"]);
        compare(shellLines("main::framework.onBrightnessChanged()"), ["D - "]);
        compare(shellLines("main::framework.getBrightness()"), ["D - Return: 80"]);
        testSupport.clearLog();
        framework.disableScreen();
        framework.autoBrightnessAdjust = false;
        compare(shellLines("main::framework.onScreenDisabledChanged()"), ["D - "]);
        compare(shellLines("main::framework.onAutoBrightnessAdjustChanged()"), ["D - "]);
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
        compare(calls("brightness-control-set-state"), ["100 1 0", "100 1 1"]);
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
        let answered;
        framework.getDayNight(value => answered = value);
        compare(answered, true);
        releaseOn(button);
        compare(events, ["dayNightChanged true", "toggleDayNight", "dayNightChanged false", "toggleDayNight"]);
        compare([shell.back, shell.front, button.rotation], [Qt.color("#282828"), Qt.color("#d1d1d1"), 225]);
        compare(framework.getDayNight(), false);
    }

    function test_wait_screen_texts_data() {
        return [{
                "tag": "error",
                "status": "error",
                "msg": "Connection refused",
                "text": "Verbinden is mislukt",
                "subText": "Onbekende fout"
            }, {
                "tag": "403",
                "status": "error",
                "msg": "Unexpected HTTP status 403",
                "text": "Verbinden is mislukt",
                "subText": "Verboden toegang"
            }, {
                "tag": "404",
                "status": "error",
                "msg": "404 Not Found",
                "text": "Verbinden is mislukt",
                "subText": "Kan server niet vinden"
            }, {
                "tag": "403 and 502",
                "status": "error",
                "msg": "403 then 502",
                "text": "Verbinden is mislukt",
                "subText": "Server kan componenten niet bereiken"
            }, {
                "tag": "opening socket",
                "status": "connecting",
                "msg": "opening socket",
                "text": "Aan het verbinden...",
                "subText": "Transport laag aan het initializeren"
            }, {
                "tag": "initiating handshake",
                "status": "connecting",
                "msg": "initiating handshake",
                "text": "Aan het verbinden...",
                "subText": "Gesprek aan het starten"
            }, {
                "tag": "other connecting text",
                "status": "connecting",
                "msg": "retrying",
                "text": "Aan het verbinden...",
                "subText": "Onbekende fout"
            }, {
                "tag": "connected",
                "status": "connected",
                "msg": "",
                "text": "Verbonden",
                "subText": "Wacht op applicatie config"
            }, {
                "tag": "closed",
                "status": "closed",
                "msg": "",
                "text": "Verbinden is mislukt",
                "subText": "Onbekende fout"
            }];
    }

    function test_wait_screen_texts(data) {
        createShell();
        const connecting = part("connecting");
        compare([connecting.text, connecting.subText, connecting.visible], ["Aan het verbinden...", "", true]);
        // A plain error first, so that unchanged texts show.
        part("vexoDirectorClient").statusChanged("error", "");
        part("vexoDirectorClient").statusChanged(data.status, data.msg);
        compare([connecting.text, connecting.subText], [data.text, data.subText]);
    }

    function test_render_applications() {
        createShell();
        const framework = part("framework");
        framework.currentApp = "dora";
        framework.applications = [{
                "name": "qor",
                "url": "http://127.0.0.1/qor",
                "menuText": "QOR"
            }, {
                "name": "alarm",
                "url": "http://127.0.0.1/alarm",
                "inMenu": false
            }, {
                "name": "tolva",
                "url": "http://127.0.0.1/tolva",
                "menuText": "TOLVA",
                "visible": "OPERATED_CAB"
            }, {
                "name": "depot",
                "url": "http://127.0.0.1/depot",
                "menuText": "DEPOT",
                "visible": "non_operated_cab",
                "inMenu": "yes"
            }, {
                "name": "nowhere",
                "url": "http://127.0.0.1/nowhere",
                "menuText": "NOWHERE",
                "visible": "somewhere"
            }];
        framework.renderApplications();
        verify(shell.gotApplicationConfig);
        compare([framework.currentApp, framework.lastApp], ["qor", "qor"]);
        const derived = framework.applications.map(app => [app.name, app.inMenu, app.alwaysVisible, app.visibleInOperatedCab, app.visibleInNonOperatedCab]);
        compare(derived, [["qor", true, true, false, false], ["alarm", false, true, false, false], ["tolva", true, false, true, false], ["depot", "yes", false, false, true], ["nowhere", true, false, false, false]]);
        framework.showMenu = true;
        compare(menuButtons().map(button => button.app), ["qor", "tolva", "nowhere"]);
        framework.applications = [];
        framework.renderApplications();
        compare(menuButtons(), []);
    }

    name: "Framework"
}
