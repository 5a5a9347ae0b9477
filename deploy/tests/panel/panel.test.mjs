// The cab display's packages on a virtual panel (QEMU): the panel's own display, touch, sensor
// and backlight paths, which the container of the system test cannot run. The packages of this
// build are installed with apt on a fresh overlay of the cached image (panel-image.mjs), in a
// first boot; the second boot is the panel's, with the units as shipped: eglfs on the KMS
// display, a uinput touch screen (panel-touch), the sensor on /dev/i2c-2 and the sysfs backlight
// of the image's modules. The director and the applications run on this machine's 127.0.0.1 and
// are reached from the guest through QEMU's user network alone (restrict=on, guestfwd).
// Then a panel's life: a clean stop, steps back of the clock with a silent and a live director,
// power cuts while a page writes to localStorage, a full /var, and a boot with the network down.
// Screen dumps, the serial consoles and the panel's journal go to OUTPUT_DIR; the times are
// printed as "figure:" lines.
// Needs root (debootstrap for the image), QEMU and the Debian mirror for a new image.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { copyFileSync, cpSync, existsSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { setTimeout as sleep } from 'node:timers/promises';
import { sandboxedEngineProcesses } from '../engine-sandbox.mjs';
import { builtPackages, dependencyFields } from '../built-packages.mjs';
import { panelImage } from './panel-image.mjs';
import { readPpm, writePng } from './screen-dump.mjs';
import { HOST_IN_GUEST, startPanel } from './virtual-panel.mjs';

import { startKiosk, screenshot } from '#support/kiosk-process.js';
import { waitFor } from '#support/wait-for.js';
import { showsWaitScreen } from '#support/wait-screen.js';
import { startHostedPages } from '#support/hosted-pages.js';
import { startCounterPage, WRITE_MS } from '#support/counter-page.js';
import { startDirector } from '#director/director.js';
import { jsonLog } from '#director/json-log.js';

const HERE = dirname(fileURLToPath(import.meta.url));
const { PANEL_TOUCH, OUTPUT_DIR } = process.env;
if (!PANEL_TOUCH || !OUTPUT_DIR)
    throw new Error('PANEL_TOUCH and OUTPUT_DIR must be set (see deploy/tests/CMakeLists.txt)');
if (process.getuid() !== 0)
    throw new Error('the panel test needs root: debootstrap and systemd-nspawn make its image');

const COLOURS = { qor: '#1f5fbf', tolva: '#2f9f4f' };
const WAIT_SCREEN = '#d1d1d1';
const DARK_SCREEN = '#282828';
// Points of the shell by day (1024 by 768): one only a page covers, the MENU button, the menu's
// two entries, the screen-off glyph button and its 61 by 61 cell.
const PAGE_POINT = [600, 500];
const MENU_BUTTON = [512, 738];
const MENU_ENTRIES = { qor: [340, 320], tolva: [530, 320] };
const SCREEN_OFF_BUTTON = [793, 737];
const GLYPH_CELL = { x: 763, y: 707, size: 61 };
// The pages' button that switches automatic adjustment off and sets the brightness.
const BRIGHTNESS_BUTTON = { x: 100, y: 100, width: 300, height: 200 };
const PAGE_BRIGHTNESS = 40;
const BACKLIGHT = '/sys/class/backlight/intel_backlight/brightness';
const SENSOR = '/sys/module/panel_sensor/parameters';
const STATE = '/run/brightness-control/brightness-control-state';
// luxreg.service's parameters (MM 0, MX 2000, BM 10, BX 5000, SI 1.0) at full brightness: the
// raw value for a light level, and for the page's 40 % by hand.
const backlightAt = (lux) => (lux <= 0 ? 0 : Math.trunc(4990 * Math.min(lux, 2000) / 2000 + 10));
const BACKLIGHT_AT_PAGE_BRIGHTNESS = 2006;
// Emulation under TCG on a loaded machine is slow: generous bounds, in ms.
const BOOT_MS = 600000;
const SCREEN_MS = 600000;
const STEP_MS = 120000;
const GLOW_MS = 180000;
// The director's Engine.IO times (those of socket.io 2.x): a silent director is noticed within
// PING_INTERVAL_S + PING_TIMEOUT_S.
const PING_INTERVAL_S = 25;
const PING_TIMEOUT_S = 20;
// What a power cut may cost a page's localStorage: the engine writes within a second, the
// kiosk syncs every 2 s; the rest is margin for the emulation.
const CUT_LOSS_MS = 5000;
// The moments of the cuts, seconds after the page began to write: against the engine's 1 s and
// the sync's 2 s, at different phases.
const CUTS_AFTER_S = [7, 23, 41];
// The guest's address on QEMU's user network (make-image).
const GUEST_ADDRESS = '10.0.2.15';

