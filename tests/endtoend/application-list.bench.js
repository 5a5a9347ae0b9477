// Benchmark: what one long application list costs the real VexoKiosk. The real test director
// sends a list of 200 entries, each a trivial page of its own on 127.0.0.1; once the kiosk's
// processes and their PSS have settled (no process more or less and the PSS within 2 % for 6 s),
// the kiosk's resident set, the PSS of its process tree and its processes are reported beside the
// same figures before the list. KIOSK_BINARY may name another
// build of the kiosk to compare with.

import http from 'node:http';
import fs from 'node:fs';
import { setTimeout as sleep } from 'node:timers/promises';
import { startKiosk } from '#support/kiosk-process.js';
import { waitFor } from '#support/wait-for.js';
import { startDirector } from '#director/director.js';
import { pssOfTree } from '#support/process-tree.js';

const ENTRIES = 200;
const SETTLED_MS = 6000;
const GIVE_UP_MS = 120000;

function rssKib(pid) {
    return Number(fs.readFileSync(`/proc/${pid}/status`, 'utf8').match(/^VmRSS:\s+(\d+) kB/m)[1]);
}

function figures(pid) {
    const tree = pssOfTree(pid);
    return { rssMib: rssKib(pid) / 1024, pssMib: tree.kib / 1024, processes: tree.processes };
}

function describe({ rssMib, pssMib, processes }) {
    return `kiosk RSS ${rssMib.toFixed(0)} MiB, PSS of its tree ${pssMib.toFixed(0)} MiB, ${processes} processes`;
}

async function main() {
    const pages = http.createServer((request, response) => {
        response.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
        response.end(`<!doctype html><title>${request.url}</title><p>${request.url}</p>`);
    });
    await new Promise((resolve) => pages.listen(0, '127.0.0.1', resolve));
    const base = `http://127.0.0.1:${pages.address().port}`;
    const director = await startDirector({ log: () => {} });
    let connected = false;
    director.on('connection', () => { connected = true; });
    const kiosk = startKiosk({ vexoDirectorEdgeEndpoint: director.url, cachePath: 'cache', logLevel: 'error' });
    try {
        await waitFor(() => connected, 30000, 'the kiosk connected to the director');
        await sleep(2000);
        const before = figures(kiosk.pid);

        const list = [];
        for (let i = 0; i < ENTRIES; ++i)
            list.push({ name: `app${i}`, url: `${base}/app${i}`, menuText: `App ${i}` });
        director.send('applications', list);
        const sentAt = performance.now();
        let last = figures(kiosk.pid);
        let steadySince = performance.now();
        while (performance.now() - steadySince < SETTLED_MS && performance.now() - sentAt < GIVE_UP_MS) {
            await sleep(1000);
            const now = figures(kiosk.pid);
            if (now.processes !== last.processes || Math.abs(now.pssMib - last.pssMib) > 0.02 * last.pssMib)
                steadySince = performance.now();
            last = now;
        }
        console.log(`before the list: ${describe(before)}`);
        console.log(`after a list of ${ENTRIES} entries: ${describe(last)}` +
            ` (settled ${((steadySince - sentAt) / 1000).toFixed(0)} s after it was sent)`);
    } finally {
        await kiosk.stop();
        await director.stop();
        pages.close();
    }
}

main().catch((error) => {
    console.error(error);
    process.exit(1);
});
