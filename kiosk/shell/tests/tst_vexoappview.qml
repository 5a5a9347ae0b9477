import QtQuick
import QtTest
import QtWebEngine
import KioskTest

// Hosted views with the real web engine and pages from a local server: loading, the retry after
// failures, refused certificates, the page's console and dialogs, the cab rule, renderer loss, and
// what a page cannot reach: local files, addresses that are not web addresses, other programs.
AppViewFixture {
    id: fixture

    TestCase {
        id: testCase

        function init() {
            fixture.startPageLog();
            TestSupport.clearLog();
            fixture.framework.currentApp = "qor";
            fixture.gotOperatedCab = false;
            fixture.isOperatedCab = false;
        }

        function test_a_page_loads() {
            const view = fixture.createView({
                    "name": "qor",
                    "url": fixture.page("plain.html?loads")
                });
            const other = fixture.createView({
                    "name": "other",
                    "url": fixture.page("plain.html?other")
                });
            verify(!view.loaded);
            compare(fixture.loadingScreen(view).visible, true);
            compare(fixture.loadingScreen(view).text, "Viewer aan het initializeren ...");
            tryCompare(view, "loaded", true, 10000);
            compare(fixture.loadingScreen(view).visible, false);
            compare(view.x, 0);
            compare(other.x, 1025);
            compare(fixture.logOf(view, "Loading changed"), ["D - status: 0 errorCode: 0", "D - status: 2 errorCode: 200"]);
            compare(fixture.logOf(view, "view.onLoadingChanged"), ["I - Loaded"]);
            compare(fixture.logOf(view, "view.onUrlChanged"), ["D - url: " + fixture.page("plain.html?loads")]);
            compare(fixture.requestTimes("/pages/plain.html?loads").length, 1);
            fixture.framework.currentApp = "other";
            compare(view.x, 1025);
            compare(other.x, 0);
            view.destroy();
            other.destroy();
        }

        function test_views_share_one_stored_profile() {
            const first = fixture.createView({
                    "name": "qor",
                    "url": fixture.page("plain.html?first")
                });
            const kept = "kept-" + Date.now();
            const second = fixture.createView({
                    "name": "tolva",
                    "url": fixture.page("storage.html?value=" + kept)
                });
            const profile = fixture.webView(first).profile;
            verify(profile === fixture.webView(second).profile);
            compare(profile.storageName, "VexoKiosk");
            compare(profile.offTheRecord, false);
            compare(profile.cachePath, fixture.cache);
            compare(profile.persistentStoragePath, fixture.cache);
            compare(profile.httpCacheType, WebEngineProfile.DiskHttpCache);
            tryCompare(first, "loaded", true, 10000);
            tryCompare(second, "loaded", true, 10000);
            // Local storage reaches the disk under the cache directory.
            tryVerify(() => TestSupport.readFile(fixture.cache + "/Local Storage/leveldb/000003.log").indexOf(kept) !== -1, 20000);
            first.destroy();
            second.destroy();
        }

        function test_http_errors_are_retried_every_2000_ms_data() {
            return [{
                    "tag": "404",
                    "path": "/status/404"
                }, {
                    "tag": "502",
                    "path": "/status/502"
                }];
        }

        function test_http_errors_are_retried_every_2000_ms(data) {
            const view = fixture.createView({
                    "name": "qor",
                    "url": fixture.servers.http + data.path
                });
            const screen = fixture.loadingScreen(view);
            tryVerify(() => fixture.requestTimes(data.path).length >= 3, 10000);
            tryCompare(screen, "text", "Kan qor applicatie niet laden.");
            compare(screen.subText, "Applicatie niet gevonden");
            compare(screen.visible, true);
            verify(!view.loaded);
            const times = fixture.requestTimes(data.path);
            for (let i = 1; i < times.length; ++i)
                verify(times[i] - times[i - 1] >= 1900, "reloads at " + times);
            verify(fixture.logOf(view, "Failed loading web application").indexOf("E - Message: " + fixture.servers.http + data.path + " failed with " + data.tag) !== -1);
            view.destroy();
        }

        function test_refused_connection_is_retried_until_the_server_answers() {
            const view = fixture.createView({
                    "name": "qor",
                    "url": fixture.servers.closed + "/pages/plain.html?late"
                });
            tryVerify(() => fixture.logOf(view, "Failed loading web application").length >= 2, 10000);
            verify(!view.loaded);
            compare(fixture.loadingScreen(view).text, "Applicatie qor aan het laden ...");
            compare(fixture.loadingScreen(view).subText, "");
            fixture.control("open");
            tryCompare(view, "loaded", true, 10000);
            compare(fixture.requestTimes("/pages/plain.html?late").length, 1);
            // The first failure is an error line, its repeats debug lines; the load says how many.
            const failures = fixture.logOf(view, "Failed loading web application");
            const first = failures[0];
            verify(first.startsWith("E - Message: " + fixture.servers.closed + "/pages/plain.html?late failed with "), first);
            compare(failures.slice(1).map(line => line.substring(0, 4)), failures.slice(1).map(() => "D - "));
            compare(fixture.logOf(view, "view.onLoadingChanged"), ["I - Loaded after " + failures.length + " failed loads"]);
            view.destroy();
        }

        // However long a failure lasts, it costs the log a line at its 1st, 10th, 100th ... time.
        function test_failures_in_a_row_are_error_lines_at_powers_of_ten() {
            const view = fixture.createView({
                    "name": "qor",
                    "url": fixture.page("plain.html?counted")
                });
            tryCompare(view, "loaded", true, 10000);
            TestSupport.clearLog();
            for (let i = 0; i < 1000; ++i)
                view.sayFailedLoad("http://127.0.0.1:9/", 404);
            const failures = fixture.logOf(view, "Failed loading web application");
            compare(failures.length, 1000);
            const failed = "E - Message: http://127.0.0.1:9/ failed with 404";
            const inARow = [10, 100, 1000].map(count => failed + " (" + count + " failed loads in a row)");
            compare(failures.filter(line => line.startsWith("E - ")), [failed].concat(inARow));
            view.sayLoaded();
            view.sayLoaded();
            compare(fixture.logOf(view, "view.onLoadingChanged"), ["I - Loaded after 1000 failed loads"]);
            view.destroy();
        }

        function test_self_signed_certificate_is_refused() {
            const view = fixture.createView({
                    "name": "qor",
                    "url": fixture.servers.https + "/pages/plain.html?tls"
                });
            const screen = fixture.loadingScreen(view);
            const subTexts = [];
            screen.subTextChanged.connect(() => subTexts.push(screen.subText));
            tryVerify(() => fixture.logOf(view, "view.onCertificateError").length >= 2, 10000);
            const lines = fixture.logOf(view, "view.onCertificateError");
            verify(/^E - Certificate Error: -?\d+ Description: .+/.test(lines[0]), lines[0]);
            compare(lines[1], "D - " + lines[0].substring(4) + " (2 refused certificates in a row)");
            verify(subTexts.indexOf("Certificaat fout") !== -1, subTexts);
            verify(!view.loaded);
            compare(fixture.requestTimes("/pages/plain.html?tls").length, 0);
            view.destroy();
        }

        // A refused certificate is an error line the 1st, 10th, 100th ... time in a row; another
        // error, or a load after the refusals, starts the count again.
        function test_refused_certificates_in_a_row_are_error_lines_at_powers_of_ten() {
            const view = fixture.createView({
                    "name": "qor",
                    "url": fixture.page("plain.html?certificates")
                });
            tryCompare(view, "loaded", true, 10000);
            TestSupport.clearLog();
            const expired = {
                "type": -201,
                "description": "expired"
            };
            for (let i = 0; i < 10; ++i)
                view.sayRefusedCertificate(expired);
            view.sayRefusedCertificate({
                    "type": -200,
                    "description": "wrong host"
                });
            view.sayRefusedCertificate(expired);
            view.sayRefusedCertificate(expired);
            view.sayLoaded();
            view.sayRefusedCertificate(expired);
            const lines = fixture.logOf(view, "view.onCertificateError");
            compare(lines.length, 14);
            const expiredLine = "E - Certificate Error: -201 Description: expired";
            const said = lines.filter(line => !line.startsWith("D - "));
            compare(said, [expiredLine, expiredLine + " (10 refused certificates in a row)", "E - Certificate Error: -200 Description: wrong host", expiredLine, expiredLine]);
            compare(lines[12], "D - Certificate Error: -201 Description: expired (2 refused certificates in a row)");
            view.destroy();
        }

        function test_console_messages_at_their_levels() {
            const view = fixture.createView({
                    "name": "qor",
                    "url": fixture.page("console.html")
                });
            tryCompare(view, "loaded", true, 10000);
            const lines = fixture.logOf(view, "view.onJavaScriptConsoleMessage");
            for (const expected of ["E - LineNumber: 6 Message: broken on line 6", "W - LineNumber: 7 Message: warned on line 7", "I - LineNumber: 8 Message: logged on line 8"])
                verify(lines.indexOf(expected) !== -1, expected + " in " + lines);
            view.destroy();
        }

        // A page's console costs the log a bounded number of lines: its application's 20 in 5 s
        // (the view's own "Loaded" among them), then one line with the count of those dropped. A
        // forged line end shows escaped. The flood is one the page writes well within the window
        // even on a loaded machine (100,000 lines took over 5 s there).
        function test_console_flood_is_bounded() {
            const flood = 10000;
            const view = fixture.createView({
                    "name": "qor",
                    "url": fixture.page("plain.html?flood")
                });
            tryCompare(view, "loaded", true, 10000);
            const lines = () => fixture.logOf(view, "view.onJavaScriptConsoleMessage");
            tryVerify(() => lines().length === 2, 5000, "the bridge's lines");
            const webView = fixture.webView(view);
            webView.runJavaScript("console.log('forged\\n2025-04-23T11:13:51.042Z - main::root.onCompleted() - * - E - x'); for (let i = 0; i < " + flood + "; ++i) console.log('flood ' + i);");
            const dropped = () => TestSupport.shellLines("PageLog::");
            tryVerify(() => dropped().length === 1, 10000, "the count of the lines dropped");
            const written = lines();
            compare(written.length, 19, written.slice(-3));
            compare(fixture.logOf(view, "view.onLoadingChanged"), ["I - Loaded"]);
            verify(written[2].endsWith("Message: forged\\n2025-04-23T11:13:51.042Z - main::root.onCompleted() - * - E - x"), written[2]);
            const count = flood + 1 - 17;
            compare(dropped(), ["W - Dropped " + count + " lines of pages in 5000 ms: qor " + count]);
            webView.runJavaScript("console.log('after the window')");
            tryVerify(() => lines().length === 20, 5000);
            verify(lines()[19].endsWith("Message: after the window"), lines()[19]);
            view.destroy();
        }

        function test_dialogs_are_logged_and_accepted() {
            const view = fixture.createView({
                    "name": "qor",
                    "url": fixture.page("alert.html")
                });
            tryVerify(() => fixture.logOf(view, "view.onJavaScriptConsoleMessage").some(line => line.endsWith("Message: after the dialogs: true")), 10000);
            compare(fixture.logOf(view, "view.onJavaScriptDialogRequested"), ["D - Message: Hallo machinist", "D - Message: Doorgaan?"]);
            view.destroy();
        }

        function test_cab_rule_hides_and_reloads() {
            const view = fixture.createView({
                    "name": "tolva",
                    "url": fixture.page("plain.html?cab"),
                    "alwaysVisible": false,
                    "visibleInOperatedCab": true,
                    "visibleInNonOperatedCab": false
                });
            compare(view.visible, false);
            tryCompare(view, "loaded", true, 10000);
            fixture.gotOperatedCab = true;
            fixture.isOperatedCab = true;
            compare(view.visible, true);
            fixture.webView(view).runJavaScript("document.getElementById('next').click()");
            tryVerify(() => fixture.requestTimes("/pages/plain.html?next").length === 1, 10000);
            compare(fixture.logOf(view, "view.onEnabledChanged"), []);
            fixture.isOperatedCab = false;
            compare(view.visible, false);
            compare(fixture.logOf(view, "view.onEnabledChanged"), ["D - Reopening"]);
            tryVerify(() => fixture.requestTimes("/pages/plain.html?cab").length === 2, 10000);
            fixture.isOperatedCab = true;
            compare(view.visible, true);
            wait(1000);
            compare(fixture.requestTimes("/pages/plain.html?cab").length, 2);
            view.enabled = false;
            compare(fixture.logOf(view, "view.onEnabledChanged"), ["D - Reopening", "D - Reopening"]);
            tryVerify(() => fixture.requestTimes("/pages/plain.html?cab").length === 3, 10000);
            view.destroy();
        }

        function test_out_of_reach_of_a_page_data() {
            const localPage = String(Qt.resolvedUrl("pages/local.html"));
            const link = address => "document.body.innerHTML = '<a id=\"target\" style=\"display:block;width:1000px;height:700px\" href=\"" + address + "\">x</a>'; ";
            const read = how => how + ".then(text => console.log('read: ' + text.length), () => console.log('read: failed')); ";
            return [{
                    "tag": "link to /etc/passwd",
                    "script": link("file:///etc/passwd") + "target.click();"
                }, {
                    "tag": "link to a local page",
                    "script": link(localPage) + "target.click();"
                }, {
                    "tag": "location.href to a local page",
                    "script": "location.href = '" + localPage + "';"
                }, {
                    "tag": "frame of a local page",
                    "script": "document.body.appendChild(document.createElement('iframe')).src = '" + localPage + "';"
                }, {
                    "tag": "window of a local page",
                    "script": "window.open('" + localPage + "');"
                }, {
                    "tag": "fetch of /etc/passwd",
                    "script": read("fetch('file:///etc/passwd').then(response => response.text())"),
                    "read": true
                }, {
                    "tag": "XMLHttpRequest of /etc/passwd",
                    "script": read(`new Promise((resolve, reject) => {
                        const request = new XMLHttpRequest();
                        request.onload = () => resolve(request.responseText);
                        request.onerror = reject;
                        request.open('GET', 'file:///etc/passwd');
                        request.send();
                    })`),
                    "read": true
                }, {
                    "tag": "location.href to a page of its own in a blob",
                    "script": "location.href = URL.createObjectURL(new Blob(['<script>console.log(\"local file shown\")</' + 'script>'], { type: 'text/html' }));",
                    "refused": "W - Refused an address with scheme \"blob\""
                }, {
                    "tag": "mailto link pressed",
                    "script": link("mailto:machinist@example.com"),
                    "press": true
                }];
        }

        function test_out_of_reach_of_a_page(data) {
            const address = fixture.page("plain.html?reach");
            const view = fixture.createView({
                    "name": "qor",
                    "url": address
                });
            tryCompare(view, "loaded", true, 10000);
            const webView = fixture.webView(view);
            const callLogStart = TestSupport.readFile(TestSupport.env("FAKE_COMMAND_LOG")).length;
            webView.runJavaScript(data.script);
            if (data.press) {
                wait(200);
                mouseClick(webView, 300, 300);
            }
            const pageConsole = () => fixture.logOf(view, "view.onJavaScriptConsoleMessage").map(line => line.replace(/^\w - LineNumber: \d+ Message: /, ""));
            if (data.read)
                tryVerify(() => pageConsole().indexOf("read: failed") !== -1, 5000, String(pageConsole()));
            wait(1000);
            verify(pageConsole().indexOf("local file shown") === -1, "a local page was shown");
            compare(String(webView.url), address);
            compare(fixture.logOf(view, "view.onNavigationRequested"), data.refused ? [data.refused] : []);
            const started = TestSupport.readFile(TestSupport.env("FAKE_COMMAND_LOG")).substring(callLogStart).split("\n");
            compare(started.filter(line => line.startsWith("xdg-open")), [], "no program started for an address");
            view.destroy();
        }

        // A tapped link whose navigation never commits leaves the application's page as it was: no
        // ERROR line and no reload.
        function test_navigation_that_does_not_commit_data() {
            return [{
                    "tag": "answer without content",
                    "address": fixture.servers.http + "/status/204"
                }, {
                    "tag": "answer without content from another origin",
                    "address": fixture.servers.other + "/status/204"
                }, {
                    "tag": "download",
                    "address": fixture.servers.http + "/download"
                }, {
                    "tag": "mailto",
                    "address": "mailto:machinist@example.com"
                }, {
                    "tag": "tel",
                    "address": "tel:+31201234567"
                }];
        }

        function test_navigation_that_does_not_commit(data) {
            const page = "plain.html?stays-" + encodeURIComponent(data.tag);
            const view = fixture.createView({
                    "name": "qor",
                    "url": fixture.page(page)
                });
            tryCompare(view, "loaded", true, 10000);
            const webView = fixture.webView(view);
            webView.runJavaScript("window.state = 'kept'; document.body.innerHTML = '<a style=\"display:block;width:1000px;height:700px\" href=\"" + data.address + "\">x</a>';");
            wait(200);
            mouseClick(webView, 300, 300);
            tryVerify(() => fixture.logOf(view, "Loading changed").indexOf("D - status: 1 errorCode: -3") !== -1, 5000);
            wait(2500);
            compare(fixture.logOf(view, "Failed loading web application"), []);
            compare(fixture.requestTimes("/pages/" + page).length, 1);
            let state;
            webView.runJavaScript("window.state", value => state = value);
            tryVerify(() => state === "kept", 5000, "the page's own state");
            view.destroy();
        }

        // The same navigations, started by the page while its first load goes on: the page is shown
        // and not loaded again.
        function test_navigation_that_does_not_commit_during_the_first_load_data() {
            const addresses = {
                "answer without content": fixture.servers.http + "/status/204",
                "download": fixture.servers.http + "/download",
                "mailto": "mailto:machinist@example.com"
            };
            const rows = [];
            for (const [what, address] of Object.entries(addresses)) {
                for (const when of ["inline", "DOMContentLoaded", "load"])
                    rows.push({
                            "tag": what + " from " + when,
                            "address": address,
                            "when": when
                        });
            }
            return rows;
        }

        function test_navigation_that_does_not_commit_during_the_first_load(data) {
            const page = "leave.html?when=" + data.when + "&to=" + encodeURIComponent(data.address);
            const view = fixture.createView({
                    "name": "qor",
                    "url": fixture.page(page)
                });
            tryCompare(view, "loaded", true, 10000);
            compare(fixture.loadingScreen(view).visible, false);
            wait(2500);
            compare(fixture.logOf(view, "Failed loading web application"), []);
            compare(fixture.logOf(view, "view.onLoadingChanged"), ["I - Loaded"]);
            compare(fixture.requestTimes("/pages/" + page).length, 1);
            verify(view.loaded);
            view.destroy();
        }

        // An application's own address that answers without content shows nothing: it is retried.
        function test_application_address_without_content_is_retried() {
            const path = "/status/204?application";
            const view = fixture.createView({
                    "name": "qor",
                    "url": fixture.servers.http + path
                });
            tryVerify(() => fixture.requestTimes(path).length >= 2, 10000);
            verify(!view.loaded);
            compare(fixture.loadingScreen(view).visible, true);
            verify(fixture.logOf(view, "Failed loading web application").indexOf("E - Message: " + fixture.servers.http + path + " failed with -3") !== -1);
            view.destroy();
        }

        function hasBridge(view) {
            let state;
            fixture.webView(view).runJavaScript("window.wc === true", value => state = value);
            tryVerify(() => state !== undefined, 5000);
            return state;
        }

        // A renderer that dies is replaced, and neither the view nor a view created after it is left
        // without its bridge; the engine's own state after a failed load and a lost renderer made
        // a later view's page lose its bridge script in most runs of three rounds.
        function test_killed_renderer_is_reloaded() {
            for (let round = 0; round < 3; ++round) {
                const failing = fixture.createView({
                        "name": "qor",
                        "url": fixture.servers.http + "/status/404?round" + round
                    });
                tryVerify(() => fixture.requestTimes("/status/404?round" + round).length >= 2, 10000);
                failing.destroy();
                const address = "/pages/bridge.html?renderer" + round;
                const view = fixture.createView({
                        "name": "qor",
                        "url": fixture.servers.http + address
                    });
                tryCompare(view, "loaded", true, 10000);
                const pid = fixture.webView(view).renderProcessPid;
                verify(pid > 0);
                fixture.control("kill?pid=" + pid);
                tryVerify(() => fixture.logOf(view, "view.onRenderProcessTerminated").length === 1, 10000);
                verify(/^E - status: [123] exitCode: /.test(fixture.logOf(view, "view.onRenderProcessTerminated")[0]));
                tryVerify(() => fixture.requestTimes(address).length === 2, 10000);
                tryCompare(view, "loaded", true, 10000);
                verify(fixture.webView(view).renderProcessPid !== pid);
                tryVerify(() => hasBridge(view), 5000, "the bridge of the page loaded again in round " + round);
                view.destroy();
                const later = fixture.createView({
                        "name": "qor",
                        "url": fixture.page("bridge.html?later" + round)
                    });
                tryCompare(later, "loaded", true, 10000);
                tryVerify(() => hasBridge(later), 5000, "the bridge of a view created later in round " + round);
                later.destroy();
                TestSupport.clearLog();
            }
        }

        function test_renderer_lost_while_a_retry_is_pending_adds_no_reload() {
            const path = "/status/404?renderer";
            const view = fixture.createView({
                    "name": "qor",
                    "url": fixture.servers.http + path
                });
            tryVerify(() => fixture.logOf(view, "Failed loading web application").length === 1, 10000);
            const pid = fixture.webView(view).renderProcessPid;
            verify(pid > 0);
            fixture.control("kill?pid=" + pid);
            tryVerify(() => fixture.logOf(view, "view.onRenderProcessTerminated").length === 1, 10000);
            tryVerify(() => fixture.requestTimes(path).length >= 3, 10000);
            const times = fixture.requestTimes(path);
            for (let i = 1; i < times.length; ++i)
                verify(times[i] - times[i - 1] >= 1900, "reloads at " + times);
            view.destroy();
        }

        name: "VexoAppView"
        when: windowShown
    }
}
