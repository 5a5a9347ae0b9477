// A hosted page that keeps a counter in localStorage: at load it reports the value stored
// ("stored"), then every 100 ms it adds one, stores it and reports it ("wrote"). Served at
// /counter by startCounterPage(); `stored()` and `lastWritten()` read the reports.

import http from 'node:http';

const WRITE_MS = 100;

const PAGE = `<!doctype html>
<html><head><title>counter</title></head>
<body style="margin:0;height:100%;background:#1f5fbf"><script>
var counter = Number(localStorage.getItem("counter") || 0);
function report(event, value) {
    fetch("/report?event=" + event + "&value=" + value, { method: "POST" });
}
report("stored", counter);
setInterval(function () {
    counter += 1;
    localStorage.setItem("counter", String(counter));
    report("wrote", counter);
}, ${WRITE_MS});
</script></body></html>`;

async function startCounterPage() {
    const reports = [];
    const server = http.createServer((request, response) => {
        const url = new URL(request.url, 'http://127.0.0.1');
        if (url.pathname === '/report') {
            reports.push({ event: url.searchParams.get('event'), value: Number(url.searchParams.get('value')) });
            return response.end();
        }
        const headers = { 'Content-Type': 'text/html; charset=utf-8', 'Cache-Control': 'no-store' };
        response.writeHead(url.pathname === '/counter' ? 200 : 404, headers);
        response.end(url.pathname === '/counter' ? PAGE : '');
    });
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
    const values = (event) => reports.filter((report) => report.event === event).map((report) => report.value);
    return {
        port: server.address().port,
        url: `http://127.0.0.1:${server.address().port}/counter`,
        // The values found at each load, and the last value written, or undefined.
        stored: () => values('stored'),
        lastWritten: () => values('wrote').at(-1),
        stop: () => new Promise((resolve) => {
            server.closeAllConnections();
            server.close(resolve);
        }),
    };
}

export { startCounterPage, WRITE_MS };
