'use strict';
// Benchmark: VexoKiosk side by side with Chromium in kiosk mode and with Cog, on this machine,
// for the same static local pages on 127.0.0.1, which report their own load event to the server:
//   1. process start to the page's load, one page (the test director sends the kiosk its
//      application list as soon as it connects); the median of several runs, taken in turns;
//   2. the PSS of each process tree with three pages (the kiosk: three applications; Chromium:
//      three tabs of its kiosk window; Cog, for reference: its single view of one page);
//   3. idle CPU (user and system time of each tree) over a quiet spell with those pages loaded.
// Targets: the kiosk's start to load at most 0.8 of Chromium's, its PSS with three applications
// at most 0.7 of Chromium's with the same three pages, its idle CPU at most Chromium's.
// Needs KIOSK_BINARY and FAKE_COMMANDS (as the kiosk's start-up tests), an X display and
// XDG_RUNTIME_DIR (tests/support/with-xvfb gives both). Without cog or weston, Cog is left out.

const { execFileSync } = require('child_process');
const os = require('os');
const { waitFor } = require('../support/kiosk-process');
const { startDirector } = require('../../tools/director/director');
const { startHostedPages } = require('../support/hosted-pages');
const { pssOfTree, othersMapping, cpuOfTree } = require('../support/process-tree');
const { startVexoKiosk, startChromium, startCog, CHROMIUM_FLAGS } = require('./browsers');

const START_RUNS = 5;
const LOAD_TIMEOUT_MS = 30000;
const SETTLE_MS = 5000;
const PSS_SAMPLES = 5;
const IDLE_MS = 20000;
const COLOURS = { qor: '#1f5fbf', tolva: '#2f9f4f', saro: '#bf8f1f' };
const APPS = Object.keys(COLOURS);

