// The real VexoKiosk under Xvfb with TLS from its settings alone: a wss:// director and HTTPS
// applications whose certificates the settings' CA signed, one application that asks for a
// client certificate, one whose certificate another CA signed, and ones whose certificates the
// settings' CA signed but the web engine would refuse with that CA as its own root. Certificates
// are made with openssl for each run.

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
const PASS_PHRASE = `pass-phrase-${process.pid}`;

function makeCertificates() {
    const certificates = testCertificates('kiosk-tls');
    const server = ['subjectAltName=IP:127.0.0.1', 'basicConstraints=CA:FALSE', 'extendedKeyUsage=serverAuth'];
    certificates.root('ca', '/CN=Vexo Test Root');
    certificates.root('other-ca', '/CN=Someone Else');
    certificates.issued('server', { subject: '/CN=127.0.0.1', extensions: server });
    certificates.issued('foreign', { ca: 'other-ca', subject: '/CN=127.0.0.1', extensions: server });
    // Each of these the settings' CA signed, and each has one thing the engine refuses.
    certificates.issued('common-name-only', {
        subject: '/CN=localhost',
        extensions: ['basicConstraints=CA:FALSE', 'extendedKeyUsage=serverAuth']
    });
    certificates.issued('client-auth-only', {
        subject: '/CN=127.0.0.1',
        extensions: ['subjectAltName=IP:127.0.0.1', 'extendedKeyUsage=clientAuth']
    });
    certificates.issued('sha1', { subject: '/CN=127.0.0.1', extensions: server, digest: 'sha1' });
    certificates.issued('rsa768', { subject: '/CN=127.0.0.1', extensions: server, bits: 768 });
    certificates.issued('other-host', {
        subject: '/CN=127.0.0.1',
        extensions: ['subjectAltName=IP:127.0.0.2', 'extendedKeyUsage=serverAuth']
    });
    certificates.issued('client', {
        subject: '/CN=cab-display-1',
        passPhrase: PASS_PHRASE,
        extensions: ['basicConstraints=CA:FALSE', 'extendedKeyUsage=clientAuth']
    });
    // The kiosk's client certificate file: the encrypted key, then the certificate.
    certificates.concatenate(['client.key', 'client.crt'], 'client.pem');
    return certificates;
}

// An HTTPS application that asks for a client certificate and records, for each request, the
// client certificate's common name (empty without one).
// Served on 127.0.0.1 and named by host in its address. Node's own TLS would refuse to serve the
// weak certificates of the tests.
async function startApplication(name, key, cert, ca, host = '127.0.0.1') {
    const requests = [];
    const options = { key, cert, ca, requestCert: true, rejectUnauthorized: false, ciphers: 'DEFAULT@SECLEVEL=0' };
    const server = https.createServer(options, (req, res) => {
        const peer = req.socket.getPeerCertificate();
        requests.push({ path: req.url, client: (peer && peer.subject && peer.subject.CN) || '', authorized: req.socket.authorized });
        if (req.method === 'POST') {
            res.writeHead(204);
            res.end();
            return;
        }
        res.writeHead(200, { 'Content-Type': 'text/html' });
        res.end(`<!doctype html><title>${name}</title>
<script>addEventListener("load", function () { fetch("/loaded", { method: "POST" }); });</script>`);
    });
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
    return {
        url: `https://${host}:${server.address().port}/`,
        requests,
        loaded: () => requests.filter((request) => request.path === '/loaded'),
        stop: () => new Promise((resolve) => {
            server.closeAllConnections?.();
            server.close(resolve);
        }),
    };
}

async function kioskWithApplications(t, certificates, clientCertPwd, names = ['trusted', 'foreign']) {
    const { file, read } = certificates;
    const director = await startDirector({
        tls: { key: read('server.key'), cert: read('server.crt') },
        log: jsonLog('director', process.stderr)
    });
    t.after(() => director.stop());
    const served = { trusted: 'server', foreign: 'foreign' };
    const applications = {};
    for (const name of names) {
        const certificate = served[name] || name;
        const host = name === 'common-name-only' ? 'localhost' : '127.0.0.1';
        applications[name] = await startApplication(name, read(`${certificate}.key`), read(`${certificate}.crt`),
            read('ca.crt'), host);
        t.after(() => applications[name].stop());
    }
    director.on('connection',
        () => director.send('applications',
            names.map((name) => ({ name, url: applications[name].url, menuText: name.toUpperCase() }))));
    const kiosk = startKiosk({
        vexoDirectorEdgeEndpoint: director.url,
        cachePath: 'cache',
        caRootCert: file('ca.crt'),
        clientCert: file('client.pem'),
        clientCertPwd,
        logLevel: 'debug',
    });
    t.after(() => kiosk.stop());
    return { kiosk, ...applications };
}

