// The demo director's console in a real browser (Debian's chromium, driven by playwright-core):
// a person's clicks send each director message to a kiosk, and what the kiosk sends shows up
// on the page, answered by the director on its own, beside the pages' console lines. The kiosk's screen comes from a stand-in
// for the screenshot tool, and the regulator's files are written here in place of luxreg and
// the kiosk's command.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { appendFileSync, existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { listenToSamples, plotLane } from './console-reading.mjs';
import { startDemoDirector } from './demo-director-run.mjs';
import { FakeKiosk } from './fake-kiosk.mjs';

const FAKE_SCREENSHOT = join(dirname(fileURLToPath(import.meta.url)), 'fake-screenshot');
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

let demo;
let kiosk;
let browser;
let page;
let screen;

// A PNG picture of one colour, of the given size, made by the browser.
async function picture(width, height, colour) {
    const maker = await browser.newPage({ viewport: { width, height } });
    await maker.setContent(`<body style="margin: 0; background: ${colour}"></body>`);
    const png = await maker.screenshot();
    await maker.close();
    return png;
}

const screenRuns = () => (existsSync(`${screen}.runs`) ? readFileSync(`${screen}.runs`, 'utf8').split('\n').filter(Boolean) : []);

before(async () => {
    const executablePath = execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();
    browser = await chromium.launch({
        executablePath,
        args: process.getuid() === 0 ? ['--no-sandbox'] : [],
    });
    screen = join(mkdtempSync(join(tmpdir(), 'console-screen-')), 'screen.png');
    writeFileSync(screen, await picture(64, 48, '#1f6fd1'));
    demo = await startDemoDirector({ args: ['--screenshot-command', FAKE_SCREENSHOT], env: { FAKE_SCREEN: screen } });
    kiosk = await FakeKiosk.connect(demo.DIRECTOR_URL);
    page = await browser.newPage();
    await page.goto(demo.CONSOLE_URL);
});

after(async () => {
    await browser?.close();
    kiosk?.close();
    if (screen)
        rmSync(dirname(screen), { recursive: true, force: true });
    assert.deepEqual(await demo.stop(), { status: 0, signal: null });
});

test('a new kiosk is greeted with the console\'s list and numbers, and shows on the page', async () => {
    const applications = await kiosk.next('applications');
    assert.deepEqual(applications.map((app) => app.name), ['qor', 'tolva']);
    assert.ok(applications.every((app) => app.url.startsWith(demo.APPS_URL)));
    assert.equal(await kiosk.next('movementNumber'), '3042');
    assert.equal(await kiosk.next('rollingStockUnitNumber'), '2612');
    await page.getByText('Kiosk connected from 127.0.0.1').waitFor();
});

test('application lists from a preset and from edited JSON', async () => {
    await page.selectOption('#preset', { label: 'qor in the non-operated cab, tolva in the operated cab' });
    await page.click('#send-applications');
    assert.deepEqual((await kiosk.next('applications')).map((app) => [app.name, app.visible]),
        [['qor', 'non_operated_cab'], ['tolva', 'operated_cab']]);

    const edited = [{ name: 'qor', url: 'http://127.0.0.1:1/qor/', menuText: 'Edited', inMenu: false }];
    await page.fill('#applications', JSON.stringify(edited));
    await page.click('#send-applications');
    assert.deepEqual(await kiosk.next('applications'), edited);

    await page.fill('#applications', '[{"name": ');
    await page.click('#send-applications');
    await page.getByText('Not JSON').waitFor();
    await page.selectOption('#preset', { label: 'empty list' });
    await page.click('#send-applications');
    assert.deepEqual(await kiosk.next('applications'), [], 'the broken text was never sent');
});

test('operated cab true and false, movement and rolling-stock unit numbers', async () => {
    await page.click('#operated-true');
    assert.equal(await kiosk.next('operatedCab'), true);
    await page.click('#operated-false');
    assert.equal(await kiosk.next('operatedCab'), false);

    await page.fill('#movement-number', '1234');
    await page.click('#send-movement-number');
    assert.equal(await kiosk.next('movementNumber'), '1234');
    await page.fill('#rolling-stock-number', '9401');
    await page.click('#send-rolling-stock-number');
    assert.equal(await kiosk.next('rollingStockUnitNumber'), '9401');

    const rows = page.locator('#log tr.to-kiosk');
    await rows.filter({ hasText: 'rollingStockUnitNumber' }).filter({ hasText: '9401' }).waitFor();
});

test('the kiosk\'s signToken shows on the page and is answered with a signedToken', async () => {
    kiosk.send('signToken', 'qor-0123456789abcdef');
    const signed = await kiosk.next('signedToken');
    assert.match(signed, /^qor-0123456789abcdef\.[0-9a-f]{64}$/);
    await page.locator('#log tr.from-kiosk').filter({ hasText: 'signToken' })
        .filter({ hasText: 'qor-0123456789abcdef' }).waitFor();
    await page.locator('#log tr.to-kiosk').filter({ hasText: 'signedToken' })
        .filter({ hasText: signed }).waitFor();
});

