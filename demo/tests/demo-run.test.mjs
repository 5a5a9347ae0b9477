// `make demo`'s own script, run headless for a bounded time against this build: the console
// answers, the kiosk shows a demo application connected through the page bridge, a screenshot
// is taken, a slider moved in the application reaches the backlight value that luxreg writes,
// the console in a browser shows the kiosk's screen change after its "Operated cab: true" and
// plots luxreg's ramp after its light slider moves, the Xvfb display it prints is the kiosk's,
// and after Ctrl-C (SIGINT) the demo ends with status 0 and nothing that the script started is
// left. `make demo APPS=... DEVTOOLS=...` hosts the kit's example application
// and opens the pages' remote debugging.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { setTimeout as sleep } from 'node:timers/promises';
import { chromium } from 'playwright-core';
import WebSocket from 'ws';
import { portKeptFree } from '#support/kept-free-port.js';
import { waitFor } from '#support/wait-for.js';
import { readXwd } from '#support/xwd.js';
import { listenToSamples, plotLane } from './console-reading.mjs';

const REPO = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
const RUN = join(REPO, 'demo', 'run');
const EXAMPLE = join(REPO, 'docs', 'applications', 'example');
const BUILD_DIR = process.env.DEMO_BUILD_DIR;
if (!BUILD_DIR)
    throw new Error('DEMO_BUILD_DIR must name the build');

// The pids of the processes whose environment holds the demo's marker under the given folder.
function demoProcesses(folder) {
    return readdirSync('/proc').filter((pid) => /^\d+$/.test(pid)).filter((pid) => {
        try {
            return readFileSync(`/proc/${pid}/environ`, 'latin1').split('\0')
                .some((entry) => entry.startsWith(`VEXO_DEMO_RUN=${folder}`));
        } catch {
            return false;
        }
    });
}

// A page of the kiosk's web engine, reached through its DevTools protocol.
class DevToolsPage {
    static async open(port, urlPrefix) {
        const targets = await (await fetch(`http://127.0.0.1:${port}/json/list`)).json();
        const target = targets.find((t) => t.type === 'page' && t.url.startsWith(urlPrefix));
        if (!target)
            return undefined;
        const page = new DevToolsPage();
        page.ws = new WebSocket(target.webSocketDebuggerUrl);
        page.calls = new Map();
        page.next = 1;
        page.ws.on('message', (text) => {
            const message = JSON.parse(text);
            page.calls.get(message.id)?.(message);
        });
        await new Promise((resolve, reject) => {
            page.ws.once('open', resolve);
            page.ws.once('error', reject);
        });
        return page;
    }

    call(method, params = {}) {
        const id = this.next++;
        return new Promise((resolve, reject) => {
            this.calls.set(id, (message) => (message.error ? reject(new Error(message.error.message)) : resolve(message.result)));
            this.ws.send(JSON.stringify({ id, method, params }));
        });
    }

    async evaluate(expression) {
        const { result } = await this.call('Runtime.evaluate', { expression, returnByValue: true, awaitPromise: true });
        return result.value;
    }

    // One mouse event, and the page's next two frames: the page has seen it.
    async mouse(type, x, y) {
        await this.call('Input.dispatchMouseEvent', {
            type,
            x,
            y,
            button: 'left',
            buttons: type === 'mouseReleased' ? 0 : 1,
            clickCount: 1
        });
        await this.evaluate('new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)))');
    }

    close() {
        this.ws.close();
    }
}

// qor's accent colour, and how many pixels of a screen dump (every other one in each direction)
// are near it.
const QOR_ACCENT = [0x1f, 0x6f, 0xd1];

function screenOf(picture) {
    let qor = 0;
    for (let y = 0; y < picture.height; y += 2)
        for (let x = 0; x < picture.width; x += 2) {
            const colour = picture.pixel(x, y);
            if ([1, 3, 5].every((at, i) => Math.abs(parseInt(colour.slice(at, at + 2), 16) - QOR_ACCENT[i]) < 24))
                ++qor;
        }
    return { qor };
}

