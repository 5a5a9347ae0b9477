// The web server of the hosted-page tests: node page-server.js <pages directory>
// Serves the pages directory on 127.0.0.1 over HTTP, over HTTPS with a self-signed certificate
// made for this run, and on a second, foreign origin for frame and navigation tests, and
// reserves a port where nothing listens yet (one kept free, see kept-free-port.js); the other
// ports are picked by the system. Once ready it prints one JSON line with the addresses:
//   http     http://127.0.0.1:<port>
//   https    https://127.0.0.1:<port>
//   foreign  http://localhost:<port>
//   other    http://127.0.0.1:<port>, the foreign origin's port on the first one's host
//   closed   http://127.0.0.1:<port>, refusing connections until POST /control/open
//   log      a file with one line per request: "<ms since start> <path and query>"
// It runs until its standard input closes or it is terminated.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import https from 'node:https';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { portKeptFree } from './kept-free-port.js';
import { pssOfTree } from './process-tree.js';

const pagesDir = process.argv[2];
const kitDir = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', '..', 'docs', 'applications');
if (!pagesDir) {
    console.error('usage: node page-server.js <pages directory>');
    process.exit(2);
}

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'page-server-'));
const requestLog = path.join(work, 'requests.log');
fs.writeFileSync(requestLog, '');
const started = Date.now();

const contentTypes = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript' };

function listen(server, host) {
    return new Promise((resolve) => server.listen(0, host, () => resolve(server.address().port)));
}

// Routes:
//   /pages/<file>          a file of the pages directory; with ?delay=<ms> answered that much later
//   /status/<code>         an HTML page answered with that HTTP status
//   /redirect?to=<address> a 302 redirect to that address
//   /download              a small file answered as an attachment
//   /kit/<file>            a file of the application kit (docs/applications), such as its stand-in
//   POST /control/kill?pid=<pid>   kills a process (a test's renderer) with SIGKILL
//   POST /control/open     starts listening on the reserved closed port
//   GET /control/pss?pid=<pid>     the proportional set size of that process and all its
//                          descendants, as JSON {"kib": <total>, "processes": <count>}
function handle(request, response) {
    const url = new URL(request.url, 'http://127.0.0.1');
    fs.appendFileSync(requestLog, `${Date.now() - started} ${url.pathname}${url.search}\n`);
    if (request.method === 'POST' && url.pathname === '/control/kill') {
        process.kill(Number(url.searchParams.get('pid')), 'SIGKILL');
        return response.end('killed');
    }
    if (request.method === 'POST' && url.pathname === '/control/open') {
        openClosedPort();
        return response.end('opened');
    }
    if (url.pathname === '/control/pss') {
        response.writeHead(200, { 'Content-Type': 'application/json' });
        return response.end(JSON.stringify(pssOfTree(Number(url.searchParams.get('pid')))));
    }
    const status = url.pathname.match(/^\/status\/(\d{3})$/);
    if (status) {
        response.writeHead(Number(status[1]), { 'Content-Type': contentTypes['.html'] });
        return response.end(`<html><body>status ${status[1]}</body></html>`);
    }
    if (url.pathname === '/download') {
        response.writeHead(200, {
            'Content-Type': 'application/octet-stream',
            'Content-Disposition': 'attachment; filename="timetable.bin"',
        });
        return response.end('timetable');
    }
    if (url.pathname === '/redirect') {
        response.writeHead(302, { Location: url.searchParams.get('to') });
        return response.end();
    }
    const page = url.pathname.match(/^\/(pages|kit)\/([\w.-]+)$/);
    if (page) {
        const file = path.join(page[1] === 'kit' ? kitDir : pagesDir, page[2]);
        if (fs.existsSync(file)) {
            const answer = () => {
                response.writeHead(200, {
                    'Content-Type': contentTypes[path.extname(file)] || 'application/octet-stream',
                    'Cache-Control': 'no-store',
                });
                response.end(fs.readFileSync(file));
            };
            return setTimeout(answer, Number(url.searchParams.get('delay')) || 0);
        }
    }
    response.writeHead(404, { 'Content-Type': contentTypes['.html'] });
    response.end('<html><body>not found</body></html>');
}

function selfSignedCertificate() {
    const key = path.join(work, 'key.pem');
    const cert = path.join(work, 'cert.pem');
    execFileSync('openssl', ['req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-days', '1',
        '-subj', '/CN=127.0.0.1', '-addext', 'subjectAltName=IP:127.0.0.1',
        '-keyout', key, '-out', cert], { stdio: 'ignore' });
    return { key: fs.readFileSync(key), cert: fs.readFileSync(cert) };
}

let closedPort;

function openClosedPort() {
    http.createServer(handle).listen(closedPort, '127.0.0.1');
}

async function main() {
    const plain = await listen(http.createServer(handle), '127.0.0.1');
    const tls = await listen(https.createServer(selfSignedCertificate(), handle), '127.0.0.1');
    const foreign = await listen(http.createServer(handle), '127.0.0.1');
    closedPort = await portKeptFree();

    const stop = () => {
        fs.rmSync(work, { recursive: true, force: true });
        process.exit(0);
    };
    process.on('SIGTERM', stop);
    process.stdin.on('end', stop);
    process.stdin.resume();
    console.log(JSON.stringify({
        http: `http://127.0.0.1:${plain}`,
        https: `https://127.0.0.1:${tls}`,
        foreign: `http://localhost:${foreign}`,
        other: `http://127.0.0.1:${foreign}`,
        closed: `http://127.0.0.1:${closedPort}`,
        log: requestLog,
    }));
}

main();
