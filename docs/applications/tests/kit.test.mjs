// The application kit in a plain browser (Debian's chromium, driven by playwright-core): the
// stand-in framework has what framework.d.ts declares and becomes ready as the cab display's
// bridge does, and the recipe of the guide runs the example application with it. The guide's
// type-check command passes on the example and on the guide's own examples of page code.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { copyFileSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

import { READINESS, startProbeServer, declaredShape, typeErrors, shapeDifferences } from '#support/framework-shape.js';

const KIT = join(dirname(fileURLToPath(import.meta.url)), '..');
const TSC = join(KIT, '..', '..', 'node_modules', '.bin', 'tsc');
const GUIDE = readFileSync(join(KIT, 'writing-a-cab-application.md'), 'utf8');
const DECLARATIONS = join(KIT, 'framework.d.ts');
const STAND_IN = join(KIT, 'framework-standin.js');

let browser;
let server;

before(async () => {
    const executablePath = execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();
    browser = await chromium.launch({ executablePath, args: process.getuid() === 0 ? ['--no-sandbox'] : [] });
    server = await startProbeServer(join(KIT, 'example'));
});

after(async () => {
    await browser?.close();
    await server?.stop();
});

// A page of the browser with the stand-in loaded before anything of the page's own.
async function pageWithStandIn(url) {
    const page = await browser.newPage({ viewport: { width: 1024, height: 768 } });
    const errors = [];
    page.on('pageerror', (error) => errors.push(error.message));
    await page.addInitScript({ path: STAND_IN });
    await page.goto(url);
    return { page, errors };
}

test('the stand-in has what framework.d.ts declares, and is ready as late as the bridge', async () => {
    const { page } = await pageWithStandIn(server.url);
    for (let waited = 0; server.reports.length === 0 && waited < 5000; waited += 50)
        await page.waitForTimeout(50);
    const [report] = server.reports;
    assert.ok(report, 'the probe page reported');
    assert.deepEqual(shapeDifferences(declaredShape(DECLARATIONS), report.shape), []);
    assert.deepEqual(report.readiness, READINESS);
    await page.close();
});

test('the recipe: the example application in a plain browser, driven as the driver would', async () => {
    assert.deepEqual(typeErrors([DECLARATIONS, join(KIT, 'example', 'app.js')]), [], 'the example type-checks');
    const { page, errors } = await pageWithStandIn(`${server.url}files/index.html`);
    await page.getByText('Connected to the cab display').waitFor();
    const brightness = page.locator('#brightness');
    assert.equal(await brightness.textContent(), '100 %');

    await page.click('#dimmer');
    await page.locator('#brightness', { hasText: '90 %' }).waitFor();
    await page.click('#dimmer');
    await page.locator('#brightness', { hasText: '80 %' }).waitFor();
    await page.click('#brighter');
    await page.locator('#brightness', { hasText: '90 %' }).waitFor();
    const calls = await page.evaluate(() => window.cabStandIn.calls.filter(([name]) => name === 'setBrightness'));
    assert.deepEqual(calls, [['setBrightness', [90]], ['setBrightness', [80]], ['setBrightness', [90]]]);

    assert.equal(await page.textContent('#day-night'), 'Day');
    await page.evaluate(() => window.cabStandIn.toggleDayNight());
    await page.locator('body.night #day-night', { hasText: 'Night' }).waitFor();
    await page.evaluate(() => window.cabStandIn.toggleDayNight());
    await page.locator('body:not(.night) #day-night', { hasText: 'Day' }).waitFor();
    assert.deepEqual(errors, []);
    await page.close();
});

test('without waiting for the bridge, a page fails in the stand-in as it does in the cab display', async () => {
    const page = await browser.newPage();
    const errors = [];
    page.on('pageerror', (error) => errors.push(error.message));
    await page.addInitScript({ path: STAND_IN });
    await page.route('**/early.html', (route) => route.fulfill({
        contentType: 'text/html',
        body: '<script>document.addEventListener("DOMContentLoaded", () => setBrightness(40));</script>',
    }));
    await page.goto(`${server.url}early.html`);
    assert.deepEqual(errors, ['setBrightness is not defined']);
    await page.close();
});

// The guide's command, with the compiler of this project's node_modules, in the kit's folder on
// the example; then the same on the guide's examples of page code (its JavaScript blocks but
// the Playwright test, which runs in Node.js with await), each in a function of its own.
test('the guide\'s type-check command passes on the example and the guide\'s own examples', (t) => {
    const command = /^ {4}npx -p typescript tsc (.+)$/m.exec(GUIDE);
    assert.ok(command, 'the guide gives the command');
    const options = command[1].split(' ').filter((word) => word.startsWith('--'));
    const run = (cwd, files) => spawnSync(TSC, [...options, ...files], { cwd, encoding: 'utf8' });
    const onExample = run(KIT, command[1].split(' ').filter((word) => !word.startsWith('--')));
    assert.equal(onExample.status, 0, onExample.stdout + onExample.stderr);

    const blocks = [...GUIDE.matchAll(/^```js\n([^]*?)^```$/gm)].map(([, code]) => code).filter((code) => !/\bawait\b/.test(code));
    assert.ok(blocks.length >= 2, `${blocks.length} examples of page code`);
    const dir = mkdtempSync(join(tmpdir(), 'kit-guide-'));
    t.after(() => rmSync(dir, { recursive: true, force: true }));
    copyFileSync(join(KIT, 'framework.d.ts'), join(dir, 'framework.d.ts'));
    const isolated = blocks.map((code) => `(function () {\n${code}})();\n`).join('');
    writeFileSync(join(dir, 'guide.js'), `// @ts-check\n/// <reference path="framework.d.ts" />\n${isolated}`);
    const onGuide = run(dir, ['framework.d.ts', 'guide.js']);
    assert.equal(onGuide.status, 0, onGuide.stdout + onGuide.stderr);
});