const figures = {};
let work;
let image;
let director;
let pages;
let counter;
let panel;
let overlay;
let forwards;
let applications;
let listSent = false;
// The director's connections: {id, url, deviceIp, client}, in order.
const connections = [];
// The names of the panel's boots, for their serial consoles.
const boots = [];

// The application list to the kiosk, now and at every later connection.
function sendApplications() {
    listSent = true;
    director.send('applications', applications);
}

function figure(name, seconds) {
    figures[name] = seconds;
    console.log(`figure: ${name}: ${seconds.toFixed(1)} s`);
}

const sinceStart = () => (performance.now() - panel.startedAt) / 1000;
// The pages of hosted-pages.js, with the brightness button in place of the sign button.
function page(app, colour) {
    return `<!doctype html>
<html><head><title>${app}</title>
<style>
html, body { margin: 0; height: 100%; background: ${colour}; }
#brightness { position: absolute; left: ${BRIGHTNESS_BUTTON.x}px; top: ${BRIGHTNESS_BUTTON.y}px;
              width: ${BRIGHTNESS_BUTTON.width}px; height: ${BRIGHTNESS_BUTTON.height}px;
              border: none; background: #ffcc00; }
</style></head>
<body><button id="brightness">brightness</button>
<script>
function report(event, value) {
    var query = "app=${app}&event=" + event;
    if (value !== undefined)
        query += "&value=" + encodeURIComponent(JSON.stringify(value));
    fetch("/report?" + query, { method: "POST" });
}
function whenChannelReady() {
    if (window.wc !== true)
        return setTimeout(whenChannelReady, 50);
    report("channel");
}
window.addEventListener("load", function () { report("load"); });
whenChannelReady();
document.getElementById("brightness").addEventListener("click", function () {
    setAutomaticBrightnessAdjust(false);
    setBrightness(${PAGE_BRIGHTNESS});
    report("brightness", ${PAGE_BRIGHTNESS});
});
</script></body></html>`;
}

// A shell command as root on the panel; its standard output, or a failure with its output.
async function sh(command) {
    const result = await panel.run(command);
    assert.equal(result.status, 0, `${command}: ${result.stdout}${result.stderr}`);
    return result.stdout;
}

const property = async (unit, name) => (await sh(`systemctl show -p ${name} --value ${unit}`)).trim();
const backlight = async () => Number(await sh(`cat ${BACKLIGHT}`));
const state = async () => (await sh(`cat ${STATE}`)).trim();
const sensor = async (name) => (await sh(`cat ${SENSOR}/${name}`)).trim();
const setSensor = (name, value) => sh(`echo ${value} >${SENSOR}/${name}`);
const TOUCH_SCREEN = '/run/panel-touch/taps';
const tap = ([x, y], touchScreen = TOUCH_SCREEN) => sh(`echo ${x} ${y} >${touchScreen}`);
const inputDevices = async () => (await sh('ls /dev/input')).split(/\s+/).filter((name) => name.startsWith('event'));

// A second touch screen, plugged in while the kiosk runs: its taps' FIFO once the kiosk has
// opened its device.
async function plugTouchScreen() {
    const fifo = '/run/panel-touch/plugged';
    const before = await inputDevices();
    await sh(`systemd-run --unit=panel-touch-plugged /usr/local/bin/panel-touch ${fifo}`);
    const device = await waitFor(async () => (await inputDevices()).find((name) => !before.includes(name)), STEP_MS,
        'the plugged touch screen\'s device');
    const kiosk = await property('vexo-kiosk', 'MainPID');
    await waitFor(async () => (await sh(`[ -p ${fifo} ] && readlink /proc/${kiosk}/fd/* || true`)).split('\n')
        .includes(`/dev/input/${device}`), STEP_MS, `the kiosk reading /dev/input/${device}`);
    return fifo;
}
// The unit's journal lines of this boot; a mark is how many there are now, and linesSince gives
// those written after it.
const unitLines = async (unit) => (await sh(`journalctl -b -u ${unit} -o cat --no-pager`)).split('\n').filter((line) => line !== '');
const mark = async (unit) => (await unitLines(unit)).length;
const linesSince = async (unit, at) => (await unitLines(unit)).slice(at);