// In the console's page: how many pixels of the kiosk's picture have qor's and tolva's accent
// colours.
function screenColours() {
    const image = document.getElementById('screen');
    const canvas = document.createElement('canvas');
    canvas.width = image.naturalWidth;
    canvas.height = image.naturalHeight;
    const context = canvas.getContext('2d');
    context.drawImage(image, 0, 0);
    const { data } = context.getImageData(0, 0, canvas.width, canvas.height);
    const near = (i, [r, g, b]) => Math.abs(data[i] - r) < 24 && Math.abs(data[i + 1] - g) < 24 && Math.abs(data[i + 2] - b) < 24;
    const counts = { qor: 0, tolva: 0 };
    for (let i = 0; i < data.length; i += 4) {
        if (near(i, [0x1f, 0x6f, 0xd1]))
            counts.qor += 1;
        else if (near(i, [0xc4, 0x5a, 0x10]))
            counts.tolva += 1;
    }
    return counts;
}

// Starts demo/run (or another command that runs it) with this environment in a folder of its
// own, in a process group of its own as a terminal would, and stops it after the test, also
// after a failure: Ctrl-C first, then whatever it left. With `terminal`, the command runs on a
// terminal of its own (script(1)), where Ctrl-C is the character that the terminal turns into
// SIGINT for its foreground process group.
function startDemo(t, env, [program, ...args] = [RUN, BUILD_DIR], { terminal = false } = {}) {
    const folder = mkdtempSync(join(tmpdir(), 'demo-run-'));
    const argv = terminal ? ['script', '-qefc', [program, ...args].join(' '), '/dev/null'] : [program, ...args];
    const stdio = [terminal ? 'pipe' : 'ignore', 'pipe', 'pipe'];
    const child = spawn(argv[0], argv.slice(1), { env: { ...process.env, TMPDIR: folder, ...env }, stdio, detached: true });
    const ctrlC = () => (terminal ? child.stdin.write('\x03') : process.kill(-child.pid, 'SIGINT'));
    let output = '';
    child.stdout.on('data', (data) => (output += data));
    child.stderr.on('data', (data) => (output += data));
    const exited = new Promise((resolve) => child.on('exit', (status, signal) => resolve({ status, signal })));
    t.after(async () => {
        if (child.exitCode === null && child.signalCode === null) {
            ctrlC();
            await Promise.race([exited, sleep(30000)]);
        }
        for (const pid of demoProcesses(folder))
            process.kill(Number(pid), 'SIGKILL');
        rmSync(folder, { recursive: true, force: true });
    });
    return {
        folder,
        exited,
        line: (pattern) => waitFor(() => pattern.exec(output)?.[1], 60000, `the demo printing ${pattern}`),
        output: () => output,
        // Ctrl-C: the demo's status once everything it started has ended.
        interrupt() {
            ctrlC();
            return exited;
        },
    };
}

const chromiumPath = () => execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();

