// The demo director's HTTP servers (the console and the demo applications) against requests
// that no browser sends: broken escapes, bodies beyond the limit, data nested without end,
// and a bounded fuzz of random methods, paths, headers and bodies. Each is answered with a
// client error, none with 500, and the director keeps serving everything afterwards. The
// console answers only below its secret path, which another user of the machine does not know.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { connect } from 'node:net';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { setTimeout as sleep } from 'node:timers/promises';
import { seededRandom } from '#support/seeded-random.js';
import { startDemoDirector } from './demo-director-run.mjs';
import { FakeKiosk } from './fake-kiosk.mjs';

const FAKE_SCREENSHOT = join(dirname(fileURLToPath(import.meta.url)), 'fake-screenshot');
const BODY_LIMIT = 1 << 20;

let demo;
let screenDir;
let servers;
// The console's secret path, "/<secret>", that every console route begins with.
let secret;

before(async () => {
    screenDir = mkdtempSync(join(tmpdir(), 'director-http-'));
    writeFileSync(join(screenDir, 'screen.png'), 'a picture');
    demo = await startDemoDirector({
        args: ['--screenshot-command', FAKE_SCREENSHOT],
        env: { FAKE_SCREEN: join(screenDir, 'screen.png') },
    });
    const address = (url) => {
        const { hostname, port } = new URL(url);
        return { host: `${hostname}:${port}`, port: Number(port) };
    };
    servers = { console: address(demo.CONSOLE_URL), apps: address(demo.APPS_URL) };
    secret = new URL(demo.CONSOLE_URL).pathname.replace(/\/$/, '');
});

after(async () => {
    rmSync(screenDir, { recursive: true, force: true });
    assert.deepEqual(await demo.stop(), { status: 0, signal: null });
});

// The text of one request; headers default to the server's own Host and, with a body, JSON.
function requestText(server, method, target, { headers = {}, body = '' } = {}) {
    const all = {
        Host: servers[server].host,
        ...(body ? { 'Content-Type': 'application/json', 'Content-Length': Buffer.byteLength(body) } : {}),
        ...headers
    };
    const lines = Object.entries(all).filter(([, value]) => value !== null).map(([name, value]) => `${name}: ${value}`);
    return Buffer.concat([Buffer.from(`${method} `, 'latin1'), Buffer.from(target, 'latin1'),
        Buffer.from(` HTTP/1.1\r\n${lines.join('\r\n')}\r\nConnection: close\r\n\r\n`, 'latin1'), Buffer.from(body)]);
}

// Sends raw bytes on a connection of its own and resolves once it is closed, by the server or
// after timeoutMs: with the status of the answer (null when there is none), whether the server
// reset the connection or it timed out, and how many body bytes of `more` (a generator of
// chunks, written while the server reads) went out.
function exchange(server, bytes, { more = null, timeoutMs = 10000 } = {}) {
    return new Promise((resolve) => {
        const socket = connect(servers[server].port, '127.0.0.1');
        let answer = '';
        let sent = 0;
        let reset = false;
        let timedOut = false;
        const timer = setTimeout(() => {
            timedOut = true;
            socket.destroy();
        }, timeoutMs);
        socket.on('data', (data) => {
            answer += data.toString('latin1');
            // An event stream stays open: its head is the answer.
            if (/\r\n\r\n/.test(answer) && /^Content-Type: text\/event-stream/im.test(answer))
                socket.destroy();
        });
        socket.on('error', (error) => {
            reset = reset || ['ECONNRESET', 'EPIPE'].includes(error.code);
        });
        socket.on('close', () => {
            clearTimeout(timer);
            const status = /^HTTP\/1\.1 (\d{3}) /.exec(answer);
            resolve({ status: status ? Number(status[1]) : null, reset, timedOut, sent, answer });
        });
        socket.write(bytes);
        if (!more)
            return;
        // Not a for-of loop: leaving one would close the generator.
        const pump = () => {
            for (let item = more.next(); !item.done; item = more.next()) {
                if (socket.destroyed)
                    return;
                sent += item.value.length;
                if (!socket.write(item.value)) {
                    socket.once('drain', pump);
                    return;
                }
            }
            socket.end();
        };
        pump();
    });
}