let dumps = 0;
async function dumpScreen() {
    const file = join(work, `dump-${++dumps}.ppm`);
    await panel.screendump(file);
    const picture = readPpm(file);
    rmSync(file);
    return picture;
}

async function screenShows(colour, what, [x, y] = PAGE_POINT, timeoutMs = STEP_MS) {
    return waitFor(async () => {
        const picture = await dumpScreen();
        return picture.pixel(x, y) === colour && picture;
    }, timeoutMs, what);
}

function keep(name, picture) {
    mkdirSync(OUTPUT_DIR, { recursive: true });
    writePng(join(OUTPUT_DIR, `panel-${name}.png`), picture);
}

// The screen-off glyph's cell on the wait screen, its colours row by row. The glyph has the
// screen's colour, so what is darker there is its halo: its ink is how much darker, summed over
// the cell's pixels and channels. The glyph's smoothed edge alone gives a few dozen; a glyph
// placed a pixel off moves the halo but keeps its ink.
function glyphCell(picture) {
    const cell = [];
    for (let y = GLYPH_CELL.y; y < GLYPH_CELL.y + GLYPH_CELL.size; ++y)
        for (let x = GLYPH_CELL.x; x < GLYPH_CELL.x + GLYPH_CELL.size; ++x)
            cell.push(picture.pixel(x, y));
    return cell;
}
const channels = (colour) => [1, 3, 5].map((at) => parseInt(colour.slice(at, at + 2), 16));
const SCREEN_CHANNELS = channels(WAIT_SCREEN);
const haloInk = (cell) => cell.reduce((sum, colour) =>
    sum + channels(colour).reduce((darker, value, i) => darker + Math.max(0, SCREEN_CHANNELS[i] - value), 0), 0);
// Far above a glyph's edge, far below a halo (about 100000).
const SOME_HALO = 10000;

// The glow as the kiosk of this build draws it under Xvfb (Mesa's llvmpipe through GLX), on
// its wait screen: the reference for the panel's.
async function xvfbGlow() {
    const kiosk = startKiosk({ vexoDirectorEdgeEndpoint: 'ws://127.0.0.1:9', cachePath: 'cache', logLevel: 'info' });
    try {
        // The glow is drawn from the second frame on.
        const picture = await waitFor(async () => {
            const shot = await screenshot();
            return showsWaitScreen(shot) && haloInk(glyphCell(shot)) > SOME_HALO && shot;
        }, 60000, 'the glow under Xvfb');
        keep('xvfb-wait-screen', picture);
        return glyphCell(picture);
    } finally {
        await kiosk.stop();
    }
}

function payloadDisk(debs) {
    const dir = join(work, 'payload');
    mkdirSync(dir);
    for (const deb of debs)
        copyFileSync(deb, join(dir, deb.split('/').pop()));
    copyFileSync(PANEL_TOUCH, join(dir, 'panel-touch'));
    cpSync(join(HERE, 'guest'), dir, { recursive: true });
    const disk = join(work, 'payload.raw');
    execFileSync('mkfs.ext4', ['-q', '-F', '-d', dir, disk, '64M']);
    return disk;
}

