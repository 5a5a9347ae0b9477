// Benchmark: VexoKiosk side by side with the least Qt WebEngine Quick program (minimal-webengine.cpp:
// the engine the kiosk hosts, without the kiosk), with Chromium in kiosk mode and with Cog, on this
// machine, for the same static local pages on 127.0.0.1, which report their own load event to the
// server, with cold caches (fresh XDG_CACHE_HOME, XDG_CONFIG_HOME, XDG_DATA_HOME and profile for
// every start of every program) and with warm ones (one set of these for each program, kept across
// its starts and filled by a start not counted):
//   1. process start to the page's load, one page (the test director sends the kiosk its
//      application list as soon as it connects); the median and range of several runs, taken
//      in turns;
//   2. the start-up breakdown: when the kiosk's log lines (at level debug) and the page's load
//      came, and its first frame of the wait screen (tests/support/wait-screen.js); the minimal
//      program's first frame and load beside them; in runs of their own taken in the same turns;
//   3. the PSS of each process tree with one page and with three (the kiosk: that many
//      applications; Chromium: that many tabs of its kiosk window; Cog, for reference: its single
//      view of one page);
//   4. idle CPU (user and system time of each tree) over a quiet spell with those pages loaded.
// Targets: the kiosk's start to load at most 0.15 s behind the minimal program's and at most 0.8 of
// Chromium's, its first frame at most 0.3 s, the anonymous part of its PSS at most 15 MiB above
// the minimal program's with the same pages, its PSS with three applications at most 0.7 of
// Chromium's with the same three pages, its idle CPU at most Chromium's.
// Needs KIOSK_BINARY and FAKE_COMMANDS (as the kiosk's start-up tests), MINIMAL_WEBENGINE_BINARY,
// an X display and XDG_RUNTIME_DIR (tests/support/with-xvfb gives both). Without cog or weston, Cog
// is left out.
// With KIOSK_REFERENCE_BINARY naming another build of the kiosk (an earlier one, say), that build
// runs as "reference kiosk" in every measurement too, so that a change is measured side by side.

import { execFileSync } from 'node:child_process';
import os from 'node:os';
import { setTimeout as sleep } from 'node:timers/promises';
import { waitFor } from '#support/wait-for.js';
import { startDirector } from '#director/director.js';
import { startHostedPages } from '#support/hosted-pages.js';
import { pssOfTree, othersMapping, cpuOfTree } from '#support/process-tree.js';
import { userDirectories, removeUserDirectories } from '#support/user-directories.js';
import { firstWaitScreenFrame, firstFullScreenFrame } from '#support/wait-screen.js';
import { startVexoKiosk, startMinimal, startChromium, startCog, CHROMIUM_FLAGS } from './browsers.js';

const MODES = ['cold', 'warm'];
const START_RUNS = 5;
const LOAD_TIMEOUT_MS = 30000;
const SETTLE_MS = 5000;
const PSS_SAMPLES = 5;
const IDLE_MS = 20000;
const FIRST_FRAME_TARGET_MS = 300;
const BEHIND_MINIMAL_TARGET_MS = 150;
const ANONYMOUS_ABOVE_MINIMAL_TARGET_KIB = 15 * 1024;
const PAGE_COUNTS = [1, 3];
const COLOURS = { qor: '#1f5fbf', tolva: '#2f9f4f', saro: '#bf8f1f' };
const APPS = Object.keys(COLOURS);

// The kiosk's start-up as its log lines show it, in the order they come.
const LOG_STAGES = [
    ['link opening', / - D - Socket opening$/m],
    ['documents complete', / - main::root\.onCompleted\(\) - \* - D - args: /],
    ['link open', / - D - Socket opened$/m],
    ['director connected', / - D - SocketIO connected$/m],
    ['applications received', / - D - Loading applications: /],
    ['page load started', / - VexoAppView::qor: Loading changed - \* - D - status: 0 /],
];
const LOG_TIME = /(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z) - /;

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

const median = (values) => values.slice().sort((a, b) => a - b)[Math.floor(values.length / 2)];
const mib = (kib) => (kib / 1024).toFixed(0);
const spread = (values) => `${median(values).toFixed(0)} (${Math.min(...values).toFixed(0)}–${Math.max(...values).toFixed(0)})`;