async function stillServing() {
    const state = await fetch(`${demo.CONSOLE_URL}api/state`);
    assert.equal(state.status, 200, 'the console answers');
    assert.ok(Array.isArray((await state.json()).log));
    assert.equal((await fetch(`${demo.APPS_URL}qor/`)).status, 200, 'the applications are served');
}

const deep = (depth) => '['.repeat(depth) + ']'.repeat(depth);

test('requests that cannot be served get a client error, and the servers go on', async () => {
    const cases = [
        ['console', 'GET', `${secret}/%E0%A4%A`, {}, 400],
        ['apps', 'GET', '/%E0%A4%A', {}, 400],
        ['apps', 'GET', '/qor/%00', {}, 400],
        ['console', 'GET', `${secret}/%00`, {}, 400],
        ['console', 'GET', 'http://[', {}, 400],
        ['apps', 'GET', '/%2e%2e/%2e%2e/etc/passwd', {}, 404], // the URL's own dot segments
        ['apps', 'GET', '/%2e%2e%2f%2e%2e%2fetc%2fpasswd', {}, 403],
        ['console', 'GET', `${secret}/api/state`, { headers: { Host: 'example.com' } }, 421],
        ['console', 'DELETE', `${secret}/api/state`, {}, 405],
        ['console', 'POST',
            `${secret}/api/send`, { body: '{"name": "operatedCab", "data": true}', headers: { Origin: 'http://example.com' } },
            403],
        ['console', 'POST',
            `${secret}/api/send`, { body: '{"name": "operatedCab", "data": true}', headers: { 'Content-Type': 'text/plain' } },
            403],
        ['console', 'POST', `${secret}/api/send`, { body: '{"name": ' }, 400],
        ['console', 'POST', `${secret}/api/send`, { body: 'null' }, 400],
        ['console', 'POST', `${secret}/api/send`, { body: '[1]' }, 400],
        ['console', 'POST', `${secret}/api/send`, { body: '{"name": "operatedCab"}' }, 400],
        ['console', 'POST', `${secret}/api/send`, { body: `{"name": "movementNumber", "data": ${deep(200000)}}` }, 400],
        ['console', 'POST', `${secret}/api/light`, { body: '{"level": 1e9}' }, 400],
        ['console', 'POST', `${secret}/api/light`, { body: '{"level": 100}', headers: { 'Content-Length': BODY_LIMIT + 1 } }, 413],
    ];
    for (const [server, method, target, options, status] of cases) {
        const answer = await exchange(server, requestText(server, method, target, options));
        assert.equal(answer.status, status, `${server} ${method} ${target}: ${answer.answer.slice(0, 200)}`);
    }
    await stillServing();
});

test('a body beyond the limit is not read to its end: 413, and the connection is closed', async () => {
    // Announced: refused before a byte of it is read, and the server closes the connection.
    const announced = await exchange('console',
        requestText('console', 'POST',
            `${secret}/api/light`, { headers: { 'Content-Type': 'application/json', 'Content-Length': 800_000_000 } }));
    assert.equal(announced.status, 413, announced.answer.slice(0, 200));
    assert.equal(announced.timedOut, false, 'closed by the server');

    // Chunked, so its size shows only while it is read: the server stops reading soon after the
    // limit and closes, and a sender that does not stop meets a reset.
    const text = requestText('console', 'POST',
        `${secret}/api/light`, { headers: { 'Content-Type': 'application/json', 'Transfer-Encoding': 'chunked' } });
    const chunked = await exchange('console', text, { more: chunked800MB() });
    assert.ok(chunked.status === 413 || chunked.reset, `413 or a reset: ${chunked.answer.slice(0, 200)}`);
    assert.equal(chunked.timedOut, false, 'closed by the server');
    assert.ok(chunked.sent < 64 << 20, `${chunked.sent} of 800 MB went out before the close`);
    await stillServing();
});

function* chunked800MB() {
    const chunk = Buffer.concat([Buffer.from(`${(64 << 10).toString(16)}\r\n`), Buffer.alloc(64 << 10, 0x20), Buffer.from('\r\n')]);
    for (let i = 0; i < 12800; i++)
        yield chunk;
    yield Buffer.from('0\r\n\r\n');
}

