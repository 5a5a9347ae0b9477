// The page's side of the bridge's relay (relay.js), run right after it at the creation of every
// main-frame document, in the page's own world: qt.webChannelTransport for the bridge's web
// channel client, which passes each message through events of the document. A document that the
// relay does not serve gets no qt at all, as a page that no view hosts.
(function () {
    const hello = new CustomEvent("vexokiosk-bridge-hello", { cancelable: true });
    if (document.dispatchEvent(hello))
        return;
    const transport = {
        onmessage: null,
        send: function (message) {
            document.dispatchEvent(new CustomEvent("vexokiosk-bridge-to-shell", { detail: String(message) }));
        }
    };
    document.addEventListener("vexokiosk-bridge-to-page", function (event) {
        if (typeof transport.onmessage === "function")
            transport.onmessage({ data: event.detail });
    });
    window.qt = { webChannelTransport: transport };
})();