test('the demo runs headless, a slider move reaches the backlight, and Ctrl-C stops all of it', { timeout: 240000 }, async (t) => {
    // The web engine takes no port 0 for its DevTools server.
    const devToolsPort = await portKeptFree();
    const demo = startDemo(t, { DISPLAY: '', WAYLAND_DISPLAY: '', QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${devToolsPort}` });
    let page;
    let browser;
    let samples;
    t.after(async () => {
        page?.close();
        samples?.close();
        await browser?.close();
    });

    const { line } = demo;
    const consoleUrl = await line(/Director console: (\S+)/);
    const appsUrl = await line(/Demo applications: (\S+)qor\//);
    const screenshots = await line(/screenshots of each stage in: (\S+)/);
    const display = await line(/Kiosk under Xvfb on (:\d+) /);

    const state = async () => (await fetch(`${consoleUrl}api/state`)).json();
    assert.deepEqual((await state()).current.applications.map((app) => app.name), ['qor', 'tolva'], 'the console answers');
    await waitFor(async () => ((await state()).kiosks.length === 1), 60000, 'a kiosk connecting');

    page = await waitFor(() => DevToolsPage.open(devToolsPort, `${appsUrl}qor/`), 60000, 'the qor page in the kiosk');
    await waitFor(async () =>
        ((await page.evaluate('document.getElementById("status").textContent')) === 'Connected to the cab display'), 60000,
        'qor connected through the page bridge');

    // The display that the demo names holds the kiosk, on qor.
    const dump = execFileSync('xwd', ['-root', '-silent', '-display', display], { maxBuffer: 64 * 1024 * 1024 });
    assert.ok(screenOf(readXwd(dump)).qor > 2000, `the kiosk's qor on ${display}`);

    const png = await waitFor(() => readdirSync(screenshots).find((file) => file.endsWith('.png')), 60000, 'a screenshot');
    assert.deepEqual([...readFileSync(join(screenshots, png)).subarray(0, 8)], [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);

    // Automatic adjustment on, light level 1000 of 2000: raw = 4990 × (brightness × 0.5) + 10.
    await waitFor(async () => ((await state()).backlight === '2505'), 60000, 'the first backlight value');
    const rect = await page.evaluate('JSON.stringify(document.getElementById("brightness").getBoundingClientRect())');
    const slider = JSON.parse(rect);
    const y = slider.top + slider.height / 2;
    const thumb = 28; // half the thumb's width: its centre runs from left + 28 to right - 28
    const at = (percent) => slider.left + thumb + ((slider.width - 2 * thumb) * percent) / 100;
    await page.mouse('mousePressed', at(100), y);
    for (const percent of [90, 70, 50, 30])
        await page.mouse('mouseMoved', at(percent), y);
    await page.mouse('mouseReleased', at(30), y);
    const brightness = Number(await page.evaluate('document.getElementById("brightness").value'));
    assert.ok(brightness > 20 && brightness < 40, `the slider moved to about 30: ${brightness}`);

    const expected = Math.trunc(4990 * (brightness * 0.01 * 0.5) + 10);
    const final = await waitFor(async () => {
        const now = await state();
        return now.screenState === `${brightness} 1 1\n` && Math.abs(Number(now.backlight) - expected) <= 1 ? now : undefined;
    }, 20000, 'the backlight following the slider');
    assert.ok(final, `state ${final.screenState}, backlight ${final.backlight}`);

    // The console in a browser: the kiosk's screen, qor's blue, then tolva's orange once the
    // console's "Operated cab: true" has brought it on screen.
    browser = await chromium.launch({ executablePath: chromiumPath(), args: process.getuid() === 0 ? ['--no-sandbox'] : [] });
    const consolePage = await browser.newPage({ viewport: { width: 1400, height: 1000 } });
    await consolePage.goto(consoleUrl);
    await consolePage.waitForFunction(() => document.getElementById('screen').naturalWidth === 1024, null, { timeout: 20000 });
    const colours = () => consolePage.evaluate(screenColours);
    const before = await colours();
    assert.ok(before.qor > 2000 && before.tolva < 100, `qor on screen: ${JSON.stringify(before)}`);
    await consolePage.click('#operated-true');
    await waitFor(async () => ((await colours()).tolva > 2000), 20000, 'tolva on the console\'s picture');

    // The light slider to its end (2500, above the sensor's span of 2000): the backlight ramps
    // to raw = 4990 × (brightness × 1.0) + 10 at 0.002 a cycle, and the plot follows. A cycle
    // lasts 10 ms at least, so the last sample at the old value and the first at the new one lie
    // the whole ramp apart, however late a loaded machine takes the samples.
    samples = await listenToSamples(consoleUrl);
    await consolePage.focus('#light');
    await consolePage.keyboard.press('End');
    const target = Math.trunc(4990 * (brightness * 0.01) + 10);
    const showing = (sample, value) => Math.abs(sample.backlight - value) <= 1;
    await waitFor(() => (samples.samples.some((sample) => sample.light === 2500 && showing(sample, target))), 20000,
        'the backlight at the new level');
    const reached = samples.samples.findIndex((sample) => sample.light === 2500 && showing(sample, target));
    const lastOld = samples.samples.slice(0, reached).findLast((sample) => showing(sample, expected));
    const rampCycles = Math.floor((target - expected) / (4990 * 0.002)) - 1;
    assert.ok(lastOld && samples.samples[reached].time - lastOld.time >= rampCycles * 10,
        `a ramp of ${rampCycles} cycles at least from ${expected} to ${target}: ${JSON.stringify(samples.samples)}`);
    await consolePage.waitForFunction((value) =>
        Math.abs(Number(document.querySelector('#plot [data-series="backlight"] .value').textContent) - value) <= 1,
        target, { timeout: 5000 });
    const { points } = await plotLane(consolePage, 'backlight');
    assert.ok(points.at(-1)[1] < points[0][1], `the backlight line went up: ${points[0]} to ${points.at(-1)}`);

    assert.deepEqual(await demo.interrupt(), { status: 0, signal: null });
    assert.deepEqual(demoProcesses(demo.folder), [], 'no process of the demo is left');
    await assert.rejects(fetch(consoleUrl), 'the console is closed');
    assert.ok(readdirSync(screenshots).length > 0, 'the screenshots stay');
});

// An X server larger than the kiosk's window, standing in for a person's display. Such a display
// keeps its session's clients, so it never resets: without -noreset this one would at each
// screenshot the console takes before the kiosk is on it, and a reset drops a client that is
// still connecting, the kiosk too ("could not connect to display").
async function startDisplay(t) {
    const args = ['-displayfd', '3', '-screen', '0', '1280x1024x24', '-nolisten', 'tcp', '-noreset'];
    const xvfb = spawn('Xvfb', args, { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
    t.after(() => xvfb.kill());
    let number = '';
    for await (const data of xvfb.stdio[3]) {
        number += data;
        if (number.includes('\n'))
            break;
    }
    return `:${number.trim()}`;
}

// Width and height from a PNG image's header.
function pngSize(png) {
    assert.deepEqual([...png.subarray(0, 8)], [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a], 'a PNG image');
    return [png.readUInt32BE(16), png.readUInt32BE(20)];
}

test('on a person\'s X display the kiosk has its own window, and the console shows just that window', { timeout: 120000 }, async (t) => {
    const display = await startDisplay(t);
    const demo = startDemo(t, { DISPLAY: display, WAYLAND_DISPLAY: '' });
    assert.equal(await demo.line(/Kiosk in its own window on (\S+)/), display);
    const consoleUrl = await demo.line(/Director console: (\S+)/);
    // Until there is one, the console's answer says why: a time-out names the last reason.
    const picture = await waitFor(async () => {
        const response = await fetch(`${consoleUrl}api/screen`);
        if (response.status !== 200)
            throw new Error((await response.json()).error);
        return Buffer.from(await response.arrayBuffer());
    }, 60000, 'a picture of the kiosk\'s window');
    assert.deepEqual(pngSize(picture), [1024, 768], 'the window, not the whole 1280 by 1024 display');
    assert.deepEqual(await demo.interrupt(), { status: 0, signal: null });
});

// At a terminal, as the README has it: make demo, ended by Ctrl-C, ends with status 0.
test('make demo APPS=<folder> DEVTOOLS=<port>: your own application first, and its DevTools', { timeout: 120000 }, async (t) => {
    const devToolsPort = await portKeptFree();
    const make = ['make', '-s', '-o', 'build', '-C', REPO, 'demo', `BUILD_DIR=${BUILD_DIR}`, `APPS=${EXAMPLE}`, `DEVTOOLS=${devToolsPort}`];
    const demo = startDemo(t, { DISPLAY: '', WAYLAND_DISPLAY: '' }, make, { terminal: true });
    let page;
    t.after(() => page?.close());
    const ownUrl = await demo.line(/Your application: (\S+)/);
    assert.equal(await demo.line(/DevTools of the kiosk's pages: (\S+)/), `http://127.0.0.1:${devToolsPort}/`);
    const consoleUrl = await demo.line(/Director console: (\S+)/);
    const state = async () => (await fetch(`${consoleUrl}api/state`)).json();
    assert.deepEqual((await state()).current.applications[0], { name: 'qor', url: ownUrl, menuText: 'Your app' });

    page = await waitFor(() => DevToolsPage.open(devToolsPort, ownUrl), 60000, 'your application in the kiosk');
    const text = (id) => page.evaluate(`document.getElementById("${id}").textContent`);
    await waitFor(async () => ((await text('status')) === 'Connected to the cab display'), 60000, 'your application connected');
    assert.equal(await text('brightness'), '100 %', 'getBrightness');
    assert.equal(await text('day-night'), 'Day', 'getDayNight');
    await page.evaluate('document.getElementById("dimmer").click()');
    await waitFor(async () => ((await state()).screenState === '90 1 1\n'), 20000, 'setBrightness through to the state file');
    await waitFor(async () => ((await text('brightness')) === '90 %'), 60000, 'the new brightness on the page');

    const { lines } = (await state()).pageConsole;
    const shown = lines.map((line) => `${line.app}: ${line.message}`);
    assert.ok(shown.includes('qor: hello-cab: ready') && shown.includes('qor: setBrightness() 90'),
        `the page's console on the console: ${shown}`);

    assert.deepEqual(await demo.interrupt(), { status: 0, signal: null }, 'make ends with status 0');
    assert.doesNotMatch(demo.output(), /the kiosk ended/);
    assert.deepEqual(demoProcesses(demo.folder), [], 'no process of the demo is left');
});
