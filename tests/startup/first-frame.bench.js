// Benchmark: from the start of the VexoKiosk process to the first frame of the wait screen on
// the X display (target: at most 0.3 s), with cold caches (fresh user folders for every start)
// and with warm ones (one set kept across the starts, filled by a start not counted), taken in
// turns.
// A run's figure is the upper bound of tests/support/wait-screen.js; the lower one is beside it.

import { startKiosk } from '#support/kiosk-process.js';
import { userDirectories, removeUserDirectories } from '#support/user-directories.js';
import { firstWaitScreenFrame } from '#support/wait-screen.js';

const RUNS = 5;
const TARGET_MS = 300;

async function oneRun(directories) {
    const kiosk = startKiosk({ cachePath: directories.profile, logLevel: 'error' }, directories.environment);
    try {
        return await firstWaitScreenFrame(kiosk);
    } finally {
        await kiosk.stop();
    }
}

async function main() {
    const kept = userDirectories('first-frame');
    const runs = { cold: [], warm: [] };
    try {
        await oneRun(kept);
        for (let i = 0; i < RUNS; ++i) {
            const fresh = userDirectories('first-frame');
            try {
                runs.cold.push(await oneRun(fresh));
            } finally {
                removeUserDirectories(fresh);
            }
            runs.warm.push(await oneRun(kept));
        }
    } finally {
        removeUserDirectories(kept);
    }
    for (const [mode, modeRuns] of Object.entries(runs)) {
        const times = modeRuns.map((run) => run.ms).sort((a, b) => a - b);
        const median = times[Math.floor(times.length / 2)];
        console.log(`first frame of the wait screen, ${mode} caches: median ${median.toFixed(0)} ms, ` +
            `runs ${modeRuns.map((run) => `${run.atLeastMs.toFixed(0)}..${run.ms.toFixed(0)}`).join(' ')} ms, ` +
            `target ${TARGET_MS} ms: ${median <= TARGET_MS ? 'met' : 'missed'}`);
    }
}

main().catch((error) => {
    console.error(error);
    process.exit(1);
});
