import QtQuick
import QtTest
import KioskTest
import "qrc:/applications.js" as Applications

// The application list as plain functions: the entries that become views, what each is
// completed with, the director's origins and the current application's view. qmllint does not
// follow the "qrc:/" import: the lines that use it say so.
TestCase {
    id: testCase

    readonly property string renderTag: "main::framework.renderApplications()"

    function entry(name, url) {
        return {
            "name": name,
            "url": url === undefined ? "https://" + name + ".example/" : url
        };
    }

    function names(list) {
        return list.map(app => app.name);
    }

    function test_only_web_addresses_are_hosted_data() {
        // Each address carries a token that must not reach the log.
        return [{
                "tag": "local file",
                "url": "file:///etc/passwd?c2VjcmV0",
                "dropped": "scheme \"file\""
            }, {
                "tag": "data",
                "url": "data:text/html,<script>c2VjcmV0</script>",
                "dropped": "scheme \"data\""
            }, {
                "tag": "javascript",
                "url": "javascript:alert('c2VjcmV0')",
                "dropped": "scheme \"javascript\""
            }, {
                "tag": "resource",
                "url": "qrc:/main?c2VjcmV0",
                "dropped": "scheme \"qrc\""
            }, {
                "tag": "about",
                "url": "about:blank#c2VjcmV0",
                "dropped": "scheme \"about\""
            }, {
                "tag": "ftp",
                "url": "ftp://127.0.0.1/c2VjcmV0",
                "dropped": "scheme \"ftp\""
            }, {
                "tag": "http without a host",
                "url": "http:///pages/plain.html?c2VjcmV0",
                "dropped": "scheme \"http\""
            }, {
                "tag": "relative",
                "url": "pages/plain.html?c2VjcmV0",
                "dropped": "no scheme"
            }, {
                "tag": "empty",
                "url": "",
                "dropped": "no scheme"
            }, {
                "tag": "absent",
                "url": undefined,
                "dropped": "no scheme"
            }, {
                "tag": "scheme in capitals",
                "url": "HTTPS://app.example/?app",
                "dropped": ""
            }, {
                "tag": "http with a port",
                "url": "http://127.0.0.1:8080/app",
                "dropped": ""
            }];
    }

    function test_only_web_addresses_are_hosted(data) {
        TestSupport.clearLog();
        const app = entry("app");
        app.url = data.url;
        const hosted = Applications.hosted([entry("qor"), app, entry("dora")], 1); // qmllint disable unqualified
        compare(names(hosted), data.dropped === "" ? ["qor", "app", "dora"] : ["qor", "dora"]);
        compare(TestSupport.shellLines(renderTag), data.dropped === "" ? [] : ["E - Dropped application \"app\", not a web address: " + data.dropped]);
        verify(TestSupport.logLines().every(line => line.indexOf("c2VjcmV0") === -1), "a dropped address in the log");
    }

    // The drop lines come at the level asked for; entries that are no objects are dropped as
    // entries without an address; a name is shown quoted, and cut.
    function test_drops_at_the_level_asked_for() {
        TestSupport.clearLog();
        const hosted = Applications.hosted([null, 7, entry("qor"), entry("n".repeat(100) + "\"", "")], 4); // qmllint disable unqualified
        compare(names(hosted), ["qor"]);
        const noAddress = name => "D - Dropped application " + name + ", not a web address: no scheme";
        compare(TestSupport.shellLines(renderTag), [noAddress("\"undefined\""), noAddress("\"undefined\""), noAddress("\"" + "n".repeat(64) + "...\"")]);
    }

    function test_a_list_is_capped() {
        TestSupport.clearLog();
        const list = [];
        for (let i = 0; i < 40; ++i)
            list.push(entry("app" + i));
        compare(names(Applications.hosted(list, 1)), names(list.slice(0, 32))); // qmllint disable unqualified
        compare(TestSupport.shellLines(renderTag), ["E - Dropped 8 applications after the first 32"]);
        compare(Applications.originsOf(list).length, 32); // qmllint disable unqualified
    }

    function test_no_list_data() {
        return [{
                "tag": "empty text",
                "list": ""
            }, {
                "tag": "null",
                "list": null
            }, {
                "tag": "false",
                "list": false
            }, {
                "tag": "absent",
                "list": undefined
            }, {
                "tag": "empty list",
                "list": []
            }];
    }

    function test_no_list(data) {
        compare(Applications.hosted(data.list, 1), []); // qmllint disable unqualified
        compare(Applications.originsOf(data.list), []); // qmllint disable unqualified
    }

    function test_completed_entries_data() {
        // inMenu and the three cab fields afterwards.
        return [{
                "tag": "nothing to complete from",
                "fields": {},
                "completed": [true, true, false, false]
            }, {
                "tag": "inMenu false kept",
                "fields": {
                    "inMenu": false
                },
                "completed": [false, true, false, false]
            }, {
                "tag": "inMenu null kept",
                "fields": {
                    "inMenu": null
                },
                "completed": [null, true, false, false]
            }, {
                "tag": "operated_cab in capitals",
                "fields": {
                    "visible": "OPERATED_CAB"
                },
                "completed": [true, false, true, false]
            }, {
                "tag": "non_operated_cab",
                "fields": {
                    "visible": "non_operated_cab"
                },
                "completed": [true, false, false, true]
            }, {
                "tag": "another text",
                "fields": {
                    "visible": "depot"
                },
                "completed": [true, false, false, false]
            }];
    }

    function test_completed_entries(data) {
        const app = Object.assign(entry("app"), data.fields);
        Applications.complete(app); // qmllint disable unqualified
        compare([app.inMenu, app.alwaysVisible, app.visibleInOperatedCab, app.visibleInNonOperatedCab], data.completed);
    }

    function test_origins() {
        const list = [entry("qor", "https://qor.example/start?x=1"), entry("alarm", "http://[::1]:8080/"), entry("file", "file:///etc/passwd"), null, entry("tolva", "HTTP://Tolva.Example")];
        compare(Applications.originsOf(list), ["https://qor.example:443", "http://[::1]:8080", "http://tolva.example:80"]); // qmllint disable unqualified
    }

    function test_current_app_problem_data() {
        const cabs = {
            "before any cab message": {
                "gotOperatedCab": false,
                "isOperatedCab": false
            },
            "operated": {
                "gotOperatedCab": true,
                "isOperatedCab": true
            },
            "non-operated": {
                "gotOperatedCab": true,
                "isOperatedCab": false
            }
        };
        const tolva = {
            "name": "tolva",
            "alwaysVisible": false,
            "visibleInOperatedCab": true,
            "visibleInNonOperatedCab": false
        };
        const qor = {
            "name": "qor",
            "alwaysVisible": true
        };
        return [{
                "tag": "shown everywhere",
                "list": [qor, tolva],
                "name": "qor",
                "cab": cabs["before any cab message"],
                "problem": ""
            }, {
                "tag": "shown in its cab",
                "list": [qor, tolva],
                "name": "tolva",
                "cab": cabs["operated"],
                "problem": ""
            }, {
                "tag": "not shown in this cab",
                "list": [qor, tolva],
                "name": "tolva",
                "cab": cabs["non-operated"],
                "problem": "hidden"
            }, {
                "tag": "not shown before the cab is known",
                "list": [qor, tolva],
                "name": "tolva",
                "cab": cabs["before any cab message"],
                "problem": "hidden"
            }, {
                "tag": "not in the list",
                "list": [qor, tolva],
                "name": "dora",
                "cab": cabs["operated"],
                "problem": "absent"
            }, {
                "tag": "a page's list without objects",
                "list": [null, 3, "qor"],
                "name": "qor",
                "cab": cabs["operated"],
                "problem": "absent"
            }, {
                "tag": "a page's list that is no list",
                "list": null,
                "name": "qor",
                "cab": cabs["operated"],
                "problem": "absent"
            }];
    }

    function test_current_app_problem(data) {
        compare(Applications.currentAppProblem(data.list, data.name, data.cab), data.problem); // qmllint disable unqualified
    }

    name: "Applications"
}
