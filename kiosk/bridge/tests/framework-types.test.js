// The application kit's framework.d.ts against the bridge as a page in the real VexoKiosk sees
// it: the bridge's globals and every member of `framework`, of the kinds declared; and the
// readiness rule that the kit describes: an inline script and a DOMContentLoaded handler run
// before the page functions exist, and "frameworkready" comes once, when they do.

import test from 'node:test';
import assert from 'node:assert';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { startKiosk } from '#support/kiosk-process.js';
import { waitFor } from '#support/wait-for.js';
import { startDirector } from '#director/director.js';
import { jsonLog } from '#director/json-log.js';
import { READINESS, startProbeServer, declaredShape, typeErrors, shapeDifferences } from '#support/framework-shape.js';

const DECLARATIONS = path.join(path.dirname(fileURLToPath(import.meta.url)), '../../../docs/applications/framework.d.ts');
const TIMEOUT_MS = 30000;

test('framework.d.ts declares what a page in the kiosk has, and the page waits for it as the kit says', async (t) => {
    assert.deepStrictEqual(typeErrors([DECLARATIONS]), [], 'the declarations type-check');

    const director = await startDirector({ log: jsonLog('director', process.stderr) });
    t.after(() => director.stop());
    const probe = await startProbeServer();
    t.after(() => probe.stop());
    const connections = [];
    director.on('connection', (connection) => connections.push(connection));
    const kiosk = startKiosk({ vexoDirectorEdgeEndpoint: director.url, cachePath: 'cache', logLevel: 'info' });
    t.after(() => kiosk.stop());

    await waitFor(() => connections.length === 1, TIMEOUT_MS, 'the kiosk connected to the director');
    director.send('applications', [{ name: 'qor', url: probe.url, menuText: 'Probe' }]);
    const [report] = await waitFor(() => (probe.reports.length > 0 ? probe.reports : null), TIMEOUT_MS,
        'the probe page\'s report').catch((error) => {
        console.log(kiosk.output());
        throw error;
    });
    assert.deepStrictEqual(shapeDifferences(declaredShape(DECLARATIONS), report.shape), []);
    assert.deepStrictEqual(report.readiness, READINESS);
});
