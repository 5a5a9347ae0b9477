// The real VexoKiosk under Xvfb: the panel's client certificate goes only to the servers of the
// director's applications, and never from the web engine to the director's own host and port,
// though an entry names it. A listed application embeds a frame and an image of another server and
// then leads to a page of that server, which opens a WebSocket of its own to the director. Every
// server asks for a client certificate and records whose it got; the settings' CA signed all
// their certificates, made with openssl for each run.

import test from 'node:test';
import assert from 'node:assert';
import https from 'node:https';
import { setTimeout as sleep } from 'node:timers/promises';
import { startKiosk } from '#support/kiosk-process.js';
import { testCertificates } from '#support/test-certificates.js';
import { waitFor } from '#support/wait-for.js';
import { startDirector } from '#director/director.js';
import { jsonLog } from '#director/json-log.js';

const TIMEOUT_MS = 30000;
const PANEL = 'cab-display-1';

// The settings' CA, one server certificate for 127.0.0.1 and the panel's client certificate (its
// key encrypted with the pass phrase, then the certificate, in one file as the kiosk reads it).
function makeCertificates(passPhrase) {
    const certificates = testCertificates('kiosk-client-certificate');
    certificates.root('ca', '/CN=Vexo Test Root');
    certificates.issued('server', {
        subject: '/CN=127.0.0.1',
        extensions: ['subjectAltName=IP:127.0.0.1', 'basicConstraints=CA:FALSE', 'extendedKeyUsage=serverAuth']
    });
    certificates.issued('client', {
        subject: `/CN=${PANEL}`,
        passPhrase,
        extensions: ['basicConstraints=CA:FALSE', 'extendedKeyUsage=clientAuth']
    });
    certificates.concatenate(['client.key', 'client.crt'], 'client.pem');
    // Node's TLS server options of every server here: asking for a client certificate, taking
    // whatever comes.
    const serverTls = {
        key: certificates.read('server.key'),
        cert: certificates.read('server.crt'),
        ca: certificates.read('ca.crt'),
        requestCert: true,
        rejectUnauthorized: false
    };
    return { ...certificates, serverTls };
}

function clientName(req) {
    const peer = req.socket.getPeerCertificate();
    return (peer && peer.subject && peer.subject.CN) || '';
}

// An HTTPS server that asks for a client certificate, answers each path from pages (a function of
// the request giving [content type, body]) and records every request as "<path> <client name>".
async function startServer(certificates, pages) {
    const requests = [];
    const server = https.createServer(certificates.serverTls, (req, res) => {
        requests.push(`${req.url} ${clientName(req)}`);
        const page = pages[req.url];
        if (!page) {
            res.writeHead(404);
            return res.end();
        }
        const [type, body] = page();
        res.writeHead(200, { 'Content-Type': type, 'Cache-Control': 'no-store' });
        res.end(body);
    });
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
    return {
        origin: `https://127.0.0.1:${server.address().port}`,
        requests,
        stop: () => new Promise((resolve) => {
            server.closeAllConnections?.();
            server.close(resolve);
        }),
    };
}

const html = (body) => () => ['text/html', `<!doctype html><title>page</title>${body}`];

test('the panel\'s client certificate goes only to the servers of the director\'s applications', async (t) => {
    const passPhrase = `pass-phrase-${process.pid}`;
    const certificates = makeCertificates(passPhrase);
    t.after(() => certificates.remove());
    const director = await startDirector({ tls: certificates.serverTls, log: jsonLog('director', process.stderr) });
    t.after(() => director.stop());
    const connections = [];
    const refused = [];
    const signTokens = [];
    director.on('connection', (connection) => connections.push(connection));
    director.on('refused', (refusal) => refused.push(refusal));
    director.on('message', (message) => message.name === 'signToken' && signTokens.push(message.data));

    // The other server: a frame, an image and a page that speaks to the director itself.
    const socketAddress = `${director.url}/socket.io/?EIO=3&transport=websocket`;
    const other = await startServer(certificates, {
        '/frame': html('<p>frame</p>'),
        '/image': () => ['image/svg+xml', '<svg xmlns="http://www.w3.org/2000/svg" width="1" height="1"/>'],
        '/page': html(`<script>
function connect() {
    var socket = new WebSocket(${JSON.stringify(socketAddress)});
    socket.onopen = function () { socket.send('42["signToken","from the page"]'); };
    }
fetch(${JSON.stringify(director.url.replace(/^wss:/, 'https:') + '/')}).then(connect, connect);
</script>`),
    });
    t.after(() => other.stop());
    const application = await startServer(certificates, {
        '/': html(`<iframe src="${other.origin}/frame"></iframe><img src="${other.origin}/image">
<script>addEventListener("load", function () { setTimeout(function () { location.href = "${other.origin}/page"; }, 500); });</script>`),
    });
    t.after(() => application.stop());
    // An entry on the director's own host and port gets no certificate from the engine either.
    const directorOrigin = director.url.replace(/^wss:/, 'https:');
    director.on('connection', () => director.send('applications', [{ name: 'qor', url: `${application.origin}/`, menuText: 'QOR' },
        { name: 'portal', url: `${directorOrigin}/portal/`, menuText: 'Portal' }]));

    const kiosk = startKiosk({
        vexoDirectorEdgeEndpoint: director.url,
        cachePath: 'cache',
        caRootCert: certificates.file('ca.crt'),
        clientCert: certificates.file('client.pem'),
        clientCertPwd: passPhrase,
        logLevel: 'debug',
    });
    t.after(() => kiosk.stop());

    await waitFor(() => other.requests.some((request) => request.startsWith('/page ')), TIMEOUT_MS,
        'the other server\'s page');
    await waitFor(() => refused.length > 0, TIMEOUT_MS, 'the page\'s own connection to the director');
    await sleep(1000);

    assert.deepStrictEqual(application.requests.filter((request) => request.startsWith('/ ')), [`/ ${PANEL}`]);
    // Each request to the other server, the frame's and the image's among them, came without.
    assert.deepStrictEqual(['/frame ', '/image ', '/page '].filter((request) => !other.requests.includes(request)), []);
    assert.deepStrictEqual(other.requests.filter((request) => !request.endsWith(' ')), []);
    // The kiosk's own link offers the certificate; the page's connection none, and it is refused.
    assert.deepStrictEqual(connections.map((connection) => connection.client), [PANEL]);
    assert.deepStrictEqual(refused.map((refusal) => [refusal.origin, refusal.client]), [[other.origin, '']]);
    assert.deepStrictEqual(signTokens, []);
    for (const warning of [`No client certificate for ${other.origin}, not a server of the director's applications`,
        `No client certificate for ${directorOrigin}, the director's own host and port`])
        assert.ok(kiosk.output().includes(`view.onSelectClientCertificate - * - W - ${warning}`), warning);
    assert.ok(!kiosk.output().includes(passPhrase), 'the pass phrase in the output');
});
