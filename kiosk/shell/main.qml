pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Window
import Application
import "log.js" as Log
import "cabvisibility.js" as CabVisibility
import "directorendpoint.js" as DirectorEndpoint
import "webaddress.js" as WebAddress

Window {
    id: root

    // Context properties that the host sets before it loads this window.
    property var settings: appSettings ?? ({}) // qmllint disable unqualified
    property string address: ipAddress // qmllint disable unqualified
    property bool nightMode: false
    property color primaryNight: "#020b17"
    property color secondaryNight: "#555555"
    property color primaryDay: "#282828"
    property color secondaryDay: "#d1d1d1"
    property color back: nightMode ? primaryNight : primaryDay
    property color front: nightMode ? secondaryNight : secondaryDay
    property string defaultApp: "qor"
    property bool canLoadClientApps: false
    property bool gotOperatedCab: false
    property bool gotApplicationConfig: false
    property bool isOperatedCab: false
    property int logLevel: Log.DEBUG
    // The director link starts once the settings are applied, so that its lines follow logLevel.
    property bool settingsApplied: false
    readonly property int maxApplications: 32
    // The origins of the director's last application list, kept apart from framework.applications,
    // which pages may write: the bridge and the client certificate go to these origins only.
    property var directorOrigins: []
    // The most characters of a token, written as JSON, that a page has signed.
    readonly property int maxTokenLength: 65536
    // Tokens refused in a row, since the last one that went to the director.
    property int refusedTokens: 0

    // Whether the token, written as JSON, is longer than maxTokenLength. A text longer than that is
    // refused by its length alone: writing a page's 100 MB text as JSON would take another 200 MB.
    function isTooLongToken(token) {
        if (typeof token === "string" && token.length > maxTokenLength)
            return true;
        return JSON.stringify(token === undefined ? null : token).length > maxTokenLength;
    }

    function getUpdateScreenCommand() {
        return "brightness-control-set-state";
    }

    // Hands brightness, automatic adjustment and screen-enabled to the deployment's command.
    function sendScreenState(callingFunction) {
        Log.write(Log.DEBUG, callingFunction, "");
        updateScreenState.launchScriptWithArgs([String(framework.getBrightness()), framework.autoBrightnessAdjust ? "1" : "0", framework.screenDisabled ? "0" : "1"]);
    }

    function logLevelFromSetting(setting) {
        const levels = {
            "debug": Log.DEBUG,
            "info": Log.INFO,
            "warn": Log.WARN,
            "error": Log.ERROR,
            "fatal": Log.FATAL
        };
        const name = String(setting).toLowerCase();
        return levels.hasOwnProperty(name) ? levels[name] : Log.DEBUG;
    }

    // "VexoKiosk test" opens the shell as a decorated dialog window, for work on a desktop.
    function applyTestMode(args) {
        if (args.length > 1 && args[1] === "test") {
            flags = Qt.Dialog;
            height = 768;
        }
    }

    // The origins of a director's application list, of the entries that can become views.
    function originsOf(list) {
        const entries = Array.isArray(list) ? list.slice(0, maxApplications) : [];
        return entries.map(app => WebAddress.originOf(app ? app.url : undefined)).filter(origin => origin !== "");
    }

    // Of an application list, the entries that become views: web addresses only, and no more than
    // maxApplications entries; each entry dropped, and the rest of a longer list, is one ERROR line.
    function hostedApplications(list) {
        const tag = "main::framework.renderApplications()";
        if (list.length > maxApplications)
            Log.write(Log.ERROR, tag, "Dropped " + (list.length - maxApplications) + " applications after the first " + maxApplications);
        return Array.prototype.slice.call(list, 0, maxApplications).filter(app => {
                const url = app ? app.url : undefined;
                if (WebAddress.isWebAddress(url))
                    return true;
                const name = JSON.stringify(String(app ? app.name : undefined).substring(0, 64));
                Log.write(Log.ERROR, tag, "Dropped application " + name + ", not a web address: " + WebAddress.schemeForLog(url));
                return false;
            });
    }

    // Absent or 0 keeps the default; a value that the service's watchdog cannot live with is
    // refused.
    function applyWatchdogInterval(setting) {
        if (setting === undefined || setting === 0)
            return;
        if (satisfier.isUsableInterval(setting)) {
            satisfier.interval = setting;
            return;
        }
        const tag = "main::root.onCompleted()";
        const shown = JSON.stringify(setting).substring(0, 64);
        const low = satisfier.shortestInterval;
        const high = satisfier.longestInterval;
        const every = satisfier.interval;
        Log.write(Log.WARN, tag, "watchdogIntervalMs " + shown + " is not used: it must be a whole number of milliseconds from " + low + " to " + high + "; the watchdog runs every " + every + " ms");
    }

    // The settings as the log shows them: without the pass phrase, nor a director address that may
    // hold a password.
    function settingForLog(key, value) {
        if (key === "clientCertPwd")
            return undefined;
        if (key === "vexoDirectorEdgeEndpoint" && DirectorEndpoint.mayHoldPassword(value))
            return DirectorEndpoint.NOT_SHOWN;
        return value;
    }

    // Tells the health report whether the current application has a view on screen, once the
    // applications have replaced the wait screen.
    function checkCurrentApp() {
        if (!canLoadClientApps)
            return;
        const name = framework.currentApp;
        // A page may have written the list: it need not hold objects, nor be there at all.
        const app = Array.prototype.find.call(framework.applications || [], entry => entry && String(entry.name) === name);
        health.currentAppChecked(name, app === undefined ? "absent" : CabVisibility.isShown(app, root) ? "" : "hidden");
    }

    function toggleNightMode() {
        nightMode = !nightMode;
        framework.dayNightChanged(nightMode);
        framework.toggleDayNight();
    }

    // A change of cab state takes the driver to the new default application; a repeated state
    // leaves the driver's own choice alone.
    function setOperatedCab(operated) {
        Log.write(Log.DEBUG, "main::vexoDirectorClient.onMessageReceived()", "Setting operated cab: " + JSON.stringify(operated) + ", current root.isOperatedCab: " + isOperatedCab);
        const changed = isOperatedCab !== operated;
        isOperatedCab = Boolean(operated);
        defaultApp = isOperatedCab ? "tolva" : "qor";
        if (framework.currentApp !== defaultApp && (!gotOperatedCab || changed)) {
            framework.lastApp = defaultApp;
            framework.currentApp = defaultApp;
        }
        gotOperatedCab = true;
        connecting.subText = "Wacht op geconfigureerde applicaties";
    }

    x: 0
    y: 0
    width: 1024
    height: 768
    visible: true
    flags: settings.windowed === true ? Qt.Window : Qt.Window | Qt.FramelessWindowHint

    onCanLoadClientAppsChanged: currentAppCheck.start()
    onGotOperatedCabChanged: currentAppCheck.start()
    onIsOperatedCabChanged: currentAppCheck.start()

    Component.onCompleted: {
        const tag = "main::root.onCompleted()";
        const args = Qt.application.arguments;
        Log.write(Log.DEBUG, tag, "args: " + args.join(","));
        Log.write(Log.DEBUG, tag, "got VEXO address: " + address);
        if (settings.logLevel)
            logLevel = logLevelFromSetting(settings.logLevel);
        // Wrong settings are said before the threshold applies: whatever logLevel says.
        health.checkEndpoint();
        applyWatchdogInterval(settings.watchdogIntervalMs);
        Log.setThreshold(logLevel);
        settingsApplied = true;
        Log.write(Log.DEBUG, tag, "canLoadClientApps: " + canLoadClientApps);
        Log.write(Log.DEBUG, tag, "loaded settings: " + JSON.stringify(settings, root.settingForLog));
        applyTestMode(args);
    }

    FontLoader {
        id: faSolid

        source: "qrc:/fa-solid-900.ttf"
    }

    FontLoader {
        id: oznaSans

        source: "qrc:/OZNASANS__.TTF"
    }

    FontLoader {
        id: oznaSansBold

        source: "qrc:/OZNASANBOL.TTF"
    }

    QtObject {
        id: framework

        property string currentApp: "qor"
        property string lastApp: "qor"
        property bool showMenu: false
        property bool autoBrightnessAdjust: true
        property int brightness: 100
        property bool screenDisabled: false
        property var tolvaCredentials: ({})
        property string movementNumber: ""
        property string rollingStockNumber: ""
        property var applications: ({})

        signal signedToken(var signedToken)
        signal toggleDayNight
        signal dayNightChanged(bool value)
        signal lightSensorChanged(var value)

        function signToken(token) {
            if (root.isTooLongToken(token)) {
                root.refusedTokens += 1;
                const level = Log.levelOfRepeat(Log.WARN, root.refusedTokens);
                Log.write(level, "main::framework.signToken()", "Refused a token longer than " + root.maxTokenLength + " characters" + Log.repeatCount(root.refusedTokens, "refused tokens"));
                return;
            }
            root.refusedTokens = 0;
            vexoDirectorClient.sendMessage("signToken", token);
        }

        function showMe(app) {
            setCurrentApp(app);
        }

        function hide() {
            setCurrentApp(lastApp);
        }

        function setBrightness(value) {
            Log.write(Log.DEBUG, "main::framework.setBrightness()", "Value: " + value);
            brightness = value;
        }

        function getBrightness() {
            Log.write(Log.DEBUG, "main::framework.getBrightness()", "Return: " + brightness);
            return brightness;
        }

        function disableScreen() {
            screenDisabled = true;
        }

        function enableScreen() {
            screenDisabled = false;
        }

        // A page that passes a function gets the flag through it: the web channel takes a
        // function argument as the result callback.
        function getDayNight() {
            return root.nightMode;
        }

        // Completes every entry with inMenu and the three cab visibility fields, then files it
        // behind or in front of the MENU button and, when it belongs in the menu, into the menu.
        function renderApplications() {
            back.deleteObjects();
            navbar.deleteObjects();
            if (!applications)
                applications = [];
            const hosted = root.hostedApplications(applications);
            if (hosted.length !== applications.length)
                applications = hosted;
            if (applications.length > 0) {
                root.gotApplicationConfig = true;
                lastApp = root.defaultApp;
                currentApp = root.defaultApp;
            }
            for (let i = 0; i < applications.length; ++i) {
                const app = applications[i];
                if (!app.hasOwnProperty("inMenu"))
                    app.inMenu = true;
                CabVisibility.deriveFields(app);
                back.createApp(app, app.inMenu);
                if (app.inMenu === true)
                    navbar.createMenuButton(app);
            }
        }

        function setCurrentApp(app) {
            const tag = "main::framework.setCurrentApp()";
            Log.write(Log.DEBUG, tag, "Value: " + app);
            if (app === currentApp) {
                Log.write(Log.INFO, tag, app + " is already current app");
                return;
            }
            lastApp = currentApp;
            currentApp = app;
        }

        objectName: "framework"
        onCurrentAppChanged: currentAppCheck.start()
        onBrightnessChanged: root.sendScreenState("main::framework.onBrightnessChanged()")
        onScreenDisabledChanged: root.sendScreenState("main::framework.onScreenDisabledChanged()")
        onAutoBrightnessAdjustChanged: root.sendScreenState("main::framework.onAutoBrightnessAdjustChanged()")
    }

    AppLaunch {
        id: updateScreenState

        appName: root.getUpdateScreenCommand()
    }

    SocketIOClient {
        id: vexoDirectorClient

        objectName: "vexoDirectorClient"
        url: root.settingsApplied ? health.endpoint : ""
        address: root.address
        addressCommand: "get-ip-address"
        onStatusChanged: function (status, msg) {
            health.linkStatus(status, msg);
            switch (status) {
            case "error":
                connecting.text = "Verbinden is mislukt";
                // The later match wins: a 502 beside a 403 is reported as the 502.
                let subText = "Onbekende fout";
                if (msg.includes("403"))
                    subText = "Verboden toegang";
                if (msg.includes("404"))
                    subText = "Kan server niet vinden";
                if (msg.includes("502"))
                    subText = "Server kan componenten niet bereiken";
                connecting.subText = subText;
                break;
            case "connecting":
                connecting.text = "Aan het verbinden...";
                if (msg === "opening socket")
                    connecting.subText = "Transport laag aan het initializeren";
                else if (msg === "initiating handshake")
                    connecting.subText = "Gesprek aan het starten";
                break;
            case "connected":
                connecting.text = "Verbonden";
                connecting.subText = "Wacht op applicatie config";
                break;
            }
        }
        onMessageReceived: function (type, data) {
            const tag = "main::vexoDirectorClient.onMessageReceived()";
            // A signed token never reaches the log.
            Log.write(Log.DEBUG, tag, "Type: " + type + " Data: " + (type === "signedToken" ? "" : data));
            switch (type) {
            case "applications":
                Log.write(Log.DEBUG, tag, "Loading applications: " + data);
                root.directorOrigins = root.originsOf(data);
                framework.applications = data;
                framework.renderApplications();
                if (root.gotApplicationConfig)
                    root.canLoadClientApps = true;
                health.applicationsReceived(framework.applications);
                currentAppCheck.start();
                break;
            case "operatedCab":
                root.setOperatedCab(data);
                break;
            case "signedToken":
                Log.write(Log.DEBUG, tag, "Got signedToken: ");
                // Empty text, false, 0 and null carry no token.
                if (data)
                    framework.signedToken(data);
                break;
            case "movementNumber":
                Log.write(Log.DEBUG, tag, "Setting movementNumber: " + JSON.stringify(data));
                framework.movementNumber = data;
                break;
            case "rollingStockUnitNumber":
                Log.write(Log.DEBUG, tag, "Setting rollingStockNumber: " + JSON.stringify(data));
                framework.rollingStockNumber = data;
                break;
            }
        }
    }

    // The current application is checked once the change that moved it has come to its end (a
    // new list, a new cab state): until then it may lack its view for a moment.
    Timer {
        id: currentAppCheck

        interval: 0
        onTriggered: root.checkCurrentApp()
    }

    ShellHealth {
        id: health

        objectName: "health"
        endpointSetting: root.settings.vexoDirectorEdgeEndpoint
        applicationsShown: root.canLoadClientApps
    }

    WatchdogSatisfier {
        id: satisfier

        objectName: "satisfier"
        interval: 5000
    }

    Rectangle {
        id: back

        function createApp(app, behindMenu) {
            (behindMenu === true ? appsBehindMenuList : appsInFrontMenuList).append(app);
        }

        function deleteObjects() {
            appsBehindMenuList.clear();
            appsInFrontMenuList.clear();
        }

        anchors.fill: parent
        color: root.back

        Component {
            id: appView

            VexoAppView {
                required property var model

                name: model.name
                alwaysVisible: model.alwaysVisible
                visibleInOperatedCab: model.visibleInOperatedCab
                visibleInNonOperatedCab: model.visibleInNonOperatedCab
                sharedObject: framework
                url: model.url
                cachePath: root.settings.cachePath ?? "/tmp/"
                enabled: root.canLoadClientApps
            }
        }

        ListModel {
            id: appsBehindMenuList

            // Entries come from the director as they are: a field may differ in type between
            // entries (of both lists).
            dynamicRoles: true
        }

        Repeater {
            objectName: "appsBehindMenu"
            model: appsBehindMenuList
            delegate: appView
        }

        // Not drawn while the wait screen covers it (it still takes presses through it): a cold
        // start's first frame then compiles one shader fewer.
        MenuOpenButton {
            objectName: "menuOpenButton"
            opacity: connecting.visible ? 0 : 1
        }

        ListModel {
            id: appsInFrontMenuList

            dynamicRoles: true
        }

        Repeater {
            objectName: "appsInFrontMenu"
            model: appsInFrontMenuList
            delegate: appView
        }
    }

    Menu {
        id: navbar

        objectName: "navbar"
        anchors.fill: parent
        visible: framework.showMenu
        onReleased: framework.showMenu = !framework.showMenu
    }

    WaitMessage {
        id: connecting

        objectName: "connecting"
        anchors.fill: parent
        color: root.front
        visible: !root.canLoadClientApps
    }

    GlyphButton {
        id: screenDisableButton

        objectName: "screenDisableButton"
        x: root.width - (61 + 200)
        y: root.height - 61
        width: 61
        height: 61
        text: "\uf011"
        onTriggered: framework.disableScreen()
    }

    GlyphButton {
        id: dayNightButton

        objectName: "dayNightButton"
        x: root.width - 61
        y: root.height - 61
        width: 61
        height: 61
        text: "\uf042"
        rotation: root.nightMode ? 45 : 225
        onTriggered: root.toggleNightMode()
    }

    // The screen comes on at the press; the overlay keeps that press until its release, so that
    // neither reaches anything below.
    MouseArea {
        objectName: "screenOffOverlay"
        anchors.fill: parent
        visible: framework.screenDisabled || pressed
        onPressed: framework.enableScreen()

        Rectangle {
            anchors.fill: parent
            color: root.back
            visible: framework.screenDisabled
        }
    }
}
