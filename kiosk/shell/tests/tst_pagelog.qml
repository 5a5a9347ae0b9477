import QtQuick
import QtTest
import KioskTest
import "qrc:/"
import "qrc:/log.js" as Log

// The page log's bound, without a web view: each application's 20 lines and all applications'
// 40 in a window (here of 200 ms), the count of the lines dropped when the window ends, and what
// passes as it comes.
TestCase {
    id: testCase

    property var pageLog: null

    // Writes count lines of the application at the level.
    function writeLines(application, count, level) {
        for (let i = 0; i < count; ++i)
            pageLog.write(level ?? Log.INFO, "VexoAppView::" + application + ": test", "line " + i, application);
    }

    function writtenOf(application) {
        return TestSupport.shellLines("VexoAppView::" + application + ": test").length;
    }

    function droppedLines() {
        return TestSupport.shellLines("PageLog::");
    }

    function init() {
        pageLog = createTemporaryObject(pageLogComponent, testCase, {
                "interval": 200
            });
        TestSupport.clearLog();
    }

    function cleanup() {
        Log.setThreshold(undefined); // qmllint disable unqualified
    }

    // A name is only a name: those of the object model bound their lines as any other.
    function test_one_application_data() {
        return [{
                "tag": "qor"
            }, {
                "tag": "__proto__"
            }, {
                "tag": "constructor"
            }];
    }

    function test_one_application(data) {
        writeLines(data.tag, 30);
        compare(writtenOf(data.tag), 20);
        compare(droppedLines(), []);
        tryVerify(() => droppedLines().length === 1, 2000);
        compare(droppedLines(), ["W - Dropped 10 lines of pages in 200 ms: " + data.tag + " 10"]);
        writeLines(data.tag, 1);
        compare(writtenOf(data.tag), 21, "a new window, a new bound");
        tryVerify(() => !pageLog.running, 2000);
        compare(droppedLines().length, 1);
    }

    function test_all_applications_together() {
        writeLines("qor", 25);
        writeLines("tolva", 30);
        writeLines("third", 15);
        compare([writtenOf("qor"), writtenOf("tolva"), writtenOf("third")], [20, 20, 0]);
        tryVerify(() => droppedLines().length === 1, 2000);
        compare(droppedLines(), ["W - Dropped 30 lines of pages in 200 ms: third 15, tolva 10, qor 5"]);
    }

    function test_lines_that_pass_as_they_come() {
        writeLines("qor", 100, Log.DEBUG); // qmllint disable unqualified
        compare(writtenOf("qor"), 100, "debug lines");
        Log.setThreshold(Log.WARN);
        writeLines("qor", 100, Log.INFO);
        writeLines("qor", 20, Log.WARN);
        compare(writtenOf("qor"), 120, "lines that the threshold leaves out cost nothing");
        wait(400);
        compare(droppedLines(), []);
    }

    name: "PageLog"

    Component {
        id: pageLogComponent

        PageLog {
        }
    }
}