// Memory and idle CPU of a browser while it stays loaded: the median PSS, private and anonymous
// memory of PSS_SAMPLES samples a second apart, how many other processes map its engine
// meanwhile, then the CPU time over IDLE_MS; the same figures for its compositor (Cog's Weston) as
// `compositor`.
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
        anonymousKib: median(samples[i].map((sample) => sample.anonymousKib)),
        processes: samples[i][PSS_SAMPLES - 1].processes,
        cpuTicks: after[i].ticks - before[i].ticks,
        cpuPercent: (100 * (after[i].seconds - before[i].seconds)) / idleSeconds,
    }));
    return { ...figures, sharingEngine, compositor };
}

// The times of the kiosk's start-up stages in ms from its start, from the UTC times of its log
// lines; a stage whose line is missing is left out.
function logStages(kiosk) {
    const output = kiosk.output();
    const started = performance.timeOrigin + kiosk.startedAt;
    const stages = {};
    for (const [stage, pattern] of LOG_STAGES) {
        const match = output.match(pattern);
        if (!match)
            continue;
        const lineStart = output.lastIndexOf('\n', match.index) + 1;
        const time = output.slice(lineStart, match.index + match[0].length).match(LOG_TIME);
        if (time)
            stages[stage] = Date.parse(time[1]) - started;
    }
    return stages;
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
        kiosk: (apps, directories) => startVexoKiosk(director, applications(apps), directories),
        minimal: (apps, directories) => startMinimal(apps.map(pages.url), directories),
        chromium: (apps, directories) => startChromium(apps.map(pages.url), directories),
    };
    const reference = process.env.KIOSK_REFERENCE_BINARY;
    if (reference)
        launchers['reference kiosk'] = (apps, directories) => startVexoKiosk(director, applications(apps), directories, 'error', reference);
    const kiosks = Object.keys(launchers).filter((name) => name.endsWith('kiosk'));
    const binaries = { kiosk: undefined, 'reference kiosk': reference };
    const missing = ['cog', 'weston'].filter((program) => !available(program));
    if (missing.length === 0)
        launchers.cog = (apps, directories) => startCog(pages.url(apps[0]), directories);
    else
        console.log(`Cog left out: ${missing.join(' and ')} not installed`);
    const names = Object.keys(launchers);
    const kept = Object.fromEntries(names.map((name) => [name, userDirectories(`compare-${name}-warm`)]));

    // Starts a browser on the pages in the folders of the mode and waits for the load reports of
    // all of them. Resolves with the browser, the time from its start to the first page's load
    // and `stop`, which stops it and removes its folders when they were fresh.
    async function launch(name, apps, mode, start = launchers[name]) {
        const directories = mode === 'warm' ? kept[name] : userDirectories(`compare-${name}-cold`);
        const before = Object.fromEntries(apps.map((app) => [app, pages.seen(app, 'load').length]));
        const browser = await start(apps, directories);
        const stop = async () => {
            await browser.stop();
            if (mode === 'cold')
                removeUserDirectories(directories);
        };
        const loads = () => apps.map((app) => pages.seen(app, 'load')[before[app]]);
        try {
            await waitFor(() => loads().every((report) => report !== undefined), LOAD_TIMEOUT_MS,
                `${name} to load ${apps.join(', ')}`);
        } catch (error) {
            const output = browser.output();
            await stop();
            throw new Error(`${error.message}; its output:\n${output}`);
        }
        return { browser, loadMs: loads()[0].at - browser.startedAt, stop };
    }

    // A kiosk at log level debug: its log stages, its first frame and the page's load; the
    // minimal program: its first frame and the page's load.
    async function breakdownRun(mode, name) {
        let firstFrame;
        const start = (apps, directories) => {
            if (name === 'minimal') {
                const minimal = launchers.minimal(apps, directories);
                firstFrame = firstFullScreenFrame(minimal);
                return minimal;
            }
            const kiosk = startVexoKiosk(director, applications(apps), directories, 'debug', binaries[name]);
            firstFrame = firstWaitScreenFrame(kiosk);
            return kiosk;
        };
        const run = await launch(name, APPS.slice(0, 1), mode, start);
        try {
            return { ...logStages(run.browser), 'first frame': (await firstFrame).ms, 'page load': run.loadMs };
        } finally {
            await run.stop();
        }
    }

    try {
        // 1 and 2. Start to load and the kiosk's breakdown, in both modes: one round first that
        // warms the file cache and fills the kept folders and is not counted. Cog is left out
        // when it cannot show the page in that round.
        const loadMs = Object.fromEntries(MODES.map((mode) => [mode, Object.fromEntries(names.map((name) => [name, []]))]));
        const brokenDown = [...kiosks, 'minimal'];
        const breakdowns = Object.fromEntries(MODES.map((mode) => [mode, Object.fromEntries(brokenDown.map((name) => [name, []]))]));
        for (let round = 0; round <= START_RUNS; ++round) {
            for (const mode of MODES) {
                for (const name of [...names]) {
                    let run;
                    try {
                        run = await launch(name, APPS.slice(0, 1), mode);
                    } catch (error) {
                        if (round > 0 || name !== 'cog')
                            throw error;
                        console.log(`Cog left out: ${error.message}`);
                        names.splice(names.indexOf(name), 1);
                        continue;
                    }
                    await run.stop();
                    if (round > 0)
                        loadMs[mode][name].push(run.loadMs);
                }
                for (const name of brokenDown) {
                    const breakdown = await breakdownRun(mode, name);
                    if (round > 0)
                        breakdowns[mode][name].push(breakdown);
                }
            }
        }

        // 3 and 4. Memory and idle CPU with one page and with three (Cog: its single view).
        const loaded = Object.fromEntries(PAGE_COUNTS.map((count) => [count, Object.fromEntries(MODES.map((mode) => [mode, {}]))]));
        for (const count of PAGE_COUNTS) {
            for (const mode of MODES) {
                for (const name of names.filter((name) => name !== 'cog' || count === 1)) {
                    const run = await launch(name, APPS.slice(0, count), mode);
                    try {
                        await sleep(SETTLE_MS);
                        loaded[count][mode][name] = await measureLoaded(run.browser);
                    } finally {
                        await run.stop();
                    }
                }
            }
        }

        report(names, brokenDown, loadMs, breakdowns, loaded, loadAverageAtStart);
    } finally {
        Object.values(kept).forEach(removeUserDirectories);
        await director.stop();
        await pages.stop();
    }
}

