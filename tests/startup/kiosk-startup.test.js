// The real VexoKiosk under Xvfb with recording fakes of the deployment commands: its start-up
// log lines, the watchdog runs at watchdogIntervalMs, the wait screen and the glyph buttons on
// the screen in day colours, a pass phrase that never reaches the output, the warnings of wrong
// settings whatever logLevel says, and --help and --version.

import test from 'node:test';
import assert from 'node:assert';
import path from 'node:path';
import { spawnSync } from 'node:child_process';
import { startKiosk, screenshot } from '#support/kiosk-process.js';
import { waitFor } from '#support/wait-for.js';

const WATCHDOG_INTERVAL_MS = 1000;
const DAY_FRONT = '#d1d1d1';
const DAY_BACK = '#282828';
const SHELL_LINE = /^(?:qml: )?\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z - main::root\.onCompleted\(\) - \* - D - /;

function channels(colour) {
    return [1, 3, 5].map((i) => parseInt(colour.substr(i, 2), 16));
}

function nearColour(colour, wanted, tolerance) {
    const a = channels(colour);
    const b = channels(wanted);
    return a.every((value, i) => Math.abs(value - b[i]) <= tolerance);
}

// Pixels of the rectangle x, y, width, height as colour texts.
function pixels(image, x, y, width, height) {
    const found = [];
    for (let row = y; row < y + height; ++row)
        for (let column = x; column < x + width; ++column)
            found.push(image.pixel(column, row));
    return found;
}

