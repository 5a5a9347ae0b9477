// Soak: weeks of a panel's work in hours. The real VexoKiosk with the real test director and two
// hosted pages under churn: the page on screen makes the other application current through the
// bridge every second, the director sends the application list again every 20 s (every view is
// rebuilt) and drops the link every 60 s. Every minute the anonymous memory of the kiosk's own
// process (RssAnon) and of its web engine processes (the sum of theirs) is written as a
// "soak:" line; at the end the medians of the first and the last third, and what grew per hour.
// SOAK_MINUTES sets the length (60 by default); SOAK_SPEED runs the churn that many times faster
// (1 by default; the samples stay a minute apart), so that a few hours hold the events of a day;
// SOAK_SAMPLES names a file that gets every sample as a JSON line as it is taken; KIOSK_BINARY may
// name another build.

import http from 'node:http';
import fs from 'node:fs';
import { setTimeout as sleep } from 'node:timers/promises';
import { startKiosk } from '#support/kiosk-process.js';
import { waitFor } from '#support/wait-for.js';
import { processTree } from '#support/process-tree.js';
import { startDirector } from '#director/director.js';

const MINUTES = Number(process.env.SOAK_MINUTES || 60);
const SPEED = Number(process.env.SOAK_SPEED || 1);
const SWITCH_MS = 1000 / SPEED;
const LIST_MS = 20000 / SPEED;
const DROP_MS = 60000 / SPEED;
const SAMPLE_MS = 60000;
const APPS = { qor: '#1f5fbf', tolva: '#2f9f4f' };

// Each page, while it is the current application, makes the other one current a second later,
// and reports each switch.
function page(app, other) {
    return `<!doctype html><html><head><title>${app}</title></head>
<body style="margin:0;height:100%;background:${APPS[app]}"><script>
setInterval(function () {
    if (window.wc !== true || window.framework.currentApp !== "${app}")
        return;
    window.framework.setCurrentApp("${other}");
    fetch("/switch", { method: "POST" });
}, ${SWITCH_MS});
</script></body></html>`;
}

const anonymousKib = (pid) => Number(fs.readFileSync(`/proc/${pid}/status`, 'utf8').match(/^RssAnon:\s+(\d+) kB/m)[1]);

function memory(kioskPid) {
    let engineKib = 0;
    let engineProcesses = 0;
    for (const pid of processTree(kioskPid).filter((pid) => pid !== kioskPid)) {
        try {
            engineKib += anonymousKib(pid);
            ++engineProcesses;
        } catch {
            // The process ended meanwhile.
        }
    }
    return { kioskMib: anonymousKib(kioskPid) / 1024, engineMib: engineKib / 1024, engineProcesses };
}

const median = (values) => {
    const sorted = [...values].sort((a, b) => a - b);
    return sorted.length === 0 ? NaN : sorted[Math.floor(sorted.length / 2)];
};

async function main() {
    let switches = 0;
    const server = http.createServer((request, response) => {
        const app = request.url.slice(1);
        if (request.url === '/switch') {
            ++switches;
            return response.end();
        }
        response.writeHead(APPS[app] ? 200 : 404, { 'Content-Type': 'text/html; charset=utf-8' });
        response.end(APPS[app] ? page(app, app === 'qor' ? 'tolva' : 'qor') : '');
    });
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
    const base = `http://127.0.0.1:${server.address().port}`;
    const list = Object.keys(APPS).map((app) => ({ name: app, url: `${base}/${app}`, menuText: app.toUpperCase() }));
    const director = await startDirector({ log: () => {} });
    let connections = 0;
    director.on('connection', () => {
        ++connections;
        director.send('applications', list);
    });
    const cache = fs.mkdtempSync('/tmp/kiosk-soak-cache-');
    const kiosk = startKiosk({ vexoDirectorEdgeEndpoint: director.url, cachePath: cache, logLevel: 'warn' });
    const samplesFile = process.env.SOAK_SAMPLES;
    const samples = [];
    let lists = 0;
    let drops = 0;
    const timers = [];
    try {
        await waitFor(() => switches > 0, 60000, 'the first switch through the bridge');
        const startedAt = performance.now();
        // The director cannot send while it restarts.
        let restarting = false;
        timers.push(setInterval(() => {
            if (restarting)
                return;
            director.send('applications', list);
            ++lists;
        }, LIST_MS));
        timers.push(setInterval(() => {
            restarting = true;
            director.restart().then(() => {
                restarting = false;
                ++drops;
            });
        }, DROP_MS));
        const minutes = () => (performance.now() - startedAt) / 60000;
        while (minutes() < MINUTES) {
            await sleep(SAMPLE_MS);
            const ended = await Promise.race([kiosk.exited, sleep(0, null)]);
            if (ended)
                throw new Error(`the kiosk ended: ${JSON.stringify(await kiosk.exited)}\n${kiosk.output().slice(-2000)}`);
            const sample = { minute: Number(minutes().toFixed(1)), ...memory(kiosk.pid), switches, lists, drops, connections };
            samples.push(sample);
            if (samplesFile)
                fs.appendFileSync(samplesFile, JSON.stringify(sample) + '\n');
            console.log(`soak: ${sample.minute} min: kiosk ${sample.kioskMib.toFixed(1)} MiB, `
                + `web engine ${sample.engineMib.toFixed(1)} MiB `
                + `in ${sample.engineProcesses} processes; ${switches} switches, ${lists} lists, ${drops} drops`);
        }
    } finally {
        timers.forEach(clearInterval);
        await kiosk.stop();
        await director.stop();
        server.close();
        fs.rmSync(cache, { recursive: true, force: true });
    }
    const third = Math.max(1, Math.floor(samples.length / 3));
    const summary = {};
    for (const key of ['kioskMib', 'engineMib']) {
        const first = median(samples.slice(0, third).map((sample) => sample[key]));
        const last = median(samples.slice(-third).map((sample) => sample[key]));
        const hours = (samples.at(-1).minute - samples[0].minute) * (2 / 3) / 60;
        summary[key] = {
            firstThird: Number(first.toFixed(1)),
            lastThird: Number(last.toFixed(1)),
            perHour: Number((hours > 0 ? (last - first) / hours : 0).toFixed(1))
        };
    }
    console.log(`soak: ${MINUTES} min at ${SPEED} times the churn, ${switches} switches, ${lists} lists, ${drops} drops: `
        + JSON.stringify(summary));
}

main().then(() => process.exit(0), (error) => {
    console.error(error);
    process.exit(1);
});
