import QtQuick
import QtTest
import QtWebSockets
import KioskTest

// The shell window's side of the director link: application lists into views and menu buttons,
// the cab state, identifiers, signed tokens, the wait screen texts, and "signToken" on the link;
// the director's texts drawn as plain text.
ShellTestCase {
    id: testCase

    readonly property string directorTag: "main::vexoDirectorClient.onMessageReceived()"
    readonly property string renderTag: "main::framework.renderApplications()"
    readonly property var pages: TestSupport.startPageServer()
    readonly property string cache: TestSupport.newCacheDirectory()

    function settings(extra) {
        return Object.assign({
                "cachePath": cache,
                "logLevel": "debug"
            }, extra);
    }

    function send(type, data) {
        part("vexoDirectorClient").messageReceived(type, data);
    }

    // A trivial page of its own for every application.
    function entry(name, fields) {
        return Object.assign({
                "name": name,
                "url": pages.http + "/pages/plain.html?" + name,
                "menuText": name.toUpperCase()
            }, fields);
    }

    function viewsOf(listName) {
        const repeater = part(listName);
        const views = [];
        for (let i = 0; i < repeater.count; ++i)
            views.push(repeater.itemAt(i));
        return views;
    }

    function viewNames(listName) {
        return viewsOf(listName).map(view => view.name);
    }

    function allViews() {
        return viewsOf("appsBehindMenu").concat(viewsOf("appsInFrontMenu"));
    }

    function test_application_entries_data() {
        // list: where the view lies; menu: a menu button exists; fields: inMenu and the derived
        // fields afterwards; shown: view and button visible before any cab message, in the
        // operated cab, in a non-operated cab.
        return [{
                "tag": "inMenu absent",
                "fields": {},
                "list": "appsBehindMenu",
                "menu": true,
                "derived": [true, true, false, false],
                "shown": [true, true, true]
            }, {
                "tag": "inMenu true",
                "fields": {
                    "inMenu": true
                },
                "list": "appsBehindMenu",
                "menu": true,
                "derived": [true, true, false, false],
                "shown": [true, true, true]
            }, {
                "tag": "inMenu false",
                "fields": {
                    "inMenu": false
                },
                "list": "appsInFrontMenu",
                "menu": false,
                "derived": [false, true, false, false],
                "shown": [true, true, true]
            }, {
                "tag": "inMenu null",
                "fields": {
                    "inMenu": null
                },
                "list": "appsInFrontMenu",
                "menu": false,
                "derived": [null, true, false, false],
                "shown": [true, true, true]
            }, {
                "tag": "inMenu as text",
                "fields": {
                    "inMenu": "true"
                },
                "list": "appsInFrontMenu",
                "menu": false,
                "derived": ["true", true, false, false],
                "shown": [true, true, true]
            }, {
                "tag": "operated_cab",
                "fields": {
                    "visible": "operated_cab"
                },
                "list": "appsBehindMenu",
                "menu": true,
                "derived": [true, false, true, false],
                "shown": [false, true, false]
            }, {
                "tag": "OPERATED_CAB in capitals",
                "fields": {
                    "visible": "OPERATED_CAB"
                },
                "list": "appsBehindMenu",
                "menu": true,
                "derived": [true, false, true, false],
                "shown": [false, true, false]
            }, {
                "tag": "non_operated_cab in mixed case",
                "fields": {
                    "visible": "Non_Operated_Cab"
                },
                "list": "appsBehindMenu",
                "menu": true,
                "derived": [true, false, false, true],
                "shown": [false, false, true]
            }, {
                "tag": "other visible text",
                "fields": {
                    "visible": "depot"
                },
                "list": "appsBehindMenu",
                "menu": true,
                "derived": [true, false, false, false],
                "shown": [false, false, false]
            }, {
                "tag": "empty visible text",
                "fields": {
                    "visible": ""
                },
                "list": "appsBehindMenu",
                "menu": true,
                "derived": [true, false, false, false],
                "shown": [false, false, false]
            }, {
                "tag": "operated_cab, not in the menu",
                "fields": {
                    "visible": "operated_cab",
                    "inMenu": false
                },
                "list": "appsInFrontMenu",
                "menu": false,
                "derived": [false, false, true, false],
                "shown": [false, true, false]
            }];
    }

    function test_application_entries(data) {
        createShell(settings());
        const framework = part("framework");
        send("applications", [entry("app", data.fields)]);
        const app = framework.applications[0];
        compare([app.inMenu, app.alwaysVisible, app.visibleInOperatedCab, app.visibleInNonOperatedCab], data.derived);
        compare(viewNames("appsBehindMenu").concat(viewNames("appsInFrontMenu")), ["app"]);
        const view = viewsOf(data.list)[0];
        verify(view !== undefined, "no view in " + data.list);
        compare([view.name, view.url, view.cachePath, view.sharedObject === framework, view.enabled], ["app", entry("app").url, cache, true, true]);
        compare([view.alwaysVisible, view.visibleInOperatedCab, view.visibleInNonOperatedCab], data.derived.slice(1));
        const buttons = menuButtons();
        compare(buttons.map(button => [button.app, button.text]), data.menu ? [["app", "APP"]] : []);
        // Before a cab message, then in the operated cab, then in a non-operated one.
        framework.showMenu = true;
        const shown = [];
        const record = () => shown.push([view.visible].concat(buttons.map(button => button.visible)));
        record();
        send("operatedCab", true);
        record();
        send("operatedCab", false);
        record();
        compare(shown, data.shown.map(visible => data.menu ? [visible, visible] : [visible]));
    }

    function test_application_list() {
        createShell(settings());
        const framework = part("framework");
        const connecting = part("connecting");
        framework.currentApp = "dora";
        send("applications", [entry("qor"), entry("alarm", {
                        "inMenu": false
                    }), entry("tolva", {
                        "visible": "operated_cab"
                    }), entry("dora")]);
        compare([shell.gotApplicationConfig, shell.canLoadClientApps, connecting.visible], [true, true, false]);
        compare([framework.currentApp, framework.lastApp], ["qor", "qor"]);
        compare(viewNames("appsBehindMenu"), ["qor", "tolva", "dora"]);
        compare(viewNames("appsInFrontMenu"), ["alarm"]);
        compare(menuButtons().map(button => button.app), ["qor", "tolva", "dora"]);
        compare(allViews().map(view => [view.name, view.x]), [["qor", 0], ["tolva", 1025], ["dora", 1025], ["alarm", 1025]]);

        // Behind-menu views, the MENU button, in-front views, from bottom to top. The list of
        // children is copied to an array first: Qt 6.8's list object is not searched by
        // Array.prototype.indexOf.call (it finds nothing), Qt 6.4's has no indexOf of its own.
        const back = part("menuOpenButton").parent;
        const button = part("menuOpenButton");
        const children = Array.from(back.children);
        const stacking = [button].concat(allViews()).map(item => children.indexOf(item));
        verify(stacking.slice(1, 4).every(index => index < stacking[0]) && stacking[4] > stacking[0], JSON.stringify(stacking));
        const onTop = () => back.childAt(button.x + 50, button.y + 20);
        compare(onTop(), button);
        framework.currentApp = "alarm";
        compare(onTop(), viewsOf("appsInFrontMenu")[0], "an application outside the menu covers the MENU button");

        // A new list replaces every view and button, and brings the default application back.
        const oldViews = allViews();
        send("applications", [entry("depot", {
                        "inMenu": false
                    })]);
        compare(viewNames("appsBehindMenu"), []);
        compare(viewNames("appsInFrontMenu"), ["depot"]);
        compare(menuButtons(), []);
        compare([framework.currentApp, framework.lastApp], ["qor", "qor"]);
        // A destroyed object keeps no properties.
        tryVerify(() => oldViews.every(view => view.name === undefined), 5000, "the old views are destroyed");
    }

    // A name and a menu text are drawn as the text they are, never as markup: the labels are as
    // wide as their text written out, and the shell fetches no image they name.
    function test_texts_drawn_as_plain_text() {
        createShell(settings());
        const image = query => "<img src=\"" + pages.http + "/pages/plain.html?" + query + "\" width=\"300\" height=\"300\">";
        send("applications", [entry("<b>qor</b>" + image("name-image"), {
                        "url": pages.http + "/pages/plain.html?delay=60000",
                        "menuText": "<b>QOR</b>" + image("menu-image")
                    })]);
        part("framework").showMenu = true;
        const view = allViews()[0];
        const loadingScreen = Array.from(view.children).find(child => child.subText !== undefined);
        tryVerify(() => loadingScreen.text.startsWith("Applicatie <b>qor</b>"), 5000, loadingScreen.text);
        const labels = [menuButtons()[0].children[0], loadingScreen.children[1]];
        const plain = Qt.createQmlObject("import QtQuick; Text { textFormat: Text.PlainText }", shell.contentItem);
        for (const label of labels) {
            plain.font = label.font;
            plain.text = label.text;
            compare(label.contentWidth, plain.contentWidth, label.text);
        }
        wait(1000);
        compare(TestSupport.readFile(pages.log).split("\n").filter(line => line.indexOf("-image") !== -1), []);
    }

    // The director's entries arrive as they are: a field may change type from one entry to the
    // next, and every view and menu button still takes its own entry's values.
    function test_fields_changing_type_between_entries() {
        createShell(settings());
        send("applications", [entry("qor"), entry("tolva", {
                        "menuText": 7,
                        "inMenu": true,
                        "note": {
                            "kind": "object"
                        }
                    }), entry("dora", {
                        "note": "text"
                    }), entry("alarm", {
                        "menuText": 8,
                        "inMenu": false,
                        "visible": "operated_cab"
                    }), entry("depot", {
                        "inMenu": "no"
                    })]);
        compare(menuButtons().map(button => [button.app, button.text]), [["qor", "QOR"], ["tolva", "7"], ["dora", "DORA"]]);
        compare(viewNames("appsBehindMenu"), ["qor", "tolva", "dora"]);
        compare(viewsOf("appsInFrontMenu").map(view => [view.name, view.alwaysVisible]), [["alarm", false], ["depot", true]]);
        compare(TestSupport.logLines().filter(line => line.indexOf("of different type") !== -1), []); // qmllint disable
    }

    function test_empty_application_list_data() {
        return [{
                "tag": "without data",
                "data": ""
            }, {
                "tag": "null",
                "data": null
            }, {
                "tag": "false",
                "data": false
            }, {
                "tag": "empty list",
                "data": []
            }];
    }

    function test_empty_application_list(data) {
        createShell(settings());
        const framework = part("framework");
        const connecting = part("connecting");
        framework.currentApp = "dora";
        send("applications", data.data);
        compare(framework.applications, []);
        compare([shell.gotApplicationConfig, shell.canLoadClientApps, connecting.visible], [false, false, true]);
        compare(framework.currentApp, "dora");
        send("applications", [entry("qor"), entry("alarm", {
                        "inMenu": false
                    })]);
        framework.currentApp = "alarm";
        send("applications", data.data);
        compare([allViews(), menuButtons()], [[], []]);
        compare([shell.canLoadClientApps, connecting.visible], [true, false], "the wait screen does not come back");
        compare(framework.currentApp, "alarm");
    }

    // A dropped entry gets neither a view nor a menu button, and leaves the director's list.
    function test_only_web_addresses_become_views() {
        createShell(settings());
        const framework = part("framework");
        send("applications", [entry("qor"), entry("app", {
                        "url": "file:///etc/passwd?c2VjcmV0"
                    }), entry("dora")]);
        compare(viewNames("appsBehindMenu"), ["qor", "dora"]);
        compare(menuButtons().map(button => button.app), ["qor", "dora"]);
        compare(framework.applications.map(application => application.name), ["qor", "dora"]);
        compare(TestSupport.shellLines(renderTag), ["E - Dropped application \"app\", not a web address: scheme \"file\""]);
    }

    // A page may write a list of its own and render it at each of its loads: what its lists drop
    // goes by the log's repeat rule, while the director's lists are said each time.
    function test_page_lists_rendered_again_and_again() {
        createShell(settings());
        const framework = part("framework");
        const list = () => [entry("qor"), entry("app", {
                        "url": "file:///etc/passwd"
                    })];
        for (let i = 0; i < 10; ++i) {
            framework.applications = list();
            framework.renderApplications();
        }
        compare(viewNames("appsBehindMenu"), ["qor"]);
        const dropped = "Dropped application \"app\", not a web address: scheme \"file\"";
        const lines = TestSupport.shellLines(renderTag);
        compare(lines.length, 10);
        compare(lines.filter(line => !line.startsWith("D - ")), ["E - " + dropped, "E - " + dropped + " (10 such lists in a row)"]);
        TestSupport.clearLog();
        send("applications", list());
        send("applications", list());
        compare(TestSupport.shellLines(renderTag), ["E - " + dropped, "E - " + dropped]);
        TestSupport.clearLog();
        framework.applications = [entry("qor")];
        framework.renderApplications();
        framework.applications = list();
        framework.renderApplications();
        compare(TestSupport.shellLines(renderTag), ["E - " + dropped], "a list that drops nothing ends the row");
    }

    function test_entries_of_a_list_are_capped() {
        createShell(settings());
        const framework = part("framework");
        const list = [];
        for (let i = 0; i < 40; ++i)
            list.push(entry("app" + i, {
                        "inMenu": false
                    }));
        send("applications", list);
        compare(viewNames("appsInFrontMenu"), list.slice(0, 32).map(app => app.name));
        compare(framework.applications.length, 32);
        compare(TestSupport.shellLines(renderTag), ["E - Dropped 8 applications after the first 32"]);
    }

    function test_operated_cab_data() {
        // Steps: ["cab", data] sends "operatedCab"; ["choose", app] is the driver's choice in the
        // menu; ["list"] sends an application list. Then currentApp, lastApp and the cab state.
        return [{
                "tag": "first true",
                "steps": [[["cab", true], "tolva", "tolva", true]]
            }, {
                "tag": "repeated true keeps the driver's choice, false goes back",
                "steps": [[["cab", true], "tolva", "tolva", true], [["choose", "dora"], "dora", "tolva", true], [["cab", true], "dora", "tolva", true], [["cab", false], "qor", "qor", false]]
            }, {
                "tag": "first false after the driver's choice",
                "steps": [[["choose", "dora"], "dora", "qor", false], [["cab", false], "qor", "qor", false]]
            }, {
                "tag": "repeated false keeps the driver's choice",
                "steps": [[["cab", false], "qor", "qor", false], [["choose", "dora"], "dora", "qor", false], [["cab", false], "dora", "qor", false]]
            }, {
                "tag": "without data: a non-operated cab, and a change",
                "steps": [[["cab", false], "qor", "qor", false], [["choose", "dora"], "dora", "qor", false], [["cab", ""], "qor", "qor", false]]
            }, {
                "tag": "default application already current",
                "steps": [[["choose", "tolva"], "tolva", "qor", false], [["cab", true], "tolva", "qor", true]]
            }, {
                "tag": "before the first list",
                "steps": [[["cab", true], "tolva", "tolva", true], [["choose", "dora"], "dora", "tolva", true], [["list"], "tolva", "tolva", true]]
            }];
    }

    function test_operated_cab(data) {
        createShell(settings());
        const framework = part("framework");
        for (const [[step, value], current, last, operated] of data.steps) {
            if (step === "cab")
                send("operatedCab", value);
            else if (step === "choose")
                framework.currentApp = value;
            else
                send("applications", [entry("qor"), entry("tolva", {
                                "visible": "operated_cab"
                            })]);
            compare([framework.currentApp, framework.lastApp, shell.isOperatedCab, shell.defaultApp], [current, last, operated, operated ? "tolva" : "qor"], step + " " + value);
        }
        verify(shell.gotOperatedCab);
        compare(part("connecting").subText, "Wacht op geconfigureerde applicaties");
    }

    function test_messages_data() {
        // The director's message, the handler's log lines, and what it changes.
        return [{
                "tag": "movementNumber",
                "type": "movementNumber",
                "data": "4711",
                "lines": ["D - Type: movementNumber Data: 4711", "D - Setting movementNumber: \"4711\""],
                "changes": {
                    "movementNumber": "4711"
                }
            }, {
                "tag": "rollingStockUnitNumber",
                "type": "rollingStockUnitNumber",
                "data": "RSU 0815",
                "lines": ["D - Type: rollingStockUnitNumber Data: RSU 0815", "D - Setting rollingStockNumber: \"RSU 0815\""],
                "changes": {
                    "rollingStockNumber": "RSU 0815"
                }
            }, {
                "tag": "operatedCab",
                "type": "operatedCab",
                "data": true,
                "lines": ["D - Type: operatedCab Data: true", "D - Setting operated cab: true, current root.isOperatedCab: false"],
                "changes": {
                    "currentApp": "tolva",
                    "lastApp": "tolva"
                }
            }, {
                "tag": "operatedCab without data",
                "type": "operatedCab",
                "data": "",
                "lines": ["D - Type: operatedCab Data: ", "D - Setting operated cab: \"\", current root.isOperatedCab: false"],
                "changes": {}
            }, {
                "tag": "empty application list",
                "type": "applications",
                "data": [],
                "lines": ["D - Type: applications Data: ", "D - Loading applications: "],
                "changes": {
                    "applications": []
                }
            }, {
                "tag": "unknown type",
                "type": "weather",
                "data": {
                    "rain": true
                },
                "lines": ["D - Type: weather Data: [object Object]"],
                "changes": {}
            }];
    }

    function test_messages(data) {
        createShell(settings());
        const framework = part("framework");
        const names = ["currentApp", "lastApp", "movementNumber", "rollingStockNumber", "applications", "showMenu", "brightness"];
        const before = names.map(name => framework[name]);
        send(data.type, data.data);
        compare(TestSupport.shellLines(directorTag), data.lines);
        const expected = names.map((name, i) => data.changes.hasOwnProperty(name) ? data.changes[name] : before[i]);
        compare(names.map(name => framework[name]), expected);
    }

    function test_signed_token_data() {
        return [{
                "tag": "text",
                "data": "eyJ0eXAiOiJKV1QifQ.c2lnbmVkLTdmM2E",
                "emitted": true
            }, {
                "tag": "object",
                "data": {
                    "token": "c2lnbmVkLTdmM2E",
                    "expires": 60
                },
                "emitted": true
            }, {
                "tag": "empty text",
                "data": "",
                "emitted": false
            }, {
                "tag": "false",
                "data": false,
                "emitted": false
            }, {
                "tag": "zero",
                "data": 0,
                "emitted": false
            }, {
                "tag": "null",
                "data": null,
                "emitted": false
            }];
    }

    function test_signed_token(data) {
        createShell(settings());
        signedTokenSpy.target = part("framework");
        signedTokenSpy.clear();
        send("signedToken", data.data);
        compare(signedTokenSpy.count, data.emitted ? 1 : 0);
        if (data.emitted)
            compare(signedTokenSpy.signalArguments[0][0], data.data);
        compare(TestSupport.shellLines(directorTag), ["D - Type: signedToken Data: ", "D - Got signedToken: "]);
        verify(TestSupport.logLines().every(line => line.indexOf("c2lnbmVkLTdmM2E") === -1), "a signed token in the log");
    }

    // The link's statuses reach the wait screen: a status that says nothing new leaves its texts.
    function test_wait_screen_texts() {
        createShell();
        const connecting = part("connecting");
        const link = part("vexoDirectorClient");
        const texts = () => [connecting.text, connecting.subText];
        compare(texts().concat(connecting.visible), ["Aan het verbinden...", "", true]);
        link.statusChanged("connecting", "opening socket");
        compare(texts(), ["Aan het verbinden...", "Transport laag aan het initializeren"]);
        link.statusChanged("error", "Unexpected HTTP status 403");
        compare(texts(), ["Verbinden is mislukt", "Verboden toegang"]);
        link.statusChanged("closed", "");
        compare(texts(), ["Verbinden is mislukt", "Verboden toegang"]);
        link.statusChanged("connected", "");
        compare(texts(), ["Verbonden", "Wacht op applicatie config"]);
    }

    function test_wait_screen_gone_for_good() {
        createShell(settings());
        const connecting = part("connecting");
        send("operatedCab", false);
        send("applications", [entry("qor")]);
        verify(!connecting.visible);
        part("vexoDirectorClient").statusChanged("error", "403");
        send("applications", []);
        compare([connecting.text, connecting.subText, connecting.visible], ["Verbinden is mislukt", "Verboden toegang", false]);
    }

    // A director behind a gateway's path: the link asks for its own path below that one.
    function test_director_below_a_path() {
        createShell(settings({
                    "vexoDirectorEdgeEndpoint": String(director.url).replace(/\/$/, "") + "/panels/vexo"
                }));
        tryVerify(() => part("vexoDirectorClient").connected, 10000, "connected to the director");
        compare(director.requested, "/panels/vexo/socket.io?EIO=3&transport=websocket&device-ip=10.0.0.7");
    }

    function test_sign_token_only_while_connected() {
        createShell(settings());
        const framework = part("framework");
        const link = part("vexoDirectorClient");
        const signTokens = () => director.received.filter(message => message.startsWith("42"));
        framework.signToken("before the link");
        shell.settings = settings({
                "vexoDirectorEdgeEndpoint": String(director.url).replace(/\/$/, "")
            });
        tryVerify(() => link.connected, 10000, "connected to the director");
        framework.signToken("abc");
        framework.signToken({
                "nonce": 7
            });
        tryVerify(() => signTokens().length === 2, 5000);
        compare(signTokens(), ["42[\"signToken\", \"abc\"]", "42[\"signToken\", {\"nonce\":7}]"]);
        // Dropped while the link is down, not kept for the next connection.
        director.client.active = false;
        tryVerify(() => !link.connected, 5000);
        framework.signToken("while closed");
        tryVerify(() => link.connected, 15000, "connected again");
        framework.signToken("again");
        tryVerify(() => signTokens().length === 3, 5000);
        compare(signTokens()[2], "42[\"signToken\", \"again\"]");
    }

    // A token goes to the director only up to 65536 characters of JSON; a longer one is refused
    // with a line that names the bound and shows nothing of the token. Refusals in a row are
    // warnings the 1st, 10th, 100th ... time, until a token goes to the director again.
    function test_tokens_beyond_the_bound_are_refused() {
        createShell(settings({
                    "vexoDirectorEdgeEndpoint": String(director.url).replace(/\/$/, "")
                }));
        const framework = part("framework");
        tryVerify(() => part("vexoDirectorClient").connected, 10000, "connected to the director");
        director.received = [];
        const longest = "k".repeat(65536 - 2);
        framework.signToken("x" + longest);
        framework.signToken({
                "token": "y".repeat(10 * 1024 * 1024)
            });
        framework.signToken(longest);
        tryVerify(() => director.received.some(message => message.startsWith("42")), 5000);
        compare(director.received.filter(message => message.startsWith("42")).map(message => message.length), ["42[\"signToken\", ]".length + longest.length + 2]);
        const refused = "Refused a token longer than 65536 characters";
        compare(TestSupport.shellLines("main::framework.signToken()"), ["W - " + refused, "D - " + refused + " (2 refused tokens in a row)"]);
        verify(!TestSupport.logLines().some(line => line.indexOf("xkkkk") !== -1 || line.indexOf("yyyy") !== -1), "a token in the log");
        TestSupport.clearLog();
        for (let i = 0; i < 100; ++i)
            framework.signToken("z" + longest);
        const said = TestSupport.shellLines("main::framework.signToken()").filter(line => !line.startsWith("D - "));
        compare(said, ["W - " + refused, "W - " + refused + " (10 refused tokens in a row)", "W - " + refused + " (100 refused tokens in a row)"]);
        compare(TestSupport.shellLines("main::framework.signToken()").length, 100);
        director.received = [];
    }

    name: "Director"

    SignalSpy {
        id: signedTokenSpy

        signalName: "signedToken"
    }

    // A director as small as the link allows: the open packet and "40", then it records.
    WebSocketServer {
        id: director

        property var received: []
        property var client: null
        // The path and query of the last connection.
        property string requested: ""

        host: "127.0.0.1" // qmllint disable
        port: 0
        listen: true
        onClientConnected: function (webSocket) {
            client = webSocket;
            const address = String(webSocket.url);
            requested = address.substring(address.indexOf("/", address.indexOf("//") + 2));
            webSocket.textMessageReceived.connect(message => received.push(message));
            webSocket.sendTextMessage("0{\"sid\":\"1\",\"upgrades\":[],\"pingInterval\":25000,\"pingTimeout\":20000}");
            webSocket.sendTextMessage("40");
        }
    }
}