// A static page: nothing runs in it once it has reported its load event.
function staticPage(app, colour) {
    return `<!doctype html>
<html><head><title>${app}</title>
<style>html, body { margin: 0; height: 100%; background: ${colour}; font: 48px sans-serif; }</style>
</head><body><h1>${app}</h1>
<script>
window.addEventListener("load", function () { fetch("/report?app=${app}&event=load", { method: "POST" }); });
</script></body></html>`;
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const median = (values) => values.slice().sort((a, b) => a - b)[Math.floor(values.length / 2)];
const mib = (kib) => (kib / 1024).toFixed(0);

// Memory and idle CPU of a browser while it stays loaded: the median PSS and private memory of
// PSS_SAMPLES samples a second apart, how many other processes map its engine meanwhile, then
// the CPU time over IDLE_MS; the same figures for its compositor (Cog's Weston) as `compositor`.
async function measureLoaded(browser) {
    const roots = browser.compositorPid ? [browser.roots(), browser.compositorPid] : [browser.roots()];
    const samples = roots.map(() => []);
    let sharingEngine = 0;
    for (let sample = 0; sample < PSS_SAMPLES; ++sample) {
        roots.forEach((root, i) => samples[i].push(pssOfTree(root)));
        sharingEngine = Math.max(sharingEngine, othersMapping(browser.roots(), browser.engineFile));
        await sleep(1000);
    }
    const before = roots.map(cpuOfTree);
    const idleStart = performance.now();
    await sleep(IDLE_MS);
    const idleSeconds = (performance.now() - idleStart) / 1000;
    const after = roots.map(cpuOfTree);
    const [figures, compositor] = roots.map((root, i) => ({
        pssKib: median(samples[i].map((sample) => sample.kib)),
        privateKib: median(samples[i].map((sample) => sample.privateKib)),
        processes: samples[i][PSS_SAMPLES - 1].processes,
        cpuTicks: after[i].ticks - before[i].ticks,
        cpuPercent: (100 * (after[i].seconds - before[i].seconds)) / idleSeconds,
    }));
    return { ...figures, sharingEngine, compositor };
}

function available(program) {
    try {
        execFileSync('sh', ['-c', `command -v ${program}`], { stdio: 'ignore' });
        return true;
    } catch (error) {
        return false;
    }
}

async function main() {
    const loadAverageAtStart = os.loadavg();
    const pages = await startHostedPages(COLOURS, staticPage);
    const director = await startDirector({ log: () => {} });
    const applications = (apps) => apps.map((app) => ({ name: app, url: pages.url(app), menuText: app.toUpperCase() }));
    const launchers = {
        kiosk: (apps) => startVexoKiosk(director, applications(apps)),
        chromium: (apps) => startChromium(apps.map(pages.url)),
    };
    const missing = ['cog', 'weston'].filter((program) => !available(program));
    if (missing.length === 0)
        launchers.cog = (apps) => startCog(pages.url(apps[0]));
    else
        console.log(`Cog left out: ${missing.join(' and ')} not installed`);
    const names = Object.keys(launchers);

    // Starts a browser on the pages and waits for the load reports of all of them; resolves with
    // the browser and the time from its start to the first page's load.
    async function launch(name, apps) {
        const before = Object.fromEntries(apps.map((app) => [app, pages.seen(app, 'load').length]));
        const browser = await launchers[name](apps);
        const loads = () => apps.map((app) => pages.seen(app, 'load')[before[app]]);
        try {
            await waitFor(() => loads().every((report) => report !== undefined), LOAD_TIMEOUT_MS,
                `${name} to load ${apps.join(', ')}`);
        } catch (error) {
            const output = browser.output();
            await browser.stop();
            throw new Error(`${error.message}; its output:\n${output}`);
        }
        return { browser, loadMs: loads()[0].at - browser.startedAt };
    }

    try {
        // 1. Start to load: one round first that warms the file cache and is not counted. Cog is
        // left out when it cannot show the page in that round.
        const loadMs = Object.fromEntries(names.map((name) => [name, []]));
        for (let round = 0; round <= START_RUNS; ++round) {
            for (const name of [...names]) {
                let run;
                try {
                    run = await launch(name, APPS.slice(0, 1));
                } catch (error) {
                    if (round > 0 || name !== 'cog')
                        throw error;
                    console.log(`Cog left out: ${error.message}`);
                    names.splice(names.indexOf(name), 1);
                    continue;
                }
                await run.browser.stop();
                if (round > 0)
                    loadMs[name].push(run.loadMs);
            }
        }

        // 2 and 3. Memory and idle CPU with the three pages (Cog: its single view).
        const loaded = {};
        for (const name of names) {
            const apps = name === 'cog' ? APPS.slice(0, 1) : APPS;
            const { browser } = await launch(name, apps);
            try {
                await sleep(SETTLE_MS);
                loaded[name] = { ...(await measureLoaded(browser)), pages: apps.length };
            } finally {
                await browser.stop();
            }
        }

        report(names, loadMs, loaded, loadAverageAtStart);
    } finally {
        await director.stop();
        await pages.stop();
    }
}

function report(names, loadMs, loaded, loadAverageAtStart) {
    const versions = {
        chromium: execFileSync('chromium', ['--version'], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] }).trim(),
        cog: names.includes('cog') ? execFileSync('cog', ['--version'], { encoding: 'utf8' }).trim() : '',
    };
    console.log(`\nChromium: ${versions.chromium}; flags ${CHROMIUM_FLAGS.join(' ')}` +
        `${process.getuid() === 0 ? ' --no-sandbox' : ''} --user-data-dir=<fresh>`);
    if (versions.cog)
        console.log(`Cog: ${versions.cog}; cog -P wl in weston --backend=x11-backend.so --use-pixman --shell=kiosk-shell.so`);

    console.log(`\nProcess start to the page's load event at the server (${START_RUNS} runs each after one not counted, ms)`);
    console.log('| | median | runs |\n|---|---:|---|');
    for (const name of names)
        console.log(`| ${name} | ${median(loadMs[name]).toFixed(0)} | ${loadMs[name].map((ms) => ms.toFixed(0)).join(' ')} |`);

    console.log(`\nMemory and idle CPU once loaded (PSS and private memory: medians of ${PSS_SAMPLES} samples ` +
        `1 s apart after ${SETTLE_MS / 1000} s; idle CPU: utime+stime of the tree over the next ` +
        `${IDLE_MS / 1000} s, % of one core, clock ticks)`);
    console.log('| | pages | processes | PSS MiB | private MiB | idle CPU % | ticks | other processes mapping its engine |');
    console.log('|---|---:|---:|---:|---:|---:|---:|---:|');
    const row = (name, figures, pages = '', sharing = '') => console.log(`| ${name} | ${pages} | ${figures.processes} | ` +
        `${mib(figures.pssKib)} | ${mib(figures.privateKib)} | ${figures.cpuPercent.toFixed(2)} | ${figures.cpuTicks} | ${sharing} |`);
    for (const name of names) {
        const figures = loaded[name];
        row(name, figures, figures.pages, figures.sharingEngine);
        if (figures.compositor)
            row('weston (Cog\'s compositor)', figures.compositor);
    }
    if (names.some((name) => loaded[name].sharingEngine > 0))
        console.log('Other programs\' processes mapped a web engine measured here: they share its pages, ' +
            'which lowers its PSS; the private memory does not depend on them.');

    // [what, kiosk, chromium, the largest kiosk / chromium that meets the target]
    const targets = [
        ['start to load', median(loadMs.kiosk), median(loadMs.chromium), 0.8],
        ['PSS with three applications', loaded.kiosk.pssKib, loaded.chromium.pssKib, 0.7],
        ['idle CPU', loaded.kiosk.cpuTicks, loaded.chromium.cpuTicks, 1.0],
    ];
    console.log('\nKiosk against Chromium\n| | kiosk / chromium | target | |\n|---|---:|---:|---|');
    for (const [what, kiosk, chromium, factor] of targets) {
        const ratio = chromium > 0 ? (kiosk / chromium).toFixed(2) : `${kiosk} / 0`;
        console.log(`| ${what} | ${ratio} | <= ${factor} | ${kiosk <= factor * chromium ? 'met' : 'missed'} |`);
    }
    const loadAverage = (loads) => loads.map((load) => load.toFixed(2)).join(' ');
    console.log(`\nLoad average of this machine (1, 5, 15 min): ${loadAverage(loadAverageAtStart)} at the start, ` +
        `${loadAverage(os.loadavg())} at the end, on ${os.cpus().length} CPUs`);
}

main().catch((error) => {
    console.error(error);
    process.exit(1);
});
