pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Window
import Application
import "log.js" as Log
import "applications.js" as Applications
import "directormessages.js" as DirectorMessages
import "screenstate.js" as ScreenState
import "settings.js" as Settings

Window {
    id: root

    // Context properties that the host sets before it loads this window.
    property var settings: appSettings ?? ({}) // qmllint disable unqualified
    // Why the settings file gave no settings; empty when it did.
    property string settingsError: appSettingsError ?? "" // qmllint disable unqualified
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
    // The origins of the director's last application list, kept apart from framework.applications,
    // which pages may write: the bridge and the client certificate go to these origins only.
    property var directorOrigins: []
    // The log lines that the hosted pages cause, bounded for all views together.
    readonly property PageLog pageLog: PageLog {
    }
    // Tokens refused in a row, since the last one that went to the director.
    property int refusedTokens: 0
    // Values in a row that were no brightness, since the last one that was.
    property int wrongBrightness: 0
    // Lists in a row that pages rendered and that dropped applications.
    property int droppingPageLists: 0

    function getUpdateScreenCommand() {
        return "brightness-control-set-state";
    }

    // Hands brightness, automatic adjustment and screen-enabled to the deployment's command.
    function sendScreenState(callingFunction) {
        Log.write(Log.DEBUG, callingFunction, "");
        updateScreenState.launchScriptWithArgs(ScreenState.commandArguments(framework.getBrightness(), framework.autoBrightnessAdjust, framework.screenDisabled));
    }

    // "VexoKiosk test" opens the shell as a decorated dialog window, for work on a desktop.
    function applyTestMode(args) {
        if (args.length > 1 && args[1] === "test") {
            flags = Qt.Dialog;
            height = 768;
        }
    }

    // Rebuilds the views and the menu from framework.applications; what the list drops is said at
    // dropLevel, each line ending in repeat. Returns whether the list dropped entries.
    function renderApplications(dropLevel, repeat) {
        back.deleteObjects();
        navbar.deleteObjects();
        const hosted = Applications.hosted(framework.applications, dropLevel, repeat);
        const dropped = Boolean(framework.applications) && hosted.length !== framework.applications.length;
        if (!framework.applications || dropped)
            framework.applications = hosted;
        if (hosted.length > 0) {
            gotApplicationConfig = true;
            framework.lastApp = defaultApp;
            framework.currentApp = defaultApp;
        }
        for (const app of hosted) {
            Applications.complete(app);
            back.createApp(app, app.inMenu);
            if (app.inMenu === true)
                navbar.createMenuButton(app);
        }
        return dropped;
    }

    // A list from the director: its origins, its views, and the wait screen gone once it names an
    // application.
    function receiveApplications(list) {
        directorOrigins = Applications.originsOf(list);
        framework.applications = list;
        renderApplications(Log.ERROR);
        if (gotApplicationConfig)
            canLoadClientApps = true;
        health.applicationsReceived(framework.applications);
        currentAppCheck.start();
    }

    // A change that a director message makes (see directormessages.js).
    function applyDirectorChange(change) {
        for (const name in change.shell)
            root[name] = change.shell[name];
        for (const name in change.framework)
            framework[name] = change.framework[name];
        if (change.waitSubText !== undefined)
            connecting.subText = change.waitSubText;
        if (change.applications !== undefined)
            receiveApplications(change.applications);
        if (change.signedToken !== undefined)
            framework.signedToken(change.signedToken);
    }

    // Tells the health report whether the current application has a view on screen, once the
    // applications have replaced the wait screen.
    function checkCurrentApp() {
        if (canLoadClientApps)
            health.currentAppChecked(framework.currentApp, Applications.currentAppProblem(framework.applications, framework.currentApp, root));
    }

    function toggleNightMode() {
        nightMode = !nightMode;
        framework.dayNightChanged(nightMode);
        framework.toggleDayNight();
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
        logLevel = LogThreshold.fromSetting(settings.logLevel ?? "");
        // Wrong settings are said before the threshold applies: whatever logLevel says.
        health.checkEndpoint();
        satisfier.interval = Settings.watchdogInterval(settings.watchdogIntervalMs, satisfier.interval, serviceWatchdogMs); // qmllint disable unqualified
        Log.setThreshold(logLevel);
        settingsApplied = true;
        Log.write(Log.DEBUG, tag, "canLoadClientApps: " + canLoadClientApps);
        Log.write(Log.DEBUG, tag, "loaded settings: " + Settings.forLog(settings));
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
            root.refusedTokens = DirectorMessages.tokensRefused(token, root.refusedTokens);
            if (root.refusedTokens === 0)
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
            const next = ScreenState.brightnessFrom(value, brightness, root.wrongBrightness);
            root.wrongBrightness = next.wrongInARow;
            brightness = next.brightness;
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

        // Rebuilds the views and the menu from applications, which a page may have written, and
        // may render again and again: what its lists drop goes by the log's repeat rule.
        function renderApplications() {
            const inARow = root.droppingPageLists + 1;
            const dropped = root.renderApplications(Log.levelOfRepeat(Log.ERROR, inARow), Log.repeatCount(inARow, "such lists"));
            root.droppingPageLists = dropped ? inARow : 0;
        }

        function setCurrentApp(app) {
            const tag = "main::framework.setCurrentApp()";
            Log.write(Log.DEBUG, tag, "Value: " + app);
            // At debug: a page may ask for the current application at every turn.
            if (app === currentApp) {
                Log.write(Log.DEBUG, tag, app + " is already current app");
                return;
            }
            lastApp = currentApp;
            currentApp = app;
        }

        objectName: "framework"
        onCurrentAppChanged: currentAppCheck.start()
        // A page may write the property itself: a value outside the range is brought into it, and
        // only that reaches the command.
        onBrightnessChanged: {
            if (ScreenState.isBrightness(brightness))
                root.sendScreenState("main::framework.onBrightnessChanged()");
            else
                setBrightness(brightness);
        }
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
            const texts = DirectorMessages.waitScreenTexts(status, msg, connecting);
            connecting.text = texts.text;
            connecting.subText = texts.subText;
        }
        onMessageReceived: function (type, data) {
            root.applyDirectorChange(DirectorMessages.received(type, data, {
                        "isOperatedCab": root.isOperatedCab,
                        "gotOperatedCab": root.gotOperatedCab,
                        "currentApp": framework.currentApp
                    }));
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
        settingsError: root.settingsError
        endpointSetting: root.settings.vexoDirectorEdgeEndpoint
        retryInterval: vexoDirectorClient.reconnectInterval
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
