import QtQuick
import QtTest
import KioskTest

// Benchmark: memory of 1, 3, 5 and 8 hosted views, all sharing one web profile or, with
// BENCH_PROFILES=separate, one profile each: the PSS of the test process (the browser side of
// the web engine: profiles, network, storage) and of it with all its web engine processes, and
// the private memory of the test process, which the sharing of libraries between processes does
// not shift; each the median of five samples a second apart once the pages have settled.
AppViewFixture {
    id: fixture

    TestCase {
        id: testCase

        // The PSS of this process and its descendants in KiB, from the page server.
        function pssOfTree() {
            const pid = TestSupport.readFile("/proc/self/stat").split(" ")[0];
            let result = null;
            const request = new XMLHttpRequest();
            request.onreadystatechange = function () {
                if (request.readyState === XMLHttpRequest.DONE)
                    result = JSON.parse(request.responseText);
            };
            request.open("GET", fixture.servers.http + "/control/pss?pid=" + pid);
            request.send();
            tryVerify(() => result !== null);
            return result;
        }

        // A field of this process's memory summary, in KiB.
        function ownMemory(field) {
            return Number(new RegExp("^" + field + ":\\s+(\\d+) kB", "m").exec(TestSupport.readFile("/proc/self/smaps_rollup"))[1]);
        }

        function median(samples) {
            return samples.slice().sort((a, b) => a - b)[Math.floor(samples.length / 2)];
        }

        function mib(kib) {
            return (kib / 1024).toFixed(0);
        }

        function test_memory_of_views() {
            const separate = TestSupport.env("BENCH_PROFILES") === "separate";
            fixture.shell.visible = false;
            const views = [];
            const figures = [];
            for (const count of [1, 3, 5, 8]) {
                while (views.length < count) {
                    const index = views.length;
                    views.push(fixture.createView({
                                "name": "app" + index,
                                "url": fixture.page("plain.html?view" + index),
                                "cachePath": separate ? fixture.cache + "/view" + index : fixture.cache
                            }));
                }
                for (const view of views)
                    tryCompare(view, "loaded", true, 30000);
                wait(5000);
                const total = [];
                const browser = [];
                const browserPrivate = [];
                let processes = 0;
                for (let sample = 0; sample < 5; ++sample) {
                    wait(1000);
                    const tree = pssOfTree();
                    total.push(tree.kib);
                    processes = tree.processes;
                    browser.push(ownMemory("Pss"));
                    browserPrivate.push(ownMemory("Private_Clean") + ownMemory("Private_Dirty"));
                }
                const browserFigures = "browser process " + mib(median(browser)) + " MiB, private " + mib(median(browserPrivate)) + " MiB";
                figures.push(count + " views " + mib(median(total)) + " MiB in " + processes + " processes (" + browserFigures + ")");
            }
            console.log("memory, " + (separate ? "one profile per view" : "one shared profile") + ": " + figures.join(", "));
        }

        name: "ViewsMemory"
        when: windowShown
    }
}
