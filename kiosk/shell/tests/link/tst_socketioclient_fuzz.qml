import QtQuick
import QtTest
import KioskTest

// The director link client under a flood of random and mutated frames from the scripted peer:
// no script error escapes its handlers (any warning fails the test), the link stays up, the
// heartbeat goes on and the process memory stays flat.
TestCase {
    id: testCase

    readonly property int rounds: 5
    readonly property int framesPerRound: 2000
    property RecordedClient client: null

    function residentKilobytes() {
        gc();
        const status = TestSupport.readFile("/proc/self/status");
        return Number(/VmRSS:\s+(\d+) kB/.exec(status)[1]);
    }

    function pings() {
        return peers.peerReceived().filter(text => text === "2").length;
    }

    // Sends one round of frames and waits until the client has handled all of them.
    function fuzzRound(seed) {
        const sent = peers.peer("fuzz", framesPerRound, seed);
        compare(sent.text + sent.binary + sent.ping + sent.pong, framesPerRound);
        peers.peer("send", "42[\"sync\"]");
        peers.waitFor(() => client.messages.some(entry => entry.type === "sync"), 30000, "the client to catch up");
        const broken = client.statuses.filter(entry => entry.status !== "connected");
        compare(JSON.stringify(broken), "[]", "the link stays up");
        verify(client.messages.length > 1 && client.statuses.length > 0, "frames got through to the owner");
        client.messages = [];
        client.statuses = [];
        TestSupport.clearLog();
    }

    function test_fuzz() {
        failOnWarning(/./);
        peers.waitUntilReady();
        client = createTemporaryObject(clientComponent, testCase);
        client.address = "10.7.7.7";
        client.url = peers.peerUrl;
        peers.waitFor(() => client.logged("Socket opened"), 5000, "socket open");
        peers.peer("send", "0{\"sid\":\"fuzz\",\"upgrades\":[],\"pingInterval\":1000,\"pingTimeout\":20000}");
        peers.peer("send", "40");
        tryVerify(() => client.lastStatus() === "connected", 5000);
        client.statuses = [];
        fuzzRound(1); // warms the engine's heap up
        const before = residentKilobytes();
        const pingsBefore = pings();
        const started = Date.now();
        for (let round = 0; round < rounds; round++)
            fuzzRound(2 + round);
        const after = residentKilobytes();
        const seconds = (Date.now() - started) / 1000;
        peers.report("fuzz", {
                "frames": rounds * framesPerRound,
                "seconds": seconds,
                "residentKilobytesBefore": before,
                "residentKilobytesAfter": after
            });
        verify(pings() > pingsBefore, "pings went out during the run");
        const pingsAfterRun = pings();
        tryVerify(() => pings() >= pingsAfterRun + 2, 5000, "the heartbeat goes on after the run");
        // A leak of even 1 kB a frame would add about 10 MB.
        verify(after - before < 8 * 1024, "resident memory grew by " + (after - before) + " kB");
    }

    name: "SocketIOClientFuzz"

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
