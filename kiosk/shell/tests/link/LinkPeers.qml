import QtQuick
import QtTest
import QtWebSockets
import KioskTest

// The link tests' handle on the director link's two peers, which link-peers.js runs around the
// test: the real director and the scripted peer. It keeps everything they report and makes
// them act through calls that return their results.
Item {
    id: linkPeers

    required property TestCase testCase
    property string directorUrl: ""
    property string peerUrl: ""
    // What the peers saw, in order: {event, time, ...} (see link-peers.js).
    property var events: []
    property var answers: ({})
    property int lastCallId: 0

    function waitUntilReady() {
        testCase.tryVerify(() => linkPeers.directorUrl !== "", 10000, "the link's peers answer");
    }

    function call(target, name, args) {
        const id = ++lastCallId;
        control.sendTextMessage(JSON.stringify({
                    "id": id,
                    "target": target,
                    "call": name,
                    "args": args || []
                }));
        waitFor(() => linkPeers.answers[id] !== undefined, 120000, target + "." + name);
        const answer = answers[id];
        delete answers[id];
        if (answer.error !== undefined)
            testCase.fail(target + "." + name + ": " + answer.error);
        return answer.result;
    }

    // tryVerify with a finer step: the link's tests wait for many short round trips.
    function waitFor(condition, timeout, message) {
        const deadline = Date.now() + timeout;
        while (!condition()) {
            if (Date.now() > deadline)
                testCase.fail("timed out waiting for " + message);
            testCase.wait(2);
        }
    }

    // director(name, arguments...) and peer(name, arguments...)
    function director(name) {
        return call("director", name, Array.prototype.slice.call(arguments, 1));
    }

    function peer(name) {
        return call("peer", name, Array.prototype.slice.call(arguments, 1));
    }

    // Writes measured figures as a line of the peers' log (see link-peers.js).
    function report(what, fields) {
        call("test", "report", [what, fields]);
    }

    function seen(event) {
        return events.filter(record => record.event === event);
    }

    // The texts the kiosk sent to the scripted peer.
    function peerReceived() {
        return seen("peer.message").map(record => record.text);
    }

    function clear() {
        events = [];
    }

    WebSocket {
        id: control

        url: TestSupport.env("LINK_CONTROL_URL")
        active: true
        onTextMessageReceived: function (text) {
            const message = JSON.parse(text);
            if (message.event === "hello") {
                linkPeers.peerUrl = message.peer;
                linkPeers.directorUrl = message.director;
            } else if (message.event !== undefined) {
                linkPeers.events.push(message);
            } else {
                linkPeers.answers[message.id] = message;
            }
        }
        onStatusChanged: function (status) {
            if (status === WebSocket.Error)
                linkPeers.testCase.fail("control link to the peers: " + control.errorString);
        }
    }
}
