// What the panel's kiosk meets in the booted system test, run inside the container as the unit
// system-test-peers.service: the real test director and one hosted application, both on
// 127.0.0.1 at fixed ports (the container has a network of its own), so that the director's
// address that the test writes into the kiosk's settings holds over restarts and reboots.
//
// - The director sends the application list to every kiosk that connects.
// - The application "qor" fills the screen in one colour, reports to this server what happens
//   in it ("load", "channel" once it reached `framework`, "brightness" once it set one) and asks
//   this server every 200 ms for the brightness it is to set: the number in the file
//   <folder>/wanted-brightness. It then switches automatic adjustment off and calls the bridge's
//   setBrightness, so that the kiosk runs the real brightness-control-set-state.
// - Once both listen, <folder>/peers.json says that the peers are ready, with the director's
//   address.
//
// Reports go to <folder>/reports, one JSON object a line ({app, event, value, at}; `at` is the
// wall-clock time in milliseconds), the director's log to standard output.
// Usage: node panel-peers.js FOLDER

import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { startDirector } from '#director/director.js';

const COLOUR = '#1f5fbf';
const DIRECTOR_PORT = 8090;
const PAGE_PORT = 8091;

const page = `<!doctype html>
<html><head><title>qor</title>
<style>html, body { margin: 0; height: 100%; background: ${COLOUR}; }</style></head>
<body><script>
function report(event, value) {
    var query = "event=" + event + (value === undefined ? "" : "&value=" + value);
    fetch("/report?" + query, { method: "POST" });
}
var applied = null;
function follow() {
    fetch("/wanted-brightness").then(function (response) { return response.text(); })
        .then(function (text) {
            var wanted = parseInt(text, 10);
            if (!isNaN(wanted) && wanted !== applied) {
                setAutomaticBrightnessAdjust(false);
                setBrightness(wanted);
                applied = wanted;
                report("brightness", wanted);
            }
        }).catch(function () {}).then(function () { setTimeout(follow, 200); });
}
function whenChannelReady() {
    if (window.wc !== true)
        return setTimeout(whenChannelReady, 50);
    report("channel");
    follow();
}
window.addEventListener("load", function () { report("load"); });
whenChannelReady();
</script></body></html>`;

async function main() {
    const [folder] = process.argv.slice(2);
    if (!folder) {
        console.error('usage: node panel-peers.js FOLDER');
        process.exit(2);
    }
    const reports = path.join(folder, 'reports');
    const wanted = path.join(folder, 'wanted-brightness');

    const server = http.createServer((request, response) => {
        const url = new URL(request.url, 'http://127.0.0.1');
        if (url.pathname === '/report') {
            const report = { app: 'qor', event: url.searchParams.get('event'), value: url.searchParams.get('value'), at: Date.now() };
            fs.appendFileSync(reports, JSON.stringify(report) + '\n');
            return response.end();
        }
        if (url.pathname === '/wanted-brightness') {
            response.writeHead(200, { 'Content-Type': 'text/plain', 'Cache-Control': 'no-store' });
            return response.end(fs.existsSync(wanted) ? fs.readFileSync(wanted) : '');
        }
        if (url.pathname === '/qor') {
            response.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8', 'Cache-Control': 'no-store' });
            return response.end(page);
        }
        response.writeHead(404);
        response.end();
    });
    await new Promise((resolve) => server.listen(PAGE_PORT, '127.0.0.1', resolve));
    const pageUrl = `http://127.0.0.1:${PAGE_PORT}/qor`;

    const director = await startDirector({ port: DIRECTOR_PORT });
    director.on('connection', () => director.send('applications', [{ name: 'qor', url: pageUrl, menuText: 'QOR' }]));

    fs.writeFileSync(path.join(folder, 'peers.json'), JSON.stringify({ directorUrl: director.url, pageUrl, colour: COLOUR }));
}

main();
