// The real VexoKiosk under Xvfb with TLS from its settings alone: a wss:// director and HTTPS
// applications whose certificates the settings' CA signed, one application that asks for a
// client certificate and one whose certificate another CA signed. Certificates are made with
// openssl for each run.

import test from 'node:test';
import assert from 'node:assert';
import fs from 'node:fs';
import https from 'node:https';
import os from 'node:os';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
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
    const signed = (name, ca, subject, keyArgs, extensionFile) => {
        openssl('req', '-newkey', 'rsa:2048', ...keyArgs, '-keyout', `${name}.key`, '-out', `${name}.csr`,
            '-subj', subject);
        openssl('x509', '-req', '-in', `${name}.csr`, '-CA', `${ca}.crt`, '-CAkey', `${ca}.key`,
            '-CAcreateserial', '-out', `${name}.crt`, '-days', '2', '-extfile', extensionFile);
    };
    root('ca', '/CN=Vexo Test Root');
    root('other-ca', '/CN=Someone Else');
    const serverExtensions = extensions('server.ext', ['subjectAltName=IP:127.0.0.1',
        'basicConstraints=CA:FALSE', 'extendedKeyUsage=serverAuth']);
    signed('server', 'ca', '/CN=127.0.0.1', ['-nodes'], serverExtensions);
    signed('foreign', 'other-ca', '/CN=127.0.0.1', ['-nodes'], serverExtensions);
    signed('client', 'ca', '/CN=cab-display-1', ['-passout', `pass:${PASS_PHRASE}`],
        extensions('client.ext', ['basicConstraints=CA:FALSE', 'extendedKeyUsage=clientAuth']));
    // The kiosk's client certificate file: the encrypted key, then the certificate.
    fs.writeFileSync(file('client.pem'), fs.readFileSync(file('client.key')) + fs.readFileSync(file('client.crt')));
    const read = (name) => fs.readFileSync(file(name));
    return { dir, file, read };
}

// An HTTPS application that asks for a client certificate and records, for each request, the
// client certificate's common name (empty without one).
async function startApplication(name, key, cert, ca) {
    const requests = [];
    const server = https.createServer({ key, cert, ca, requestCert: true, rejectUnauthorized: false }, (req, res) => {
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
        url: `https://127.0.0.1:${server.address().port}/`,
        requests,
        loaded: () => requests.filter((request) => request.path === '/loaded'),
        stop: () => new Promise((resolve) => {
            server.closeAllConnections?.();
            server.close(resolve);
        }),
    };
}

async function kioskWithApplications(t, certificates, clientCertPwd) {
    const { file, read } = certificates;
    const director = await startDirector({
        tls: { key: read('server.key'), cert: read('server.crt') },
        log: jsonLog('director', process.stderr)
    });
    t.after(() => director.stop());
    const trusted = await startApplication('trusted', read('server.key'), read('server.crt'), read('ca.crt'));
    t.after(() => trusted.stop());
    const foreign = await startApplication('foreign', read('foreign.key'), read('foreign.crt'), read('ca.crt'));
    t.after(() => foreign.stop());
    director.on('connection', () => director.send('applications', [
        { name: 'trusted', url: trusted.url, menuText: 'TRUSTED' },
        { name: 'foreign', url: foreign.url, menuText: 'FOREIGN' },
    ]));
    const kiosk = startKiosk({
        vexoDirectorEdgeEndpoint: director.url,
        cachePath: 'cache',
        caRootCert: file('ca.crt'),
        clientCert: file('client.pem'),
        clientCertPwd,
        logLevel: 'debug',
    });
    t.after(() => kiosk.stop());
    return { kiosk, trusted, foreign };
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
        const warnings = kiosk.output().split('\n').filter((line) => line.startsWith('No client certificate'));
        assert.deepStrictEqual(warnings,
            [`No client certificate: cannot read the key and certificate of ${certificates.file('client.pem')}`]);
        assert.ok(!kiosk.output().includes(wrong), 'the pass phrase in the output');
    });
});
