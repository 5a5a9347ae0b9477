// The real VexoKiosk under Xvfb with the real Socket.IO 2.x test director and two hosted pages:
// from the wait screen to the applications, menu switching with pointer presses, the operated
// cab's default application, and a signed-token round trip from a page to the director and
// back, with neither the signed token nor the certificate pass phrase in the kiosk's output.

import test from 'node:test';
import assert from 'node:assert';
import fs from 'node:fs';
import path from 'node:path';
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import { setTimeout as sleep } from 'node:timers/promises';
import { startKiosk, screenshot } from '#support/kiosk-process.js';
import { waitFor } from '#support/wait-for.js';
import { startDirector } from '#director/director.js';
import { jsonLog } from '#director/json-log.js';
import { startHostedPages, SIGN_BUTTON } from '#support/hosted-pages.js';
import { cpuOfTree } from '#support/process-tree.js';

const COLOURS = { qor: '#1f5fbf', tolva: '#2f9f4f' };
const WAIT_SCREEN = '#d1d1d1';
// A point that only the current application's page covers (clear of the buttons).
const PAGE_POINT = [600, 500];
const MENU_BUTTON = [512, 738];
// The menu with two entries: buttons of 180 by 150 at x 327 and 517, y 309; points on them
// clear of their labels.
const MENU_ENTRIES = { qor: [340, 320], tolva: [530, 320] };
const TIMEOUT_MS = 30000;

// A pointer press and release at x, y on the X display, as a finger would give.
async function tap([x, y]) {
    await promisify(execFile)('xdotool', ['mousemove', String(x), String(y), 'click', '1']);
}

async function screenShows(colour, what, [x, y] = PAGE_POINT) {
    await waitFor(async () => (await screenshot()).pixel(x, y) === colour, TIMEOUT_MS, what);
}

async function outputHas(kiosk, text) {
    await waitFor(() => kiosk.output().includes(text), TIMEOUT_MS, `"${text}" in the kiosk's output`);
}

// What the screen shows some frames after a message was handled, for what must not change.
async function settledPixel([x, y]) {
    await sleep(1000);
    return (await screenshot()).pixel(x, y);
}

test('the kiosk hosts the director\'s applications', async (t) => {
    const director = await startDirector({ log: jsonLog('director', process.stderr) });
    t.after(() => director.stop());
    const pages = await startHostedPages(COLOURS);
    t.after(() => pages.stop());
    const connections = [];
    const messages = [];
    director.on('connection', (connection) => connections.push(connection));
    director.on('message', (message) => messages.push(message));

    const passPhrase = `pass-phrase-${process.pid}-${Date.now()}`;
    const signedToken = `signed-${process.pid}-${Date.now()}`;
    const kiosk = startKiosk({
        vexoDirectorEdgeEndpoint: director.url,
        cachePath: 'cache',
        clientCertPwd: passPhrase,
        logLevel: 'debug',
    });
    t.after(() => kiosk.stop());

    await t.test('the wait screen until the application list', async () => {
        await waitFor(() => connections.length === 1, TIMEOUT_MS, 'the kiosk connected to the director');
        await screenShows(WAIT_SCREEN, 'the wait screen');
    });

    await t.test('the applications replace the wait screen', async () => {
        director.send('applications', [
            { name: 'qor', url: pages.url('qor'), menuText: 'QOR' },
            { name: 'tolva', url: pages.url('tolva'), menuText: 'TOLVA', visible: 'operated_cab' },
        ]);
        await waitFor(() => pages.seen('qor', 'channel').length === 1 && pages.seen('tolva', 'channel').length === 1,
            TIMEOUT_MS, 'both pages loaded and reached framework');
        await screenShows(COLOURS.qor, 'the qor page');
    });

    // The settings name the cache directory relative to the working directory. Given to the web
    // profile as it stands, such a path kept its browser and renderer busy for good (a whole core);
    // the absolute directory the host made leaves them idle.
    await t.test('idle with a relative cachePath', async () => {
        await sleep(1000);
        const before = cpuOfTree(kiosk.pid);
        await sleep(3000);
        const used = cpuOfTree(kiosk.pid).seconds - before.seconds;
        assert.ok(used < 0.6, `${used.toFixed(2)} s of CPU in 3 s idle`);
    });

    await t.test('the operated cab shows tolva', async () => {
        director.send('operatedCab', true);
        await screenShows(COLOURS.tolva, 'the tolva page');
    });

    await t.test('the menu switches applications', async () => {
        await tap(MENU_BUTTON);
        await screenShows(WAIT_SCREEN, 'the menu entry of qor', MENU_ENTRIES.qor);
        await tap(MENU_ENTRIES.qor);
        await screenShows(COLOURS.qor, 'the qor page chosen in the menu');
        // The menu is closed: the page lies where its entry was.
        assert.strictEqual((await screenshot()).pixel(...MENU_ENTRIES.tolva), COLOURS.qor);
    });

    await t.test('a repeated operated-cab message keeps the driver\'s choice', async () => {
        director.send('operatedCab', true);
        await outputHas(kiosk, 'Setting operated cab: true, current root.isOperatedCab: true');
        assert.strictEqual(await settledPixel(PAGE_POINT), COLOURS.qor);
    });

    await t.test('a signed token goes from the page to the director and back', async () => {
        await tap([SIGN_BUTTON.x + SIGN_BUTTON.width / 2, SIGN_BUTTON.y + SIGN_BUTTON.height / 2]);
        await waitFor(() => messages.some((message) => message.name === 'signToken'), TIMEOUT_MS,
            'signToken at the director');
        assert.deepStrictEqual(messages.map(({ name, data }) => [name, data]), [['signToken', 'abc']]);
        director.send('signedToken', signedToken);
        // Every page that listens receives it: tolva, off screen, too.
        await waitFor(() => pages.seen('qor', 'signedToken').length === 1 && pages.seen('tolva', 'signedToken').length === 1,
            TIMEOUT_MS, 'the token at the pages\' handlers');
        assert.deepStrictEqual(['qor', 'tolva'].map((app) => pages.seen(app, 'signedToken')[0].value), [signedToken, signedToken]);
    });

    await t.test('a non-operated cab hides tolva and keeps qor', async () => {
        director.send('operatedCab', false);
        await outputHas(kiosk, 'Setting operated cab: false, current root.isOperatedCab: true');
        await outputHas(kiosk, 'VexoAppView::tolva: view.onEnabledChanged - * - D - Reopening');
        assert.strictEqual(await settledPixel(PAGE_POINT), COLOURS.qor);
        await tap(MENU_BUTTON);
        // One entry: the button at x 422, y 309; where tolva's was, the panel's background.
        await screenShows(WAIT_SCREEN, 'the menu with qor alone', [430, 320]);
        assert.notStrictEqual((await screenshot()).pixel(607, 384), WAIT_SCREEN, 'a tolva entry');
    });

    await t.test('no secret in the output', () => {
        const output = kiosk.output();
        assert.ok(output.includes(' - D - Got signedToken: \n'), 'the signed token\'s log line');
        assert.ok(!output.includes(signedToken), 'the signed token in the output');
        assert.ok(!output.includes(passPhrase), 'the pass phrase in the output');
    });

    // The views keep their cache and storage in the cachePath setting's directory.
    await t.test('the web profile lives in the cache directory', () => {
        const cache = path.join(path.dirname(kiosk.settingsPath), 'cache');
        assert.ok(fs.readdirSync(cache).length > 0, `nothing in ${cache}`);
    });
});
