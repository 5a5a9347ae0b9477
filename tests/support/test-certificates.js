// Keys and certificates that a test makes with openssl, in a temporary folder of their own:
// <name>.key and <name>.crt for each certificate. Each step throws when openssl fails.

import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { execFileSync } from 'node:child_process';

// Long enough for a test run; short, so that a certificate left behind is soon worthless.
const VALID_DAYS = '2';

function testCertificates(name) {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), `${name}-`));
    const openssl = (...args) => execFileSync('openssl', args, { cwd: dir, stdio: 'pipe' });
    const file = (fileName) => path.join(dir, fileName);
    const read = (fileName) => fs.readFileSync(file(fileName));
    // The key options: a 2048-bit RSA key, without a pass phrase unless one is given.
    const keyArgs = (bits, passPhrase) => ['-newkey', `rsa:${bits}`,
        ...(passPhrase === undefined ? ['-nodes'] : ['-passout', `pass:${passPhrase}`])];

    return {
        dir,
        file,
        read,
        // A self-signed certificate, a CA's as openssl makes it.
        root(certificate, subject = `/CN=${certificate}`) {
            openssl('req', '-x509', ...keyArgs(2048), '-keyout', `${certificate}.key`, '-out', `${certificate}.crt`,
                '-days', VALID_DAYS, '-subj', subject);
        },
        // A certificate that ca (a certificate of this folder) issued, with extensions, the lines
        // of an openssl extension file.
        issued(certificate, {
            ca = 'ca',
            subject = `/CN=${certificate}`,
            extensions = [],
            bits = 2048,
            digest = 'sha256',
            passPhrase
        } = {}) {
            fs.writeFileSync(file(`${certificate}.ext`), extensions.join('\n') + '\n');
            openssl('req', ...keyArgs(bits, passPhrase), '-keyout', `${certificate}.key`, '-out', `${certificate}.csr`,
                '-subj', subject);
            openssl('x509', '-req', `-${digest}`, '-in', `${certificate}.csr`, '-CA', `${ca}.crt`, '-CAkey', `${ca}.key`,
                '-CAcreateserial', '-out', `${certificate}.crt`, '-days', VALID_DAYS, '-extfile', `${certificate}.ext`);
        },
        // The files of parts, one after the other, as the file target.
        concatenate(parts, target) {
            fs.writeFileSync(file(target), Buffer.concat(parts.map(read)));
        },
        remove() {
            fs.rmSync(dir, { recursive: true, force: true });
        },
    };
}

export { testCertificates };