function report(names, brokenDown, loadMs, breakdowns, loaded, loadAverageAtStart) {
    const versions = {
        chromium: execFileSync('chromium', ['--version'], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] }).trim(),
        cog: names.includes('cog') ? execFileSync('cog', ['--version'], { encoding: 'utf8' }).trim() : '',
    };
    console.log(`\nChromium: ${versions.chromium}; flags ${CHROMIUM_FLAGS.join(' ')}` +
        `${process.getuid() === 0 ? ' --no-sandbox' : ''} --user-data-dir=<profile>`);
    if (versions.cog)
        console.log(`Cog: ${versions.cog}; cog -P wl in weston --backend=x11-backend.so --use-pixman --shell=kiosk-shell.so`);
    console.log('Minimal: one full-screen Window, one WebEngineView per page (tests/compare/minimal-webengine.cpp), ' +
        'the default profile; renderers unsandboxed as the kiosk\'s.');
    console.log('Cold: fresh XDG_CACHE_HOME, XDG_CONFIG_HOME, XDG_DATA_HOME and profile for every start; ' +
        'warm: one set for each program, kept across its starts, filled by the start not counted.');

    console.log(`\nProcess start to the page's load event at the server (${START_RUNS} runs each after one not counted, ` +
        'ms: median (range), runs)');
    console.log('| | cold | runs | warm | runs |\n|---|---:|---|---:|---|');
    for (const name of names) {
        const cells = MODES.map((mode) => `${spread(loadMs[mode][name])} | ${loadMs[mode][name].map((ms) => ms.toFixed(0)).join(' ')}`);
        console.log(`| ${name} | ${cells.join(' | ')} |`);
    }

    const stages = [...LOG_STAGES.map(([stage]) => stage), 'first frame', 'page load'];
    const timesOf = (mode, stage, name = 'kiosk') => breakdowns[mode][name].map((run) => run[stage]).filter((ms) => ms !== undefined);
    console.log(`\nThe start-up (the kiosk at log level debug; ${START_RUNS} runs each, ms from the process start: median (range); ` +
        'the log lines\' times have whole milliseconds; first frame: the dump that first showed the kiosk\'s wait screen, ' +
        'or the minimal program\'s window over the whole screen)');
    const columns = brokenDown.flatMap((name) => MODES.map((mode) => [name, mode]));
    console.log(`| | ${columns.map(([name, mode]) => `${name}, ${mode}`).join(' | ')} |\n|---|${columns.map(() => '---:|').join('')}`);
    const byTime = stages.slice().sort((a, b) => median(timesOf('warm', a)) - median(timesOf('warm', b)));
    for (const stage of byTime) {
        const cells = columns.map(([name, mode]) => (timesOf(mode, stage, name).length ? spread(timesOf(mode, stage, name)) : '-'));
        console.log(`| ${stage} | ${cells.join(' | ')} |`);
    }

    console.log('\nMemory and idle CPU once loaded (PSS, private memory and the PSS of anonymous memory: ' +
        `medians of ${PSS_SAMPLES} samples ` +
        `1 s apart after ${SETTLE_MS / 1000} s; idle CPU: utime+stime of the tree over the next ` +
        `${IDLE_MS / 1000} s, % of one core, clock ticks)`);
    console.log('| | caches | pages | processes | PSS MiB | private MiB | anonymous MiB | idle CPU % | ticks | ' +
        'other processes mapping its engine |');
    console.log('|---|---|---:|---:|---:|---:|---:|---:|---:|---:|');
    const row = (name, mode, figures, pages = '', sharing = '') => console.log(`| ${name} | ${mode} | ${pages} | ` +
        `${figures.processes} | ${mib(figures.pssKib)} | ${mib(figures.privateKib)} | ${mib(figures.anonymousKib)} | ` +
        `${figures.cpuPercent.toFixed(2)} | ` +
        `${figures.cpuTicks} | ${sharing} |`);
    const measured = PAGE_COUNTS.flatMap((count) => MODES.flatMap((mode) => names.filter((name) => loaded[count][mode][name])
        .map((name) => [name, mode, count, loaded[count][mode][name]])));
    for (const [name, mode, count, figures] of measured) {
        row(name, mode, figures, count, figures.sharingEngine);
        if (figures.compositor)
            row('weston (Cog\'s compositor)', mode, figures.compositor);
    }
    if (measured.some(([, , , figures]) => figures.sharingEngine > 0))
        console.log('Other programs\' processes mapped a web engine measured here: they share its pages, ' +
            'which lowers its PSS and its private memory; the anonymous memory does not depend on them.');

    // [what, caches, kiosk, what it is held against, its figure, the target as text, met]
    const ratio = (factor) => (kiosk, reference) => [`<= ${factor}×`, kiosk <= factor * reference];
    const above = (limit, unit) => (kiosk, reference) => [`<= +${limit} ${unit}`, kiosk - reference <= limit];
    const atMost = (limit) => (kiosk) => [`<= ${limit}`, kiosk <= limit];
    const three = PAGE_COUNTS[PAGE_COUNTS.length - 1];
    const targets = MODES.flatMap((mode) => [
        ['start to load (ms)', mode, median(loadMs[mode].kiosk), 'minimal', median(loadMs[mode].minimal),
            above(BEHIND_MINIMAL_TARGET_MS, 'ms')],
        ['start to load (ms)', mode, median(loadMs[mode].kiosk), 'Chromium', median(loadMs[mode].chromium), ratio(0.8)],
        ['first frame (ms)', mode, median(timesOf(mode, 'first frame')), '', null, atMost(FIRST_FRAME_TARGET_MS)],
        ...PAGE_COUNTS.map((count) => [`anonymous PSS, ${count} page(s) (MiB)`, mode, loaded[count][mode].kiosk.anonymousKib / 1024,
            'minimal', loaded[count][mode].minimal.anonymousKib / 1024, above(ANONYMOUS_ABOVE_MINIMAL_TARGET_KIB / 1024, 'MiB')]),
        [`PSS, ${three} pages (MiB)`, mode, loaded[three][mode].kiosk.pssKib / 1024, 'Chromium',
            loaded[three][mode].chromium.pssKib / 1024, ratio(0.7)],
        ['idle CPU (ticks)', mode, loaded[three][mode].kiosk.cpuTicks, 'Chromium', loaded[three][mode].chromium.cpuTicks, ratio(1.0)],
    ]);
    console.log('\nThe kiosk against the minimal program, Chromium and its own targets\n' +
        '| | caches | kiosk | against | its figure | target | |\n|---|---|---:|---|---:|---:|---|');
    for (const [what, mode, kiosk, against, reference, target] of targets) {
        const [text, met] = target(kiosk, reference);
        const shownReference = reference === null ? '' : reference.toFixed(0);
        console.log(`| ${what} | ${mode} | ${kiosk.toFixed(0)} | ${against} | ${shownReference} | ${text} | ` +
            `${met ? 'met' : 'missed'} |`);
    }
    const loadAverage = (loads) => loads.map((load) => load.toFixed(2)).join(' ');
    console.log(`\nLoad average of this machine (1, 5, 15 min): ${loadAverage(loadAverageAtStart)} at the start, ` +
        `${loadAverage(os.loadavg())} at the end, on ${os.cpus().length} CPUs`);
}

main().catch((error) => {
    console.error(error);
    process.exit(1);
});