test('the kiosk starts into its wait screen', async (t) => {
    const passPhrase = `pass-phrase-${process.pid}-${Date.now()}`;
    const settings = {
        cachePath: 'cache',
        clientCertPwd: passPhrase,
        logLevel: 'debug',
        watchdogIntervalMs: WATCHDOG_INTERVAL_MS,
    };
    const kiosk = startKiosk(settings);
    t.after(() => kiosk.stop());

    // Arrival times of the watchdog runs, polled from the fake's log.
    const arrivals = [];
    await waitFor(() => {
        const runs = kiosk.calls().filter((line) => line.startsWith('satisfy-watchdog'));
        while (arrivals.length < runs.length)
            arrivals.push(performance.now());
        return runs.length >= 4;
    }, 30000, 'four watchdog runs');

    const image = await screenshot();
    const output = kiosk.output();

    await t.test('start-up lines in their format and order', () => {
        const shellLines = output.split('\n').filter((line) => SHELL_LINE.test(line))
            .map((line) => line.replace(SHELL_LINE, ''));
        const withoutPassPhrase = { ...settings };
        delete withoutPassPhrase.clientCertPwd;
        const sorted = Object.fromEntries(Object.entries(withoutPassPhrase).sort(([a], [b]) => a.localeCompare(b)));
        // The documents get the cache directory as the absolute path the host made of it.
        sorted.cachePath = path.join(path.dirname(kiosk.settingsPath), 'cache');
        assert.deepStrictEqual(shellLines, [
            `args: ${kiosk.binary},${kiosk.settingsPath}`,
            'got VEXO address: 127.0.0.1\\n',
            'canLoadClientApps: false',
            `loaded settings: ${JSON.stringify(sorted)}`,
        ]);
        // The address keeps the line end that get-ip-address printed; the log line shows it escaped.
        assert.match(output, / - D - got VEXO address: 127\.0\.0\.1\\n\n/);
    });

    // Qt's warnings of an object used before the application object existed.
    await t.test('no line of Qt\'s about a connection of the start-up', () => {
        assert.doesNotMatch(output, /QObject::connect/);
    });

    await t.test('watchdog runs at watchdogIntervalMs with alternating values', () => {
        const runs = kiosk.calls().filter((line) => line.startsWith('satisfy-watchdog')).slice(0, 4);
        assert.deepStrictEqual(runs, ['satisfy-watchdog 0', 'satisfy-watchdog 1', 'satisfy-watchdog 0', 'satisfy-watchdog 1']);
        // The first run comes as the shell starts, then one every interval. Qt Quick timers follow
        // the window's animation clock, which leaps ahead while the first frames are drawn: a run
        // may come early (seen: the fourth run 1991 ms after the first on a loaded machine), but the
        // three intervals together take well over one. Seen from here (polled) the runs may come
        // later than they ran.
        const span = arrivals[3] - arrivals[0];
        assert.ok(span >= 1.5 * WATCHDOG_INTERVAL_MS, `fourth run ${Math.round(span)} ms after the first`);
        const gaps = arrivals.slice(1, 4).map((time, i) => time - arrivals[i]);
        const mean = gaps.reduce((sum, gap) => sum + gap, 0) / gaps.length;
        assert.ok(mean < WATCHDOG_INTERVAL_MS * 5,
            `runs ${gaps.map(Math.round).join(', ')} ms apart, not about ${WATCHDOG_INTERVAL_MS}`);
    });

    await t.test('no screen state command at start-up', () => {
        assert.deepStrictEqual(kiosk.calls().filter((line) => line.startsWith('brightness-control-set-state')), []);
    });

    await t.test('the wait screen fills the window by day', () => {
        assert.strictEqual(image.width, 1024);
        assert.strictEqual(image.height, 768);
        // Corners, the middle of the top, and the MENU button's place, which it covers.
        for (const [x, y] of [[2, 2], [1021, 2], [2, 765], [512, 100], [512, 738], [900, 600]])
            assert.strictEqual(image.pixel(x, y), DAY_FRONT, `pixel ${x},${y}`);
        // The text "Aan het verbinden..." below the busy indicator, in the background colour.
        assert.ok(pixels(image, 300, 320, 424, 60).some((colour) => nearColour(colour, DAY_BACK, 8)),
            'no text in the day background colour on the wait screen');
    });

    await t.test('the glyph buttons glow in the background colour above the wait screen', () => {
        for (const [name, x] of [['power', 763], ['day/night', 963]]) {
            const area = pixels(image, x, 707, 61, 61);
            const glowing = area.filter((colour) => channels(colour).every((value) => value < 0x90));
            assert.ok(glowing.length >= 50, `${name} button: ${glowing.length} glow pixels`);
            assert.ok(area.some((colour) => nearColour(colour, DAY_BACK, 0x20)), `${name} button: no pixel near ${DAY_BACK}`);
        }
        // Between the two buttons the wait screen shows unchanged.
        assert.ok(pixels(image, 830, 700, 120, 68).every((colour) => colour === DAY_FRONT),
            'the glow reaches beyond the buttons');
    });

    await t.test('the pass phrase never reaches the output', () => {
        assert.ok(!output.includes(passPhrase));
    });
});

function watchdogRuns(kiosk, count) {
    return waitFor(() => kiosk.calls().filter((line) => line.startsWith('satisfy-watchdog')).length >= count,
        30000, `${count} watchdog runs`);
}

