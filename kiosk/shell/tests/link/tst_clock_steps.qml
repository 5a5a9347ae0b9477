import QtQuick
import QtTest
import Application
import KioskTest
import "qrc:/"

// The link while the wall clock steps, as NTP at boot or an RTC that drifted step it: the test
// runs under libfaketime (see CMakeLists.txt), which moves the wall clock of this process, and
// of the peers', by the offset in FAKETIME_TIMESTAMP_FILE and leaves the monotonic clock alone.
TestCase {
    id: testCase

    property RecordedClient client: null
    // Wall clock minus monotonic clock, unstepped.
    property double clockOffset: 0

    function initTestCase() {
        verify(TestSupport.writeFile(TestSupport.env("FAKETIME_TIMESTAMP_FILE"), "+0\n"));
        // libfaketime reads the file again after a second.
        wait(1500);
        clockOffset = Date.now() - MonotonicClock.now();
    }

    function init() {
        peers.waitUntilReady();
        peers.peer("answerUpgrades", "accept");
        peers.peer("answerPings", true);
        stepWallClock(0);
        peers.clear();
        TestSupport.clearLog();
    }

    function cleanup() {
        stepWallClock(0);
    }

    // Sets the wall clock `seconds` from the true time and waits until this process sees it.
    function stepWallClock(seconds) {
        verify(TestSupport.writeFile(TestSupport.env("FAKETIME_TIMESTAMP_FILE"), (seconds < 0 ? "" : "+") + seconds + "\n"));
        tryVerify(() => Math.abs(Date.now() - MonotonicClock.now() - clockOffset - seconds * 1000) < 30000, 10000, "the wall clock stepped by " + seconds + " s");
    }

    function handshake(pingInterval, pingTimeout) {
        return "0" + JSON.stringify({
                "sid": "scripted",
                "upgrades": [],
                "pingInterval": pingInterval,
                "pingTimeout": pingTimeout
            });
    }

    function pings() {
        return peers.peerReceived().filter(text => text === "2").length;
    }

    // pingInterval 2000 ms, pingTimeout 1000 ms: after the step back the heartbeat goes on, and a
    // director that falls silent is noticed within a ping interval and the time-out.
    function test_step_back_keeps_the_heartbeat_and_the_ping_time_out() {
        client = createTemporaryObject(clientComponent, testCase, {
                "address": "10.1.2.3"
            });
        client.url = peers.peerUrl;
        tryVerify(() => client.logged("Socket opened"), 5000, "socket open");
        peers.peer("send", handshake(2000, 1000));
        peers.peer("send", "40");
        tryVerify(() => client.lastStatus() === "connected", 5000);
        stepWallClock(-3600);
        const pingsAtStep = pings();
        tryVerify(() => pings() >= pingsAtStep + 3, 10000, "three pings after the step back");
        peers.peer("answerPings", false);
        const silentSince = MonotonicClock.now();
        // A ping within 1.8 s, its time-out 1 s later and a tick: 3 s on time.
        tryVerify(() => client.logged("Socket timed out"), 8000, "the silent director noticed");
        const noticedMs = MonotonicClock.now() - silentSince;
        peers.report("silent director noticed after the wall clock stepped back 1 h", {
                "ms": Math.round(noticedMs)
            });
        tryVerify(() => client.statusNames().includes("closed"), 5000);
    }

    // The link down while the clock is set a year ahead: the return is said with the time it was
    // down, not with the step.
    function test_down_time_across_a_step_forward() {
        client = createTemporaryObject(clientComponent, testCase, {
                "address": "10.1.2.3"
            });
        client.statusChanged.connect(health.linkStatus);
        client.url = peers.directorUrl;
        tryVerify(() => TestSupport.shellLines("ShellHealth::").some(line => line.startsWith("I - Connected to the director")), 10000);
        peers.director("stop");
        tryVerify(() => TestSupport.shellLines("ShellHealth::").some(line => line.startsWith("W - Lost the director")), 10000);
        stepWallClock(365 * 24 * 3600);
        peers.director("start");
        tryVerify(() => TestSupport.shellLines("ShellHealth::").some(line => line.startsWith("I - Reconnected")), 20000);
        const line = TestSupport.shellLines("ShellHealth::").find(text => text.startsWith("I - Reconnected"));
        const seconds = Number(/ after (\d+) s$/.exec(line)[1]);
        verify(seconds >= 4 && seconds < 60, line);
    }

    name: "ClockSteps"

    Component {
        id: clientComponent

        RecordedClient {
        }
    }

    // The "qrc:/" import, which the linter does not follow, declares ShellHealth.
    // qmllint disable
    ShellHealth {
        id: health

        endpointSetting: peers.directorUrl
        // What the lines say of the next attempt; this test reads only when the link came back.
        retryInterval: 5000
    }

    // qmllint enable
    LinkPeers {
        id: peers

        testCase: testCase
    }
}
