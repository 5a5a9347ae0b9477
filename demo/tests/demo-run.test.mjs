// `make demo`'s own script, run headless for a bounded time against this build: the console
// answers, the kiosk shows a demo application connected through the page bridge, a screenshot
// is taken, a slider moved in the application reaches the backlight value that luxreg writes,
// the console in a browser shows the kiosk's screen change after its "Operated cab: true" and
// plots luxreg's ramp after its light slider moves, and after Ctrl-C (SIGINT) nothing that the
// script started is left. `make demo APPS=... DEVTOOLS=...` hosts the kit's example application
// and opens the pages' remote debugging.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { createServer } from 'node:net';
import { mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import WebSocket from 'ws';
import { listenToSamples, plotLane } from './console-reading.mjs';

const REPO = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
const RUN = join(REPO, 'demo', 'run');
const EXAMPLE = join(REPO, 'docs', 'applications', 'example');
const BUILD_DIR = process.env.DEMO_BUILD_DIR;
if (!BUILD_DIR)
    throw new Error('DEMO_BUILD_DIR must name the build');

// A port that is free now; the web engine takes no port 0 for its DevTools server.
function freePort() {
    return new Promise((resolve) => {
        const server = createServer().listen(0, '127.0.0.1', () => {
            const { port } = server.address();
            server.close(() => resolve(port));
        });
    });
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Calls probe until it gives something other than undefined, for at most timeoutMs.
async function eventually(what, probe, timeoutMs = 60000) {
    const end = Date.now() + timeoutMs;
    let last;
    for (;;) {
        try {
            const result = await probe();
            if (result !== undefined)
                return result;
        } catch (error) {
            last = error;
        }
        if (Date.now() > end)
            throw new Error(`${what} within ${timeoutMs} ms${last ? `: ${last.message}` : ''}`);
        await sleep(250);
    }
}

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
        await this.call('Input.dispatchMouseEvent', { type, x, y, button: 'left', buttons: type === 'mouseReleased' ? 0 : 1, clickCount: 1 });
        await this.evaluate('new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)))');
    }

    close() {
        this.ws.close();
    }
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
// after a failure: Ctrl-C first, then whatever it left.
function startDemo(t, env, [program, ...args] = [RUN, BUILD_DIR]) {
    const folder = mkdtempSync(join(tmpdir(), 'demo-run-'));
    const child = spawn(program, args, { env: { ...process.env, TMPDIR: folder, ...env }, stdio: ['ignore', 'pipe', 'pipe'], detached: true });
    const ctrlC = () => process.kill(-child.pid, 'SIGINT');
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
        line: (pattern) => eventually(`the demo printing ${pattern}`, () => pattern.exec(output)?.[1]),
        // Ctrl-C: the demo's status once everything it started has ended.
        interrupt() {
            ctrlC();
            return exited;
        },
    };
}

const chromiumPath = () => execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();