test('TLS from the settings', async (t) => {
    const certificates = makeCertificates();
    t.after(() => certificates.remove());

    await t.test('the applications trust the settings\' CA and get the client certificate', async (t) => {
        const { kiosk, trusted, foreign } = await kioskWithApplications(t, certificates, PASS_PHRASE);
        await waitFor(() => trusted.loaded().length > 0, TIMEOUT_MS, 'the trusted application loaded');
        assert.deepStrictEqual(trusted.loaded()[0], { path: '/loaded', client: 'cab-display-1', authorized: true });
        assert.match(kiosk.output(), /VexoAppView::trusted: view\.onSelectClientCertificate - \* - D - Select certs:/);

        // Another CA's certificate is still an error: no request reaches that server.
        await waitFor(() => kiosk.output().includes('VexoAppView::foreign: view.onCertificateError'), TIMEOUT_MS,
            'the foreign application\'s certificate error');
        assert.deepStrictEqual(foreign.requests, []);
        assert.ok(!kiosk.output().includes(PASS_PHRASE), 'the pass phrase in the output');
    });

    await t.test('a wrong pass phrase leaves out only the client certificate', async (t) => {
        const wrong = `wrong-${PASS_PHRASE}`;
        const { kiosk, trusted } = await kioskWithApplications(t, certificates, wrong);
        // The director link, which asks for no client certificate, connects and lists the
        // applications; the application that asks for one gets none and still loads.
        await waitFor(() => trusted.loaded().length > 0, TIMEOUT_MS, 'the trusted application loaded');
        assert.deepStrictEqual(trusted.loaded()[0], { path: '/loaded', client: '', authorized: false });
        const warnings = kiosk.output().split('\n').filter((line) => line.startsWith('kiosk: No client certificate'));
        assert.deepStrictEqual(warnings,
            [`kiosk: No client certificate: clientCertPwd does not open the key in clientCert ${certificates.file('client.pem')}`]);
        assert.ok(!kiosk.output().includes(wrong), 'the pass phrase in the output');
    });

    await t.test('certificates of the settings\' CA that the engine would refuse are refused', async (t) => {
        const refused = {
            'common-name-only': 'Server certificate for localhost refused: no subjectAltName',
            'client-auth-only': 'Server certificate for 127.0.0.1 refused: an extended key usage that does not allow serving TLS',
            'sha1': 'Server certificate for 127.0.0.1 refused: a signature made with SHA-1',
            'rsa768': 'Server certificate for 127.0.0.1 refused: an RSA key of 768 bits',
            // Its common name is the host: only its subjectAltName counts.
            'other-host': 'Server certificate for 127.0.0.1 refused: a subjectAltName that does not name 127.0.0.1',
        };
        const { kiosk, trusted, ...applications } = await kioskWithApplications(t, certificates, PASS_PHRASE,
            ['trusted', ...Object.keys(refused)]);
        await waitFor(() => trusted.loaded().length > 0, TIMEOUT_MS, 'the trusted application loaded');
        for (const name of Object.keys(refused))
            await waitFor(() => kiosk.output().includes(`VexoAppView::${name}: view.onCertificateError`), TIMEOUT_MS,
                `the certificate error of ${name}`);
        // A refused application is retried: its reason is said once, then counted (at debug) for
        // its server alone, though other servers of the same host are refused for other reasons.
        await sleep(2500);
        const lines = kiosk.output().split('\n');
        for (const [name, reason] of Object.entries(refused)) {
            assert.deepStrictEqual(applications[name].requests, [], `requests reached ${name}`);
            const said = lines.filter((line) => line.startsWith(`kiosk: ${reason}`));
            const counts = said.map((line) => / \((\d+) refusals in a row\)$/.exec(line)?.[1] ?? '1');
            assert.ok(said.length > 0, `${name}: no line`);
            assert.deepStrictEqual(counts, said.map((line, i) => String(i + 1)), `${name}: ${said.join(' | ')}`);
        }
    });
});
