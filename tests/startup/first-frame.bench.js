'use strict';
// Benchmark: from the start of the VexoKiosk process to the first frame of the wait screen on
// the X display (target: at most 1.0 s). Screen dumps are taken back to back; the frame came
// after the last dump without it began and before the first dump with it was read: a run's
// figure is that upper bound, and the lower bound is reported beside it.

const { startKiosk, screenshot } = require('../support/kiosk-process');

const RUNS = 5;
const TARGET_MS = 1000;
const GIVE_UP_MS = 30000;

function showsWaitScreen(image) {
    // The wait screen by day, with its text drawn below the busy indicator.
    if (image.pixel(100, 100) !== '#d1d1d1' || image.pixel(900, 600) !== '#d1d1d1')
        return false;
    for (let y = 320; y < 380; ++y)
        for (let x = 300; x < 724; ++x)
            if (image.pixel(x, y) === '#282828')
                return true;
    return false;
}

async function oneRun() {
    const kiosk = startKiosk({ cachePath: 'cache', logLevel: 'error' });
    try {
        let lastMiss = kiosk.startedAt;
        for (;;) {
            const before = performance.now();
            const image = await screenshot();
            const after = performance.now();
            if (showsWaitScreen(image))
                return { ms: after - kiosk.startedAt, atLeastMs: lastMiss - kiosk.startedAt };
            lastMiss = before;
            if (after - kiosk.startedAt > GIVE_UP_MS)
                throw new Error(`no wait screen within ${GIVE_UP_MS} ms; output:\n${kiosk.output()}`);
        }
    } finally {
        await kiosk.stop();
    }
}

async function main() {
    const runs = [];
    for (let i = 0; i < RUNS; ++i)
        runs.push(await oneRun());
    const times = runs.map((run) => run.ms).sort((a, b) => a - b);
    const median = times[Math.floor(times.length / 2)];
    console.log(`first frame of the wait screen: median ${median.toFixed(0)} ms, ` +
        `runs ${runs.map((run) => `${run.atLeastMs.toFixed(0)}..${run.ms.toFixed(0)}`).join(' ')} ms, ` +
        `target ${TARGET_MS} ms: ` +
        (median <= TARGET_MS ? 'met' : 'missed'));
}

main().catch((error) => {
    console.error(error);
    process.exit(1);
});
