pragma ComponentBehavior: Bound
import QtQuick
import QtWebEngine
import QtWebChannel
import Application
import "log.js" as Log
import "webaddress.js" as WebAddress
import "appprofile.js" as AppProfile
import "cabvisibility.js" as CabVisibility

// One hosted web application. Every view stays loaded; only the current application's view
// lies inside the window, the others wait one pixel beyond its right edge.
Item {
    id: appView

    property var sharedObject: null
    property string name: "untitled"
    property string url: ""
    property string cachePath: "/tmp/"
    property bool loaded: false
    // The view's web engine page, replaced by a new one when its renderer is lost.
    property WebEngineView webView: null
    property bool alwaysVisible: true
    property bool visibleInOperatedCab: true
    property bool visibleInNonOperatedCab: true
    // Loads in a row that failed, and whether the application's load has been said since.
    property int failedLoads: 0
    property bool loadSaid: false
    // Certificates refused in a row with the same error, and that error.
    property int refusedCertificates: 0
    property string lastCertificateError: ""
    // Whether the page's renderer died since the page was last (re)built.
    property bool rendererLost: false
    // The bridge belongs to the origin of the application's address, and only when the director
    // listed that origin.
    readonly property string origin: WebAddress.originOf(url)
    readonly property bool listed: listedByTheDirector(origin)
    // The origin of the document shown, as its address tells.
    property string shownOrigin: ""

    function tag(handler) {
        return "VexoAppView::" + name + ": " + handler;
    }

    function showCannotLoad(subText) {
        loadingScreen.text = "Kan " + name + " applicatie niet laden.";
        loadingScreen.subText = subText;
    }

    // Whether the director's own application list holds the origin: the shell window's
    // directorOrigins, by its id root.
    function listedByTheDirector(origin) {
        return root.directorOrigins.indexOf(origin) !== -1; // qmllint disable unqualified
    }

    // Whether the server is the director's own host and port, from the shell window's settings by
    // its id root. The link presents the panel's client certificate there itself: a page that
    // reached it through the engine with that certificate could speak as the panel.
    function isTheDirector(server) {
        return server === WebAddress.originOfWebSocket(root.settings.vexoDirectorEdgeEndpoint); // qmllint disable unqualified
    }

    // A navigation that never commits (an answer without content, a download, an address handed to
    // no program) ends aborted while the document it started from is still shown: nothing failed,
    // whether that document had loaded or not.
    function leftThePageAsItWas(loadingInfo) {
        const aborted = -3;
        return loadingInfo.errorCode === aborted && WebAddress.isWebAddress(webView.url) && String(loadingInfo.url) !== String(webView.url);
    }

    // A failing load is retried every 2000 ms for as long as it fails.
    function sayFailedLoad(address, errorCode) {
        failedLoads += 1;
        const level = Log.levelOfRepeat(Log.ERROR, failedLoads);
        viewLog.write(level, tag("Failed loading web application"), "Message: " + address + " failed with " + errorCode + Log.repeatCount(failedLoads, "failed loads"));
    }

    // A refused certificate comes back with every retry; another error starts a count of its own.
    function sayRefusedCertificate(error) {
        const text = "Certificate Error: " + error.type + " Description: " + error.description;
        refusedCertificates = text === lastCertificateError ? refusedCertificates + 1 : 1;
        lastCertificateError = text;
        viewLog.write(Log.levelOfRepeat(Log.ERROR, refusedCertificates), tag("view.onCertificateError"), text + Log.repeatCount(refusedCertificates, "refused certificates"));
    }

    // The application's first load, and its first after failures, are said at INFO.
    function sayLoaded() {
        refusedCertificates = 0;
        lastCertificateError = "";
        if (loadSaid && failedLoads === 0)
            return;
        viewLog.write(Log.INFO, tag("view.onLoadingChanged"), "Loaded" + (failedLoads > 0 ? " after " + failedLoads + " failed loads" : ""));
        loadSaid = true;
        failedLoads = 0;
    }

    // A page whose renderer died is not loaded again in the same web engine page: the engine would
    // leave the bridge script bound to the dead frame, and a page of a view created later could be
    // left without it. A new page starts from the application's address.
    function rebuildWebView() {
        rendererLost = false;
        webView.destroy();
        createWebView();
    }

    // A listed application's page that goes to another origin runs on there without the bridge.
    function showOrigin(shown) {
        if (shown === shownOrigin)
            return;
        shownOrigin = shown;
        if (listed && shown !== "" && shown !== origin)
            viewLog.write(Log.WARN, tag("view.onUrlChanged"), "No bridge for the foreign origin " + shown);
    }

    function createWebView() {
        webView = webViewComponent.createObject(appView);
    }

    // One reload per 2000 ms at most: a failure while a retry is pending changes nothing.
    function scheduleRetry() {
        if (!retryTimer.running)
            retryTimer.start();
    }

    x: sharedObject && sharedObject.currentApp === name ? 0 : 1025
    y: 0
    width: 1024
    height: 768
    enabled: false
    // The shell window's cab state and colours come by its id root: a view works only inside the
    // shell window (or a stand-in with the same names).
    visible: CabVisibility.isShown(appView, root) // qmllint disable unqualified

    Component.onCompleted: {
        if (!listed)
            viewLog.write(Log.WARN, tag("Component.onCompleted"), "No bridge and no client certificate for " + origin + ", an origin that the director did not list");
        if (sharedObject)
            channel.registerObject("framework", sharedObject);
        createWebView();
    }

    Timer {
        id: retryTimer

        interval: 2000
        repeat: false
        onTriggered: {
            appView.loaded = false;
            if (appView.rendererLost)
                appView.rebuildWebView();
            else
                appView.webView.reload();
        }
    }

    WebChannel {
        id: channel
    }

    // The view's lines, bounded with those of all pages by the shell window's page log, by its
    // id root.
    QtObject {
        id: viewLog

        function write(level, tag, message) {
            root.pageLog.write(level, tag, message, appView.name); // qmllint disable unqualified
        }
    }

    Component {
        id: webViewComponent

        WebEngineView {
            id: view

            anchors.fill: parent
            enabled: appView.enabled && appView.visible
            settings.errorPageEnabled: false
            // Local files and other programs stay out of a page's reach.
            settings.localContentCanAccessFileUrls: false
            settings.localContentCanAccessRemoteUrls: false
            settings.unknownUrlSchemePolicy: WebEngineSettings.DisallowUnknownUrlSchemes

            Component.onCompleted: {
                profile = AppProfile.forCachePath(appView.cachePath);
                // The channel and the world of its transport stay for the page's life: the engine
                // does not survive a channel set and cleared while navigations are in flight. The
                // bridge's relay gives the transport to documents of the application's origin only.
                webChannelWorld = WebEngineScript.ApplicationWorld;
                webChannel = appView.listed ? channel : null;
                // The relay's three scripts run in this order at the creation of each main-frame
                // document, before the page's own; the origin, written as JSON, is a string literal
                // whatever the address held. Qt reads the sub-frame flag of a script given as an
                // object under "runOnSubframes".
                userScripts.collection = [{
                        "name": "application origin",
                        "sourceCode": "var applicationOrigin = " + JSON.stringify(appView.origin) + ";",
                        "injectionPoint": WebEngineScript.DocumentCreation,
                        "worldId": WebEngineScript.ApplicationWorld,
                        "runOnSubframes": false
                    }, {
                        "name": "bridge relay",
                        "sourceUrl": "qrc:///bridge-relay",
                        "injectionPoint": WebEngineScript.DocumentCreation,
                        "worldId": WebEngineScript.ApplicationWorld,
                        "runOnSubframes": false
                    }, {
                        "name": "bridge page transport",
                        "sourceUrl": "qrc:///bridge-page-transport",
                        "injectionPoint": WebEngineScript.DocumentCreation,
                        "worldId": WebEngineScript.MainWorld,
                        "runOnSubframes": false
                    }, {
                        "name": "framework",
                        "sourceUrl": "qrc:///framework",
                        "injectionPoint": WebEngineScript.DocumentReady,
                        "worldId": WebEngineScript.MainWorld,
                        "runOnSubframes": true
                    }];
                url = appView.url;
            }

            // While the view is being created its address is still empty: nothing to reopen yet.
            // A page without its renderer is rebuilt by the pending retry.
            onEnabledChanged: {
                if (enabled || String(url) === "" || appView.rendererLost)
                    return;
                Log.write(Log.DEBUG, appView.tag("view.onEnabledChanged"), "Reopening");
                url = "";
                url = appView.url;
            }

            onUrlChanged: {
                Log.write(Log.DEBUG, appView.tag("view.onUrlChanged"), "url: " + url);
                appView.showOrigin(WebAddress.originOf(url));
            }

            // The application's documents come from web addresses only.
            onNavigationRequested: function (request) {
                if (!request.isMainFrame)
                    return;
                if (!WebAddress.isWebAddress(request.url)) {
                    viewLog.write(Log.WARN, appView.tag("view.onNavigationRequested"), "Refused an address with " + WebAddress.schemeForLog(request.url));
                    request.reject();
                }
            }

            onLoadingChanged: function (loadingInfo) {
                Log.write(Log.DEBUG, appView.tag("Loading changed"), "status: " + loadingInfo.status + " errorCode: " + loadingInfo.errorCode);
                const notFound = loadingInfo.errorCode === 404 || loadingInfo.errorCode === 502;
                if (loadingInfo.status === WebEngineView.LoadStartedStatus) {
                    loadingScreen.text = "Applicatie " + appView.name + " aan het laden ...";
                    loadingScreen.subText = "";
                } else if (appView.leftThePageAsItWas(loadingInfo)) {
                    // Started while its document was still loading, it ends the engine's load: the
                    // engine says no more of the document, which is shown.
                    if (!appView.loaded && !loading) {
                        appView.loaded = true;
                        appView.sayLoaded();
                    }
                } else if (loadingInfo.status === WebEngineView.LoadStoppedStatus || loadingInfo.status === WebEngineView.LoadFailedStatus || notFound) {
                    if (notFound)
                        appView.showCannotLoad("Applicatie niet gevonden");
                    appView.sayFailedLoad(url, loadingInfo.errorCode);
                    appView.scheduleRetry();
                } else {
                    appView.loaded = true;
                    appView.sayLoaded();
                }
            }

            // A renderer that dies leaves a blank page: a new page loads it on the retry path.
            onRenderProcessTerminated: function (terminationStatus, exitCode) {
                if (terminationStatus === WebEngineView.NormalTerminationStatus)
                    return;
                viewLog.write(Log.ERROR, appView.tag("view.onRenderProcessTerminated"), "status: " + terminationStatus + " exitCode: " + exitCode);
                appView.rendererLost = true;
                appView.scheduleRetry();
            }

            onCertificateError: function (error) {
                // The engine knows only its own roots; the kiosk's CA certificates count as well.
                if (HostedTls.isTrustedChain(error)) {
                    error.acceptCertificate();
                    return;
                }
                appView.sayRefusedCertificate(error);
                appView.showCannotLoad("Certificaat fout");
                error.rejectCertificate();
            }

            onJavaScriptDialogRequested: function (request) {
                viewLog.write(Log.DEBUG, appView.tag("view.onJavaScriptDialogRequested"), "Message: " + request.message);
                request.accepted = true;
                request.dialogAccept();
            }

            onJavaScriptConsoleMessage: function (level, message, lineNumber, sourceID) {
                const levels = {
                    [WebEngineView.InfoMessageLevel]: Log.INFO,
                    [WebEngineView.WarningMessageLevel]: Log.WARN,
                    [WebEngineView.ErrorMessageLevel]: Log.ERROR
                };
                viewLog.write(levels[level] ?? Log.DEBUG, appView.tag("view.onJavaScriptConsoleMessage"), "LineNumber: " + lineNumber + " Message: " + message);
            }

            onSelectClientCertificate: function (selection) {
                const tag = appView.tag("view.onSelectClientCertificate");
                Log.write(Log.DEBUG, tag, "Select certs:");
                for (let i = 0; i < selection.certificates.length; ++i)
                    Log.write(Log.DEBUG, tag, selection.certificates[i].subject);
                // The panel's identity goes only to the servers of the director's applications, asked
                // for by any document or frame, and never to the director's own. The engine keeps
                // the answer for that server.
                const server = WebAddress.originOf("https:" + selection.host);
                const offered = selection.certificates.length > 0;
                const director = appView.isTheDirector(server);
                if (offered && !director && appView.listedByTheDirector(server)) {
                    selection.select(0);
                    return;
                }
                if (offered && director)
                    viewLog.write(Log.WARN, tag, "No client certificate for " + server + ", the director's own host and port");
                else if (offered)
                    viewLog.write(Log.WARN, tag, "No client certificate for " + server + ", not a server of the director's applications");
                selection.selectNone();
            }

            onContextMenuRequested: function (request) {
                request.accepted = true;
            }
        }
    }

    WaitMessage {
        id: loadingScreen

        anchors.fill: parent
        // Above the web view, which is created after it.
        z: 1
        color: root.front // qmllint disable unqualified
        visible: !appView.loaded
        text: "Viewer aan het initializeren ..."
        subText: ""
    }
}
