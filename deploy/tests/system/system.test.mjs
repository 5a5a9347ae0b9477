// The panel's deployment on a booted system: a copy of a bare Debian 12 (bare-debian.mjs) gets
// the two packages of this build with apt, then boots systemd in a container of its own
// (systemd-nspawn, its own network with only the loopback). Test drop-ins (units/) put the
// kiosk on an X display instead of the panel's screen, with a real director and a hosted
// application in the container (panel-peers.js), and luxreg on the hardware emulator; they
// change no confinement directive, as the container refuses none of them. Then, on the booted
// system: both units run confined, the state file from boot, the kiosk's application on
// screen, a brightness change from the page through the real screen-state command to the
// backlight, the kiosk's watchdog, luxreg's restart and stop, and the packages' removal.
// Figures (boot to the application on screen, the watchdog's restart) are printed as test
// diagnostics; the screenshot is saved in OUTPUT_DIR. Needs root and the package registries.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn, spawnSync } from 'node:child_process';
import { copyFileSync, cpSync, mkdirSync, readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { APT_GET, PATH, copyOfBareDebian, nspawnOptions, runInRoot } from '../bare-debian.mjs';
import { builtPackages } from '../built-packages.mjs';
import { apt, assertInstalled, removePackages } from '../package-lifecycle.mjs';
import { sandboxedEngineProcesses } from '../engine-sandbox.mjs';
import { readXwd } from '../../../tests/support/xwd.js';
import { waitFor } from '../../../tests/support/wait-for.js';

const HERE = dirname(fileURLToPath(import.meta.url));
const REPO = join(HERE, '..', '..', '..');
const { LUXEMU, SCREENSHOT, OUTPUT_DIR } = process.env;
if (!LUXEMU || !SCREENSHOT || !OUTPUT_DIR)
    throw new Error('LUXEMU, SCREENSHOT and OUTPUT_DIR must be set (see deploy/tests/CMakeLists.txt)');
if (process.getuid() !== 0)
    throw new Error('the system test needs root: debootstrap, systemd-nspawn and nsenter');

// What the test packages add to the bare system: the display, screen dumps, the director's Node.js.
const TEST_PACKAGES = ['xvfb', 'x11-apps', 'nodejs'];
const PEERS = '/run/system-test';
const STATE = '/run/brightness-control/brightness-control-state';
const BACKLIGHT = '/run/luxemu/backlight';
// A point on the application, clear of the shell's buttons.
const PAGE_POINT = [600, 400];
// luxreg.service's parameters BM 10 and BX 5000: a manual brightness of 40 % is raw 2006.
const BRIGHTNESS = 40;
const BACKLIGHT_AT_40 = '2006';
const MARGIN_S = 15;

const packages = builtPackages();
const debs = ['luxreg', 'vexo-kiosk'].map((name) => `/debs/${packages.path(name).split('/').pop()}`);
let bare;
let container;
let leader;
let bootedAt;
const figures = {};

// A shell command as root in the booted container: { status, stdout, stderr }.
function inside(command, encoding = 'utf8') {
    const environment = [`PATH=${PATH}`, 'LANG=C.UTF-8', 'DEBIAN_FRONTEND=noninteractive', 'DISPLAY=:99'];
    const argv = ['--target', String(leader), '--all', '/usr/bin/env', '-i', ...environment, '/bin/sh', '-c', command];
    return spawnSync('nsenter', argv, { encoding, maxBuffer: 64 * 1024 * 1024 });
}

// A file's text, or '' when it cannot be read (a process that has gone).
function readText(path) {
    try {
        return readFileSync(path, 'utf8');
    } catch {
        return '';
    }
}

function sh(command) {
    const result = inside(command);
    assert.equal(result.status, 0, `${command}: ${result.stdout}${result.stderr}`);
    return result.stdout;
}

const property = (unit, name) => sh(`systemctl show -p ${name} --value ${unit}`).trim();
// Whether the process has its SIGINT handler installed (bit 2 of the caught signals).
const catchesSigint = (pid) => (BigInt(`0x${/^SigCgt:\s+(\w+)$/m.exec(inside(`cat /proc/${pid}/status`).stdout)?.[1] ?? '0'}`) & 2n) !== 0n;
const journal = (unit) => sh(`journalctl -b -u ${unit} -o cat --no-pager`);

function screen() {
    const result = inside('xwd -root -silent', 'buffer');
    return result.status === 0 ? readXwd(result.stdout) : null;
}

function reports(event) {
    const result = inside(`cat ${PEERS}/reports 2>/dev/null`);
    return result.stdout.split('\n').filter((line) => line !== '').map((line) => JSON.parse(line))
        .filter((report) => report.event === event);
}

async function applicationOnScreen(colour, timeoutMs) {
    await waitFor(() => screen()?.pixel(...PAGE_POINT) === colour, timeoutMs, 'the application on screen');
}

function figure(name, seconds) {
    figures[name] = seconds;
    console.log(`figure: ${name}: ${seconds.toFixed(1)} s`);
}

before(async () => {
    bare = copyOfBareDebian();
    const root = bare.root;
    const everything = [...debs, ...TEST_PACKAGES].join(' ');
    const install = runInRoot(root, `${APT_GET} install --no-install-recommends ${everything}`, { '/debs': packages.dir });
    assert.equal(install.status, 0, install.stdout + install.stderr);

    cpSync(join(HERE, 'units'), join(root, 'etc/systemd/system'), { recursive: true });
    mkdirSync(join(root, 'usr/local/lib/luxemu'), { recursive: true });
    copyFileSync(LUXEMU, join(root, 'usr/local/lib/luxemu/libluxemu.so'));
    copyFileSync(join(HERE, 'luxemu-scenario'), join(root, 'usr/local/lib/luxemu/scenario'));
    copyFileSync(SCREENSHOT, join(root, 'usr/local/bin/screenshot'));
    execFileSync('chmod', ['755', join(root, 'usr/local/bin/screenshot')]);

    bootedAt = performance.now();
    container = spawn('systemd-nspawn', [...nspawnOptions(root, { '/src': REPO, '/debs': packages.dir }), '--boot',
        '--private-network'], { stdio: ['ignore', 'ignore', 'inherit'] });
    // The container's init: the child of systemd-nspawn that runs systemd (before it, nspawn's
    // own helper child comes and goes).
    leader = await waitFor(() => readText(`/proc/${container.pid}/task/${container.pid}/children`).trim().split(' ')
        .find((pid) => pid !== '' && readText(`/proc/${pid}/comm`) === 'systemd\n'), 30000, 'the container\'s init');
    await waitFor(() => ['running', 'degraded'].includes(inside('systemctl is-system-running').stdout.trim()),
        120000, 'the end of the boot');
});

after(async () => {
    if (container && container.exitCode === null) {
        const exited = new Promise((resolve) => container.on('exit', resolve));
        container.kill('SIGTERM'); // the container powers off
        const killer = setTimeout(() => container.kill('SIGKILL'), 30000);
        await exited;
        clearTimeout(killer);
    }
    bare?.remove();
    console.log(`figures: ${JSON.stringify(figures)}`);
});

test('the panel on a booted bare Debian 12', async (t) => {
    await t.test('both units are active after boot', () => {
        // A directive that the container refuses shows here as status 226/NAMESPACE.
        const active = inside('systemctl is-active luxreg vexo-kiosk');
        assert.equal(active.stdout, 'active\nactive\n', inside('systemctl status --no-pager luxreg vexo-kiosk').stdout);
        assert.deepEqual(['luxreg', 'vexo-kiosk'].map((unit) => property(unit, 'NRestarts')), ['0', '0'],
            'neither failed on its way up');
    });

    await t.test('both services run confined', () => {
        const init = sh('readlink /proc/1/ns/mnt /proc/1/ns/net /proc/1/ns/user').split('\n');
        for (const unit of ['luxreg', 'vexo-kiosk']) {
            const pid = property(unit, 'MainPID');
            const status = sh(`cat /proc/${pid}/status`);
            assert.match(status, /^NoNewPrivs:\s+1$/m, unit);
            assert.match(status, /^CapBnd:\s+0+$/m, unit);
            assert.match(status, /^Seccomp:\s+2$/m, unit);
            const [mnt, , user] = sh(`readlink /proc/${pid}/ns/mnt /proc/${pid}/ns/net /proc/${pid}/ns/user`).split('\n');
            assert.notEqual(mnt, init[0], `${unit}: a mount namespace of its own`);
            assert.notEqual(user, init[2], `${unit}: a user namespace of its own`);
        }
        const luxreg = property('luxreg', 'MainPID');
        assert.notEqual(sh(`readlink /proc/${luxreg}/ns/net`).trim(), init[1], 'luxreg has no network');
        assert.equal(sh(`ls -A /proc/${luxreg}/root/tmp`), 'brightness-control-state\n', 'luxreg\'s /tmp is the state file\'s folder');
    });

    // The emulator stands in for the bus in luxreg itself; here the unit's own way to the bus
    // is taken: a copy of the shipped unit whose command reads a stand-in for the bus (the zero
    // device, root's alone, at /dev/i2c-2). The backlight file is missing here, so the copy's
    // ExecStartPre lines name the bus alone.
    await t.test('the sensor bus reaches luxreg through its unit\'s confinement', async () => {
        sh('mknod -m 0600 /dev/i2c-2 c 1 5');
        sh(`sed -e 's|^ExecStart=.*|ExecStart=/usr/bin/od -An -tx1 -N4 /dev/i2c-2|' -e 's|^Restart=.*|Restart=no|'
            -e 's| /sys/class/backlight/intel_backlight/brightness||' /lib/systemd/system/luxreg.service
            >/run/systemd/system/bus-probe.service`.replace(/\n\s*/g, ' '));
        sh('systemctl daemon-reload && systemctl start bus-probe');
        await waitFor(() => property('bus-probe', 'ActiveState') === 'inactive', 10000, 'the probe\'s end');
        assert.deepEqual(['Result', 'ExecMainStatus'].map((name) => property('bus-probe', name)), ['success', '0'],
            journal('bus-probe'));
        assert.match(journal('bus-probe'), /^ 00 00 00 00$/m);
    });

    await t.test('the state file is made at boot, in a folder that no other user can write', () => {
        assert.equal(sh(`stat -c '%U %G %a' /run/brightness-control ${STATE}`),
            'root brightness-control 2770\nroot brightness-control 660\n');
        assert.equal(sh(`cat ${STATE}`), '100 1 1');
        const planted = inside('setpriv --reuid=nobody --regid=nogroup --clear-groups touch /run/brightness-control/planted');
        assert.notEqual(planted.status, 0, 'nobody cannot make a file in the folder');
        // A FIFO planted at the old path in the shared /tmp: luxreg never sees it.
        sh('setpriv --reuid=nobody --regid=nogroup --clear-groups mkfifo /tmp/brightness-control-state');
        const luxreg = property('luxreg', 'MainPID');
        assert.equal(sh(`stat -c '%F %G' /proc/${luxreg}/root/tmp/brightness-control-state`), 'regular file brightness-control\n');
    });

    let colour;
    await t.test('the kiosk connects to the director and shows its application', async () => {
        await waitFor(() => reports('channel').length > 0, 120000, 'the application\'s page reaching framework');
        colour = JSON.parse(sh(`cat ${PEERS}/peers.json`)).colour;
        await applicationOnScreen(colour, 60000);
        figure('boot to the first application on screen', (performance.now() - bootedAt) / 1000);
        sh('screenshot /var/tmp/kiosk.png');
        mkdirSync(OUTPUT_DIR, { recursive: true });
        copyFileSync(join(bare.root, 'var/tmp/kiosk.png'), join(OUTPUT_DIR, 'system-test-kiosk.png'));
    });

    // The watchdog counts from the process's start: the first keep-alive comes as soon as the
    // shell runs, not one watchdogIntervalMs (15 s here, set by panel-peers.js) later. systemd
    // stamps the watchdog at the start and at each keep-alive.
    await t.test('the watchdog\'s first keep-alive comes as the shell starts', async () => {
        const started = Number(property('vexo-kiosk', 'ExecMainStartTimestampMonotonic'));
        const keptAliveAfter = () => (Number(property('vexo-kiosk', 'WatchdogTimestampMonotonic')) - started) / 1e6;
        await waitFor(() => keptAliveAfter() > 0.1, 30000, 'a keep-alive');
        const seconds = keptAliveAfter();
        figure('kiosk start to its first keep-alive', seconds);
        assert.ok(seconds < 10, `the first keep-alive ${seconds.toFixed(1)} s after the start`);
    });

    await t.test('systemctl status shows the kiosk\'s health in one line', async () => {
        const { directorUrl } = JSON.parse(sh(`cat ${PEERS}/peers.json`));
        const expected = `connected to ${directorUrl}, 1 application, showing qor`;
        await waitFor(() => property('vexo-kiosk', 'StatusText') === expected, 30000, `the status "${expected}"`);
        assert.match(sh('systemctl status --no-pager vexo-kiosk'), new RegExp(`^\\s*Status: "${expected.replace(/[.]/g, '\\.')}"$`, 'm'));
        const lines = journal('vexo-kiosk');
        assert.match(lines, new RegExp(`I - Connected to the director at ${directorUrl}$`, 'm'));
        assert.match(lines, /I - Received 1 application: "qor"$/m);
        assert.match(lines, /VexoAppView::qor: view\.onLoadingChanged - \* - I - Loaded$/m);
    });

    // The renderer of the application: in user, PID and network namespaces of the engine's own,
    // under the engine's seccomp-bpf filter on top of the unit's.
    await t.test('the web engine\'s sandbox is on', async () => {
        const kiosk = property('vexo-kiosk', 'MainPID');
        assert.doesNotMatch(sh(`tr '\\0' '\\n' </proc/${kiosk}/environ`), /QTWEBENGINE_DISABLE_SANDBOX|--no-sandbox/);
        assert.ok(await sandboxedEngineProcesses(sh, kiosk) > 0, 'a sandboxed web engine process');
    });

    await t.test('luxreg follows a brightness change that the page makes through brightness-control-set-state', async () => {
        sh(`echo ${BRIGHTNESS} >${PEERS}/wanted-brightness`);
        await waitFor(() => inside(`cat ${STATE}`).stdout === `${BRIGHTNESS} 0 1\n`, 30000, 'the new state file');
        assert.equal(sh(`stat -c '%U %G %a' ${STATE}`), 'vexo-kiosk brightness-control 660\n');
        assert.equal(sh('ls -A /run/brightness-control'), 'brightness-control-state\n', 'no temporary file left');
        await waitFor(() => inside(`cat ${BACKLIGHT}`).stdout === BACKLIGHT_AT_40, 30000, `the backlight at ${BACKLIGHT_AT_40}`);
        assert.doesNotMatch(journal('luxreg'), /Error Reading File|fscanf/);
    });

    await t.test('the watchdog aborts a stopped kiosk and systemd starts it again, with its caches', async () => {
        const watchdogS = Number(property('vexo-kiosk', 'WatchdogUSec').replace(/s$/, ''));
        assert.equal(watchdogS, 30);
        // The documents come compiled in the program: the QML engine keeps no cache of them.
        const caches = () => sh('stat -c "%n %i" /var/cache/vexo-kiosk/mesa_shader_cache /var/cache/vexo-kiosk/web');
        const cachesBefore = caches();
        const pid = property('vexo-kiosk', 'MainPID');
        sh(`kill -STOP ${pid}`);
        const stoppedAt = performance.now();
        await waitFor(() => {
            const now = property('vexo-kiosk', 'MainPID');
            return now !== pid && now !== '0' && property('vexo-kiosk', 'ActiveState') === 'active';
        }, (watchdogS + MARGIN_S) * 1000, `a new kiosk within WatchdogSec ${watchdogS} s and ${MARGIN_S} s`);
        figure('kiosk stopped to kiosk started again', (performance.now() - stoppedAt) / 1000);
        assert.match(journal('vexo-kiosk'), /Watchdog timeout/);
        assert.equal(property('vexo-kiosk', 'NRestarts'), '1');
        await applicationOnScreen(colour, 60000);
        figure('kiosk stopped to the application on screen again', (performance.now() - stoppedAt) / 1000);
        assert.equal(caches(), cachesBefore, 'the shader and web caches outlive the restart');
    });

    await t.test('luxreg killed with SIGKILL is started again', async () => {
        const pid = property('luxreg', 'MainPID');
        sh(`kill -KILL ${pid}`);
        await waitFor(() => {
            const now = property('luxreg', 'MainPID');
            return now !== pid && now !== '0' && property('luxreg', 'ActiveState') === 'active';
        }, (2 + MARGIN_S) * 1000, 'a new luxreg');
        assert.equal(property('luxreg', 'NRestarts'), '1');
    });

    await t.test('systemctl stop luxreg ends it by SIGINT with status 0', async () => {
        // Once luxreg's start-up has installed its handler: before that, SIGINT ends it.
        await waitFor(() => catchesSigint(property('luxreg', 'MainPID')), 10000, 'luxreg in its cycle');
        assert.equal(property('luxreg', 'KillSignal'), '2');
        sh('systemctl stop luxreg');
        // ExecMainCode 1: the process exited (CLD_EXITED), not killed by the signal.
        assert.deepEqual(['Result', 'ExecMainCode', 'ExecMainStatus'].map((name) => property('luxreg', name)),
            ['success', '1', '0']);
    });

    await t.test('the packages on the booted system', async (t) => {
        await t.test('reinstall', () => {
            apt(inside, `install --reinstall ${debs.join(' ')}`);
            assertInstalled(inside);
        });
        await t.test('remove: the programs go, the settings stay', () => removePackages(inside));
        assert.equal(inside('systemctl is-active luxreg vexo-kiosk').stdout, 'inactive\ninactive\n');
    });
});
