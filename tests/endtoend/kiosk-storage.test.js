// What a page keeps in localStorage and the ends of the real VexoKiosk: a stop by SIGTERM or
// SIGINT ends it with status 0 once every write is on disk; a kiosk that is killed loses only
// the last second or so of them, where the web engine alone would keep them for up to a minute.

import test from 'node:test';
import assert from 'node:assert';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { startKiosk } from '#support/kiosk-process.js';
import { waitFor } from '#support/wait-for.js';
import { startCounterPage, WRITE_MS } from '#support/counter-page.js';
import { startDirector } from '#director/director.js';
import { jsonLog } from '#director/json-log.js';

const TIMEOUT_MS = 30000;

test('what a page stored outlives the kiosk', async (t) => {
    const counter = await startCounterPage();
    t.after(() => counter.stop());
    const director = await startDirector({ log: jsonLog('director', process.stderr) });
    t.after(() => director.stop());
    director.on('connection', () => director.send('applications', [{ name: 'qor', url: counter.url, menuText: 'QOR' }]));
    const cachePath = fs.mkdtempSync(path.join(os.tmpdir(), 'kiosk-storage-'));
    t.after(() => fs.rmSync(cachePath, { recursive: true, force: true }));
    const settings = { vexoDirectorEdgeEndpoint: director.url, cachePath, logLevel: 'info' };

    // Starts the kiosk and waits until the page has loaded and written for `writingMs`: the kiosk,
    // and the counter that the page found stored.
    async function kioskWriting(writingMs) {
        const loads = counter.stored().length;
        const kiosk = startKiosk(settings);
        t.after(() => kiosk.stop());
        await waitFor(() => counter.stored().length > loads, TIMEOUT_MS, 'the counter page loaded');
        await sleep(writingMs);
        return { kiosk, found: counter.stored().at(-1) };
    }

    for (const signal of ['SIGTERM', 'SIGINT']) {
        await t.test(`${signal}: status 0, one line, and every write kept`, async () => {
            const { kiosk } = await kioskWriting(7000);
            process.kill(kiosk.pid, signal);
            assert.deepStrictEqual(await kiosk.exited, { code: 0, signal: null }, kiosk.output().slice(-2000));
            const written = counter.lastWritten();
            assert.strictEqual(kiosk.output().split('\n').filter((line) => line.includes('Stopping on')).length, 1);
            assert.match(kiosk.output(), new RegExp(`kiosk: Stopping on ${signal}`));
            const { kiosk: next, found } = await kioskWriting(0);
            await next.stop();
            // A write may have been made and kept without its report reaching this test.
            assert.ok(found >= written && found <= written + 2, `wrote ${written}, found ${found}`);
        });
    }

    // A power cut can leave zeros at the end of the engine's log, after which the engine goes on
    // appending: without the kiosk's mend, nothing written after the hole is ever read back.
    await t.test('a log that a cut left with a hole: mended once, and new writes read back', async () => {
        const { kiosk } = await kioskWriting(3000);
        await kiosk.stop();
        const store = path.join(cachePath, 'Local Storage', 'leveldb');
        const log = path.join(store, fs.readdirSync(store).find((name) => name.endsWith('.log')));
        fs.appendFileSync(log, Buffer.alloc(4096));
        const beforeCut = counter.lastWritten();
        const { kiosk: mended, found: afterCut } = await kioskWriting(3000);
        await mended.stop();
        const writtenAfterCut = counter.lastWritten();
        const { kiosk: next, found } = await kioskWriting(0);
        await next.stop();
        assert.ok(afterCut >= beforeCut && afterCut <= beforeCut + 2, `wrote ${beforeCut}, found ${afterCut}`);
        assert.ok(found >= writtenAfterCut && found <= writtenAfterCut + 2, `wrote ${writtenAfterCut} after the mend, found ${found}`);
        const warnings = (output) => output.split('\n').filter((line) => line.includes('The pages\' storage was damaged'));
        assert.strictEqual(warnings(mended.output()).length, 1, mended.output().slice(-3000));
        assert.match(warnings(mended.output())[0], /ends in 4096 bytes that cannot be read; the pages keep what was stored before them/);
        assert.deepStrictEqual(warnings(next.output()), []);
    });

    await t.test('killed: only the last second or so of writes lost', async () => {
        // Past the engine's first write (5 s) and far from the minute it would wait for the next.
        const { kiosk } = await kioskWriting(20000);
        process.kill(kiosk.pid, 'SIGKILL');
        await kiosk.exited;
        const written = counter.lastWritten();
        const { kiosk: next, found } = await kioskWriting(0);
        await next.stop();
        const lostMs = (written - found) * WRITE_MS;
        console.log(`figure: writes lost when the kiosk is killed: ${lostMs} ms`);
        assert.ok(lostMs <= 2000, `wrote ${written}, found ${found}: ${lostMs} ms lost`);
    });
});
