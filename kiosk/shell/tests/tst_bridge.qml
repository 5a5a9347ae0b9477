import QtQuick
import QtTest
import QtWebEngine
import QtWebSockets
import KioskTest

// The page bridge in real pages, connected to the shell's own framework object through a hosted
// view: every page function, calls made before the channel is ready, the shell's signals, frames
// and documents of other origins, application lists written by a page, and a page shown without a
// web channel.
AppViewFixture {
    id: fixture

    Component {
        id: bareViewComponent

        // A web view with the bridge script but no web channel: a page the shell does not host.
        WebEngineView {
            property var messages: []

            width: 400
            height: 300
            onJavaScriptConsoleMessage: function (level, message) {
                messages.push(message);
            }
            Component.onCompleted: {
                // Debian's description of WebEngineView leaves userScripts' type out.
                // qmllint disable
                userScripts.collection = [{
                        "name": "framework",
                        "sourceUrl": "qrc:///framework",
                        "injectionPoint": WebEngineScript.DocumentReady,
                        "worldId": WebEngineScript.MainWorld
                    }];
                // qmllint enable
            }
        }
    }

    TestCase {
        id: testCase

        property var view: null
        property int callLogStart: 0

        // Loads the page in a view of the application's origin and waits for its bridge, which may
        // be ready after the page has loaded.
        function loadPage(name) {
            view = fixture.createView({
                    "name": "qor",
                    "url": fixture.page(name)
                });
            tryCompare(view, "loaded", true, 10000);
            tryVerify(() => inHostedPage("window.wc") === true, 5000, "the bridge of " + name);
        }

        // Runs a script in the page and returns its result.
        function inPage(webView, script) {
            let done = false;
            let result;
            webView.runJavaScript(script, function (value) {
                    result = value;
                    done = true;
                });
            tryVerify(() => done, 5000);
            return result;
        }

        function inHostedPage(script) {
            return inPage(fixture.webView(view), script);
        }

        // The page's console lines so far, each as "<level letter> <message>".
        function pageConsole() {
            return fixture.logOf(view, "view.onJavaScriptConsoleMessage").map(line => line.replace(/^(\w) - LineNumber: \d+ Message: /, "$1 "));
        }

        function consoleLineArrives(line) {
            for (let waited = 0; waited < 5000 && pageConsole().indexOf(line) === -1; waited += 50)
                wait(50);
            return pageConsole().indexOf(line) !== -1;
        }

        function expectConsoleLine(line) {
            verify(consoleLineArrives(line), line + " in " + pageConsole());
        }

        // Runs a script that connects the page to a signal of the shell's. The connection reaches
        // the shell as a message of its own, after the script has returned: a call that the shell
        // answers after it shows that the shell has it, before the test sends the signal.
        function connectInHostedPage(script) {
            const mark = "connected " + Math.random();
            inHostedPage(script + "; window.framework.getDayNight(function () { console.log('" + mark + "'); })");
            expectConsoleLine("I " + mark);
        }

        // The arguments of each run of the screen state command in the command log from a place on.
        function screenStateCallsFrom(start) {
            const command = "brightness-control-set-state ";
            return TestSupport.readFile(TestSupport.env("FAKE_COMMAND_LOG")).substring(start).split("\n").filter(line => line.startsWith(command)).map(line => line.substring(command.length));
        }

        function screenStateCalls() {
            return screenStateCallsFrom(callLogStart);
        }

        // A change made while the command still runs reaches it once that run has ended, which
        // on a loaded machine can be well after the change.
        function tryCompareScreenStateCalls(expected) {
            tryVerify(() => JSON.stringify(screenStateCalls()) === JSON.stringify(expected), 10000, "the screen state runs " + JSON.stringify(expected));
        }

        // Waits until the command's last run is with the state the shell holds now (no run at
        // all: the state is still the one the shell starts with, 100 1 1).
        function waitForScreenStateRun() {
            const shellFramework = fixture.framework;
            const state = [shellFramework.brightness, shellFramework.autoBrightnessAdjust ? 1 : 0, shellFramework.screenDisabled ? 0 : 1].join(" ");
            tryVerify(() => {
                    const runs = screenStateCallsFrom(0);
                    return (runs.length === 0 ? "100 1 1" : runs[runs.length - 1]) === state;
                }, 10000, "a run of the screen state command with " + state);
        }

        function init() {
            // The last test's changes and the resets below can reach the command late: this
            // test's own runs begin once it has caught up with both.
            waitForScreenStateRun();
            fixture.startPageLog();
            const shellFramework = fixture.framework;
            shellFramework.currentApp = "qor";
            shellFramework.lastApp = "qor";
            shellFramework.brightness = 100;
            shellFramework.autoBrightnessAdjust = true;
            shellFramework.screenDisabled = false;
            shellFramework.tolvaCredentials = {
                "user": "machinist"
            };
            fixture.shell.nightMode = false;
            director.received = [];
            waitForScreenStateRun();
            callLogStart = TestSupport.readFile(TestSupport.env("FAKE_COMMAND_LOG")).length;
            TestSupport.clearLog();
        }

        function cleanup() {
            if (view)
                view.destroy();
            view = null;
        }

        function test_screen_controls() {
            loadPage("bridge.html");
            const shellFramework = fixture.framework;
            compare(inHostedPage("setBrightness(40); getBrightness()"), 100, "the page holds the old value until the shell reports the change");
            tryCompare(shellFramework, "brightness", 40);
            tryVerify(() => inHostedPage("getBrightness()") === 40);
            tryCompareScreenStateCalls(["40 1 1"]);
            compare(inHostedPage("setAutomaticBrightnessAdjust(false); getAutomaticBrightnessAdjust()"), false);
            tryCompare(shellFramework, "autoBrightnessAdjust", false);
            tryCompareScreenStateCalls(["40 1 1", "40 0 1"]);
            inHostedPage("setAutomaticBrightnessAdjust()");
            inHostedPage("disableScreen()");
            tryCompare(shellFramework, "screenDisabled", true);
            compare(shellFramework.autoBrightnessAdjust, false);
            tryCompareScreenStateCalls(["40 1 1", "40 0 1", "40 0 0"]);
            const automatic = ["I setAutomaticBrightnessAdjust() false", "I getAutomaticBrightnessAdjust() ", "I setAutomaticBrightnessAdjust() undefined"];
            for (const line of ["I setBrightness() 40", "I getBrightness() ", ...automatic, "I disableScreen() "])
                expectConsoleLine(line);
        }

        // A page that writes itself anew keeps its document, and with it the bridge.
        function test_page_written_anew_keeps_the_bridge() {
            loadPage("bridge.html");
            inHostedPage("document.open(); document.write('<p>written anew</p>'); document.close(); true");
            inHostedPage("setBrightness(40); true");
            tryCompare(fixture.framework, "brightness", 40);
        }

        function test_reading_values() {
            loadPage("bridge.html");
            compare(inHostedPage("getTolvaCredentials()"), {
                    "user": "machinist"
                });
            compare(inHostedPage("getDayNight() instanceof Promise"), true, "the client's immediate result");
            // A function passed by the page receives the night-mode flag.
            inHostedPage("getDayNight(function (night) { console.log('night: ' + night); })");
            expectConsoleLine("I night: false");
            fixture.shell.nightMode = true;
            inHostedPage("getDayNight(function (night) { console.log('night: ' + night); })");
            expectConsoleLine("I night: true");
            expectConsoleLine("I getTolvaCredentials() ");
            expectConsoleLine("I getDayNight() ");
        }

        function test_switching_applications() {
            loadPage("bridge.html");
            inHostedPage("showMe('tolva')");
            tryCompare(fixture.framework, "currentApp", "tolva");
            compare(fixture.framework.lastApp, "qor");
            inHostedPage("hideMe()");
            tryCompare(fixture.framework, "currentApp", "qor");
            compare(fixture.framework.lastApp, "tolva");
        }

        function test_shell_signals_reach_the_page_data() {
            return [{
                    "tag": "page with two toggles",
                    "page": "bridge.html",
                    "clicks": {
                        "first": 1,
                        "second": 0
                    }
                }, {
                    "tag": "page without a toggle",
                    "page": "plain.html",
                    "clicks": undefined
                }];
        }

        function test_shell_signals_reach_the_page(data) {
            loadPage(data.page);
            inHostedPage("registerDayNightChanged(function (night) { console.log('day/night: ' + night); })");
            inHostedPage("registerLightSensorChanged(function (value) { console.log('light: ' + value); })");
            connectInHostedPage("window.framework.signedToken.connect(function (token) { console.log('signed: ' + token); })");
            findChild(fixture.shell, "dayNightButton").triggered();
            expectConsoleLine("I day/night: true");
            fixture.framework.lightSensorChanged(7);
            expectConsoleLine("I light: 7");
            fixture.framework.signedToken("ondertekend");
            expectConsoleLine("I signed: ondertekend");
            compare(inHostedPage("typeof clicks === 'undefined' ? undefined : clicks"), data.clicks);
            compare(pageConsole().filter(line => line.startsWith("E ")), []);
        }

        function test_calls_before_the_channel_is_ready_data() {
            return [{
                    "tag": "showMe",
                    "early": "showMe('tolva')",
                    "current": "tolva",
                    "seen": ["tolva"],
                    "unansweredChannels": 1
                }, {
                    "tag": "hideMe",
                    "before": "tolva",
                    "early": "hideMe()",
                    "current": "qor",
                    "seen": ["qor"],
                    "unansweredChannels": 1
                }, {
                    "tag": "two calls: only the second is carried out",
                    "early": "showMe('first'); showMe('second')",
                    "current": "second",
                    "seen": ["second"],
                    "unansweredChannels": 2
                }];
        }

        function test_calls_before_the_channel_is_ready(data) {
            const shellFramework = fixture.framework;
            if (data.before)
                shellFramework.setCurrentApp(data.before);
            const seen = [];
            const record = () => seen.push(shellFramework.currentApp);
            shellFramework.currentAppChanged.connect(record);
            loadPage("bridge.html?early=" + encodeURIComponent(data.early));
            tryCompare(shellFramework, "currentApp", data.current);
            wait(500);
            shellFramework.currentAppChanged.disconnect(record);
            compare(seen, data.seen);
            compare(inHostedPage("window.wc"), true);
            // The shell's answers to the older channels' set-up find no channel waiting for them.
            compare(pageConsole().filter(line => line === "E Uncaught TypeError: channel.execCallbacks[message.id] is not a function").length, data.unansweredChannels);
        }

        // The shell's link to the director, connected to the test's director.
        function connectDirector() {
            const link = findChild(fixture.shell, "vexoDirectorClient");
            if (!link.connected)
                fixture.shell.settings = {
                    "vexoDirectorEdgeEndpoint": String(director.url).replace(/\/$/, ""),
                    "cachePath": fixture.cache
                };
            tryVerify(() => link.connected, 10000, "connected to the director");
        }

        function signTokensReceived(token) {
            return director.received.filter(message => message === "42[\"signToken\", \"" + token + "\"]").length;
        }

        // Navigates the view's main frame from the origin it shows to the address: by a link, by
        // location.href, or by location.href to an HTTP redirect of the present origin.
        function navigate(via, from, to) {
            if (via === "link")
                inHostedPage("var link = document.createElement('a'); link.href = '" + to + "'; document.body.appendChild(link); link.click(); true");
            else if (via === "location")
                inHostedPage("location.href = '" + to + "'; true");
            else
                inHostedPage("location.href = '" + from + "/redirect?to=" + encodeURIComponent(to) + "'; true");
        }

        function channelBack() {
            return inHostedPage("window.wc === true && typeof qt === 'object' && typeof qt.webChannelTransport.onmessage") === "function";
        }

        function test_documents_of_other_origins_get_no_bridge_data() {
            return [{
                    "tag": "link",
                    "via": "link",
                    "foreign": "other"
                }, {
                    "tag": "location.href",
                    "via": "location",
                    "foreign": "other"
                }, {
                    "tag": "HTTP redirect",
                    "via": "redirect",
                    "foreign": "other"
                }, {
                    "tag": "location.href to another site, in a renderer of its own",
                    "via": "location",
                    "foreign": "foreign"
                }];
        }

        // The foreign document tries the transport from its first moment to its last, and the
        // page back answers late, so that it stays current while the shell shows the address back.
        function test_documents_of_other_origins_get_no_bridge(data) {
            connectDirector();
            loadPage("plain.html?home");
            inHostedPage("window.framework.signToken('at home'); true");
            tryVerify(() => signTokensReceived("at home") === 1, 5000, "the application's own page reaches the director");
            const home = fixture.servers.http;
            const foreign = fixture.servers[data.foreign];
            navigate(data.via, home, foreign + "/pages/foreign.html");
            expectConsoleLine("I foreign document qt: undefined");
            expectConsoleLine("I foreign transport: false bridge: ReferenceError");
            const warnings = () => fixture.logOf(view, "view.onUrlChanged").filter(line => !line.startsWith("D - "));
            compare(warnings(), ["W - No bridge for the foreign origin " + foreign]);
            wait(500);
            compare([fixture.framework.brightness, screenStateCalls(), signTokensReceived("stolen")], [100, [], 0]);
            navigate(data.via, foreign, home + "/pages/plain.html?back&delay=500");
            tryVerify(() => String(fixture.webView(view).url).indexOf("?back") !== -1, 10000);
            tryVerify(channelBack, 5000, "the channel is back");
            inHostedPage("setBrightness(40); window.framework.signToken('back home'); true");
            tryCompare(fixture.framework, "brightness", 40);
            tryVerify(() => signTokensReceived("back home") === 1, 5000);
            tryCompareScreenStateCalls(["40 1 1"]);
            compare(warnings().length, 1);
            compare(signTokensReceived("stolen"), 0);
        }

        // A link to another origin whose navigation never commits leaves the application's own
        // document, and with it the bridge, in place.
        function test_bridge_kept_when_a_foreign_navigation_does_not_commit() {
            connectDirector();
            loadPage("plain.html?kept");
            navigate("link", fixture.servers.http, fixture.servers.other + "/status/204");
            tryVerify(() => fixture.logOf(view, "Loading changed").indexOf("D - status: 1 errorCode: -3") !== -1, 5000);
            wait(2500);
            compare(fixture.requestTimes("/pages/plain.html?kept").length, 1);
            tryVerify(channelBack, 5000, "the channel is back");
            inHostedPage("setBrightness(40); window.framework.signToken('kept'); true");
            tryCompare(fixture.framework, "brightness", 40);
            tryVerify(() => signTokensReceived("kept") === 1, 5000);
        }

        // A page that leaves for a foreign address that never commits (an answer without content)
        // from a zero-delay timer, again and again, ended the kiosk within a second while the web
        // channel was cleared and set for each navigation. The loop runs for seconds, through
        // renderers killed one after the other, and the page's bridge works afterwards.
        function test_navigation_loop_leaves_the_kiosk_running_data() {
            return [{
                    "tag": "loop",
                    "kills": 0
                }, {
                    "tag": "loop with renderers killed",
                    "kills": 3
                }];
        }

        function test_navigation_loop_leaves_the_kiosk_running(data) {
            connectDirector();
            const loop = "/status/204?loop-" + data.kills;
            loadPage("leave.html?when=again&to=" + encodeURIComponent(fixture.servers.other + loop));
            for (let kill = 1; kill <= data.kills; ++kill) {
                tryVerify(() => fixture.requestTimes(loop).length >= 10 * kill, 10000, "the loop before kill " + kill);
                const pid = fixture.webView(view).renderProcessPid;
                verify(pid > 0);
                fixture.control("kill?pid=" + pid);
                tryVerify(() => fixture.logOf(view, "view.onRenderProcessTerminated").length === kill, 10000);
                tryVerify(() => view.loaded && ![0, pid].includes(fixture.webView(view).renderProcessPid), 10000, "the page back after kill " + kill);
            }
            const before = fixture.requestTimes(loop).length;
            wait(3000);
            verify(fixture.requestTimes(loop).length > before + 10, "the loop went on: " + before + " then " + fixture.requestTimes(loop).length);
            inHostedPage("setBrightness(40); window.framework.signToken('after the loop'); true");
            tryCompare(fixture.framework, "brightness", 40);
            tryVerify(() => signTokensReceived("after the loop") === 1, 5000);
        }

        function test_bridge_back_when_a_load_ends_at_home_data() {
            return [{
                    "tag": "foreign address refusing the connection"
                }, {
                    "tag": "reopened from a foreign page"
                }];
        }

        function test_bridge_back_when_a_load_ends_at_home(data) {
            connectDirector();
            // The application's page answers late: the shell's own load of it leaves the foreign
            // document, which keeps trying, current for a while.
            loadPage("plain.html?stays&delay=500");
            if (data.tag === "foreign address refusing the connection") {
                navigate("link", fixture.servers.http, fixture.servers.closed + "/pages/plain.html");
                tryVerify(() => fixture.logOf(view, "Failed loading web application").length === 1, 10000);
            } else {
                navigate("location", fixture.servers.http, fixture.servers.other + "/pages/foreign.html");
                expectConsoleLine("I foreign document qt: undefined");
                view.enabled = false;
                tryVerify(() => String(fixture.webView(view).url).indexOf("?stays") !== -1, 10000);
            }
            tryVerify(channelBack, 10000, "the channel is back");
            compare([fixture.framework.brightness, screenStateCalls(), signTokensReceived("stolen")], [100, [], 0]);
            inHostedPage("setBrightness(40); true");
            tryCompare(fixture.framework, "brightness", 40);
        }

        function test_application_list_written_by_a_page() {
            loadPage("plain.html?lists");
            const web = fixture.page("plain.html?listed");
            inHostedPage(`window.framework.applications = [{ name: 'passwd', url: 'file:///etc/passwd' },
                { name: 'script', url: 'javascript:alert(1)' }, { name: 'listed', url: '${web}' }];
                window.framework.renderApplications(); true`);
            const repeater = findChild(fixture.shell, "appsBehindMenu");
            tryCompare(repeater, "count", 1);
            compare(repeater.itemAt(0).name, "listed");
            const lines = TestSupport.shellLines("main::framework.renderApplications()");
            compare(lines, ["E - Dropped application \"passwd\", not a web address: scheme \"file\"", "E - Dropped application \"script\", not a web address: scheme \"javascript\""]);
            fixture.framework.applications = [];
            fixture.framework.renderApplications();
        }

        // The shell window's view of an application, once its page has loaded.
        function loadedShellView(name) {
            const repeater = findChild(fixture.shell, "appsBehindMenu");
            let found = null;
            tryVerify(() => {
                    for (let i = 0; i < repeater.count; ++i) {
                        if (repeater.itemAt(i).name === name)
                            found = repeater.itemAt(i);
                    }
                    return found !== null && found.loaded;
                }, 10000, name + " loaded");
            return found;
        }

        // The director's list is the root of trusted origins: a list that a page writes and renders
        // gives an origin the director did not list a view without the bridge, until the
        // director's own list names that origin.
        function test_only_origins_the_director_listed_get_the_bridge() {
            const link = findChild(fixture.shell, "vexoDirectorClient");
            const listed = fixture.page("plain.html?listed");
            const unlisted = fixture.servers.other + "/pages/plain.html?unlisted";
            link.messageReceived("applications", [{
                        "name": "listed",
                        "url": listed
                    }]);
            fixture.webView(loadedShellView("listed")).runJavaScript(`window.framework.applications = [{ name: 'listed', url: '${listed}' },
                { name: 'unlisted', url: '${unlisted}' }]; window.framework.renderApplications();`);
            const foreignView = loadedShellView("unlisted");
            const wc = webView => inPage(webView, "[typeof qt, window.wc]");
            compare(wc(fixture.webView(foreignView)), ["undefined", undefined]);
            tryVerify(() => wc(fixture.webView(loadedShellView("listed")))[1] === true, 5000, "the listed origin's bridge");
            compare(fixture.logOf(foreignView, "Component.onCompleted"), ["W - No bridge and no client certificate for " + fixture.servers.other + ", an origin that the director did not list"]);
            link.messageReceived("applications", [{
                        "name": "unlisted",
                        "url": unlisted
                    }]);
            tryVerify(() => wc(fixture.webView(loadedShellView("unlisted")))[1] === true, 5000, "the bridge once the director lists the origin");
            link.messageReceived("applications", []);
        }

        // The globals of a hosted page beyond those of a fresh window: the web view's transport
        // qt, Qt's client, the page functions, framework and wc, and nothing else.
        function test_page_globals() {
            loadPage("plain.html");
            const added = inHostedPage(`(function () {
                const frame = document.createElement('iframe');
                document.body.appendChild(frame);
                const fresh = Object.keys(frame.contentWindow);
                frame.remove();
                return Object.keys(window).filter(name => fresh.indexOf(name) === -1);
            })()`);
            const channel = ["QObject", "QWebChannel", "QWebChannelMessageTypes", "initWebChannel", "qt", "wc"];
            const brightness = ["getAutomaticBrightnessAdjust", "getBrightness", "setAutomaticBrightnessAdjust", "setBrightness"];
            const others = ["disableScreen", "framework", "getDayNight", "getTolvaCredentials", "hideMe", "registerDayNightChanged", "registerLightSensorChanged", "showMe"];
            compare(added.sort(), [...channel, ...brightness, ...others].sort());
        }

        // The bridge's own helpers are no names of the page: a page's own functions of the same
        // names stay in place and the page functions work beside them.
        function test_page_functions_of_the_same_names_data() {
            const define = `window.ownCalls = [];
                window.channelReady = function () { ownCalls.push('channelReady'); return false; };
                channelReady.own = true;
                window.clickDayNightToggle = function () { ownCalls.push('clickDayNightToggle'); };
                clickDayNightToggle.own = true;`;
            return [{
                    "tag": "declared by the page before the bridge runs",
                    "page": "own-names.html"
                }, {
                    "tag": "defined by the page before the channel is ready",
                    "page": "bridge.html?early=" + encodeURIComponent(define)
                }, {
                    "tag": "defined by the page once the channel is ready",
                    "page": "bridge.html",
                    "later": define
                }];
        }

        function test_page_functions_of_the_same_names(data) {
            loadPage(data.page);
            if (data.later)
                inHostedPage(data.later);
            compare(inHostedPage("[channelReady.own, clickDayNightToggle.own]"), [true, true]);
            inHostedPage("showMe('tolva')");
            tryCompare(fixture.framework, "currentApp", "tolva");
            inHostedPage("hideMe()");
            tryCompare(fixture.framework, "currentApp", "qor");
            connectInHostedPage("registerDayNightChanged(function (night) { console.log('day/night: ' + night); })");
            findChild(fixture.shell, "dayNightButton").triggered();
            expectConsoleLine("I day/night: true");
            compare(inHostedPage("[clicks.first, ownCalls]"), [1, []]);
        }

        function test_frames_of_other_origins_get_no_channel() {
            loadPage("frames.html?foreign=" + encodeURIComponent(fixture.servers.foreign));
            compare(inHostedPage("window.wc && typeof window.framework.signToken"), "function");
            expectConsoleLine("I frame " + fixture.servers.foreign + " qt: undefined wc: undefined framework: undefined");
            verify(pageConsole().some(line => line.startsWith("I frame " + fixture.servers.http + " ")), "the frame of the page's own origin ran too");
        }

        // The application kit's stand-in does nothing inside the kiosk: not beside the bridge, not in
        // a frame of the application's origin, which has no bridge, and not in a view that the
        // director did not list.
        function test_the_kits_stand_in_does_nothing_in_the_kiosk_data() {
            return [{
                    "tag": "listed view",
                    "server": "http",
                    "framework": "function"
                }, {
                    "tag": "view that the director did not list",
                    "server": "foreign",
                    "framework": "none"
                }];
        }

        function test_the_kits_stand_in_does_nothing_in_the_kiosk(data) {
            view = fixture.createView({
                    "name": "qor",
                    "url": fixture.servers[data.server] + "/pages/standin.html"
                });
            tryCompare(view, "loaded", true, 10000);
            expectConsoleLine("I stand-in in the page: undefined, framework: " + data.framework);
            expectConsoleLine("I stand-in in the frame: undefined, framework: none");
        }

        function test_page_without_a_channel_data() {
            return [{
                    "tag": "disableScreen",
                    "call": "disableScreen()",
                    "line": "disableScreen() "
                }, {
                    "tag": "setBrightness",
                    "call": "setBrightness(40)",
                    "line": "setBrightness() 40"
                }, {
                    "tag": "getBrightness",
                    "call": "getBrightness()",
                    "line": "getBrightness() "
                }, {
                    "tag": "setAutomaticBrightnessAdjust",
                    "call": "setAutomaticBrightnessAdjust(false)",
                    "line": "setAutomaticBrightnessAdjust() false"
                }, {
                    "tag": "getAutomaticBrightnessAdjust",
                    "call": "getAutomaticBrightnessAdjust()",
                    "line": "getAutomaticBrightnessAdjust() "
                }, {
                    "tag": "getDayNight",
                    "call": "getDayNight()",
                    "line": "getDayNight() "
                }, {
                    "tag": "getTolvaCredentials",
                    "call": "getTolvaCredentials()",
                    "line": "getTolvaCredentials() "
                }];
        }

        function test_page_without_a_channel(data) {
            const bare = createTemporaryObject(bareViewComponent, fixture);
            bare.url = fixture.page("plain.html?bare");
            tryVerify(() => bare.messages.indexOf("Starting webchannel now") !== -1, 10000);
            compare(bare.messages, ["Starting webchannel no delay", "Starting webchannel now"]);
            compare(inPage(bare, "typeof qt"), "undefined");
            compare(inPage(bare, "showMe('tolva'); hideMe(); registerDayNightChanged(function () {}); registerLightSensorChanged(function () {}); window.wc"), undefined);
            compare(bare.messages.length, 6);
            compare(inPage(bare, "try { " + data.call + "; 'no error' } catch (error) { error.name }"), "ReferenceError");
            compare(bare.messages[6], data.line);
            compare(fixture.framework.currentApp, "qor");
            compare(fixture.framework.brightness, 100);
        }

        name: "Bridge"
        when: windowShown
    }

    // A director as small as the link allows: the open packet and "40", then it records and
    // answers the pings, so that the link stays up however long the tests take.
    WebSocketServer {
        id: director

        property var received: []

        host: "127.0.0.1" // qmllint disable
        port: 0
        listen: true
        onClientConnected: function (webSocket) {
            webSocket.textMessageReceived.connect(message => {
                    received.push(message);
                    if (message === "2" || message === "2probe")
                        webSocket.sendTextMessage("3" + message.substring(1));
                });
            webSocket.sendTextMessage("0{\"sid\":\"1\",\"upgrades\":[],\"pingInterval\":25000,\"pingTimeout\":20000}");
            webSocket.sendTextMessage("40");
        }
    }
}
