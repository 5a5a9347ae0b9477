// The demo director's console in a real browser (Debian's chromium, driven by playwright-core):
// a person's clicks send each director message to a kiosk, and what the kiosk sends shows up
// on the page, answered by the director on its own.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { chromium } from 'playwright-core';
import { startDemoDirector } from './demo-director-run.mjs';
import { FakeKiosk } from './fake-kiosk.mjs';

let demo;
let kiosk;
let browser;
let page;

before(async () => {
    demo = await startDemoDirector();
    kiosk = await FakeKiosk.connect(demo.DIRECTOR_URL);
    const executablePath = execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();
    browser = await chromium.launch({
        executablePath,
        args: process.getuid() === 0 ? ['--no-sandbox'] : [],
    });
    page = await browser.newPage();
    await page.goto(demo.CONSOLE_URL);
});

after(async () => {
    await browser?.close();
    kiosk?.close();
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

test('the light level goes to the emulator\'s file', async () => {
    await page.focus('#light');
    await page.keyboard.press('ArrowLeft');
    await page.locator('#light-value').filter({ hasText: '990' }).waitFor();
    for (let i = 0; i < 50 && readFileSync(demo.files.light, 'utf8') !== '990\n'; i++)
        await new Promise((resolve) => setTimeout(resolve, 100));
    assert.equal(readFileSync(demo.files.light, 'utf8'), '990\n');
});
