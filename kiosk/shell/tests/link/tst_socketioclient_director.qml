import QtQuick
import QtTest
import KioskTest

// The director link client against the real Socket.IO 2.x director (pingInterval 1000 ms,
// pingTimeout 3000 ms, see CMakeLists.txt).
TestCase {
    id: testCase

    property RecordedClient client: null

    function init() {
        peers.waitUntilReady();
        peers.clear();
        TestSupport.clearLog();
    }

    // From here on any warning, a script error in the client's handlers above all, fails the
    // test.
    function connectClient(address) {
        failOnWarning(/./);
        client = createTemporaryObject(clientComponent, testCase);
        client.address = address;
        client.url = peers.directorUrl;
        tryVerify(() => client.lastStatus() === "connected", 10000, "connected to the director");
    }

    function test_connects() {
        connectClient("10.20.30.40");
        const statuses = client.statuses.map(entry => [entry.status, entry.msg]);
        compare(statuses, [["connecting", "opening socket"], ["connecting", "initiating handshake"], ["connected", ""]]);
        verify(client.connected); // qmllint disable
        tryVerify(() => peers.seen("director.connection").length === 1, 5000);
        const connections = peers.seen("director.connection");
        compare(connections[0].url, "/socket.io?EIO=3&transport=websocket&device-ip=10.20.30.40");
        compare(connections[0].deviceIp, "10.20.30.40");
        verify(client.logged("Url: " + peers.directorUrl + "/socket.io?EIO=3&transport=websocket&device-ip=10.20.30.40"));
        const sequence = client.logMessages();
        for (const expected of ["D Socket opening", "D Socket opened", "D messageType: 0", "D SocketIO open", "D Send ping", "D messageType: 4", "D SocketIO connected"])
            verify(sequence.includes(expected), expected + " in " + JSON.stringify(sequence));
    }

    function test_events_both_ways() {
        connectClient("10.0.0.2");
        const applications = [{
                "name": "qor",
                "url": "http://127.0.0.1:1/",
                "menuText": "Qor",
                "inMenu": true
            }, {
                "name": "tolva",
                "url": "http://127.0.0.1:2/",
                "visible": "operated_cab"
            }];
        compare(peers.director("send", "applications", applications), 1);
        peers.director("send", "operatedCab", true);
        peers.director("send", "movementNumber", "4711");
        tryVerify(() => client.messages.length === 3, 5000);
        compare(client.messages.map(entry => [entry.type, entry.data]), [["applications", applications], ["operatedCab", true], ["movementNumber", "4711"]]);
        verify(client.logged("Received data message: " + JSON.stringify(["movementNumber", "4711"])));
        client.sendMessage("signToken", "token to sign"); // qmllint disable
        client.sendMessage("signToken", {
                "nested": [1, "two"]
            });
        tryVerify(() => peers.seen("director.message").length === 2, 5000);
        compare(peers.seen("director.message").map(entry => [entry.name, entry.data]), [["signToken", "token to sign"], ["signToken", {
                        "nested": [1, "two"]
                    }]]);
    }

    function test_signed_token_kept_out_of_the_log() {
        connectClient("10.0.0.3");
        const token = "eyJhbGciOiJSUzI1NiJ9.eyJjYWIiOiIxIn0.c2lnbmF0dXJl";
        peers.director("send", "signedToken", token);
        tryVerify(() => client.messages.length === 1, 5000);
        compare(client.messages[0].type, "signedToken");
        compare(client.messages[0].data, token);
        verify(client.logged("Received data message: "));
        for (const line of TestSupport.logLines())
            verify(line.indexOf(token) < 0, "token in log line: " + line);
    }

    // pingInterval 1000: pings at the open packet, then periods of the heartbeat's 800 ms, each
    // ending at the first 200 ms tick past 600 ms (the first one counted from the first tick).
    function test_heartbeat_at_the_handshakes_interval() {
        connectClient("10.0.0.4");
        tryVerify(() => pingTimes().length >= 5, 10000);
        const times = pingTimes();
        for (let i = 1; i < times.length; i++) {
            const gap = times[i] - times[i - 1];
            verify(gap > (i === 1 ? 750 : 550) && gap < 3000, "ping " + i + " after " + gap + " ms");
        }
        verify(!client.logged("Socket timed out"));
        verify(client.connected);
    }

    function pingTimes() {
        return client.logEntries().filter(entry => entry.tag === "heartBeat.onTriggered()").map(entry => entry.time);
    }

    function test_reconnects_after_a_restart_data() {
        return [{
                "tag": "with close frames",
                "abrupt": false
            }, {
                "tag": "connections dropped",
                "abrupt": true
            }];
    }

    function test_reconnects_after_a_restart(data) {
        connectClient("10.0.0.5");
        client.statuses = [];
        const droppedAt = peers.director("restart", {
                "abrupt": data.abrupt
            });
        tryVerify(() => client.statusNames().includes("closed"), 5000);
        verify(!client.connected);
        tryVerify(() => client.lastStatus() === "connected", 20000, "connected again");
        const downtime = client.statusTimes("connected")[0] - droppedAt;
        // The reconnect timer waits 5000 ms after Closed.
        verify(downtime >= 4800 && downtime < 20000, "connected again after " + downtime + " ms");
        verify(client.logged("Socket reconnect"));
        tryVerify(() => peers.seen("director.connection").length === 2, 5000);
    }

    // The first attempt takes the address it was given; each later one what the command prints
    // then: a panel whose network came late, or whose lease changed, sends its address now.
    function test_address_read_at_each_new_attempt() {
        failOnWarning(/./);
        const addressFile = TestSupport.env("FAKE_IP_ADDRESS_FILE");
        verify(TestSupport.writeFile(addressFile, "10.0.0.8"));
        client = createTemporaryObject(clientComponent, testCase, {
                "address": "",
                "addressCommand": "get-ip-address"
            });
        client.url = peers.directorUrl;
        tryVerify(() => client.lastStatus() === "connected", 10000, "connected to the director");
        verify(TestSupport.writeFile(addressFile, "10.0.0.9"));
        peers.director("restart", {
                "abrupt": true
            });
        tryVerify(() => peers.seen("director.connection").length === 2, 20000, "connected again");
        compare(peers.seen("director.connection").map(connection => connection.deviceIp), ["", "10.0.0.9"]);
    }

    // The connect time-out and the reconnect timer may end in one event-loop turn, where the
    // command runs only once: the second attempt keeps the address the first one read. Nothing
    // listens at the address, so that no attempt gets far; the attempt that the second abandons
    // makes the socket warn.
    function test_attempts_of_one_turn_share_the_address() {
        client = createTemporaryObject(clientComponent, testCase, {
                "address": "10.0.0.10",
                "addressCommand": "get-ip-address"
            });
        client.url = "ws://127.0.0.1:1";
        tryVerify(() => client.statusNames().includes("error"), 10000, "the first attempt refused");
        verify(TestSupport.writeFile(TestSupport.env("FAKE_IP_ADDRESS_FILE"), "10.0.0.11"));
        client.reconnect();
        client.reconnect();
        compare(client.address, "10.0.0.11");
        tryVerify(() => client.logged("Url: ws://127.0.0.1:1/socket.io?EIO=3&transport=websocket&device-ip=10.0.0.11"), 5000);
    }

    name: "SocketIOClientWithDirector"

    Component {
        id: clientComponent

        RecordedClient {
        }
    }

    LinkPeers {
        id: peers

        testCase: testCase
    }
}
