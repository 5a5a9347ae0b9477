// The real VexoKiosk under Xvfb with TLS from its settings alone: a wss:// director and HTTPS
// applications whose certificates the settings' CA signed, one application that asks for a
// client certificate, one whose certificate another CA signed, and ones whose certificates the
// settings' CA signed but the web engine would refuse with that CA as its own root. Certificates
// are made with openssl for each run.

import test from 'node:test';
import assert from 'node:assert';
import fs from 'node:fs';
import https from 'node:https';
import os from 'node:os';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { setTimeout as sleep } from 'node:timers/promises';
import { startKiosk } from '../support/kiosk-process.js';
import { waitFor } from '../support/wait-for.js';
import { startDirector } from '../../tools/director/director.js';
import { jsonLog } from '../../tools/director/json-log.js';

const TIMEOUT_MS = 30000;
const PASS_PHRASE = `pass-phrase-${process.pid}`;

function makeCertificates() {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'kiosk-tls-'));
    const openssl = (...args) => execFileSync('openssl', args, { cwd: dir, stdio: 'pipe' });
    const file = (name) => path.join(dir, name);
    const extensions = (name, lines) => {
        fs.writeFileSync(file(name), lines.join('\n') + '\n');
        return name;
    };
    const root = (name, subject) => openssl('req', '-x509', '-newkey', 'rsa:2048', '-nodes',
        '-keyout', `${name}.key`, '-out', `${name}.crt`, '-days', '2', '-subj', subject);
    const signed = (name, ca, subject, keyArgs, extensionFile, { bits = 2048, digest = 'sha256' } = {}) => {
        openssl('req', '-newkey', `rsa:${bits}`, ...keyArgs, '-keyout', `${name}.key`, '-out', `${name}.csr`,
            '-subj', subject);
        openssl('x509', '-req', `-${digest}`, '-in', `${name}.csr`, '-CA', `${ca}.crt`, '-CAkey', `${ca}.key`,
            '-CAcreateserial', '-out', `${name}.crt`, '-days', '2', '-extfile', extensionFile);
    };
    root('ca', '/CN=Vexo Test Root');
    root('other-ca', '/CN=Someone Else');
    const serverExtensions = extensions('server.ext', ['subjectAltName=IP:127.0.0.1',
        'basicConstraints=CA:FALSE', 'extendedKeyUsage=serverAuth']);
    signed('server', 'ca', '/CN=127.0.0.1', ['-nodes'], serverExtensions);
    signed('foreign', 'other-ca', '/CN=127.0.0.1', ['-nodes'], serverExtensions);
    // Each of these the settings' CA signed, and each has one thing the engine refuses.
    signed('common-name-only', 'ca', '/CN=localhost', ['-nodes'],
        extensions('common-name-only.ext', ['basicConstraints=CA:FALSE', 'extendedKeyUsage=serverAuth']));
    signed('client-auth-only', 'ca', '/CN=127.0.0.1', ['-nodes'],
        extensions('client-auth-only.ext', ['subjectAltName=IP:127.0.0.1', 'extendedKeyUsage=clientAuth']));
    signed('sha1', 'ca', '/CN=127.0.0.1', ['-nodes'], serverExtensions, { digest: 'sha1' });
    signed('rsa768', 'ca', '/CN=127.0.0.1', ['-nodes'], serverExtensions, { bits: 768 });
    signed('other-host', 'ca', '/CN=127.0.0.1', ['-nodes'],
        extensions('other-host.ext', ['subjectAltName=IP:127.0.0.2', 'extendedKeyUsage=serverAuth']));
    signed('client', 'ca', '/CN=cab-display-1', ['-passout', `pass:${PASS_PHRASE}`],
        extensions('client.ext', ['basicConstraints=CA:FALSE', 'extendedKeyUsage=clientAuth']));
    // The kiosk's client certificate file: the encrypted key, then the certificate.
    fs.writeFileSync(file('client.pem'), fs.readFileSync(file('client.key')) + fs.readFileSync(file('client.crt')));
    const read = (name) => fs.readFileSync(file(name));
    return { dir, file, read };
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
    t.after(() => fs.rmSync(certificates.dir, { recursive: true, force: true }));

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
