// The panel's deployment on a booted system: a copy of a bare Debian 12 (bare-debian.mjs) with
// what the packages depend on boots systemd in a container of its own (systemd-nspawn, its own
// network with only the loopback). Test drop-ins (units/) put the kiosk on an X display instead of
// the panel's screen, with a real director and a hosted application in the container
// (panel-peers.js), and luxreg on the hardware emulator; they change no confinement directive,
// as the container refuses none of them. There, as on a panel in service:
// - the previous release's packages are installed, and the integrator writes the director's
//   address into the settings; then apt upgrades them to this tree's, downgrades them and upgrades
//   them again: each time the edited settings are kept without a question, both services run the
//   new programs, the kiosk is back at its application, the web cache and the state file
//   survive, and the system's files are those of a fresh install of that version;
// - after a reboot: both units run confined, the state file from boot, the kiosk's application on
//   screen, a brightness change from the page through the real screen-state command to the
//   backlight, the kiosk's watchdog and its back-off, luxreg's restart and stop;
// - apt reinstalls, removes and purges the packages, and the system's files are those from
//   before the first install.
// Figures (boot to the application on screen, the watchdog's restart) are printed as test
// diagnostics; the screenshot is saved in OUTPUT_DIR. Needs root and the package registries.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn, spawnSync } from 'node:child_process';
import { copyFileSync, cpSync, mkdirSync, readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { APT_GET, PATH, copyOfBareDebian, nspawnOptions, runInRoot } from '../bare-debian.mjs';
import { builtPackages, dependencyFields } from '../built-packages.mjs';
import { PACKAGES, apt, assertInstalled, purgePackages, removePackages, systemDifferences, systemFiles } from '../package-lifecycle.mjs';
import { PREVIOUS_RELEASE, previousReleasePackages } from '../previous-release.mjs';
import { sandboxedEngineProcesses } from '../engine-sandbox.mjs';
import { readXwd } from '#support/xwd.js';
import { waitFor } from '#support/wait-for.js';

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
const SETTINGS = '/etc/vexo-kiosk/settings.json';
const STATE = '/run/brightness-control/brightness-control-state';
const BACKLIGHT = '/run/luxemu/backlight';
// A point on the application, clear of the shell's buttons.
const PAGE_POINT = [600, 400];
// luxreg.service's parameters BM 10 and BX 5000: a manual brightness of 40 % is raw 2006.
const BRIGHTNESS = 40;
const BACKLIGHT_AT_40 = '2006';
const MARGIN_S = 15;
// What the test mounts, and what its own peers and display leave in the system: never the
// packages' doing.
const TEST_RUN_FILES = ['/src', '/debs', PEERS, '/tmp/.X11-unix', '/tmp/.X99-lock'];
// What differs between two runs of the services beside their files: the private /tmp of each
// start, the web engine's profile and the caches that the kiosk fills.
const RUN_DATA = ['*/tmp/systemd-private-*', '/var/lib/vexo-kiosk/*', '/var/cache/vexo-kiosk/*'];

const current = builtPackages();
const previous = previousReleasePackages();
// The packages of each version as the container sees them.
const RELEASES = {
    current: {
        version: execFileSync('dpkg-deb', ['-f', current.path('vexo-kiosk'), 'Version'], { encoding: 'utf8' }).trim(),
        debs: PACKAGES.map((name) => `/debs/current/${current.path(name).split('/').pop()}`)
    },
    previous: { version: PREVIOUS_RELEASE.version, debs: PACKAGES.map((name) => `/debs/previous/${previous.path(name).split('/').pop()}`) },
};
let bare;
let container;
let leader;
let bootedAt;
let colour;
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
// The unit's journal since its current run began.
const journalOfThisRun = (unit) => sh(`journalctl -b _SYSTEMD_INVOCATION_ID=${property(unit, 'InvocationID')} -o cat --no-pager`);

function screen() {
    const result = inside('xwd -root -silent', 'buffer');
    return result.status === 0 ? readXwd(result.stdout) : null;
}

function reports(event) {
    const result = inside(`cat ${PEERS}/reports 2>/dev/null`);
    return result.stdout.split('\n').filter((line) => line !== '').map((line) => JSON.parse(line))
        .filter((report) => report.event === event);
}

async function applicationOnScreen(timeoutMs) {
    await waitFor(() => screen()?.pixel(...PAGE_POINT) === colour, timeoutMs, 'the application on screen');
}

function figure(name, seconds) {
    figures[name] = seconds;
    console.log(`figure: ${name}: ${seconds.toFixed(1)} s`);
}

// Boots the container and waits for the end of its boot.
async function boot() {
    bootedAt = performance.now();
    container = spawn('systemd-nspawn', [...nspawnOptions(bare.root, {
        '/src': REPO,
        '/debs/current': current.dir,
        '/debs/previous': previous.dir
    }), '--boot', '--private-network'], { stdio: ['ignore', 'ignore', 'inherit'] });
    // The container's init: the child of systemd-nspawn that runs systemd (before it, nspawn's
    // own helper child comes and goes).
    leader = await waitFor(() => readText(`/proc/${container.pid}/task/${container.pid}/children`).trim().split(' ')
        .find((pid) => pid !== '' && readText(`/proc/${pid}/comm`) === 'systemd\n'), 30000, 'the container\'s init');
    await waitFor(() => ['running', 'degraded'].includes(inside('systemctl is-system-running').stdout.trim()),
        120000, 'the end of the boot');
}

async function powerOff() {
    if (!container || container.exitCode !== null)
        return;
    const exited = new Promise((resolve) => container.on('exit', resolve));
    container.kill('SIGTERM'); // the container powers off
    const killer = setTimeout(() => container.kill('SIGKILL'), 30000);
    await exited;
    clearTimeout(killer);
}

// What the integrator does after a fresh install: the director's address in the settings, and
// the watchdog's longest interval, so that the first keep-alive, which comes at once, stands
// apart from the next one; then the kiosk's restart.
function configureKiosk() {
    const { directorUrl } = JSON.parse(sh(`cat ${PEERS}/peers.json`));
    sh(`sed -i -e 's|"vexoDirectorEdgeEndpoint": "[^"]*"|"vexoDirectorEdgeEndpoint": "${directorUrl}"|'
        -e 's|"watchdogIntervalMs": [0-9]*|"watchdogIntervalMs": 15000|' ${SETTINGS}
        && grep -q '"${directorUrl}"' ${SETTINGS} && systemctl restart vexo-kiosk`.replace(/\n\s*/g, ' '));
}

// The kiosk on its application, and the page's brightness through the state file to the backlight.
async function panelAtWork() {
    await applicationOnScreen(60000);
    await waitFor(() => inside(`cat ${STATE}`).stdout === `${BRIGHTNESS} 0 1\n`, 30000, 'the page\'s state file');
    await waitFor(() => inside(`cat ${BACKLIGHT}`).stdout === BACKLIGHT_AT_40, 30000, `the backlight at ${BACKLIGHT_AT_40}`);
}

// The services' processes and what must outlive a change of the packages: the settings as
// edited, the kiosk's home and caches, the state file's folder and file.
function panelState() {
    return {
        pids: ['luxreg', 'vexo-kiosk'].map((unit) => property(unit, 'MainPID')),
        settings: sh(`stat -c '%U %G %a' ${SETTINGS} && cat ${SETTINGS}`),
        kept: sh(`stat -c '%n %i' /var/lib/vexo-kiosk /var/cache/vexo-kiosk/web /var/cache/vexo-kiosk/mesa_shader_cache
            /run/brightness-control && cat ${STATE}`.replace(/\n\s*/g, ' ')),
    };
}

// apt installs the packages of `release` over those of another version, on the running panel.
async function changeTo(release, aptOptions) {
    const before = panelState();
    apt(inside, `install --no-install-recommends ${aptOptions} ${release.debs.join(' ')}`);
    assertInstalled(inside);
    assert.equal(sh('dpkg-query -W -f \'${Version}\\n\' luxreg vexo-kiosk'), `${release.version}\n${release.version}\n`);
    const after = panelState();
    assert.equal(after.settings, before.settings, 'the settings as the integrator edited them');
    // Both services run the new programs: started again, their executables those of the package.
    for (const [i, unit] of ['luxreg', 'vexo-kiosk'].entries()) {
        assert.notEqual(after.pids[i], before.pids[i], `${unit} started again`);
        assert.equal(property(unit, 'ActiveState'), 'active', unit);
    }
    sh('dpkg --verify luxreg vexo-kiosk');
    for (const [unit, program] of [['luxreg', '/usr/sbin/luxreg'], ['vexo-kiosk', '/usr/bin/VexoKiosk']])
        assert.equal(sh(`readlink /proc/${property(unit, 'MainPID')}/exe`), `${program}\n`, `${unit} runs the package's ${program}`);
    await panelAtWork();
    const version = release.version.replace(/\./g, '\\.');
    assert.match(journalOfThisRun('vexo-kiosk'), new RegExp(`^kiosk: VexoKiosk ${version} with the settings file ${SETTINGS}$`, 'm'));
    assert.equal(panelState().kept, before.kept, 'the kiosk\'s home and caches, the state file\'s folder and file');
}

before(async () => {
    bare = copyOfBareDebian();
    const root = bare.root;
    // What the packages of either version depend on, and the test's own packages.
    const depends = dependencyFields([...PACKAGES.map(current.path), ...PACKAGES.map(previous.path)]);
    const install = runInRoot(root, `${APT_GET} satisfy --no-install-recommends '${depends}'
        && ${APT_GET} install --no-install-recommends ${TEST_PACKAGES.join(' ')}`.replace(/\n\s*/g, ' '));
    assert.equal(install.status, 0, install.stdout + install.stderr);

    cpSync(join(HERE, 'units'), join(root, 'etc/systemd/system'), { recursive: true });
    mkdirSync(join(root, 'usr/local/lib/luxemu'), { recursive: true });
    copyFileSync(LUXEMU, join(root, 'usr/local/lib/luxemu/libluxemu.so'));
    copyFileSync(join(HERE, 'luxemu-scenario'), join(root, 'usr/local/lib/luxemu/scenario'));
    copyFileSync(SCREENSHOT, join(root, 'usr/local/bin/screenshot'));
    execFileSync('chmod', ['755', join(root, 'usr/local/bin/screenshot')]);
    await boot();
});

after(async () => {
    await powerOff();
    bare?.remove();
    console.log(`figures: ${JSON.stringify(figures)}`);
});

test('the panel on a booted bare Debian 12', async (t) => {
    const filesBefore = systemFiles(inside, TEST_RUN_FILES);
    let filesOfPrevious;
    let filesOfUpgrade;

    await t.test(`the packages of ${PREVIOUS_RELEASE.version}, installed and at work`, async () => {
        apt(inside, `install --no-install-recommends ${RELEASES.previous.debs.join(' ')}`);
        configureKiosk();
        colour = JSON.parse(sh(`cat ${PEERS}/peers.json`)).colour;
        sh(`echo ${BRIGHTNESS} >${PEERS}/wanted-brightness`);
        await panelAtWork();
        filesOfPrevious = systemFiles(inside, [...TEST_RUN_FILES, ...RUN_DATA]);
    });

    await t.test(`an upgrade to ${RELEASES.current.version}: the settings kept, the new programs running, the panel at work`, async () => {
        await changeTo(RELEASES.current, '');
        filesOfUpgrade = systemFiles(inside, [...TEST_RUN_FILES, ...RUN_DATA]);
    });

    await t.test(`a downgrade to ${PREVIOUS_RELEASE.version} the same way, which leaves the files of its fresh install`, async () => {
        await changeTo(RELEASES.previous, '--allow-downgrades');
        assert.deepEqual(systemDifferences(filesOfPrevious, systemFiles(inside, [...TEST_RUN_FILES, ...RUN_DATA])), []);
    });

    await t.test('an upgrade again, and a reboot', async () => {
        await changeTo(RELEASES.current, '');
        await powerOff();
        await boot();
    });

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

    // The emulator stands in for the bus in luxreg itself; here the unit's own way to the bus is
    // taken: a copy of the shipped unit whose command reads a stand-in for the bus (the zero
    // device, root's alone, at /dev/i2c-2). Without the bus, the copy does not start at all: no
    // failure, no restart, no line of its commands. The backlight is missing here, which the
    // unit lets pass.
    await t.test('without the sensor bus luxreg\'s unit waits; the bus reaches luxreg through its confinement', async () => {
        sh(`sed -e 's|^ExecStart=.*|ExecStart=/usr/bin/od -An -tx1 -N4 /dev/i2c-2|' /lib/systemd/system/luxreg.service
            >/run/systemd/system/bus-probe.service && systemctl daemon-reload`.replace(/\n\s*/g, ' '));
        sh('systemctl start bus-probe');
        assert.deepEqual(['ConditionResult', 'ActiveState', 'Result', 'NRestarts'].map((name) => property('bus-probe', name)),
            ['no', 'inactive', 'success', '0']);
        assert.doesNotMatch(journal('bus-probe'), /chgrp|chmod|Failed/);

        sh('mknod -m 0600 /dev/i2c-2 c 1 5 && systemctl start bus-probe');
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
        sh('rm /tmp/brightness-control-state');
    });

    await t.test('the kiosk connects to the director and shows its application', async () => {
        sh(`rm -f ${PEERS}/wanted-brightness`);
        await applicationOnScreen(120000);
        figure('boot to the first application on screen', (performance.now() - bootedAt) / 1000);
        sh('screenshot /var/tmp/kiosk.png');
        mkdirSync(OUTPUT_DIR, { recursive: true });
        copyFileSync(join(bare.root, 'var/tmp/kiosk.png'), join(OUTPUT_DIR, 'system-test-kiosk.png'));
        sh('rm /var/tmp/kiosk.png');
    });

    // The watchdog counts from the process's start: the first keep-alive comes as soon as the
    // shell runs, not one watchdogIntervalMs (15 s here) later. systemd stamps the watchdog at the
    // start and at each keep-alive.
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
        await applicationOnScreen(60000);
        figure('kiosk stopped to the application on screen again', (performance.now() - stoppedAt) / 1000);
        assert.equal(caches(), cachesBefore, 'the shader and web caches outlive the restart');
    });

    // A kiosk that cannot open its display, as one without a DRM device: killed, it is started
    // again and fails at each start. After StartLimitBurst starts within StartLimitIntervalSec
    // (a minute) the unit stops trying; the retry timer (its 5 minutes shortened to 65 s here,
    // beyond the minute) starts a new round, which finds the display.
    await t.test('a kiosk that keeps failing backs off, and its retry timer starts it again', async (t) => {
        // The display's drop-in comes after the test's own (system-test.conf), which names :99.
        const noDisplay = '/run/systemd/system/vexo-kiosk.service.d/unreachable-display.conf';
        const soon = '/run/systemd/system/vexo-kiosk-retry.timer.d/soon.conf';
        const retryS = 65;
        t.after(() => inside(`rm -f ${noDisplay} ${soon} && systemctl daemon-reload`));
        sh(`mkdir -p ${dirname(noDisplay)} ${dirname(soon)}
            && printf '[Service]\\nEnvironment=DISPLAY=:98\\n' >${noDisplay}
            && printf '[Timer]\\nOnActiveSec=\\nOnActiveSec=${retryS}s\\n' >${soon}
            && systemctl daemon-reload && systemctl kill --signal=SIGKILL vexo-kiosk`.replace(/\n\s*/g, ' '));
        const killedAt = performance.now();
        await waitFor(() => property('vexo-kiosk', 'ActiveState') === 'failed', 90000, 'the kiosk failed for good');
        figure('kiosk killed to its start limit', (performance.now() - killedAt) / 1000);
        const lines = journal('vexo-kiosk');
        assert.match(lines, /^vexo-kiosk\.service: Start request repeated too quickly\.$/m);
        const burst = Number(property('vexo-kiosk', 'StartLimitBurst'));
        const starts = (lines.match(/^qt\.qpa\.xcb: could not connect to display :98$/gm) ?? []).length;
        assert.equal(starts, burst, `${burst} starts, each refused its display`);
        assert.equal(property('vexo-kiosk-retry.timer', 'ActiveState'), 'active', 'the retry timer waits');

        sh(`rm ${noDisplay} && systemctl daemon-reload`);
        await waitFor(() => property('vexo-kiosk', 'ActiveState') === 'active', (retryS + MARGIN_S) * 1000, 'the timer\'s new start');
        figure('kiosk killed to the timer\'s new start', (performance.now() - killedAt) / 1000);
        await waitFor(() => property('vexo-kiosk-retry.timer', 'ActiveState') === 'inactive', 10000, 'the timer, its part done');
        await applicationOnScreen(60000);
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
        sh('systemctl start luxreg');
    });

    await t.test('reinstall, remove and purge: nothing of the packages is left', async () => {
        apt(inside, `install --reinstall ${RELEASES.current.debs.join(' ')}`);
        assertInstalled(inside);
        removePackages(inside);
        assert.equal(inside('systemctl is-active luxreg vexo-kiosk vexo-kiosk-retry.timer').stdout, 'inactive\ninactive\ninactive\n');
        purgePackages(inside, filesBefore, TEST_RUN_FILES);
    });

    await t.test(`a fresh install of ${RELEASES.current.version} leaves the files that the upgrade left`, async () => {
        apt(inside, `install --no-install-recommends ${RELEASES.current.debs.join(' ')}`);
        configureKiosk();
        await panelAtWork();
        assert.deepEqual(systemDifferences(filesOfUpgrade, systemFiles(inside, [...TEST_RUN_FILES, ...RUN_DATA])), []);
    });
});
