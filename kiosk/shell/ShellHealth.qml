import QtQuick
import Application
import "log.js" as Log
import "directorendpoint.js" as DirectorEndpoint

// What the shell tells the deployer of its health: the director's address, the link's state, the
// application list and the application on screen. Each change is said once (at INFO, or as a
// warning when something is wrong), never at each retry, and sums up in one line of service
// status that `systemctl status` shows.
QtObject {
    id: health

    // Why the settings file gave no settings (the host has said it); empty when it did.
    property string settingsError
    // vexoDirectorEdgeEndpoint as the settings hold it.
    property var endpointSetting
    // How long the link waits before it tries again, in ms.
    required property int retryInterval
    readonly property string endpointProblem: DirectorEndpoint.problem(endpointSetting)
    // The address the link uses: empty when the setting is not a usable one.
    readonly property string endpoint: endpointProblem === "" ? endpointSetting : ""
    // "connecting" until the first connection or failure, then "connected", "unreachable" (never
    // connected yet) or "lost".
    property string link: "connecting"
    // What made the link go down, as the socket said it first.
    property string linkError: ""
    // When the link went down, on MonotonicClock: a step of the wall clock does not move it.
    property real downSince: 0
    // Drops of the link in a row: a drop within flapWindow ms of the last one continues the row,
    // which ends once the link has held for holdTime ms. The first drop of a row is said as a
    // loss; the link that keeps dropping goes by the log's repeat rule, in place of a loss and a
    // return at each drop.
    property int flapWindow: 60000
    property int holdTime: 60000
    property real lastDropAt: 0
    // The drops in the row, and when the first of them came.
    property int drops: 0
    property real dropsSince: 0
    property Timer holdCheck: Timer {
        interval: health.holdTime
        onTriggered: health.linkHeld()
    }
    // The names of the last application list (escaped and bounded); null before the first one.
    property var applicationNames: null
    // The wait screen is gone: the applications' views are on screen.
    property bool applicationsShown: false
    property string currentApp: ""
    // Why the current application is not on screen ("absent", "hidden"), or empty when it is.
    property string currentAppProblem: ""
    // The names warned of as current without a view, since the last list.
    property var warnedCurrentApps: []
    readonly property int maxCurrentAppWarnings: 10
    readonly property string serviceStatus: statusText()
    // The socket may report Closed before the error that closed it: the link counts as down once
    // both have come, with the error's text.
    property Timer lossCheck: Timer {
        interval: 0
        onTriggered: health.linkDown()
    }

    // A name as a line shows it, quoted (a name is the director's text).
    function shownName(name) {
        return Log.quoted(String(name));
    }

    // At start: a director address that cannot be used is said once; the link then stays idle.
    // Without settings there is none, for the reason that the host has said.
    function checkEndpoint() {
        if (endpointProblem === "" || settingsError !== "")
            return;
        const setting = endpointProblem === "it is not set" ? "" : " " + DirectorEndpoint.forLog(endpointSetting);
        const tag = "ShellHealth::health.checkEndpoint()";
        Log.write(Log.WARN, tag, "No director link: vexoDirectorEdgeEndpoint" + setting + " is not used, " + endpointProblem + "; it must be ws://host[:port][/path] or wss://host[:port][/path]");
    }

    // The link's statusChanged: connected, lost and back, each said once.
    function linkStatus(status, msg) {
        if (status === "connected") {
            lossCheck.stop();
            if (link !== "connected") {
                const after = link === "connecting" ? "" : " after " + Math.round((MonotonicClock.now() - downSince) / 1000) + " s";
                Log.write(keepsDropping() ? Log.DEBUG : Log.INFO, "ShellHealth::health.linkStatus()", (link === "lost" ? "Reconnected" : "Connected") + " to the director at " + endpoint + after);
                if (keepsDropping())
                    holdCheck.restart();
            }
            link = "connected";
            linkError = "";
        } else if ((status === "error" || status === "closed") && (link === "connected" || link === "connecting")) {
            if (status === "error" && linkError === "")
                linkError = msg;
            lossCheck.start();
        }
    }

    function linkDown() {
        if (link !== "connected" && link !== "connecting")
            return;
        if (linkError === "")
            linkError = "the connection closed";
        downSince = MonotonicClock.now();
        const wasConnected = link === "connected";
        link = wasConnected ? "lost" : "unreachable";
        if (wasConnected && linkDropped())
            return;
        const tag = "ShellHealth::health.linkDown()";
        Log.write(Log.WARN, tag, (wasConnected ? "Lost the director at " : "Cannot reach the director at ") + endpoint + ": " + boundedError() + "; trying again every " + retryInterval / 1000 + " s");
    }

    function keepsDropping() {
        return drops > 1;
    }

    // Counts a drop of the connected link in its row; returns whether the link keeps dropping,
    // which is then said here.
    function linkDropped() {
        holdCheck.stop();
        if (drops > 0 && downSince - lastDropAt < flapWindow) {
            drops += 1;
        } else {
            drops = 1;
            dropsSince = downSince;
        }
        lastDropAt = downSince;
        if (!keepsDropping())
            return false;
        const tag = "ShellHealth::health.linkDown()";
        Log.write(Log.levelOfRepeat(Log.WARN, drops), tag, "The link to the director at " + endpoint + " keeps dropping: " + dropsText() + "; the last: " + boundedError());
        return true;
    }

    function dropsText() {
        return drops + " drops in " + Math.max(1, Math.ceil((lastDropAt - dropsSince) / 60000)) + " min";
    }

    function linkHeld() {
        if (link !== "connected" || !keepsDropping())
            return;
        Log.write(Log.INFO, "ShellHealth::health.linkHeld()", "The link to the director at " + endpoint + " has held for " + Math.round(holdTime / 1000) + " s after " + dropsText());
        drops = 0;
        lastDropAt = 0;
    }

    function boundedError() {
        return Log.shortened(linkError, 160);
    }

    // The applications that became views, after each list from the director.
    function applicationsReceived(applications) {
        applicationNames = applications.map(app => shownName(app.name));
        warnedCurrentApps = [];
        Log.write(Log.INFO, "ShellHealth::health.applicationsReceived()", "Received " + countText(applicationNames.length) + (applicationNames.length > 0 ? ": " + applicationNames.join(", ") : ""));
    }

    function countText(count) {
        return count + (count === 1 ? " application" : " applications");
    }

    // The application on screen: a current application without a view shown in this cab leaves
    // the screen blank, which is said once for each name (up to a bound) and list.
    function currentAppChecked(name, problem) {
        currentApp = name;
        currentAppProblem = problem;
        if (problem === "" || warnedCurrentApps.indexOf(name) !== -1 || warnedCurrentApps.length > maxCurrentAppWarnings)
            return;
        warnedCurrentApps = warnedCurrentApps.concat([name]);
        const tag = "ShellHealth::health.currentAppChecked()";
        if (warnedCurrentApps.length > maxCurrentAppWarnings) {
            Log.write(Log.WARN, tag, "More current applications without a view are not said until the next application list");
            return;
        }
        const why = problem === "absent" ? "the application list has no such application" : "that application is not shown in this cab";
        Log.write(Log.WARN, tag, "The current application " + shownName(name) + " has no view on screen, " + why + ": the screen shows only the background");
    }

    function statusText() {
        const parts = [linkText()];
        if (applicationNames !== null)
            parts.push(countText(applicationNames.length));
        if (applicationsShown) {
            // The status names the application without the quotes of the log lines.
            const name = shownName(currentApp).slice(1, -1);
            parts.push(currentAppProblem === "" ? "showing " + name : "showing nothing (no view of " + name + ")");
        } else if (link === "connected") {
            parts.push("waiting for applications");
        }
        if (CacheSpace.full)
            parts.push("cache directory full: the pages' cache and storage are not kept");
        return parts.join(", ");
    }

    function linkText() {
        if (settingsError !== "")
            return "no director, no settings: " + settingsError;
        if (endpoint === "")
            return "no director: vexoDirectorEdgeEndpoint " + endpointProblem;
        switch (link) {
        case "connected":
            return "connected to " + endpoint;
        case "unreachable":
            return "cannot reach " + endpoint + ": " + boundedError();
        case "lost":
            return "lost " + endpoint + ": " + boundedError();
        }
        return "connecting to " + endpoint;
    }

    onServiceStatusChanged: ServiceStatus.report(serviceStatus)
    Component.onCompleted: ServiceStatus.report(serviceStatus)
}
