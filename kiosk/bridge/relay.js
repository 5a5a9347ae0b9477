// The bridge's relay, run at the creation of every main-frame document of a view in the kiosk's
// own script world, which the page cannot reach and where the web view puts its web channel's
// transport. It hands the transport on to the page (page-transport.js) only in a document of the
// application's origin, applicationOrigin, which the view defines in the same world before this
// script. The document's own origin decides, as the engine knows it: a page that moves to another
// origin, or that the shell shows while a navigation is still in flight, cannot make its
// document pass for the application's. In any other document the shell's messages are dropped
// here.
(function () {
    if (typeof qt !== "object" || !qt || !qt.webChannelTransport)
        return;
    const transport = qt.webChannelTransport;
    const served = typeof applicationOrigin === "string" && location.origin === applicationOrigin;
    // A transport without a receiver has the engine write a warning for every message.
    transport.onmessage = served ? function (message) {
        document.dispatchEvent(new CustomEvent("vexokiosk-bridge-to-page", { detail: message.data }));
    } : function () {};
    if (!served)
        return;
    document.addEventListener("vexokiosk-bridge-hello", function (event) {
        event.preventDefault();
    });
    document.addEventListener("vexokiosk-bridge-to-shell", function (event) {
        if (typeof event.detail === "string")
            transport.send(event.detail);
    });
})();
