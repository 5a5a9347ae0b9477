// The real VexoKiosk at logLevel "info" with the real Socket.IO 2.x test director and two hosted
// pages: the health lines of a healthy start (connected, the list, each application loaded), an
// application that cannot load, a current application without a view, and the director lost and
// back; each said once, however many retries lie between.

import test from 'node:test';
import assert from 'node:assert';
import { setTimeout as sleep } from 'node:timers/promises';
import { listenOnPortKeptFree } from '#support/kept-free-port.js';
import { startKiosk } from '#support/kiosk-process.js';
import { waitFor } from '#support/wait-for.js';
import { startDirector } from '#director/director.js';
import { jsonLog } from '#director/json-log.js';
import { startHostedPages } from '#support/hosted-pages.js';

const TIMEOUT_MS = 30000;
// Two of the link's 5 s reconnect attempts, and one more.
const TWO_RETRIES_MS = 12000;
// An address where nothing listens: the application's load fails at once, every 2000 ms.
const UNREACHABLE_APP = 'http://127.0.0.1:1/dora';

// A director that these tests stop and start again on its port.
function startDirectorOnPortKeptFree() {
    return listenOnPortKeptFree((port) => startDirector({ port, log: jsonLog('director', process.stderr) }));
}

// The shell's lines, from the tag on ("ShellHealth::health.linkDown() - * - W - Lost ...").
function shellLines(kiosk) {
    return kiosk.output().split('\n').map((line) => /^(?:qml: )?\S+Z - (.*)$/.exec(line)?.[1]).filter(Boolean);
}

function linesWith(kiosk, text) {
    return shellLines(kiosk).filter((line) => line.includes(text));
}

test('the kiosk says what is going on at logLevel info', async (t) => {
    const director = await startDirectorOnPortKeptFree();
    t.after(() => director.stop());
    const pages = await startHostedPages({ qor: '#1f5fbf', tolva: '#2f9f4f' });
    t.after(() => pages.stop());
    const kiosk = startKiosk({ vexoDirectorEdgeEndpoint: director.url, cachePath: 'cache', logLevel: 'info' });
    t.after(() => kiosk.stop());
    const said = (text) => waitFor(() => linesWith(kiosk, text).length > 0, TIMEOUT_MS, `"${text}" in the kiosk's output`);

    await t.test('connected, the list, each application loaded or failing', async () => {
        await said(`I - Connected to the director at ${director.url}`);
        director.send('applications', [
            { name: 'qor', url: pages.url('qor'), menuText: 'QOR' },
            { name: 'tolva', url: pages.url('tolva'), menuText: 'TOLVA' },
            { name: 'dora', url: UNREACHABLE_APP, menuText: 'DORA' },
        ]);
        await said('I - Received 3 applications: "qor", "tolva", "dora"');
        await said('VexoAppView::qor: view.onLoadingChanged - * - I - Loaded');
        await said('VexoAppView::tolva: view.onLoadingChanged - * - I - Loaded');
        await said(`VexoAppView::dora: Failed loading web application - * - E - Message: ${UNREACHABLE_APP} failed with`);
    });

    await t.test('a current application without a view', async () => {
        director.send('applications', [{ name: 'tolva', url: pages.url('tolva'), menuText: 'TOLVA' }]);
        await said('W - The current application "qor" has no view on screen, the application list has no such application');
    });

    await t.test('the director lost and back', async () => {
        await director.stop();
        await said(`W - Lost the director at ${director.url}: `);
        await sleep(TWO_RETRIES_MS);
        await director.start();
        await said(`I - Reconnected to the director at ${director.url} after `);
    });

    await t.test('each said once, and no debug line', () => {
        const lines = shellLines(kiosk);
        // Besides its first two start-up lines the shell writes nothing below INFO.
        assert.deepStrictEqual(lines.filter((line) => / - \* - D - /.test(line))
            .filter((line) => !/^main::root\.onCompleted\(\) - \* - D - (args|got VEXO address): /.test(line)), []);
        for (const text of ['Lost the director', 'Reconnected to the director', 'has no view on screen',
            'VexoAppView::dora: Failed loading web application - * - E - ', 'VexoAppView::qor: view.onLoadingChanged'])
            assert.strictEqual(linesWith(kiosk, text).length, 1, `${text}: ${JSON.stringify(linesWith(kiosk, text))}`);
        assert.deepStrictEqual(linesWith(kiosk, 'Socket error'), [], 'the link\'s own error lines are debug lines');
    });
});

// A director that takes the link and drops it again soon after, each time the link comes back.
test('a link that keeps dropping is said once, not each time', async (t) => {
    const director = await startDirectorOnPortKeptFree();
    t.after(() => director.stop());
    const kiosk = startKiosk({ vexoDirectorEdgeEndpoint: director.url, cachePath: 'cache', logLevel: 'info' });
    t.after(() => kiosk.stop());
    let connections = 0;
    director.on('connection', () => {
        connections += 1;
        if (connections <= 3) setTimeout(() => director.restart(), 300);
    });
    await waitFor(() => connections === 4, 4 * TIMEOUT_MS, 'the link back after three drops');
    // The first drop is a loss; the 2nd and 3rd in a row are not said again (the 10th would be).
    const lines = shellLines(kiosk).filter((line) => line.startsWith('ShellHealth::'));
    assert.strictEqual(lines.length, 3, JSON.stringify(lines));
    assert.strictEqual(lines[0], `ShellHealth::health.linkStatus() - * - I - Connected to the director at ${director.url}`);
    assert.match(lines[1], /^ShellHealth::health\.linkDown\(\) - \* - W - Lost the director at /);
    assert.match(lines[2], /^ShellHealth::health\.linkStatus\(\) - \* - I - Reconnected to the director at /);
});

// A director behind a gateway's path prefix: the kiosk asks for "<prefix>/socket.io?...", which
// the director completes to "<prefix>/socket.io/?..." as VexoKiosk(1) shows.
test('a director below a path prefix', async (t) => {
    const director = await startDirector({ path: '/vexo', log: jsonLog('director', process.stderr) });
    t.after(() => director.stop());
    const connections = [];
    director.on('connection', (connection) => connections.push(connection.url));
    const kiosk = startKiosk({ vexoDirectorEdgeEndpoint: director.url, cachePath: 'cache', logLevel: 'info' });
    t.after(() => kiosk.stop());
    assert.match(director.url, /^ws:\/\/127\.0\.0\.1:\d+\/vexo$/);
    await waitFor(() => linesWith(kiosk, `I - Connected to the director at ${director.url}`).length > 0, TIMEOUT_MS,
        'connected below the prefix');
    assert.match(connections[0], /^\/vexo\/socket\.io\?EIO=3&transport=websocket&device-ip=/);
});
