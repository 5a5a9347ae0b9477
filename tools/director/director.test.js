'use strict';
// The test director as the demo and the end-to-end tests use it: its command line, the kiosk's
// endpoint path without the slash, events both ways, a restart on the same port, and no
// connection for a web page.

const test = require('node:test');
const assert = require('node:assert');
const path = require('path');
const readline = require('readline');
const { spawn } = require('child_process');
const WebSocket = require('ws');

const KIOSK_PATH = '/socket.io?EIO=3&transport=websocket&device-ip=10.3.3.3';

function startCli(args) {
    const child = spawn(process.execPath, [path.join(__dirname, 'director.js'), ...args], { stdio: ['pipe', 'pipe', 'inherit'] });
    const records = [];
    const waiters = [];
    readline.createInterface({ input: child.stdout }).on('line', (line) => {
        records.push(JSON.parse(line));
        waiters.forEach((check) => check());
    });
    const next = (what, fields = {}) =>
        new Promise((resolve) => {
            const check = () => {
                const found = records.find((r) => r.what === what && Object.entries(fields).every(([k, v]) => r[k] === v));
                if (found) {
                    waiters.splice(waiters.indexOf(check), 1);
                    resolve(found);
                }
            };
            waiters.push(check);
            check();
        });
    const command = (object) => child.stdin.write(JSON.stringify(object) + '\n');
    return { child, next, command, records: () => records };
}

// A kiosk-like client: the texts it got, in order.
function connectKiosk(url) {
    const ws = new WebSocket(url + KIOSK_PATH);
    const texts = [];
    const waitFor = (predicate) =>
        new Promise((resolve, reject) => {
            const check = () => {
                const found = texts.find(predicate);
                if (found !== undefined) resolve(found);
            };
            ws.on('message', check);
            ws.on('close', () => reject(new Error('closed')));
            check();
        });
    ws.on('message', (text) => texts.push(String(text)));
    return { ws, texts, waitFor };
}

test('director command line', async () => {
    const director = startCli(['--ping-interval', '1200', '--ping-timeout', '900']);
    const { url, pingInterval, pingTimeout } = await director.next('listening');
    assert.match(url, /^ws:\/\/127\.0\.0\.1:\d+$/);
    assert.deepStrictEqual([pingInterval, pingTimeout], [1200, 900]);

    const kiosk = connectKiosk(url);
    const open = await kiosk.waitFor((text) => text.startsWith('0'));
    assert.deepStrictEqual([JSON.parse(open.slice(1)).pingInterval, JSON.parse(open.slice(1)).pingTimeout], [1200, 900]);
    await kiosk.waitFor((text) => text === '40');
    const connection = await director.next('connection');
    assert.strictEqual(connection.url, KIOSK_PATH);
    assert.strictEqual(connection.deviceIp, '10.3.3.3');

    kiosk.ws.send('2');
    await kiosk.waitFor((text) => text === '3');
    director.command({ send: 'operatedCab', data: true });
    await kiosk.waitFor((text) => text === '42["operatedCab",true]');
    kiosk.ws.send('42["signToken", "to be signed"]');
    const message = await director.next('message', { name: 'signToken' });
    assert.strictEqual(message.data, '(not logged)');

    const closed = new Promise((resolve) => kiosk.ws.on('close', resolve));
    director.command({ restart: true, abrupt: true });
    await closed;
    await director.next('restarted');
    const again = connectKiosk(url);
    await again.waitFor((text) => text === '40');
    again.ws.close();

    director.command({ stop: true });
    const [code] = await new Promise((resolve) => director.child.on('exit', (...args) => resolve(args)));
    assert.strictEqual(code, 0);
});

// The status with which the director answers a WebSocket upgrade, or null once it is open.
function upgradeStatus(url, headers) {
    return new Promise((resolve, reject) => {
        const ws = new WebSocket(url + KIOSK_PATH, { headers });
        ws.on('unexpected-response', (req, res) => {
            resolve(res.statusCode);
            req.destroy();
        });
        ws.on('open', () => {
            resolve(null);
            ws.close();
        });
        ws.on('error', reject);
    });
}

test('a connection with an Origin header, as every web page\'s has, is refused; the kiosk\'s is not', { timeout: 20000 }, async (t) => {
    const director = startCli([]);
    t.after(() => director.child.kill());
    const { url } = await director.next('listening');
    const page = 'http://127.0.0.1:8080';
    assert.strictEqual(await upgradeStatus(url, { Origin: page }), 400, 'a WebSocket from a page');
    assert.strictEqual(await upgradeStatus(url, { Origin: 'null' }), 400, 'a sandboxed page\'s');
    const polling = await fetch(`${url.replace(/^ws/, 'http')}/socket.io/?EIO=3&transport=polling`, { headers: { Origin: page } });
    assert.strictEqual(polling.status, 403, 'a page\'s polling handshake');
    assert.strictEqual(await upgradeStatus(url, {}), null, 'the kiosk\'s link');

    const refused = await director.next('refused', { origin: page });
    assert.match(refused.reason, /Origin header/);
    await director.next('connection');
    assert.strictEqual(director.records().filter((r) => r.what === 'refused').length, 2, 'one line for each origin');
});

test('director command line refuses bad arguments', async () => {
    const child = spawn(process.execPath, [path.join(__dirname, 'director.js'), '--ping-interval', 'soon'], { stdio: ['ignore', 'ignore', 'pipe'] });
    let stderr = '';
    child.stderr.on('data', (chunk) => (stderr += chunk));
    const code = await new Promise((resolve) => child.on('exit', resolve));
    assert.strictEqual(code, 2);
    assert.match(stderr, /^usage: /);
});
