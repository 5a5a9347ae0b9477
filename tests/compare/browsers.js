// The three ways of putting local pages on the cab display that the comparison measures, each
// started on the X display in DISPLAY with the user folders it is given (its XDG folders and
// profile, tests/support/user-directories.js), which stop() leaves in place, in the same form:
//   { name, roots(), startedAt, engineFile, output(), stop() }
// roots() gives the pids whose process trees together are the browser (Chromium's crash handlers
// leave its tree), `startedAt` is the performance.now() of its start, `engineFile` a part of the
// path of the web engine's binary or library (which other programs' processes may share); stop()
// ends every process of those trees (and the compositor Cog needs).
//   kiosk     VexoKiosk (KIOSK_BINARY, or another build), which asks the test director for its
//             applications
//   minimal   the least Qt WebEngine Quick program (MINIMAL_WEBENGINE_BINARY,
//             minimal-webengine.cpp): one full-screen window, one view per page
//   chromium  Debian's chromium in kiosk mode, one tab per page
//   cog       Debian's Cog on its Wayland platform, inside a Weston of its own on the X display

import fs from 'node:fs';
import path from 'node:path';
import { spawn } from 'node:child_process';
import { startKiosk } from '#support/kiosk-process.js';
import { waitFor } from '#support/wait-for.js';
import { processTree } from '#support/process-tree.js';

const WIDTH = 1024;
const HEIGHT = 768;
const STOP_TIMEOUT_MS = 5000;

const CHROMIUM_FLAGS = [
    '--kiosk',
    '--no-first-run',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
    '--window-position=0,0',
    `--window-size=${WIDTH},${HEIGHT}`,
];

// The kernel's start time of a process (field 22 of /proc/<pid>/stat), which tells a process
// from a later one that got the same pid; null once it is gone.
function startTime(pid) {
    try {
        const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
        return stat.slice(stat.lastIndexOf(')') + 2).split(' ')[19];
    } catch (error) {
        return null;
    }
}

// Runs a program with its output kept (the last 64 KiB) for error messages.
function run(program, args, env = {}) {
    const child = spawn(program, args, { env: { ...process.env, ...env }, stdio: ['ignore', 'pipe', 'pipe'] });
    let output = '';
    const keep = (chunk) => { output = (output + chunk).slice(-65536); };
    child.stdout.on('data', keep);
    child.stderr.on('data', keep);
    const exited = new Promise((resolve) => child.once('exit', resolve));
    child.once('error', (error) => keep(`${program}: ${error.message}\n`));
    return { child, exited, output: () => output };
}

async function terminate({ child, exited }) {
    if (child.exitCode !== null || child.signalCode !== null || child.pid === undefined)
        return;
    child.kill('SIGTERM');
    const killer = setTimeout(() => child.kill('SIGKILL'), STOP_TIMEOUT_MS);
    await exited;
    clearTimeout(killer);
}

// Stops a browser through `stop` and then kills whatever of its process trees outlived it.
async function stopTrees(roots, stop) {
    const trees = processTree(roots).map((pid) => ({ pid, started: startTime(pid) }));
    await stop();
    await waitFor(() => trees.every(({ pid, started }) => startTime(pid) !== started), 2000,
        'the browser\'s processes to end').catch(() => {
        for (const { pid, started } of trees) {
            try {
                if (startTime(pid) === started)
                    process.kill(pid, 'SIGKILL');
            } catch (error) {
                // It ended meanwhile.
            }
        }
    });
}

// The processes that left their parent for init and name `mark` on their command line.
function detachedProcesses(mark) {
    return fs.readdirSync('/proc').filter((entry) => /^\d+$/.test(entry)).map(Number).filter((pid) => {
        try {
            const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
            return stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1] === '1' &&
                fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').includes(mark);
        } catch (error) {
            return false;
        }
    });
}

