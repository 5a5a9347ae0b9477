// The page's side of the bridge's relay (relay.js), run right after it at the creation of every
// main-frame document, in the page's own world: qt.webChannelTransport for the bridge's web
// channel client, over the port that the relay hands over when asked. A document that the relay
// does not serve gets no port, and no qt at all, as a page that no view hosts.
(function () {
    let port = null;
    const take = function (event) {
        port = event.ports[0] || null;
    };
    window.addEventListener("vexokiosk-bridge-port", take);
    window.dispatchEvent(new Event("vexokiosk-bridge-hello"));
    window.removeEventListener("vexokiosk-bridge-port", take);
    if (!port)
        return;
    const transport = {
        onmessage: null,
        send: function (message) {
            port.postMessage(String(message));
        }
    };
    port.onmessage = function (event) {
        if (typeof transport.onmessage === "function")
            transport.onmessage({ data: event.data });
    };
    window.qt = { webChannelTransport: transport };
})();
