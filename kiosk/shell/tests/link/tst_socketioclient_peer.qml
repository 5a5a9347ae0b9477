import QtQuick
import QtTest
import KioskTest
import "qrc:/log.js" as Log

// The director link client against the scripted peer: the handshake, every kind of incoming
// packet, the outgoing texts, a silent link, refused and stalled upgrades.
TestCase {
    id: testCase

    property RecordedClient client: null
    readonly property string syncedText: "42[\"synced\", null]"
    // The most characters of a director payload that the client's log line shows, after its
    // "Received data message: ".
    readonly property int loggedPayloadLength: Log.MAX_MESSAGE_LENGTH - "Received data message: ".length // qmllint disable unqualified
    // How a log line ends the message of a 100000 character event that it shows the start of.
    readonly property string longMessageEnd: "... (" + ("Received data message: ".length + 100000) + " characters)"
    // The largest director message the client reads, in bytes.
    readonly property int maxMessageSize: 1024 * 1024
    // How many texts the peer had received when the current step began.
    property int receivedMark: 0

    function init() {
        peers.waitUntilReady();
        peers.peer("answerUpgrades", "accept");
        peers.peer("answerPings", true);
        peers.clear();
        TestSupport.clearLog();
    }

    function createClient(address) {
        client = createTemporaryObject(clientComponent, testCase);
        client.address = address === undefined ? "10.1.2.3" : address;
        return client;
    }

    // A client whose socket is open, before any Engine.IO packet. From here on any warning (a
    // script error in the client's handlers above all) fails the test.
    function openSocket(address) {
        failOnWarning(/./);
        createClient(address);
        client.url = peers.peerUrl;
        tryVerify(() => client.logged("Socket opened"), 5000, "socket open");
    }

    function handshake(pingInterval, pingTimeout) {
        return "0" + JSON.stringify({
                "sid": "scripted",
                "upgrades": [],
                "pingInterval": pingInterval,
                "pingTimeout": pingTimeout
            });
    }

    // A connected link whose heartbeat stays quiet for the rest of the test.
    function connectQuietLink() {
        openSocket();
        peers.peer("send", handshake(60000, 60000));
        peers.peer("send", "40");
        tryVerify(() => client.lastStatus() === "connected", 5000);
        tryVerify(() => client.logged("Received pong"), 5000);
        sync();
    }

    // Waits until the client has handled everything the peer sent before, and the peer has
    // reported everything the client sent before.
    function sync() {
        peers.peer("send", "42[\"sync\"]");
        peers.waitFor(() => client.messages.some(entry => entry.type === "sync"), 5000, "sync");
        client.messages = client.messages.filter(entry => entry.type !== "sync");
        client.sendMessage("synced", null); // qmllint disable
        peers.waitFor(() => peers.peerReceived().includes(syncedText), 5000, "synced");
    }

    // Each frame a text, or a raw frame {opcode, payload, fin}.
    function sendFrames(frames) {
        for (const frame of frames) {
            if (typeof frame === "string")
                peers.peer("send", frame);
            else
                peers.peer("sendRawFrame", frame.opcode, Qt.btoa(frame.payload), {
                        "fin": frame.fin !== false
                    });
        }
    }

    function markReceived() {
        receivedMark = peers.peerReceived().length;
    }

    function receivedSinceMark() {
        return peers.peerReceived().slice(receivedMark).filter(text => text !== syncedText);
    }

    function innerTimers() {
        const timers = Array.from(client.children).filter(child => child.triggeredOnStart !== undefined); // qmllint disable
        compare(timers.length, 2, "heartBeat and pingTimeout");
        return timers[0].triggeredOnStart ? {
            "heartBeat": timers[0],
            "pingTimeout": timers[1]
        } : {
            "heartBeat": timers[1],
            "pingTimeout": timers[0]
        };
    }

    // The JSON text of an event "long" of exactly length characters (11 at least).
    function longEvent(length) {
        return "[\"long\",\"" + "x".repeat(length - 11) + "\"]";
    }

    function parseErrorOf(text) {
        try {
            JSON.parse(text);
        } catch (error) {
            return error.message;
        }
        fail(text + " parses");
    }

    function test_socket_address_data() {
        return [{
                "tag": "base, endpoint and address joined",
                "suffix": "",
                "address": "10.1.2.3",
                "path": "/socket.io?EIO=3&transport=websocket&device-ip=10.1.2.3"
            }, {
                "tag": "a base with a slash gives a double slash",
                "suffix": "/",
                "address": "10.1.2.3",
                "path": "//socket.io?EIO=3&transport=websocket&device-ip=10.1.2.3"
            }, {
                "tag": "an empty address leaves the value empty",
                "suffix": "",
                "address": "",
                "path": "/socket.io?EIO=3&transport=websocket&device-ip="
            }];
    }

    function test_socket_address(data) {
        createClient(data.address);
        client.url = peers.peerUrl + data.suffix;
        tryVerify(() => peers.seen("peer.upgrade").length === 1, 5000);
        compare(peers.seen("peer.upgrade")[0].url, data.path);
        verify(client.logged("Url: " + peers.peerUrl + data.path));
    }

    function test_empty_url_attempts_nothing() {
        createClient();
        wait(1000);
        compare(client.statuses, []);
        compare(peers.seen("peer.upgrade"), []);
        client.url = peers.peerUrl;
        tryVerify(() => client.statusNames().includes("connecting"), 5000);
        compare(client.statuses[0].msg, "opening socket");
        tryVerify(() => peers.seen("peer.upgrade").length === 1, 5000);
    }

    function test_address_change_reconnects_at_once() {
        openSocket("10.1.2.3");
        client.address = "10.9.9.9";
        tryVerify(() => peers.seen("peer.upgrade").length === 2, 3000);
        compare(peers.seen("peer.upgrade")[1].url, "/socket.io?EIO=3&transport=websocket&device-ip=10.9.9.9");
    }

    function test_handshake() {
        openSocket();
        compare(client.statuses.map(entry => [entry.status, entry.msg]), [["connecting", "opening socket"], ["connecting", "initiating handshake"]]);
        verify(!client.connected); // qmllint disable
        peers.peer("send", handshake(1000, 600));
        tryVerify(() => peers.peerReceived().length >= 2, 5000);
        compare(peers.peerReceived().slice(0, 2), ["2probe", "2"]);
        verify(client.connected, "connected at the open packet, before 40");
        compare(innerTimers().heartBeat.interval, 800);
        compare(innerTimers().pingTimeout.interval, 600);
        // Events go out before the director's 40.
        client.sendMessage("signToken", "before 40");
        tryVerify(() => peers.peerReceived().includes("42[\"signToken\", \"before 40\"]"), 5000);
        verify(!client.statusNames().includes("connected"));
        peers.peer("send", "40");
        tryVerify(() => client.lastStatus() === "connected", 5000);
        compare(client.statuses[client.statuses.length - 1].msg, "");
        // The client never sends a Socket.IO connect packet of its own.
        verify(!peers.peerReceived().some(text => text.startsWith("40")));
    }

    function test_outgoing_event_data() {
        return [{
                "tag": "text data",
                "name": "signToken",
                "data": "abc.def",
                "text": "42[\"signToken\", \"abc.def\"]"
            }, {
                "tag": "object data",
                "name": "signToken",
                "data": {
                    "token": [1, "x"]
                },
                "text": "42[\"signToken\", {\"token\":[1,\"x\"]}]"
            }, {
                "tag": "null data",
                "name": "signToken",
                "data": null,
                "text": "42[\"signToken\", null]"
            }, {
                "tag": "no data",
                "name": "signToken",
                "data": undefined,
                "text": "42[\"signToken\", null]"
            }, {
                "tag": "a quote in the name stays inside the name",
                "name": "say \"hi\"",
                "data": 1,
                "text": "42[\"say \\\"hi\\\"\", 1]"
            }];
    }

    function test_outgoing_event(data) {
        connectQuietLink();
        markReceived();
        client.sendMessage(data.name, data.data);
        tryVerify(() => receivedSinceMark().length === 1, 5000);
        compare(receivedSinceMark(), [data.text]);
    }

    function test_send_message_while_not_connected() {
        openSocket();
        TestSupport.clearLog();
        client.sendMessage("signToken", "dropped"); // qmllint disable
        compare(client.logEntries(), [], "no log line");
        peers.peer("send", handshake(60000, 60000));
        tryVerify(() => peers.peerReceived().length >= 2, 5000);
        compare(peers.peerReceived().slice(0, 2), ["2probe", "2"], "nothing before the open packet's texts");
        verify(!client.statusNames().includes("error"));
        peers.peer("closeClient");
        tryVerify(() => client.lastStatus() === "closed", 5000);
        verify(!client.connected);
        const statuses = client.statuses.length;
        client.sendMessage("signToken", "dropped too");
        wait(200);
        compare(client.statuses.length, statuses, "no status for a dropped event");
        verify(!peers.peerReceived().some(text => text.indexOf("dropped") >= 0));
    }

    // Each row: the frames the peer sends on a connected link (text, or a raw frame), then the
    // events, log lines of the receiving handler and "connected" statuses they give. The client
    // sends nothing back for any of them.
    function test_incoming_packet_data() {
        return [{
                "tag": "close",
                "frames": ["1"],
                "lines": ["D messageType: 1", "D SocketIO closed"]
            }, {
                "tag": "ping from the director",
                "frames": ["2"],
                "lines": ["D messageType: 2", "D Received ping"]
            }, {
                "tag": "pong",
                "frames": ["3"],
                "lines": ["D messageType: 3", "D Received pong"]
            }, {
                "tag": "probe pong",
                "frames": ["3probe"],
                "lines": ["D messageType: 3", "D Received pong"]
            }, {
                "tag": "connect",
                "frames": ["40"],
                "lines": ["D messageType: 4", "D SocketIO connected"],
                "connected": 1
            }, {
                "tag": "connect with a payload",
                "frames": ["40{\"sid\":\"x\"}"],
                "lines": ["D messageType: 4", "D SocketIO connected", "D Received data message: {\"sid\":\"x\"}"],
                "connected": 1
            }, {
                "tag": "event",
                "frames": ["42[\"operatedCab\",true]"],
                "lines": ["D messageType: 4", "D Received data message: [\"operatedCab\",true]"],
                "messages": [["operatedCab", true]]
            }, {
                "tag": "event of one element",
                "frames": ["42[\"movementNumber\"]"],
                "lines": ["D messageType: 4", "D Received data message: [\"movementNumber\"]"],
                "messages": [["movementNumber", ""]]
            }, {
                "tag": "event of three elements",
                "frames": ["42[\"a\",{\"b\":[1]},\"c\"]"],
                "lines": ["D messageType: 4", "D Received data message: [\"a\",{\"b\":[1]},\"c\"]"],
                "messages": [["a", {
                            "b": [1]
                        }]]
            }, {
                "tag": "empty array",
                "frames": ["42[]"],
                "lines": ["D messageType: 4", "D Received data message: []"]
            }, {
                "tag": "object",
                "frames": ["42{\"a\":1}"],
                "lines": ["D messageType: 4", "D Received data message: {\"a\":1}"]
            }, {
                "tag": "string",
                "frames": ["42\"text\""],
                "lines": ["D messageType: 4", "D Received data message: \"text\""]
            }, {
                "tag": "disconnect",
                "frames": ["41"],
                "lines": ["D messageType: 4"]
            }, {
                "tag": "ack with an array is delivered",
                "frames": ["43[\"ack\",1]"],
                "lines": ["D messageType: 4", "D Received data message: [\"ack\",1]"],
                "messages": [["ack", 1]]
            }, {
                "tag": "error with a string",
                "frames": ["44\"refused\""],
                "lines": ["D messageType: 4", "D Received data message: \"refused\""]
            }, {
                "tag": "error with an object",
                "frames": ["44{\"message\":\"refused\"}"],
                "lines": ["D messageType: 4", "D Received data message: {\"message\":\"refused\"}"]
            }, {
                "tag": "event as long as a log line shows",
                "frames": ["42" + longEvent(loggedPayloadLength)],
                "lines": ["D messageType: 4", "D Received data message: " + longEvent(loggedPayloadLength)],
                "messages": [["long", "x".repeat(loggedPayloadLength - 11)]]
            }, {
                "tag": "event longer than a log line shows",
                "frames": ["42" + longEvent(100000)],
                "lines": ["D messageType: 4", "D Received data message: " + longEvent(100000).substring(0, loggedPayloadLength) + longMessageEnd],
                "messages": [["long", "x".repeat(100000 - 11)]]
            }, {
                "tag": "event with an acknowledgement number",
                "frames": ["421[\"ack\",1]"],
                "lines": ["D messageType: 4", "D Received data message: ", "E Received data message failed: " + parseErrorOf("1[\"ack\",1]")]
            }, {
                "tag": "event with a namespace",
                "frames": ["42/admin,[\"x\",1]"],
                "lines": ["D messageType: 4", "D Received data message: ", "E Received data message failed: " + parseErrorOf("/admin,[\"x\",1]")]
            }, {
                "tag": "invalid JSON",
                "frames": ["42[\"broken"],
                "lines": ["D messageType: 4", "D Received data message: ", "E Received data message failed: " + parseErrorOf("[\"broken")]
            }, {
                "tag": "message without a Socket.IO type",
                "frames": ["4"],
                "lines": ["D messageType: 4"]
            }, {
                "tag": "event without payload",
                "frames": ["42"],
                "lines": ["D messageType: 4"]
            }, {
                "tag": "empty text",
                "frames": [""],
                "lines": ["D messageType: "]
            }, {
                "tag": "upgrade",
                "frames": ["5"],
                "lines": ["D messageType: 5"]
            }, {
                "tag": "noop",
                "frames": ["6"],
                "lines": ["D messageType: 6"]
            }, {
                "tag": "unknown type",
                "frames": ["x42[\"a\",1]"],
                "lines": ["D messageType: x"]
            }, {
                "tag": "binary frame",
                "frames": [{
                        "opcode": 2,
                        "payload": "42[\"binary\",1]"
                    }],
                "lines": []
            }, {
                "tag": "WebSocket ping frame",
                "frames": [{
                        "opcode": 9,
                        "payload": "are you there"
                    }],
                "lines": []
            }, {
                "tag": "text in two fragments",
                "frames": [{
                        "opcode": 1,
                        "payload": "42[\"frag",
                        "fin": false
                    }, {
                        "opcode": 0,
                        "payload": "ment\",1]"
                    }],
                "lines": ["D messageType: 4", "D Received data message: [\"fragment\",1]"],
                "messages": [["fragment", 1]]
            }];
    }

    function test_incoming_packet(data) {
        connectQuietLink();
        const connectedBefore = client.statusTimes("connected").length;
        markReceived();
        TestSupport.clearLog();
        sendFrames(data.frames);
        sync();
        const lines = client.logEntries().filter(entry => entry.tag === "socket.onTextMessageReceived()").map(entry => entry.level + " " + entry.message);
        // The sync event's own two lines end the list.
        compare(lines.slice(0, -2), data.lines);
        compare(client.messages.map(entry => [entry.type, entry.data]), data.messages || []);
        compare(client.statusTimes("connected").length - connectedBefore, data.connected || 0);
        compare(client.statuses[client.statuses.length - 1].status, "connected", "the link stays up");
        compare(receivedSinceMark(), [], "nothing sent back");
    }

    // Each row: a frame with a signed token in one of the forms a director may write, whether the
    // client delivers it (as a "signedToken" event with the data) and whether its payload parses.
    // The token reaches no log line in any of them, parsed or not.
    function test_signed_token_stays_out_of_the_log_data() {
        const token = "eyJhbGciOiJSUzI1NiJ9.eyJjYWIiOjF9.c2lnbmF0dXJl";
        const quoted = "\"" + token + "\"";
        return [{
                "tag": "event",
                "frame": "42[\"signedToken\"," + quoted + "]",
                "data": token
            }, {
                "tag": "acknowledgement id",
                "frame": "421[\"signedToken\"," + quoted + "]"
            }, {
                "tag": "namespace",
                "frame": "42/cab,[\"signedToken\"," + quoted + "]"
            }, {
                "tag": "namespace and acknowledgement id",
                "frame": "42/cab,17[\"signedToken\"," + quoted + "]"
            }, {
                "tag": "blanks around the JSON",
                "frame": "42 [ \"signedToken\" , " + quoted + " ] ",
                "data": token
            }, {
                "tag": "line ends and tabs in the JSON",
                "frame": "42\r\n[\t\"signedToken\",\n" + quoted + "\r]",
                "data": token
            }, {
                "tag": "escaped name",
                "frame": "42[\"signed\\u0054oken\"," + quoted + "]",
                "data": token
            }, {
                "tag": "name in an array",
                "frame": "42[[\"signedToken\"]," + quoted + "]",
                "data": token
            }, {
                "tag": "token in an object",
                "frame": "42[\"signedToken\",{\"token\":" + quoted + "}]",
                "data": {
                    "token": token
                }
            }, {
                "tag": "more elements",
                "frame": "42[\"signedToken\"," + quoted + "," + quoted + "]",
                "data": token
            }, {
                "tag": "acknowledgement packet",
                "frame": "43[\"signedToken\"," + quoted + "]",
                "data": token
            }, {
                "tag": "connect packet with an event",
                "frame": "40[\"signedToken\"," + quoted + "]",
                "data": token
            }, {
                "tag": "binary event",
                "frame": "451-[\"signedToken\"," + quoted + "]"
            }, {
                "tag": "cut short",
                "frame": "42[\"signedToken\",\"" + token
            }, {
                "tag": "no JSON at all",
                "frame": "42signedToken=" + token
            }].map(row => Object.assign(row, {
                        "token": token
                    }));
    }

    function test_signed_token_stays_out_of_the_log(data) {
        connectQuietLink();
        TestSupport.clearLog();
        peers.peer("send", data.frame);
        sync();
        const lines = TestSupport.logLines();
        verify(lines.length > 0);
        verify(!lines.some(line => line.indexOf(data.token) >= 0), "the token stays out of the log"); // qmllint disable
        const dataLines = client.logMessages().filter(line => line.startsWith("D Received data message: "));
        // The sync event's line ends the list.
        compare(dataLines.slice(0, -1), ["D Received data message: "]);
        const parsed = data.data !== undefined;
        compare(client.logMessages().some(line => line.startsWith("E Received data message failed: ")), !parsed);
        compare(client.messages.map(entry => [entry.type, entry.data]), parsed ? [["signedToken", data.data]] : []);
        compare(client.lastStatus(), "connected", "the link stays up");
    }

    // A director message above 1 MiB, in one frame or in fragments, is refused before it is read:
    // the link reports an error, closes with the code 1009 (message too big) and comes back as
    // after any other loss. The error status is the client's own word that it closed with 1009.
    // The peer, still writing the rest of the message, may see the connection end before that
    // close frame (1006, no close frame): the kiosk closes without reading what is left.
    function test_message_size_cap_data() {
        const fragment = "x".repeat(400 * 1024);
        return [{
                "tag": "a message of 1 MiB is read",
                "frames": ["42" + longEvent(maxMessageSize - 2)],
                "dataLength": maxMessageSize - 13
            }, {
                "tag": "one frame above 1 MiB",
                "frames": ["42" + longEvent(maxMessageSize - 1)]
            }, {
                "tag": "fragments above 1 MiB together",
                "frames": [{
                        "opcode": 1,
                        "payload": "42[\"long\",\"" + fragment,
                        "fin": false
                    }, {
                        "opcode": 0,
                        "payload": fragment,
                        "fin": false
                    }, {
                        "opcode": 0,
                        "payload": fragment + "\"]"
                    }]
            }];
    }

    function test_message_size_cap(data) {
        connectQuietLink();
        TestSupport.clearLog();
        client.statuses = [];
        sendFrames(data.frames);
        if (data.dataLength !== undefined) {
            sync();
            compare(client.messages.length, 1);
            compare(client.messages[0].data.length, data.dataLength);
            compare(client.statuses, [], "the link stays up");
            return;
        }
        tryVerify(() => client.lastStatus() === "closed", 5000);
        compare(client.statusNames(), ["error", "closing", "closed"]);
        const error = client.statuses[0].msg;
        verify(error !== "", "an error text");
        // The link's own line is a debug line: the shell says that the director is lost.
        compare(client.logEntries().filter(entry => entry.message.startsWith("Socket error: ")).map(entry => entry.level + " " + entry.message), ["D Socket error: " + error]);
        compare(client.logEntries().filter(entry => entry.level !== "D"), []);
        tryVerify(() => peers.seen("peer.close").length === 1, 5000);
        const peerSaw = peers.seen("peer.close")[0].code;
        verify(peerSaw === 1009 || peerSaw === 1006, "the peer's close code " + peerSaw);
        compare(client.messages, []);
        tryVerify(() => peers.seen("peer.upgrade").length === 2, 10000, "the reconnect timer's new attempt");
        verify(client.logged("Socket reconnect"));
        tryVerify(() => client.logged("Socket opened"), 5000);
        peers.peer("send", handshake(60000, 60000));
        peers.peer("send", "40");
        tryVerify(() => client.lastStatus() === "connected", 5000);
        sync();
    }

    // With pongs withheld, a pong that the director sends by itself stops the ping time-out.
    function test_pong_stops_the_ping_timeout_data() {
        return [{
                "tag": "3",
                "pong": "3",
                "timesOut": false
            }, {
                "tag": "3probe",
                "pong": "3probe",
                "timesOut": false
            }, {
                "tag": "no pong",
                "pong": "",
                "timesOut": true
            }];
    }

    function test_pong_stops_the_ping_timeout(data) {
        peers.peer("answerPings", false);
        openSocket();
        peers.peer("send", handshake(60000, 600));
        tryVerify(() => peers.peerReceived().includes("2"), 5000);
        if (data.pong !== "")
            peers.peer("send", data.pong);
        wait(1400);
        compare(client.logged("Socket timed out"), data.timesOut);
    }

    function test_silent_link_times_out_and_reconnects() {
        peers.peer("answerPings", false);
        openSocket();
        // The time-out (about 800 ms after the ping) comes well before the next heartbeat ping.
        peers.peer("send", handshake(3000, 600));
        peers.peer("send", "40");
        tryVerify(() => client.logged("Socket timed out"), 5000);
        const timedOut = client.logEntries().find(entry => entry.message === "Socket timed out").time;
        const lastPing = client.logEntries().filter(entry => entry.message === "Send ping" && entry.time <= timedOut).pop().time;
        // pingTimeout + 200 ms after the last ping, on time.
        verify(timedOut - lastPing > 550 && timedOut - lastPing < 3000, "timed out " + (timedOut - lastPing) + " ms after the last ping");
        tryVerify(() => client.lastStatus() === "closed", 5000);
        tryVerify(() => peers.seen("peer.close").length === 1, 5000);
        const received = peers.peerReceived();
        compare(received[received.length - 1], "1", "the close packet ends the link");
        compare(client.statusNames().slice(-3), ["connected", "closing", "closed"]);
        verify(!client.connected);
        const closedAt = client.statusTimes("closed")[0];

        // Only the reconnect timer brings the socket back, 5000 ms after Closed.
        tryVerify(() => peers.seen("peer.upgrade").length === 2, 10000);
        const reconnectDelay = peers.seen("peer.upgrade")[1].time - closedAt;
        verify(reconnectDelay >= 4800 && reconnectDelay < 10000, "reconnected after " + reconnectDelay + " ms");
        verify(client.logged("Socket reconnect"));
    }

    function test_refused_upgrade_data() {
        return [{
                "tag": "403",
                "code": 403,
                "retry": true
            }, {
                "tag": "404",
                "code": 404
            }, {
                "tag": "502",
                "code": 502
            }];
    }

    function test_refused_upgrade(data) {
        peers.peer("answerUpgrades", data.code);
        createClient();
        client.url = peers.peerUrl;
        tryVerify(() => client.lastStatus() === "closed", 5000);
        const error = client.statuses.find(entry => entry.status === "error");
        verify(error !== undefined, "an error status");
        verify(error.msg.indexOf(String(data.code)) >= 0, "error text: " + error.msg);
        verify(client.logged("Socket error: " + error.msg));
        verify(!client.connected);
        if (!data.retry)
            return;
        // The connect time-out, which only Open stops, starts the next attempt 5000 ms after
        // Connecting; the reconnect timer, started at Closed, follows unless that one is open.
        peers.peer("answerUpgrades", "accept");
        tryVerify(() => client.logged("Socket opened"), 10000);
        verify(client.logged("Socket connecting timed out"));
    }

    function test_stalled_upgrade_times_out() {
        peers.peer("answerUpgrades", "stall");
        createClient();
        const started = Date.now();
        client.url = peers.peerUrl;
        tryVerify(() => client.logged("Socket connecting timed out"), 10000);
        const delay = Date.now() - started;
        verify(delay >= 4800, "connect time-out after " + delay + " ms");
        tryVerify(() => peers.seen("peer.upgrade").length === 2, 3000, "a new attempt");
    }

    function test_invalid_handshake() {
        openSocket();
        peers.peer("send", "0{\"pingInterval\":1000,");
        tryVerify(() => client.logged("messageType: 0"), 5000);
        verify(client.connected, "connected is set before the handshake is parsed"); // qmllint disable
        const failure = client.logEntries().find(entry => entry.message.startsWith("SocketIO open failed: "));
        verify(failure !== undefined && failure.level === "E");
        verify(!client.logged("SocketIO open"));
        wait(1500);
        compare(peers.peerReceived(), [], "no probe, no heartbeat");
        // The link itself carries on.
        peers.peer("send", "40");
        peers.peer("send", "42[\"operatedCab\",false]");
        tryVerify(() => client.messages.length === 1, 5000);
        compare(client.lastStatus(), "connected");
    }

    // A field that is no usable length leaves its timer's interval as it was.
    function test_handshake_without_usable_times_data() {
        return [{
                "tag": "no fields",
                "text": "0{\"sid\":\"x\"}",
                "heartBeat": 10000,
                "pingTimeout": 5000
            }, {
                "tag": "texts, zero and negative",
                "text": "0{\"pingInterval\":\"1000\",\"pingTimeout\":-1}",
                "heartBeat": 10000,
                "pingTimeout": 5000
            }, {
                "tag": "not an object",
                "text": "0null",
                "heartBeat": 10000,
                "pingTimeout": 5000
            }, {
                "tag": "only pingInterval",
                "text": "0{\"pingInterval\":2000}",
                "heartBeat": 1800,
                "pingTimeout": 5000
            }];
    }

    function test_handshake_without_usable_times(data) {
        openSocket();
        peers.peer("send", data.text);
        tryVerify(() => peers.peerReceived().length >= 2, 5000);
        compare(peers.peerReceived().slice(0, 2), ["2probe", "2"]);
        compare(innerTimers().heartBeat.interval, data.heartBeat);
        compare(innerTimers().pingTimeout.interval, data.pingTimeout);
    }

    name: "SocketIOClientWithScriptedPeer"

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
