import QtQuick
import QtTest
import KioskTest

// Soak of the director link (label bench): director restarts, each followed by a reconnect, and
// silent links, each detected by the ping time-out. The figures go to the peers' log as
// "link-test" lines. LINK_SOAK_CYCLES sets the number of each (100 when unset).
TestCase {
    id: testCase

    readonly property int cycles: Number(TestSupport.env("LINK_SOAK_CYCLES") || 100)
    // The scripted peer's handshake: pings every 3000 ms, a stall is noticed 1000 ms + one tick
    // after the unanswered ping.
    readonly property string handshake: "0{\"sid\":\"soak\",\"upgrades\":[],\"pingInterval\":3000,\"pingTimeout\":1000}"
    property RecordedClient client: null

    function initTestCase() {
        peers.waitUntilReady();
    }

    function residentKilobytes() {
        gc();
        return Number(/VmRSS:\s+(\d+) kB/.exec(TestSupport.readFile("/proc/self/status"))[1]);
    }

    function distribution(values) {
        const sorted = values.slice().sort((a, b) => a - b);
        const at = fraction => sorted[Math.min(sorted.length - 1, Math.floor(fraction * sorted.length))];
        return {
            "count": sorted.length,
            "min": sorted[0],
            "median": at(0.5),
            "p90": at(0.9),
            "max": sorted[sorted.length - 1],
            "mean": Math.round(sorted.reduce((sum, value) => sum + value, 0) / sorted.length)
        };
    }

    function startClient(url) {
        client = createTemporaryObject(clientComponent, testCase);
        client.address = "10.5.5.5";
        client.url = url;
    }

    function connectedCount() {
        return client.statusTimes("connected").length;
    }

    function test_soak() {
        startClient(peers.directorUrl);
        tryVerify(() => connectedCount() === 1, 10000);
        const residentBefore = residentKilobytes();
        directorRestarts();
        client.destroy(); // qmllint disable
        stalls();
        client.destroy();
        client = null;
        const residentAfter = residentKilobytes();
        peers.report("resident memory (kB)", {
                "before": residentBefore,
                "after": residentAfter,
                "growth": residentAfter - residentBefore
            });
    }

    // Restarts alternate between a director that closes its links and one whose links drop.
    function directorRestarts() {
        const downtimes = {
            "closed": [],
            "dropped": []
        };
        for (let cycle = 0; cycle < cycles; cycle++) {
            const abrupt = cycle % 2 === 1;
            const connectedBefore = connectedCount();
            const droppedAt = peers.director("restart", {
                    "abrupt": abrupt
                });
            peers.waitFor(() => connectedCount() > connectedBefore, 30000, "reconnect " + cycle);
            downtimes[abrupt ? "dropped" : "closed"].push(client.statusTimes("connected").pop() - droppedAt);
            TestSupport.clearLog();
        }
        peers.report("director restart to connected (ms)", {
                "all": distribution(downtimes.closed.concat(downtimes.dropped)),
                "linksClosed": distribution(downtimes.closed),
                "linksDropped": distribution(downtimes.dropped)
            });
    }

    function stalls() {
        startClient(peers.peerUrl);
        const sinceLastPing = [];
        const sinceLastPong = [];
        for (let cycle = 0; cycle < cycles; cycle++) {
            peers.peer("answerPings", true);
            peers.waitFor(() => client.logged("Socket opened"), 30000, "socket open " + cycle);
            peers.peer("send", handshake);
            peers.peer("send", "40");
            // Two answered pings: the one of the open packet and the next heartbeat.
            peers.waitFor(() => client.logEntries().filter(entry => entry.message === "Received pong").length >= 2, 10000, "pongs " + cycle);
            peers.peer("answerPings", false);
            peers.waitFor(() => client.logged("Socket timed out"), 15000, "stall " + cycle + " detected");
            const entries = client.logEntries();
            const timedOut = entries.find(entry => entry.message === "Socket timed out").time;
            const before = entries.filter(entry => entry.time <= timedOut);
            sinceLastPing.push(timedOut - before.filter(entry => entry.tag === "heartBeat.onTriggered()").pop().time);
            sinceLastPong.push(timedOut - before.filter(entry => entry.message === "Received pong").pop().time);
            peers.waitFor(() => client.lastStatus() === "closed", 10000, "closed " + cycle);
            TestSupport.clearLog();
        }
        peers.report("stall to Socket timed out (ms)", {
                "fromTheUnansweredPing": distribution(sinceLastPing),
                "fromTheLastPong": distribution(sinceLastPong)
            });
    }

    name: "DirectorLinkSoak"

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
