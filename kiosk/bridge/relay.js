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
    transport.onmessage = function () {};
    if (!served)
        return;
    // The page's side gets one end of a message channel when it asks, at once: a port outlives
    // whatever the page does to its document and window, document.open() included.
    const channel = new MessageChannel();
    transport.onmessage = function (message) {
        channel.port1.postMessage(message.data);
    };
    channel.port1.onmessage = function (event) {
        if (typeof event.data === "string")
            transport.send(event.data);
    };
    window.addEventListener("vexokiosk-bridge-hello", function answer() {
        window.removeEventListener("vexokiosk-bridge-hello", answer);
        window.dispatchEvent(new MessageEvent("vexokiosk-bridge-port", { ports: [channel.port2] }));
    });
})();