test('the pages\' console lines from the kiosk\'s log show beside the messages, as text', async () => {
    const line = (app, level, message) =>
        `qml: 2026-01-02T03:04:05.678Z - VexoAppView::${app}: view.onJavaScriptConsoleMessage - * - ${level} - LineNumber: 7 Message: ${message}\n`;
    appendFileSync(demo.files.kioskLog, line('qor', 'I', 'qor is ready')
        + 'qml: 2026-01-02T03:04:05.700Z - main::root.onCompleted() - * - I - not a page\'s\n'
        + line('tolva', 'E', '<img id="injected" src="x">'));
    const rows = page.locator('#page-console tr');
    await rows.filter({ hasText: 'qor is ready' }).waitFor();
    assert.deepEqual(await rows.evaluateAll((all) => all.map((row) => [...row.cells].map((cell) => cell.textContent))), [
        ['03:04:05.678', 'tolva', 'error', '<img id="injected" src="x">'],
        ['03:04:05.678', 'qor', 'info', 'qor is ready'],
    ]);
    assert.equal(await page.locator('#injected').count(), 0, 'a message is never markup');
});

test('the light level goes to the emulator\'s file', async () => {
    await page.focus('#light');
    await page.keyboard.press('ArrowLeft');
    await page.locator('#light-value').filter({ hasText: '990' }).waitFor();
    for (let i = 0; i < 50 && readFileSync(demo.files.light, 'utf8') !== '990\n'; i++)
        await new Promise((resolve) => setTimeout(resolve, 100));
    assert.equal(readFileSync(demo.files.light, 'utf8'), '990\n');
});

test('the kiosk\'s screen: the picture changes once the kiosk draws what a director message asked for', async () => {
    const shown = () => page.evaluate(() => document.getElementById('screen').naturalWidth);
    await page.waitForFunction(() => document.getElementById('screen').naturalWidth === 64);
    await page.click('#operated-true');
    assert.equal(await kiosk.next('operatedCab'), true);
    writeFileSync(screen, await picture(96, 72, '#c45a10')); // the kiosk brings tolva on screen
    await page.waitForFunction(() => document.getElementById('screen').naturalWidth === 96, null, { timeout: 5000 });
    await page.getByText(/^Taken at \d\d:\d\d:\d\d$/).waitFor();
    const runs = screenRuns();
    assert.ok(runs.length >= 2 && runs.every((args) => args === '-'), `the whole display, to standard output: ${runs}`);

    writeFileSync(screen, 'not a picture');
    await page.getByText(/^No picture of the kiosk's screen: /).waitFor();
    assert.equal(await page.locator('#screen.stale').count(), 1, 'the last picture stays, faded');
    assert.equal(await shown(), 96);
    writeFileSync(screen, await picture(64, 48, '#1f6fd1'));
    await page.waitForFunction(() => document.getElementById('screen').naturalWidth === 64);
    assert.equal(await page.locator('#screen.stale').count(), 0);
});

test('the plot gains points and follows the light slider, the state file and the backlight value', async () => {
    const before = await plotLane(page, 'light');
    await sleep(1000);
    const later = await plotLane(page, 'light');
    assert.ok(later.points.length >= before.points.length + 3, `${before.points.length} then ${later.points.length} points`);
    assert.equal(later.value, '990', 'the level that the slider set last');

    await page.focus('#light');
    await page.keyboard.press('End');
    await page.waitForFunction(() => document.querySelector('#plot [data-series="light"] .value').textContent === '2500');
    const { points } = await plotLane(page, 'light');
    assert.ok(points.at(-1)[1] < points[0][1], `the line went up: ${points[0]} to ${points.at(-1)}`);
    assert.equal(await page.textContent('#plot [data-series="light"] .scale'), '0 to 2500', 'the slider\'s range is the scale');

    writeFileSync(demo.files.state, '40 0 1\n');
    writeFileSync(demo.files.backlight, '1234\n');
    for (const [series, text] of [['brightness', '40 %'], ['automatic', 'off'], ['screenOn', 'on'], ['backlight', '1234']])
        await page.waitForFunction(([name, value]) =>
            document.querySelector(`#plot [data-series="${name}"] .value`).textContent === value, [series, text]);
});

test('nothing is sampled or taken while no console page is open', async () => {
    await page.close();
    await sleep(300);
    const runs = screenRuns().length;
    const closedAt = Date.now();
    await sleep(2500);
    assert.equal(screenRuns().length, runs, 'no screenshot without a page');

    // A new page's stream starts with the last minute: nothing was sampled since the old one left.
    const stream = await listenToSamples(demo.CONSOLE_URL);
    await stream.first;
    stream.close();
    const history = stream.samples;
    assert.ok(history.length > 5, 'the samples taken while the page was open stay');
    assert.ok(history.at(-1).time < closedAt, 'and none came after it closed');
});
