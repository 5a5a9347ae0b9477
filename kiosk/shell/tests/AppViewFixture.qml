import QtQuick
import QtQuick.Window
import KioskTest
import "qrc:/"
import "qrc:/webaddress.js" as WebAddress

// Stands in for the shell window around hosted views in the tests: the names a view reads
// (root.front, root.gotOperatedCab, root.isOperatedCab, root.pageLog, root.settings,
// root.directorOrigins: here the page server's own two origins), the shell's own framework object
// from a shell window of its own, and the test pages, served on 127.0.0.1 by page-server.js.
Item {
    id: root

    property color front: "#d1d1d1"
    property color back: "#282828"
    property bool gotOperatedCab: false
    property bool isOperatedCab: false
    readonly property var servers: TestSupport.startPageServer()
    // The web profile's folder of the views, empty at first.
    readonly property string cache: TestSupport.newCacheDirectory()
    // The shell window and its framework object, of types the bundle defines; every line written.
    readonly property var shell: Qt.createComponent("qrc:/main").createObject(null, {
            "settings": {
                "logLevel": "debug",
                "cachePath": cache
            }
        })
    readonly property var directorOrigins: [WebAddress.originOf(servers.http), WebAddress.originOf(servers.https)] // qmllint disable unqualified
    property var framework: null
    // The shell window's settings: here without a director.
    readonly property var settings: ({})
    // The views' page log, a fresh one for each test (startPageLog()): the lines of one test leave
    // the next its whole bound.
    property var pageLog: pageLogComponent.createObject(root)

    function childWhere(children, test) {
        return Array.from(children).find(test);
    }

    function page(name) {
        return servers.http + "/pages/" + name;
    }

    function startPageLog() {
        pageLog.destroy();
        pageLog = pageLogComponent.createObject(root);
    }

    // A view as the shell creates one, enabled, sharing the test's cache directory.
    function createView(properties) {
        return viewComponent.createObject(root, Object.assign({
                    "sharedObject": framework,
                    "cachePath": cache,
                    "enabled": true
                }, properties));
    }

    // Commands to the page server: "open" (the closed port), "kill?pid=<pid>".
    function control(command) {
        const request = new XMLHttpRequest(); // qmllint disable unqualified
        request.open("POST", servers.http + "/control/" + command);
        request.send();
    }

    // The requests the page server has answered for a path and query, as times in ms.
    function requestTimes(pathAndQuery) {
        return TestSupport.readFile(servers.log).split("\n").map(line => line.split(" ")).filter(fields => fields[1] === pathAndQuery).map(fields => Number(fields[0]));
    }

    // The web view and the loading screen inside a view.
    function webView(appView) {
        return appView.webView;
    }

    function loadingScreen(appView) {
        return childWhere(appView.children, child => child.subText !== undefined);
    }

    // The view's log lines of one handler, each from its level letter on ("E - Message: ...").
    function logOf(appView, handler) {
        return TestSupport.shellLines("VexoAppView::" + appView.name + ": " + handler);
    }

    width: 1024
    height: 768
    Component.onCompleted: framework = childWhere(shell.data, child => child.objectName === "framework")

    Component {
        id: pageLogComponent

        PageLog {
        }
    }

    Component {
        id: viewComponent

        VexoAppView {
        }
    }
}