test('without the run\'s secret at the start of its path, no console route answers', async () => {
    const kiosk = await FakeKiosk.connect(demo.DIRECTOR_URL);
    await kiosk.next('rollingStockUnitNumber');
    const wrong = `/${'0'.repeat(secret.length - 1)}`;
    const prefixes = ['', wrong, secret.toUpperCase(), secret.slice(0, -1), `/x${secret}`, `/?${secret.slice(1)}=`, `${secret}%2F..`];
    const routes = [['GET', '/'], ['GET', '/index.html'], ['GET', '/page.js'], ['GET', '/api/state'], ['GET', '/api/samples'],
        ['GET', '/api/screen'], ['POST', '/api/send', '{"name": "operatedCab", "data": true}'], ['POST', '/api/light', '{"level": 7}']];
    for (const prefix of prefixes) {
        for (const [method, route, body] of routes) {
            const answer = await exchange('console', requestText('console', method, prefix + route, { body }));
            assert.equal(answer.status, 404, `${method} ${prefix}${route}: ${answer.answer.slice(0, 200)}`);
        }
    }
    const { current, light } = await (await fetch(`${demo.CONSOLE_URL}api/state`)).json();
    assert.equal(light, 1000, 'the light level was not set');
    assert.equal(current.operatedCab, undefined, 'no operated-cab message was sent');
    kiosk.send('signToken', 'after');
    assert.match(await kiosk.next('signedToken'), /^after\./, 'nothing else reached the kiosk before');

    const bare = await exchange('console', requestText('console', 'GET', secret));
    assert.equal(bare.status, 301);
    assert.match(bare.answer, new RegExp(`^Location: ${secret}/\r$`, 'm'));
    kiosk.close();
});

test('event streams are bounded: the seventeenth page at once gets 503', async () => {
    const streams = [];
    for (let i = 0; i < 16; i++) {
        const controller = new AbortController();
        const response = await fetch(`${demo.CONSOLE_URL}api/samples`, { signal: controller.signal });
        assert.equal(response.status, 200);
        streams.push(controller);
    }
    assert.equal((await fetch(`${demo.CONSOLE_URL}api/samples`)).status, 503);
    streams.forEach((controller) => controller.abort());
    await sleep(200);
    const again = new AbortController();
    assert.equal((await fetch(`${demo.CONSOLE_URL}api/samples`, { signal: again.signal })).status, 200, 'a place again once pages left');
    again.abort();
});