// Below "debug" the host writes no debug line of its own, not even at start or for the watchdog's
// runs, and the shell none once it has read its settings (its first two lines come before).
function debugLines(lines) {
    return lines
        .filter((line) => / - D - |^kiosk: (Got args: |QUrl\(|Application::|Cannot create  )/.test(line))
        .filter((line) => !/ - main::root\.onCompleted\(\) - \* - D - (args|got VEXO address): /.test(line));
}

// The host's one line at info names its version and the settings file.
test('the kiosk at logLevel info writes no debug line', async (t) => {
    const kiosk = startKiosk({ cachePath: 'cache', logLevel: 'info', watchdogIntervalMs: 1000 });
    t.after(() => kiosk.stop());
    await watchdogRuns(kiosk, 3);
    const lines = kiosk.output().split('\n');
    assert.deepStrictEqual(debugLines(lines), []);
    assert.deepStrictEqual(lines.filter((line) => line.startsWith('kiosk: ')),
        [`kiosk: VexoKiosk ${process.env.KIOSK_VERSION} with the settings file ${kiosk.settingsPath}`]);
});

// Said once each, as warnings, even at logLevel "fatal"; the kiosk starts all the same.
test('wrong settings are said once, whatever logLevel says', async (t) => {
    // The file is never read, so its logLevel does not apply: the warning shows, and without
    // settings the log shows information, not every step (a watchdog run is one 5 s apart).
    await t.test('a settings file that is not valid JSON', async (t) => {
        const kiosk = startKiosk('{"cachePath": "cache", "logLevel": "debug", "watchdogIntervalMs": 200,}');
        t.after(() => kiosk.stop());
        await watchdogRuns(kiosk, 2);
        const lines = kiosk.output().split('\n');
        assert.deepStrictEqual(lines.filter((line) => line.startsWith('kiosk: No settings')), [
            `kiosk: No settings, the kiosk starts without them: invalid JSON file '${kiosk.settingsPath}' at offset 71`,
        ]);
        assert.deepStrictEqual(debugLines(lines), []);
    });

    await t.test('a cache directory that cannot be made and certificate files that cannot be read', async (t) => {
        const kiosk = startKiosk({
            cachePath: 'settings.json/cache',
            caRootCert: 'missing-ca.crt',
            clientCert: 'settings.json',
            logLevel: 'fatal',
            watchdogIntervalMs: 1000,
        });
        t.after(() => kiosk.stop());
        await watchdogRuns(kiosk, 3);
        const hostLines = kiosk.output().split('\n').filter((line) => line.startsWith('kiosk: '));
        assert.deepStrictEqual(hostLines, [
            'kiosk: Cannot create the cache directory settings.json/cache: Not a directory',
            'kiosk: No client certificate: clientCert settings.json holds no private key',
            'kiosk: No client certificate: clientCert settings.json holds no PEM certificate',
            'kiosk: caRootCert missing-ca.crt cannot be read: No such file or directory',
        ]);
    });
});

// Answered before a display is needed: none is given.
test('--help and --version answer and exit', () => {
    const environment = { ...process.env };
    delete environment.DISPLAY;
    for (const [option, expected] of [
        ['--help', /^Usage: VexoKiosk \[settings path\]\n[^]*--version/],
        ['-h', /^Usage: VexoKiosk /],
        ['--version', new RegExp(`^VexoKiosk ${process.env.KIOSK_VERSION.replace(/\./g, '\\.')}\n$`)],
        ['-v', /^VexoKiosk \d+\.\d+\.\d+\n$/],
    ]) {
        const run = spawnSync(process.env.KIOSK_BINARY, [option], { env: environment, encoding: 'utf8', timeout: 10000 });
        assert.strictEqual(run.status, 0, `${option}: ${run.stderr}`);
        assert.match(run.stdout, expected, option);
    }
});

// The shell's wrong settings, as warnings once each, whatever logLevel says: a director address
// without a scheme (the link then stays idle) and a watchdog interval beyond half of the
// service's watchdog, which systemd gives as WATCHDOG_USEC.
test('wrong shell settings are said once at logLevel fatal', async (t) => {
    const kiosk = startKiosk({
        cachePath: 'cache',
        logLevel: 'fatal',
        vexoDirectorEdgeEndpoint: '127.0.0.1:8080',
        watchdogIntervalMs: 60000,
    }, { WATCHDOG_USEC: '30000000' });
    t.after(() => kiosk.stop());
    await watchdogRuns(kiosk, 2);
    const warnings = kiosk.output().split('\n').filter((line) => / - W - /.test(line)).map((line) => line.replace(/^.* - W - /, ''));
    assert.deepStrictEqual(warnings, [
        'No director link: vexoDirectorEdgeEndpoint "127.0.0.1:8080" is not used, it has no scheme; ' +
        'it must be ws://host[:port][/path] or wss://host[:port][/path]',
        'watchdogIntervalMs 60000 is not used: it must be a whole number of milliseconds from 1000 to 15000; ' +
        'the watchdog runs every 5000 ms',
    ]);
});
