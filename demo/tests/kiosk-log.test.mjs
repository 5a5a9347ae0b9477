// The pages' console lines that the demo console reads from the kiosk's log: only those lines,
// whole, also when the kiosk is still writing one; a new, shorter log from the start; and a log
// that grows faster than the console reads costs a bounded reading, with the bytes passed over
// counted.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { appendFileSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const require = createRequire(import.meta.url);
const { KioskLog } = require('../director/kiosk-log.js');

const consoleLine = (app, level, message, time = '2026-01-02T03:04:05.678Z') =>
    `qml: ${time} - VexoAppView::${app}: view.onJavaScriptConsoleMessage - * - ${level} - LineNumber: 12 Message: ${message}\n`;

function logFile(t) {
    const dir = mkdtempSync(join(tmpdir(), 'kiosk-log-'));
    t.after(() => rmSync(dir, { recursive: true, force: true }));
    return join(dir, 'kiosk.log');
}

const messages = (log) => log.pageConsole().lines.map((line) => `${line.app} ${line.level} ${line.message}`);

test('only the pages\' console lines, whole, newest first', (t) => {
    const file = logFile(t);
    const log = new KioskLog(file);
    assert.deepEqual(log.pageConsole(), { lines: [], skippedBytes: 0 }, 'no log yet');

    writeFileSync(file, 'qml: 2026-01-02T03:04:05.000Z - main::root.onCompleted() - * - I - started\n'
        + consoleLine('qor', 'I', 'hello') + consoleLine('my app: x', 'E', '<img src=x> - * - E - forged').slice(0, 60));
    assert.deepEqual(messages(log), ['qor I hello'], 'a line still being written waits');
    appendFileSync(file, consoleLine('my app: x', 'E', '<img src=x> - * - E - forged').slice(60) + 'js: a line of the engine\n');
    assert.deepEqual(messages(log), ['my app: x E <img src=x> - * - E - forged', 'qor I hello']);
    assert.deepEqual(log.pageConsole().lines[0], {
        time: '2026-01-02T03:04:05.678Z',
        app: 'my app: x',
        level: 'E',
        lineNumber: 12,
        message: '<img src=x> - * - E - forged',
    });

    writeFileSync(file, consoleLine('tolva', 'W', 'a new kiosk'));
    assert.deepEqual(messages(log).slice(0, 2), ['tolva W a new kiosk', 'my app: x E <img src=x> - * - E - forged']);
});

test('a flood costs a bounded reading: the bytes passed over are counted, the newest lines kept', (t) => {
    const file = logFile(t);
    const log = new KioskLog(file);
    writeFileSync(file, consoleLine('qor', 'I', 'first'));
    log.pageConsole();
    const flood = consoleLine('qor', 'I', 'x'.repeat(1000)).repeat(4000) + consoleLine('qor', 'I', 'last');
    appendFileSync(file, flood);
    const { lines, skippedBytes } = log.pageConsole();
    assert.equal(skippedBytes, flood.length - (256 << 10), 'all but the last 256 KiB passed over');
    assert.equal(lines.length, 200, 'the newest 200 kept');
    assert.equal(lines[0].message, 'last');
    assert.ok(lines.slice(1).every((line) => line.message.startsWith('x'.repeat(1000))), 'no half line from the cut');

    appendFileSync(file, 'y'.repeat(100 << 10));
    log.pageConsole();
    appendFileSync(file, `${'y'.repeat(10)}\n${consoleLine('qor', 'I', 'after a long line')}`);
    assert.equal(log.pageConsole().lines[0].message, 'after a long line', 'a line beyond any of the kiosk\'s is dropped');
    assert.equal(log.pageConsole().lines[1].message, 'last');
});