before(async () => {
    work = mkdtempSync(join(tmpdir(), 'deploy-panel-'));
    const packages = builtPackages();
    const debs = ['luxreg', 'vexo-kiosk'].map(packages.path);
    image = panelImage(dependencyFields(debs));
    if (image.made !== null)
        figure('image made', image.made);

    director = await startDirector({ log: jsonLog('director', process.stderr) });
    pages = await startHostedPages(COLOURS, page);
    counter = await startCounterPage();
    const inGuest = (url) => url.replace('127.0.0.1', HOST_IN_GUEST);
    applications = Object.keys(COLOURS).map((app) => ({ name: app, url: inGuest(pages.url(app)), menuText: app.toUpperCase() }));
    // Off screen and out of the menu: a page that keeps writing to localStorage.
    applications.push({ name: 'counter', url: inGuest(counter.url), menuText: 'COUNTER', inMenu: false });
    // A kiosk that connects gets the list once the test has seen its wait screen.
    director.on('connection', (connection) => {
        connections.push(connection);
        if (listSent)
            director.send('applications', applications);
    });
    forwards = [director.port, Number(new URL(pages.url('qor')).port), counter.port];

    overlay = join(work, 'panel.qcow2');
    execFileSync('qemu-img', ['create', '-q', '-f', 'qcow2', '-F', 'raw', '-b', join(image.dir, 'panel.raw'), overlay]);
    const installing = await startPanel({ image: image.dir, overlay, dir: work, name: 'install', forwards, drives: [payloadDisk(debs)] });
    try {
        await installing.waitForAgent(BOOT_MS);
        const install = await installing.run(`mkdir -p /mnt/payload && mount -o ro /dev/vdb /mnt/payload &&
            /mnt/payload/install-packages /mnt/payload ${inGuest(director.url)}; status=$?; umount /mnt/payload; exit $status`, 600000);
        assert.equal(install.status, 0, install.stdout + install.stderr);
        await installing.powerOff(120000);
    } finally {
        await installing.kill();
    }
    await boot('panel');
});

// Boots the panel's overlay (again) as `name`, with startPanel's options.
async function boot(name, options = {}) {
    boots.push(name);
    panel = await startPanel({ image: image.dir, overlay, dir: work, name, forwards, ...options });
}

after(async () => {
    mkdirSync(OUTPUT_DIR, { recursive: true });
    if (panel) {
        const journal = await panel.run('journalctl -b -o short-monotonic --no-pager').catch(() => null);
        if (journal)
            writeFileSync(join(OUTPUT_DIR, 'panel-journal.log'), journal.stdout);
        await panel.kill();
    }
    for (const name of ['install', ...boots]) {
        const serial = join(work, `${name}-serial.log`);
        if (existsSync(serial))
            copyFileSync(serial, join(OUTPUT_DIR, `panel-${name}-serial.log`));
    }
    await director?.stop();
    await pages?.stop();
    await counter?.stop();
    if (work)
        rmSync(work, { recursive: true, force: true });
    console.log(`figures: ${JSON.stringify(figures)}`);
});