test('a kiosk\'s message nested without end or with a huge name is logged in short, and tokens are still signed', async () => {
    const kiosk = await FakeKiosk.connect(demo.DIRECTOR_URL);
    try {
        kiosk.ws.send(`42["signToken",${deep(200000)}]`);
        kiosk.ws.send(`42["${'n'.repeat(100000)}","x"]`);
        kiosk.send('signToken', 'qor-after');
        assert.match(await kiosk.next('signedToken'), /^qor-after\.[0-9a-f]{64}$/);
        const { log } = await (await fetch(`${demo.CONSOLE_URL}api/state`)).json();
        assert.ok(log.some((entry) => entry.name === 'signToken' && /^\(not shown: /.test(entry.data)),
            JSON.stringify(log.slice(0, 4)).slice(0, 1000));
        assert.ok(log.some((entry) => /^"n{1999}… \(100002 characters\)$/.test(entry.name)), 'a long name is kept as its start');
    } finally {
        kiosk.close();
    }
    await stillServing();
});

test('a bounded fuzz of both servers: every request answered, none with 500, all served after', { timeout: 120000 }, async () => {
    // A fixed seed, so that a failure repeats.
    const { next, pick } = seededRandom(0x5eed);
    const bytes = (length) => Buffer.from(Array.from({ length }, () => Math.floor(next() * 256))).toString('latin1');
    const methods = ['GET', 'GET', 'POST', 'POST', 'PUT', 'DELETE', 'HEAD', 'OPTIONS', 'PATCH', 'TRACE', 'GE\x01T', 'post'];
    const paths = ['/', '/api/state', '/api/send', '/api/light', '/api/samples', '/api/screen', '/page.js', '/qor/',
        '/tolva/index.html', '/common/cab.css'];
    const pieces = ['%', '%E0%A4%A', '%00', '%2e%2e/', '../', '//', '?', '?x=%', '#', '\xc3\xa9', '%FF%FE', ';', '\\', 'api/',
        'index.html', '%25', '%2F', ' ', '\x7f', '\x01'];
    const target = (server, method) => {
        let text = next() < 0.1 ? pick(['http://127.0.0.1/', 'http://[', '*', '']) : pick(paths);
        // Most below the console's secret, so that they reach its routes.
        if (server === 'console' && text.startsWith('/') && next() < 0.9)
            text = secret + text;
        if (method === 'POST' && next() < 0.7)
            text = secret + pick(['/api/send', '/api/light']);
        // Half of them as a page would ask, so that the bodies reach the handlers.
        for (let n = next() < 0.5 ? 0 : 1 + Math.floor(next() * 3); n > 0; n--)
            text += next() < 0.2 ? bytes(1 + Math.floor(next() * 8)) : pick(pieces);
        return text;
    };
    const values = [null, true, false, 0, -1, 1e308, '', 'x'.repeat(5000), [], {}, { a: [1, { b: null }] }, '__proto__'];
    const body = () => {
        const kind = next();
        if (kind < 0.4)
            return JSON.stringify({
                name: pick(['applications', 'operatedCab', 'movementNumber', 'rollingStockUnitNumber',
                'signedToken', '__proto__', 'constructor']),
                data: pick(values)
            });
        if (kind < 0.55)
            return JSON.stringify({ level: pick([0, 65535, 65536, -1, 2.5, '1000', null]) });
        if (kind < 0.7)
            return bytes(Math.floor(next() * 4096));
        if (kind < 0.8)
            return deep(1 + Math.floor(next() * 5000));
        if (kind < 0.85)
            return JSON.stringify({ name: 'movementNumber', data: 'y'.repeat(BODY_LIMIT - 100 + Math.floor(next() * 200)) });
        return pick(['null', '[]', '1', '"text"', '{}', '{"name": "operatedCab", "data": true}']);
    };
    const request = () => {
        const server = next() < 0.75 ? 'console' : 'apps';
        const method = pick(methods);
        const headers = {};
        if (next() < 0.1)
            headers.Host = pick(['example.com', '', '127.0.0.1', `127.0.0.1:${servers[server].port}0`]);
        if (next() < 0.1)
            headers.Origin = pick(['http://example.com', 'null', `http://${servers.console.host}`]);
        if (next() < 0.1)
            headers['Content-Type'] = pick(['text/plain', 'application/json; charset=utf-8', '']);
        const text = method.toUpperCase() === 'POST' || method === 'PUT' || next() < 0.05 ? body() : '';
        return { server, text, bytes: requestText(server, method, target(server, method), { headers, body: text }) };
    };

    const answers = new Map();
    const failures = [];
    const queue = Array.from({ length: 1500 }, request);
    const worker = async () => {
        while (queue.length > 0) {
            const one = queue.pop();
            const answer = await exchange(one.server, one.bytes);
            // A server that refuses a request early closes while a large body is still on its
            // way: a reset may then take the place of the answer.
            const cutOff = Buffer.byteLength(one.text) > 64 << 10 && answer.reset;
            if ((answer.status === null && !cutOff) || answer.status >= 500)
                failures.push(`${answer.status}: ${JSON.stringify(one.bytes.subarray(0, 120).toString('latin1'))}`);
            answers.set(answer.status, (answers.get(answer.status) || 0) + 1);
        }
    };
    await Promise.all(Array.from({ length: 16 }, worker));
    assert.deepEqual(failures.slice(0, 10), [], `answers by status: ${JSON.stringify([...answers])}`);
    assert.ok([200, 400, 403, 404, 405].every((status) => answers.get(status) > 0),
        `every kind of answer met: ${JSON.stringify([...answers])}`);
    await stillServing();
    // Whatever list the fuzz left as the console's current one, a new kiosk is greeted with it.
    const { current } = await (await fetch(`${demo.CONSOLE_URL}api/state`)).json();
    const kiosk = await FakeKiosk.connect(demo.DIRECTOR_URL);
    assert.deepEqual(await kiosk.next('applications'), current.applications, 'a kiosk still connects and is greeted');
    kiosk.close();
});
