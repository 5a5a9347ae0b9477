// Benchmark: what one large director frame (100 MB of text, BENCH_FRAME_MB to change it) costs
// the real VexoKiosk, at the log levels info and debug: its resident memory before the frame,
// 10 s after it and at its peak, the bytes of log output the frame brought, and whether the link
// came back. The director is the link tests' scripted peer.

import fs from 'node:fs';
import { setTimeout as sleep } from 'node:timers/promises';
import { startKiosk } from '#support/kiosk-process.js';
import { waitFor } from '#support/wait-for.js';
import { startScriptedPeer } from '#support/scripted-peer.js';

const FRAME_MB = Number(process.env.BENCH_FRAME_MB || 100);
const SETTLE_MS = 10000;
const TIMEOUT_MS = 30000;
const HANDSHAKE = '0{"sid":"bench","upgrades":[],"pingInterval":25000,"pingTimeout":20000}';

// {rss, peak} in MB, from /proc/<pid>/status.
function residentMemory(pid) {
    const status = fs.readFileSync(`/proc/${pid}/status`, 'utf8');
    const megabytes = (field) => Math.round(Number(new RegExp(`${field}:\\s+(\\d+) kB`).exec(status)[1]) / 1024);
    return { rss: megabytes('VmRSS'), peak: megabytes('VmHWM') };
}

async function oneRun(peer, logLevel) {
    let upgrades = 0;
    const countUpgrade = () => ++upgrades;
    peer.on('upgrade', countUpgrade);
    const kiosk = startKiosk({ vexoDirectorEdgeEndpoint: peer.url, cachePath: 'cache', logLevel });
    try {
        await waitFor(() => upgrades === 1 && peer.client !== null, TIMEOUT_MS, 'the kiosk\'s link');
        peer.send(HANDSHAKE);
        peer.send('40');
        // The kiosk's start settles first.
        await sleep(SETTLE_MS);
        const before = residentMemory(kiosk.pid);
        const outputBefore = kiosk.output().length;
        peer.send(`42["large",${JSON.stringify('x'.repeat(FRAME_MB * 1024 * 1024))}]`);
        await sleep(SETTLE_MS);
        const after = residentMemory(kiosk.pid);
        const logBytes = kiosk.output().length - outputBefore;
        console.log(`${FRAME_MB} MB frame at ${logLevel}: resident ${before.rss} MB before, ` +
            `${after.rss} MB ${SETTLE_MS / 1000} s after, peak ${after.peak} MB; ` +
            `${logBytes} bytes of log output; link ${upgrades > 1 ? 'closed and reconnected' : 'kept open'}`);
    } finally {
        peer.off('upgrade', countUpgrade);
        await kiosk.stop();
    }
}

async function main() {
    const peer = await startScriptedPeer({ log: () => {} });
    try {
        for (const logLevel of ['info', 'debug'])
            await oneRun(peer, logLevel);
    } finally {
        await peer.stop();
    }
}

main().catch((error) => {
    console.error(error);
    process.exit(1);
});