// VexoKiosk with the given applications, which `director` (a test director) sends at once when
// the kiosk connects. Its cache directory (the profile) is an absolute path, as the deployment
// gives it: with a relative one, the web engine's browser and renderer processes keep exchanging
// messages and use most of a core between them while nothing happens.
function startVexoKiosk(director, applications, directories, logLevel = 'error', binary = undefined) {
    const sendApplications = () => director.send('applications', applications);
    director.on('connection', sendApplications);
    const kiosk = startKiosk({ vexoDirectorEdgeEndpoint: director.url, cachePath: directories.profile, logLevel },
        directories.environment, binary);
    return {
        name: 'kiosk',
        roots: () => [kiosk.pid],
        startedAt: kiosk.startedAt,
        engineFile: 'libQt6WebEngineCore.so',
        output: kiosk.output,
        async stop() {
            director.off('connection', sendApplications);
            await stopTrees([kiosk.pid], kiosk.stop);
        },
    };
}

// The web engine the kiosk hosts, with nothing of the kiosk around it; its renderers unsandboxed
// like the kiosk's (tests/support/kiosk-process.js).
function startMinimal(urls, directories) {
    const startedAt = performance.now();
    const minimal = run(process.env.MINIMAL_WEBENGINE_BINARY, urls, { ...directories.environment, QTWEBENGINE_DISABLE_SANDBOX: '1' });
    return {
        name: 'minimal',
        roots: () => [minimal.child.pid],
        startedAt,
        engineFile: 'libQt6WebEngineCore.so',
        output: minimal.output,
        async stop() {
            await stopTrees([minimal.child.pid], () => terminate(minimal));
        },
    };
}

// Chromium keeps its crash reports under XDG_CONFIG_HOME whatever its user data directory: both
// lie in its own folders, whose path also marks the crash handlers that leave its tree.
function startChromium(urls, directories) {
    const sandbox = process.getuid() === 0 ? ['--no-sandbox'] : [];
    const startedAt = performance.now();
    const chromium = run('chromium', [...CHROMIUM_FLAGS, ...sandbox, `--user-data-dir=${directories.profile}`, ...urls],
        directories.environment);
    const roots = () => [chromium.child.pid, ...detachedProcesses(directories.root)];
    return {
        name: 'chromium',
        roots,
        startedAt,
        engineFile: '/usr/lib/chromium/chromium',
        output: chromium.output,
        async stop() {
            await stopTrees(roots(), () => terminate(chromium));
        },
    };
}

// Weston on the X display, with the kiosk shell (every window full screen); resolves once its
// Wayland socket takes clients.
async function startWeston(socket) {
    const weston = run('weston', ['--backend=x11-backend.so', '--use-pixman', '--shell=kiosk-shell.so',
        `--socket=${socket}`, `--width=${WIDTH}`, `--height=${HEIGHT}`]);
    const socketPath = path.join(process.env.XDG_RUNTIME_DIR, socket);
    try {
        await waitFor(() => fs.existsSync(socketPath) || weston.child.exitCode !== null, 10000, 'weston\'s socket');
        if (weston.child.exitCode !== null)
            throw new Error(`weston ended with status ${weston.child.exitCode}`);
    } catch (error) {
        await terminate(weston);
        throw new Error(`${error.message}; weston's output:\n${weston.output()}`);
    }
    return { ...weston, socket };
}

let westonSockets = 0;

// Cog's start is counted from Cog's own process start: Weston stands for the display server
// here, as Xvfb does for the others. Returns { ...browser, compositorPid }.
async function startCog(url, directories) {
    const weston = await startWeston(`wayland-compare-${process.pid}-${++westonSockets}`);
    const startedAt = performance.now();
    const cog = run('cog', ['-P', 'wl', url], { WAYLAND_DISPLAY: weston.socket, ...directories.environment });
    return {
        name: 'cog',
        roots: () => [cog.child.pid],
        compositorPid: weston.child.pid,
        startedAt,
        engineFile: 'libWPEWebKit',
        output: () => `${cog.output()}\nweston:\n${weston.output()}`,
        async stop() {
            await stopTrees([cog.child.pid], () => terminate(cog));
            await terminate(weston);
        },
    };
}

export { startVexoKiosk, startMinimal, startChromium, startCog, CHROMIUM_FLAGS };