test('the demo runs headless, a slider move reaches the backlight, and Ctrl-C stops all of it', { timeout: 240000 }, async (t) => {
    const devToolsPort = await freePort();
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

    const state = async () => (await fetch(`${consoleUrl}api/state`)).json();
    assert.deepEqual((await state()).current.applications.map((app) => app.name), ['qor', 'tolva'], 'the console answers');
    await eventually('a kiosk connecting', async () => ((await state()).kiosks.length === 1 ? true : undefined));

    page = await eventually('the qor page in the kiosk', () => DevToolsPage.open(devToolsPort, `${appsUrl}qor/`));
    await eventually('qor connected through the page bridge', async () =>
        ((await page.evaluate('document.getElementById("status").textContent')) === 'Connected to the cab display' ? true : undefined));

    const png = await eventually('a screenshot', () => readdirSync(screenshots).find((file) => file.endsWith('.png')));
    assert.deepEqual([...readFileSync(join(screenshots, png)).subarray(0, 8)], [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);

    // Automatic adjustment on, light level 1000 of 2000: raw = 4990 × (brightness × 0.5) + 10.
    await eventually('the first backlight value', async () => ((await state()).backlight === '2505' ? true : undefined));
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
    const final = await eventually('the backlight following the slider', async () => {
        const now = await state();
        return now.screenState === `${brightness} 1 1\n` && Math.abs(Number(now.backlight) - expected) <= 1 ? now : undefined;
    }, 20000);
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
    await eventually('tolva on the console\'s picture', async () => ((await colours()).tolva > 2000 ? true : undefined), 20000);

    // The light slider to its end (2500, above the sensor's span of 2000): the backlight ramps
    // to raw = 4990 × (brightness × 1.0) + 10 at 0.002 a cycle, and the plot follows.
    samples = await listenToSamples(consoleUrl);
    await consolePage.focus('#light');
    await consolePage.keyboard.press('End');
    const target = Math.trunc(4990 * (brightness * 0.01) + 10);
    await eventually('the backlight at the new level', () =>
        (samples.samples.some((sample) => sample.light === 2500 && Math.abs(sample.backlight - target) <= 1) ? true : undefined), 20000);
    const ramp = samples.samples.filter((sample) => sample.light === 2500).map((sample) => sample.backlight);
    assert.ok(ramp.some((value) => value > expected + 5 && value < target - 5), `a step between ${expected} and ${target}: ${ramp}`);
    await consolePage.waitForFunction((value) =>
        Math.abs(Number(document.querySelector('#plot [data-series="backlight"] .value').textContent) - value) <= 1, target, { timeout: 5000 });
    const { points } = await plotLane(consolePage, 'backlight');
    assert.ok(points.at(-1)[1] < points[0][1], `the backlight line went up: ${points[0]} to ${points.at(-1)}`);

    assert.deepEqual(await demo.interrupt(), { status: 130, signal: null });
    assert.deepEqual(demoProcesses(demo.folder), [], 'no process of the demo is left');
    await assert.rejects(fetch(consoleUrl), 'the console is closed');
    assert.ok(readdirSync(screenshots).length > 0, 'the screenshots stay');
});

// An X server larger than the kiosk's window, standing in for a person's display.
async function startDisplay(t) {
    const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1280x1024x24', '-nolisten', 'tcp'], { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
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

test('on a person\'s X display the kiosk has a window of its own, and the console shows just that window', { timeout: 120000 }, async (t) => {
    const display = await startDisplay(t);
    const demo = startDemo(t, { DISPLAY: display, WAYLAND_DISPLAY: '' });
    assert.equal(await demo.line(/Kiosk in its own window on (\S+)/), display);
    const consoleUrl = await demo.line(/Director console: (\S+)/);
    const picture = await eventually('a picture of the kiosk\'s window', async () => {
        const response = await fetch(`${consoleUrl}api/screen`);
        return response.status === 200 ? Buffer.from(await response.arrayBuffer()) : undefined;
    });
    assert.deepEqual(pngSize(picture), [1024, 768], 'the window, not the whole 1280 by 1024 display');
    assert.deepEqual(await demo.interrupt(), { status: 130, signal: null });
});

test('make demo APPS=<folder> DEVTOOLS=<port>: your own application first, and its DevTools', { timeout: 120000 }, async (t) => {
    const devToolsPort = await freePort();
    const demo = startDemo(t, { DISPLAY: '', WAYLAND_DISPLAY: '' },
        ['make', '-s', '-o', 'build', '-C', REPO, 'demo', `BUILD_DIR=${BUILD_DIR}`, `APPS=${EXAMPLE}`, `DEVTOOLS=${devToolsPort}`]);
    let page;
    t.after(() => page?.close());
    const ownUrl = await demo.line(/Your application: (\S+)/);
    assert.equal(await demo.line(/DevTools of the kiosk's pages: (\S+)/), `http://127.0.0.1:${devToolsPort}/`);
    const consoleUrl = await demo.line(/Director console: (\S+)/);
    const state = async () => (await fetch(`${consoleUrl}api/state`)).json();
    assert.deepEqual((await state()).current.applications[0], { name: 'qor', url: ownUrl, menuText: 'Your app' });

    page = await eventually('your application in the kiosk', () => DevToolsPage.open(devToolsPort, ownUrl));
    const text = (id) => page.evaluate(`document.getElementById("${id}").textContent`);
    await eventually('your application connected', async () => ((await text('status')) === 'Connected to the cab display' ? true : undefined));
    assert.equal(await text('brightness'), '100 %', 'getBrightness');
    assert.equal(await text('day-night'), 'Day', 'getDayNight');
    await page.evaluate('document.getElementById("dimmer").click()');
    await eventually('setBrightness through to the state file', async () => ((await state()).screenState === '90 1 1\n' ? true : undefined), 20000);
    await eventually('the new brightness on the page', async () => ((await text('brightness')) === '90 %' ? true : undefined));

    const { lines } = (await state()).pageConsole;
    const shown = lines.map((line) => `${line.app}: ${line.message}`);
    assert.ok(shown.includes('qor: hello-cab: ready') && shown.includes('qor: setBrightness() 90'), `the page's console on the console: ${shown}`);

    assert.deepEqual(await demo.interrupt(), { status: null, signal: 'SIGINT' }, 'make ends as Ctrl-C ends it');
    assert.deepEqual(demoProcesses(demo.folder), [], 'no process of the demo is left');
});
