// Two trivial hosted applications on 127.0.0.1 (port picked by the system), each a page in a
// colour of its own that reports to this server what happens in it: "load", "channel" (the
// page reached `window.framework`) and "signedToken" with the token its handler received.
// A press on the page's "sign" button calls window.framework.signToken("abc").
// Nothing is written to the console of the page: the kiosk logs console messages.

import http from 'node:http';

const SIGN_BUTTON = { x: 100, y: 100, width: 300, height: 200 };

function page(app, colour) {
    return `<!doctype html>
<html><head><title>${app}</title>
<style>
html, body { margin: 0; height: 100%; background: ${colour}; }
#sign { position: absolute; left: ${SIGN_BUTTON.x}px; top: ${SIGN_BUTTON.y}px;
        width: ${SIGN_BUTTON.width}px; height: ${SIGN_BUTTON.height}px;
        border: none; background: #ffcc00; }
</style></head>
<body><button id="sign">sign</button>
<script>
function report(event, value) {
    var query = "app=${app}&event=" + event;
    if (value !== undefined)
        query += "&value=" + encodeURIComponent(JSON.stringify(value));
    fetch("/report?" + query, { method: "POST" });
}
function whenChannelReady(then) {
    if (window.wc === true)
        then();
    else
        setTimeout(function () { whenChannelReady(then); }, 50);
}
window.addEventListener("load", function () { report("load"); });
whenChannelReady(function () {
    window.framework.signedToken.connect(function (token) { report("signedToken", token); });
    report("channel");
});
document.getElementById("sign").addEventListener("click", function () {
    window.framework.signToken("abc");
});
</script></body></html>`;
}

// Serves /<app> for each { app: colour } entry, as `pageOf(app, colour)` makes it (the page above
// by default), and keeps the reports { app, event, value, at } (`at`: performance.now() when the
// report arrived).
async function startHostedPages(colours, pageOf = page) {
    const seen = [];
    const server = http.createServer((request, response) => {
        const url = new URL(request.url, 'http://127.0.0.1');
        if (url.pathname === '/report') {
            const value = url.searchParams.get('value');
            const report = {
                app: url.searchParams.get('app'),
                event: url.searchParams.get('event'),
                value: value === null ? undefined : JSON.parse(value),
                at: performance.now(),
            };
            seen.push(report);
            return response.end();
        }
        const app = url.pathname.slice(1);
        if (Object.prototype.hasOwnProperty.call(colours, app)) {
            response.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8', 'Cache-Control': 'no-store' });
            return response.end(pageOf(app, colours[app]));
        }
        response.writeHead(404);
        response.end();
    });
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
    const base = `http://127.0.0.1:${server.address().port}`;
    return {
        url: (app) => `${base}/${app}`,
        seen: (app, event) => seen.filter((report) => report.app === app && report.event === event),
        stop: () => new Promise((resolve) => {
            server.closeAllConnections();
            server.close(resolve);
        }),
    };
}

export { startHostedPages, SIGN_BUTTON };
