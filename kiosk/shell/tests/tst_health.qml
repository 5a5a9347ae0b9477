import QtQuick
import QtTest
import QtWebSockets
import KioskTest
import "qrc:/directorendpoint.js" as DirectorEndpoint

// What the shell says of its health at logLevel "info": the director's address, the link's ups and
// downs, the application list and the application on screen, each once, and the one-line service
// status that sums them up.
ShellTestCase {
    id: testCase

    // The link's own statuses stay out of the way: the director below takes the connection and
    // never answers, and the tests give the shell the link's statuses themselves.
    readonly property string endpoint: String(director.url).replace(/\/$/, "")
    readonly property string healthTag: "ShellHealth::health."
    readonly property string cache: TestSupport.newCacheDirectory()

    function settings(extra) {
        return Object.assign({
                "cachePath": cache,
                "logLevel": "info",
                "vexoDirectorEdgeEndpoint": endpoint
            }, extra);
    }

    // The shell's lines of its health report, from the level letter on.
    function healthLines() {
        return TestSupport.shellLines(healthTag);
    }

    function link(status, msg) {
        part("vexoDirectorClient").statusChanged(status, msg);
    }

    function send(type, data) {
        part("vexoDirectorClient").messageReceived(type, data);
    }

    function entry(name, fields) {
        return Object.assign({
                "name": name,
                "url": "http://127.0.0.1:9/" + name,
                "menuText": name
            }, fields);
    }

    function test_director_address_data() {
        // setting: vexoDirectorEdgeEndpoint; problem: what the check finds ("" for a usable one).
        return [{
                "tag": "ws with a port",
                "setting": "ws://127.0.0.1:8080",
                "problem": ""
            }, {
                "tag": "wss in capitals, without a port",
                "setting": "WSS://Director.example",
                "problem": ""
            }, {
                "tag": "IPv6 address",
                "setting": "ws://[::1]:8080",
                "problem": ""
            }, {
                "tag": "no scheme",
                "setting": "127.0.0.1:8080",
                "problem": "it has no scheme"
            }, {
                "tag": "http",
                "setting": "http://127.0.0.1:8080",
                "problem": "its scheme is \"http\", not ws or wss"
            }, {
                "tag": "a gateway's path",
                "setting": "wss://gateway.example/vexo",
                "problem": ""
            }, {
                "tag": "a path of two parts, after a port",
                "setting": "ws://127.0.0.1:8080/panels/vexo",
                "problem": ""
            }, {
                "tag": "trailing slash",
                "setting": "ws://127.0.0.1:8080/",
                "problem": "it ends in a slash, and the link adds /socket.io itself"
            }, {
                "tag": "a path with a trailing slash",
                "setting": "wss://gateway.example/vexo/",
                "problem": "it ends in a slash, and the link adds /socket.io itself"
            }, {
                "tag": "a path with an empty part",
                "setting": "wss://gateway.example//vexo",
                "problem": "its path has an empty part (//)"
            }, {
                "tag": "query",
                "setting": "ws://127.0.0.1:8080?EIO=3",
                "problem": "a query or fragment follows the address (\"?\")"
            }, {
                "tag": "a path and a fragment",
                "setting": "wss://gateway.example/vexo#panel",
                "problem": "a query or fragment follows the address (\"#\")"
            }, {
                "tag": "no host",
                "setting": "ws://:8080",
                "problem": "its host and port are not host or host:port"
            }, {
                "tag": "nothing after the scheme",
                "setting": "ws://",
                "problem": "it has no host"
            }, {
                "tag": "port out of range",
                "setting": "ws://127.0.0.1:99999",
                "problem": "its port is not 1 to 65535"
            }, {
                "tag": "line end",
                "setting": "ws://127.0.0.1:8080\n",
                "problem": "it holds blanks or control characters"
            }, {
                "tag": "user and password",
                "setting": "ws://user:c2VjcmV0@127.0.0.1:8080",
                "problem": "it holds a user name or password"
            }, {
                "tag": "a number",
                "setting": 8080,
                "problem": "it is not text"
            }, {
                "tag": "empty",
                "setting": "",
                "problem": "it is not set"
            }, {
                "tag": "absent",
                "setting": undefined,
                "problem": "it is not set"
            }];
    }

    // A usable address goes to the link as it stands; any other is said once at start, with what
    // is wrong, and the link then stays idle instead of failing at each attempt.
    function test_director_address(data) {
        compare(DirectorEndpoint.problem(data.setting), data.problem); // qmllint disable unqualified
        const shown = data.setting === undefined ? {} : {
            "vexoDirectorEdgeEndpoint": data.setting
        };
        createShell(Object.assign(settings(), {
                    "vexoDirectorEdgeEndpoint": undefined
                }, shown));
        const client = part("vexoDirectorClient");
        const health = part("health");
        if (data.problem === "") {
            compare(client.url, data.setting);
            compare(healthLines().filter(line => line.indexOf("No director link") !== -1), []);
            compare(health.serviceStatus.indexOf("no director"), -1);
            return;
        }
        compare(client.url, "");
        const lines = healthLines();
        compare(lines.length, 1);
        verify(lines[0].startsWith("W - No director link: vexoDirectorEdgeEndpoint "), lines[0]);
        verify(lines[0].endsWith(" is not used, " + data.problem + "; it must be ws://host[:port][/path] or wss://host[:port][/path]"), lines[0]);
        verify(TestSupport.logLines().every(line => line.indexOf("c2VjcmV0") === -1), "a password in the log");
        verify(lines[0].indexOf("\n") === -1);
        compare(health.serviceStatus, "no director: vexoDirectorEdgeEndpoint " + data.problem);
        wait(200);
        compare(healthLines().length, 1, "said once");
    }

    // A settings file that gave no settings: the status names the file and the reason, which the
    // host has said; the shell says nothing of a director address of its own.
    function test_without_settings() {
        const reason = "cannot open file '/etc/vexo-kiosk/settings.json' for reading: Permission denied";
        createShell(null, {
                "settingsError": reason
            });
        compare(part("health").serviceStatus, "no director, no settings: " + reason);
        compare(healthLines(), []);
    }

    // Said whatever logLevel says.
    function test_the_address_of_the_warning() {
        createShell(settings({
                    "logLevel": "fatal",
                    "vexoDirectorEdgeEndpoint": "127.0.0.1:8080"
                }));
        compare(healthLines(), ["W - No director link: vexoDirectorEdgeEndpoint \"127.0.0.1:8080\" is not used, it has no scheme; it must be ws://host[:port][/path] or wss://host[:port][/path]"]);
    }

    // The settings' debug line leaves out an address that may hold a password, as the warning does.
    function test_no_password_in_the_settings_line() {
        createShell(settings({
                    "logLevel": "debug",
                    "vexoDirectorEdgeEndpoint": "ws://user:c2VjcmV0@127.0.0.1:8080"
                }));
        const settingsLines = TestSupport.logLines().filter(line => line.indexOf("loaded settings: ") !== -1); // qmllint disable
        compare(settingsLines.length, 1);
        verify(settingsLines[0].indexOf("\"vexoDirectorEdgeEndpoint\":\"(not shown: it may hold a password)\"") !== -1, settingsLines[0]);
        verify(TestSupport.logLines().every(line => line.indexOf("c2VjcmV0") === -1), "a password in the log");
    }

    // Statuses as the link reports them: a first connection, attempts that fail, a connection
    // lost and attempts that fail again, the connection back. The socket reports Closed before or
    // after the error that closed it. Here the link's drops count as far apart.
    function test_link_ups_and_downs_each_said_once() {
        createShell(settings());
        const health = part("health");
        health.flapWindow = 0;
        const failedAttempt = (msg, closedFirst) => {
            link("connecting", "opening socket");
            if (closedFirst)
                link("closed", "");
            link("error", msg);
            if (!closedFirst)
                link("closed", "");
            wait(20);
        };
        compare(health.serviceStatus, "connecting to " + endpoint);
        failedAttempt("Connection refused", true);
        tryCompare(health, "serviceStatus", "cannot reach " + endpoint + ": Connection refused");
        failedAttempt("Connection refused", true);
        failedAttempt("Host unreachable", false);
        compare(health.serviceStatus, "cannot reach " + endpoint + ": Connection refused");
        link("connecting", "opening socket");
        link("connecting", "initiating handshake");
        link("connected", "");
        compare(health.serviceStatus, "connected to " + endpoint + ", waiting for applications");
        failedAttempt("The remote host closed the connection", false);
        tryCompare(health, "serviceStatus", "lost " + endpoint + ": The remote host closed the connection");
        failedAttempt("Connection refused", true);
        failedAttempt("Connection refused", false);
        link("connecting", "opening socket");
        link("connected", "");
        // A ping time-out closes the link without an error.
        link("closing", "");
        link("closed", "");
        tryCompare(health, "serviceStatus", "lost " + endpoint + ": the connection closed");
        link("connected", "");
        const lines = healthLines();
        compare(lines.length, 6, JSON.stringify(lines));
        compare(lines[0], "W - Cannot reach the director at " + endpoint + ": Connection refused; trying again every 5 s");
        verify(/^I - Connected to the director at ws:\/\/127\.0\.0\.1:\d+ after \d+ s$/.test(lines[1]), lines[1]);
        compare(lines[2], "W - Lost the director at " + endpoint + ": The remote host closed the connection; trying again every 5 s");
        verify(/^I - Reconnected to the director at ws:\/\/127\.0\.0\.1:\d+ after \d+ s$/.test(lines[3]), lines[3]);
        compare(lines[4], "W - Lost the director at " + endpoint + ": the connection closed; trying again every 5 s");
        verify(lines[5].startsWith("I - Reconnected to the director at " + endpoint), lines[5]);
    }

    // A link that drops again within a minute keeps dropping: after the first drop, said as a loss,
    // that is said at its 10th and 100th drop, and its returns are not; once it has held, that is
    // said once, and the next drop is an ordinary loss again.
    function test_a_link_that_keeps_dropping() {
        createShell(settings({
                    "logLevel": "debug"
                }));
        const health = part("health");
        health.holdTime = 1000;
        link("connected", "");
        for (let drop = 1; drop <= 100; ++drop) {
            link("error", "The remote host closed the connection");
            link("closed", "");
            tryCompare(health, "link", "lost");
            link("connected", "");
        }
        const dropping = count => "W - The link to the director at " + endpoint + " keeps dropping: " + count + " drops in 1 min; the last: The remote host closed the connection";
        const lines = healthLines();
        const said = lines.filter(line => !line.startsWith("D - "));
        compare(said.length, 5, JSON.stringify(said));
        compare(said[0], "I - Connected to the director at " + endpoint);
        compare(said[1], "W - Lost the director at " + endpoint + ": The remote host closed the connection; trying again every 5 s");
        verify(said[2].startsWith("I - Reconnected to the director at " + endpoint + " after "), said[2]);
        compare(said.slice(3), [dropping(10), dropping(100)]);
        compare(lines.filter(line => line.indexOf(" keeps dropping: ") !== -1).length, 99, "each later drop at debug");
        compare(health.serviceStatus, "connected to " + endpoint + ", waiting for applications");
        const heldLine = "I - The link to the director at " + endpoint + " has held for 1 s after 100 drops in 1 min";
        tryVerify(() => healthLines().indexOf(heldLine) !== -1, 5000, "the line that the link has held");
        TestSupport.clearLog();
        link("closed", "");
        tryVerify(() => healthLines().length === 1, 5000);
        compare(healthLines()[0], "W - Lost the director at " + endpoint + ": the connection closed; trying again every 5 s");
    }

    // The retry that the loss line names is the link's own interval.
    function test_the_retry_said_is_the_links() {
        createShell(settings());
        const health = part("health");
        compare(health.retryInterval, part("vexoDirectorClient").reconnectInterval);
        health.retryInterval = 2500;
        link("connecting", "opening socket");
        link("error", "Connection refused");
        link("closed", "");
        tryVerify(() => healthLines().length === 1, 5000);
        compare(healthLines(), ["W - Cannot reach the director at " + endpoint + ": Connection refused; trying again every 2.5 s"]);
    }

    function test_first_connection_at_once() {
        createShell(settings());
        link("connecting", "opening socket");
        link("connecting", "initiating handshake");
        link("connected", "");
        compare(healthLines(), ["I - Connected to the director at " + endpoint]);
    }

    // Names come from the director: escaped, so that none ends the line, and bounded.
    function test_application_list() {
        createShell(settings());
        const health = part("health");
        link("connected", "");
        const longName = "n".repeat(100);
        send("applications", [entry("qor"), entry("tolva\n2025-01-01T00:00:00.000Z - main::x() - * - E - forged"), entry(longName)]);
        const lines = healthLines().filter(line => line.indexOf("Received") !== -1);
        compare(lines, ["I - Received 3 applications: \"qor\", \"tolva\\n2025-01-01T00:00:00.000Z - main::x() - * - E - forged\", \"" + "n".repeat(64) + "...\""]);
        tryCompare(health, "serviceStatus", "connected to " + endpoint + ", 3 applications, showing qor");
        send("applications", []);
        compare(healthLines().filter(line => line.indexOf("Received") !== -1).slice(1), ["I - Received 0 applications"]);
        tryCompare(health, "serviceStatus", "connected to " + endpoint + ", 0 applications, showing nothing (no view of qor)");
    }

    function test_list_before_the_wait_screen_goes() {
        createShell(settings());
        link("connected", "");
        send("applications", []);
        compare(part("health").serviceStatus, "connected to " + endpoint + ", 0 applications, waiting for applications");
        wait(50);
        compare(healthLines().filter(line => line.startsWith("W - ")), [], "the wait screen is no blank screen");
    }

    // A current application that names no view leaves the screen blank: said once a name and list.
    function test_current_application_without_a_view() {
        createShell(settings());
        const framework = part("framework");
        const health = part("health");
        const warnings = () => healthLines().filter(line => line.startsWith("W - "));
        send("applications", [entry("qor"), entry("tolva", {
                        "visible": "operated_cab"
                    })]);
        // Moving into the operated cab (tolva current) and out of it (qor again) is no blank screen.
        send("operatedCab", true);
        tryCompare(health, "serviceStatus", "connecting to " + endpoint + ", 2 applications, showing tolva");
        send("operatedCab", false);
        tryCompare(health, "serviceStatus", "connecting to " + endpoint + ", 2 applications, showing qor");
        compare(warnings(), []);
        framework.currentApp = "dora";
        tryCompare(health, "serviceStatus", "connecting to " + endpoint + ", 2 applications, showing nothing (no view of dora)");
        framework.currentApp = "qor";
        framework.currentApp = "tolva";
        tryCompare(health, "serviceStatus", "connecting to " + endpoint + ", 2 applications, showing nothing (no view of tolva)");
        framework.currentApp = "dora";
        tryCompare(health, "currentApp", "dora");
        const noView = (name, why) => "W - The current application \"" + name + "\" has no view on screen, " + why + ": the screen shows only the background";
        compare(warnings(), [noView("dora", "the application list has no such application"), noView("tolva", "that application is not shown in this cab")]);

        // A page that names ever new applications costs a bounded number of lines.
        for (let i = 0; i < 20; ++i) {
            framework.currentApp = "app" + i;
            tryCompare(health, "currentApp", "app" + i);
        }
        compare(warnings().length, 2 + 8 + 1);
        compare(warnings()[10], "W - More current applications without a view are not said until the next application list");
    }

    // Outside a service the status goes nowhere; a line end from the director cannot leave it.
    function test_status_text_from_outside_text() {
        createShell(settings());
        link("connected", "");
        send("applications", [entry("q\nREADY=1")]);
        tryCompare(part("health"), "serviceStatus", "connected to " + endpoint + ", 1 application, showing nothing (no view of qor)");
        part("framework").currentApp = "q\nREADY=1";
        tryCompare(part("health"), "serviceStatus", "connected to " + endpoint + ", 1 application, showing q\\nREADY=1");
    }

    name: "Health"

    WebSocketServer {
        id: director

        host: "127.0.0.1" // qmllint disable
        port: 0
        listen: true
    }
}