test('the cab display on a virtual panel', async (t) => {
    await t.test('the panel boots to multi-user with both units active', async () => {
        await panel.waitForAgent(BOOT_MS);
        await waitFor(async () => ['running', 'degraded'].includes((await panel.run('systemctl is-system-running')).stdout.trim()),
            BOOT_MS, 'the end of the boot');
        figure('QEMU start to multi-user', sinceStart());
        console.log(`accelerator: ${panel.accelerator}`);
        assert.equal((await panel.run('systemctl is-active luxreg vexo-kiosk panel-touch')).stdout, 'active\nactive\nactive\n',
            (await panel.run('systemctl status --no-pager luxreg vexo-kiosk')).stdout);
    });

    // luxreg's unit starts once udev has taken the backlight (its driver loaded at boot before
    // udev ran): the boot's replay of the backlight's event, and its event as udev takes it late,
    // restart nothing.
    await t.test('luxreg starts once at boot, without a restart', async () => {
        const lines = await sh('journalctl -b -u luxreg -o cat --no-pager');
        assert.equal(lines.match(/^Started luxreg\.service/gm)?.length, 1, lines);
        assert.doesNotMatch(lines, /^Stopping luxreg\.service/m);
    });

    let waitScreen;
    await t.test('the kiosk\'s wait screen on the KMS display, with the glow', async () => {
        waitScreen = await waitFor(async () => {
            const picture = await dumpScreen();
            return showsWaitScreen(picture) && picture;
        }, SCREEN_MS, 'the wait screen on the panel');
        figure('QEMU start to the kiosk\'s first frame', sinceStart());
        keep('wait-screen', waitScreen);
        // Drawn from the second frame on: a frame with the halo, or the last one tried.
        const firstFrameAt = sinceStart();
        await waitFor(async () => {
            waitScreen = await dumpScreen();
            return haloInk(glyphCell(waitScreen)) > SOME_HALO;
        }, GLOW_MS, 'the halo around the screen-off glyph').catch(() => {});
        console.log(`glow: halo ink ${haloInk(glyphCell(waitScreen))} ${(sinceStart() - firstFrameAt).toFixed(1)} s after the first frame`);
        keep('wait-screen-glow', waitScreen);
    });

    await t.test('the glow around the glyphs is the one Xvfb shows', async () => {
        const reference = haloInk(await xvfbGlow());
        const ours = haloInk(glyphCell(waitScreen));
        console.log(`glow: halo ink ${ours} on the panel, ${reference} under Xvfb`);
        assert.ok(Math.abs(ours - reference) <= reference / 10, `halo ink ${ours} on the panel, ${reference} under Xvfb`);
    });

    await t.test('the director\'s first application on the display', async () => {
        sendApplications();
        const sentAt = sinceStart();
        await waitFor(() => pages.seen('qor', 'channel').length > 0, SCREEN_MS, 'qor reaching framework');
        keep('application', await screenShows(COLOURS.qor, 'the qor page on the panel', PAGE_POINT, SCREEN_MS));
        figure('QEMU start to the first application on screen', sinceStart());
        figure('application list to the application on screen', sinceStart() - sentAt);
    });

    await t.test('the kiosk runs under its unit\'s own watchdog, its renderers sandboxed', async () => {
        assert.equal(await property('vexo-kiosk', 'WatchdogUSec'), '30s');
        assert.equal(await property('vexo-kiosk', 'NRestarts'), '0', await sh('journalctl -b -u vexo-kiosk -o cat --no-pager | tail -40'));
        const kiosk = await property('vexo-kiosk', 'MainPID');
        assert.doesNotMatch(await sh(`tr '\\0' '\\n' </proc/${kiosk}/environ`), /QTWEBENGINE_DISABLE_SANDBOX|--no-sandbox/);
        assert.match(await sh(`tr '\\0' '\\n' </proc/${kiosk}/environ`), /^QT_QPA_PLATFORM=eglfs$/m);
        assert.ok(await sandboxedEngineProcesses(sh, kiosk) > 0, 'a sandboxed web engine process');
    });

    await t.test('luxreg follows the light level through the sensor bus', async () => {
        assert.equal(await state(), '100 1 1');
        const transfersBefore = Number(await sensor('transfers'));
        for (const lux of [1000, 2000, 500]) {
            await setSensor('lux', lux);
            await waitFor(async () => await backlight() === backlightAt(lux), STEP_MS,
                `the backlight at ${backlightAt(lux)} for ${lux} lx`);
        }
        assert.ok(Number(await sensor('transfers')) > transfersBefore, 'transfers on the bus');
        assert.equal(await sensor('combined'), '0', 'a write and a read of their own, no repeated start');
    });

    await t.test('darkness at a light level of 0', async () => {
        await setSensor('lux', 1000);
        await waitFor(async () => await backlight() === backlightAt(1000), STEP_MS, 'the backlight at 1000 lx');
        await setSensor('lux', 0);
        await waitFor(async () => await backlight() === 0, STEP_MS, 'the backlight off in the dark');
        await setSensor('lux', 1000);
        await waitFor(async () => await backlight() === backlightAt(1000), STEP_MS, 'the backlight at 1000 lx again');
    });

    await t.test('a silent sensor is reported once, and its return once', async () => {
        const at = await mark('luxreg');
        await setSensor('present', 'N');
        await sleep(5000);
        await setSensor('present', 'Y');
        await setSensor('lux', 2000);
        await waitFor(async () => await backlight() === backlightAt(2000), STEP_MS, 'the backlight following the sensor again');
        const lines = await linesSince('luxreg', at);
        console.log(`luxreg: ${lines.length} lines for 5 s of a silent sensor: ${JSON.stringify(lines.slice(0, 4))}`);
        assert.equal(lines.length, 3, lines.slice(0, 6).join('\n'));
    });

    await t.test('a page\'s setBrightness reaches the backlight through the real command', async () => {
        await tap([BRIGHTNESS_BUTTON.x + BRIGHTNESS_BUTTON.width / 2, BRIGHTNESS_BUTTON.y + BRIGHTNESS_BUTTON.height / 2]);
        await waitFor(() => pages.seen('qor', 'brightness').length > 0, STEP_MS, 'the tap on the page\'s button');
        await waitFor(async () => await state() === `${PAGE_BRIGHTNESS} 0 1`, STEP_MS, 'the new state file');
        await waitFor(async () => await backlight() === BACKLIGHT_AT_PAGE_BRIGHTNESS, STEP_MS,
            `the backlight at ${BACKLIGHT_AT_PAGE_BRIGHTNESS}`);
    });

    await t.test('taps on MENU, a menu entry, the screen-off glyph and the dark screen, the last on a plugged touch screen', async () => {
        await tap(MENU_BUTTON);
        keep('menu', await screenShows(WAIT_SCREEN, 'the menu', MENU_ENTRIES.tolva));
        await tap(MENU_ENTRIES.tolva);
        await screenShows(COLOURS.tolva, 'tolva chosen in the menu');
        await tap(SCREEN_OFF_BUTTON);
        keep('screen-off', await screenShows(DARK_SCREEN, 'the dark screen'));
        await waitFor(async () => await backlight() === 0, STEP_MS, 'the backlight off');
        assert.equal(await state(), `${PAGE_BRIGHTNESS} 0 0`);
        // The dark screen is tapped on a touch screen plugged in meanwhile.
        await tap(PAGE_POINT, await plugTouchScreen());
        await screenShows(COLOURS.tolva, 'tolva after the screen came on');
        await waitFor(async () => await backlight() === BACKLIGHT_AT_PAGE_BRIGHTNESS, STEP_MS, 'the backlight on again');
    });

    await t.test('luxreg takes the backlight again after its driver is reloaded', async () => {
        const pid = await property('luxreg', 'MainPID');
        const at = await mark('luxreg');
        await sh('modprobe -r panel_backlight && modprobe panel_backlight');
        await waitFor(async () => {
            const now = await property('luxreg', 'MainPID');
            return now !== pid && now !== '0' && await property('luxreg', 'ActiveState') === 'active';
        }, STEP_MS, 'luxreg started again');
        await waitFor(async () => await backlight() === BACKLIGHT_AT_PAGE_BRIGHTNESS, STEP_MS, 'the new backlight device written');
        assert.ok(Number(await sh('cat /sys/module/panel_backlight/parameters/writes')) > 0);
        const errors = (await linesSince('luxreg', at)).filter((line) => line.includes('Error writing device'));
        assert.deepEqual(errors, [], 'writes refused');
    });

    // The sensor's driver unloaded: no /dev/i2c-2. luxreg's start is skipped (said once), nothing
    // is retried; the driver loaded again, udev starts luxreg, which follows the sensor.
    await t.test('without its sensor bus luxreg waits quietly, and starts when the bus comes', async () => {
        await sh('systemctl stop luxreg && modprobe -r panel_sensor');
        const at = await mark('luxreg');
        await sh('systemctl start luxreg');
        await sleep(5000);
        assert.deepEqual(await Promise.all(['ConditionResult', 'ActiveState', 'NRestarts'].map((name) => property('luxreg', name))),
            ['no', 'inactive', '0']);
        const skipped = /skipped because of an unmet condition check \(ConditionPathExists=\/dev\/i2c-2\)/;
        const lines = await linesSince('luxreg', at);
        assert.deepEqual(lines.filter((line) => !skipped.test(line)), [], 'one line that says the start was skipped');

        await sh('modprobe panel_sensor');
        await waitFor(async () => await property('luxreg', 'ActiveState') === 'active', STEP_MS, 'luxreg started by the bus');
        await setSensor('lux', 500);
        await sh('brightness-control-set-state 100 1 1');
        await waitFor(async () => await backlight() === backlightAt(500), STEP_MS, `the backlight at ${backlightAt(500)} for 500 lx`);
    });

    await t.test('no shader or pipeline error in the kiosk\'s journal', async () => {
        const journal = (await sh('journalctl -b -u vexo-kiosk -o cat --no-pager')).split('\n');
        const failures = journal.filter((line) => /Failed to build graphics pipeline|Failed to compile shader|shader.*error/i.test(line));
        console.log(`the kiosk's journal: ${journal.length} lines, ${failures.length} of shader or pipeline failures`);
        assert.deepEqual(failures.slice(0, 3), []);
        assert.equal(await property('vexo-kiosk', 'NRestarts'), '0');
    });

    // The value the counter page found at its next load, once it has loaded `loads` times.
    const nextLoad = async (loads, timeoutMs) => {
        await waitFor(() => counter.stored().length > loads, timeoutMs, 'the counter page loaded again');
        return counter.stored().at(-1);
    };

    await t.test('a clean stop ends with status 0, says so, and keeps what the page stored', async () => {
        await waitFor(() => counter.lastWritten() > 0, SCREEN_MS, 'the counter page writing');
        await sleep(5000);
        const at = await mark('vexo-kiosk');
        const stopAt = performance.now();
        await sh('systemctl stop vexo-kiosk');
        figure('systemctl stop', (performance.now() - stopAt) / 1000);
        const written = counter.lastWritten();
        const loads = counter.stored().length;
        const [result, status] = [await property('vexo-kiosk', 'Result'), await property('vexo-kiosk', 'ExecMainStatus')];
        const lines = await linesSince('vexo-kiosk', at);
        // Started again whatever the stop was like: the checks after this one need the kiosk.
        await sh('systemctl start vexo-kiosk');
        assert.deepEqual([result, status], ['success', '0']);
        assert.equal(lines.filter((line) => line.includes('kiosk: Stopping on SIGTERM')).length, 1, lines.join('\n'));
        const found = await nextLoad(loads, SCREEN_MS);
        console.log(`clean stop: the page wrote ${written} and found ${found}`);
        // Writes whose reports did not reach this test before the stop may be kept too.
        assert.ok(found >= written && found <= written + 30, `wrote ${written}, found ${found}`);
    });

    await t.test('a clock stepped back: a director silent from the step is noticed in time, a live one keeps the kiosk', async () => {
        const connected = (also = () => true) => waitFor(async () => also()
            && (await sh('systemctl show -p StatusText --value vexo-kiosk')).startsWith('connected to'), STEP_MS, 'the kiosk connected');
        const bound = PING_INTERVAL_S + PING_TIMEOUT_S;
        // The steps fall within a heartbeat period under way, not in the fraction of a second
        // after the link opens, when a timer may not yet have read the clock at all.
        const settled = () => sleep(5000);
        // The link's bytes go through a socat on this machine (QEMU's guestfwd command, which
        // QEMU's own command line holds too): stopped, the director goes silent without closing
        // the link, so that only the kiosk's own heartbeat and ping time-out can notice.
        const socats = () => execFileSync('pgrep', ['-f', `^socat - TCP:127\\.0\\.0\\.1:${director.port}$`], { encoding: 'utf8' })
            .split('\n').filter((pid) => pid !== '').map(Number);
        let stepped = 0;
        let current = null;
        const connection = ({ id }) => {
            current = id;
        };
        director.on('connection', connection);
        try {
            await connected();
            await settled();
            const at = await mark('vexo-kiosk');
            const silent = socats();
            silent.forEach((pid) => process.kill(pid, 'SIGSTOP'));
            await sh('date -s "-1 hour" >/dev/null');
            ++stepped;
            const silentAt = performance.now();
            try {
                await waitFor(async () => (await linesSince('vexo-kiosk', at)).some((line) => line.includes('Lost the director')),
                    4 * bound * 1000, 'the director, silent from the step back, noticed');
            } finally {
                silent.forEach((pid) => process.kill(pid, 'SIGCONT'));
            }
            const noticed = (performance.now() - silentAt) / 1000;
            figure('a director silent from a 1 h step back noticed', noticed);
            assert.ok(noticed <= bound + 15, `${noticed.toFixed(1)} s`);

            // A live director drops a kiosk whose pings stop for its ping interval and time-out.
            // The silent link's own end, once its socat goes on, is not one of those.
            await connected(() => current !== null);
            await settled();
            const drops = [];
            const kept = current;
            const dropped = (disconnect) => disconnect.id === kept && drops.push(disconnect);
            director.on('disconnect', dropped);
            await sh('date -s "-1 hour" >/dev/null');
            ++stepped;
            await sleep(2 * bound * 1000);
            director.off('disconnect', dropped);
            assert.deepEqual(drops, [], 'the director dropped the kiosk after the step back');
        } finally {
            director.off('connection', connection);
            if (stepped > 0)
                await sh(`date -s "+${stepped} hour" >/dev/null`);
        }
    });

    await t.test('power cuts while the page writes: the store keeps all but its last seconds, and never freezes', async () => {
        const losses = [];
        for (const [i, seconds] of CUTS_AFTER_S.entries()) {
            const loads = counter.stored().length;
            await sleep(seconds * 1000);
            const written = counter.lastWritten();
            await panel.cut();
            await boot(`cut-${i + 1}`);
            const found = await nextLoad(loads, BOOT_MS);
            await panel.waitForAgent(BOOT_MS);
            losses.push((written - found) * WRITE_MS);
            console.log(`power cut ${i + 1}, ${seconds} s into the writes: the page wrote ${written}, found ${found}`);
        }
        figure('the most a power cut lost', Math.max(...losses) / 1000);
        assert.ok(losses.every((lost) => lost <= CUT_LOSS_MS), `lost ${losses.join(', ')} ms`);
        // What the page writes after the cuts is read back.
        await sleep(5000);
        const loads = counter.stored().length;
        await sh('systemctl restart vexo-kiosk');
        const written = counter.lastWritten();
        const found = await nextLoad(loads, SCREEN_MS);
        assert.ok(found >= written, `wrote ${written} after the cuts, found ${found}`);
        const mended = (await unitLines('vexo-kiosk')).filter((line) => line.includes('The pages\' storage was damaged'));
        console.log(`storage mended in this boot: ${JSON.stringify(mended)}`);
    });

    await t.test('a full /var is said once, in the log and the status line, and its room again', async () => {
        const at = await mark('vexo-kiosk');
        const said = async (text) => (await linesSince('vexo-kiosk', at)).filter((line) => line.includes(text));
        const fullAt = performance.now();
        // All that the kiosk's user may use; root keeps its reserve.
        await sh('fallocate -l $(( $(stat -f -c "%a * %S" /var) )) /var/fill');
        try {
            await waitFor(async () => (await said('is full')).length > 0, STEP_MS, 'the full cache directory said');
            figure('a full /var said', (performance.now() - fullAt) / 1000);
            assert.match(await sh('systemctl show -p StatusText --value vexo-kiosk'),
                /cache directory full: the pages' cache and storage are not kept/);
            // Three more readings of the free space.
            await sleep(3 * 30000);
        } finally {
            await sh('rm -f /var/fill');
        }
        await waitFor(async () => (await said('has room again')).length > 0, STEP_MS, 'the room said');
        assert.deepEqual(await said('is full'), [
            'kiosk: The cache directory /var/cache/vexo-kiosk/web is full, 0 MiB free: the pages\' cache and storage are not being '
            + 'kept, and the web engine keeps what pages store in memory only until the kiosk restarts']);
        assert.equal((await said('has room again')).length, 1);
        assert.doesNotMatch(await sh('systemctl show -p StatusText --value vexo-kiosk'), /cache directory full/);
    });

    await t.test('the network down at boot: the wait screen at once, the panel\'s address once the network is up', async () => {
        await panel.waitForAgent(BOOT_MS);
        await panel.powerOff(120000);
        await boot('network-down', { kernelArguments: ['systemd.wants=systemd-networkd-wait-online.service'], network: false });
        await waitFor(async () => showsWaitScreen(await dumpScreen()), SCREEN_MS, 'the wait screen with the network down');
        figure('QEMU start to the wait screen with the network down', sinceStart());
        const usual = figures['QEMU start to the kiosk\'s first frame'];
        console.log(`the first boot's first frame came ${usual.toFixed(1)} s after QEMU's start`);
        await panel.waitForAgent(BOOT_MS);
        // The network-online target still waits for a network, as it does for up to 2 min.
        assert.equal((await panel.run('systemctl is-active systemd-networkd-wait-online')).stdout.trim(), 'activating');
        const before = connections.length;
        await panel.plugNetwork();
        const pluggedAt = sinceStart();
        await waitFor(() => connections.slice(before).length > 0, STEP_MS, 'the kiosk connecting once the network is up');
        figure('network plugged in to the kiosk connected', sinceStart() - pluggedAt);
        assert.equal(connections[before].deviceIp, GUEST_ADDRESS);
    });
});
