// The Debian packages of this tree, as dpkg-buildpackage made them (built-packages.mjs): their
// file lists, dependency fields and version, the programs stripped with their debug symbols
// beside, lintian finding nothing, the manual pages; the units they install pass systemd-analyze
// verify and stay within their confinement targets; on a bare Debian 12 an upgrade from 1.0 drops
// its sudoers rule, and apt installs, reinstalls, removes and purges them cleanly.
import { before, after, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { copyFileSync, existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { copyOfBareDebian, runInRoot } from './bare-debian.mjs';
import { builtPackages, dependencyFields } from './built-packages.mjs';
import { apt, assertInstalled, purgePackages, removePackages, sh, systemFiles } from './package-lifecycle.mjs';

const systemdDir = (variable) => execFileSync('pkg-config', [`--variable=${variable}`, 'systemd'], { encoding: 'utf8' }).trim();
// Where the build put the units (as CMake asks systemd's pkg-config file), and udev's rules beside.
const UNITS = systemdDir('systemdsystemunitdir');
const UDEV_RULES = UNITS.replace(/systemd\/system$/, 'udev/rules.d');
const packages = builtPackages();
const MAIN = ['luxreg', 'vexo-kiosk'];
let dir;

const field = (name, key) => execFileSync('dpkg-deb', ['-f', packages.path(name), key], { encoding: 'utf8' }).trim();

// path -> mode text, for the files (not folders) of a package, each owned by root.
function files(name) {
    const listing = execFileSync('dpkg-deb', ['-c', packages.path(name)], { encoding: 'utf8' });
    const result = {};
    for (const line of listing.trim().split('\n')) {
        const [mode, owner, , , , path] = line.split(/\s+/);
        assert.equal(owner, 'root/root', path);
        if (!mode.startsWith('d'))
            result[path.replace(/^\./, '')] = mode;
    }
    return result;
}

function which(command) {
    return spawnSync('sh', ['-c', `command -v ${command}`], { encoding: 'utf8' }).stdout.trim();
}

let extracted;

// The packages' files in a root of their own, with the host's units and the host tools that the
// units call (and nothing of ours that the host may hold).
function packageRoot() {
    if (extracted)
        return extracted;
    const root = join(dir, 'root');
    for (const name of MAIN)
        execFileSync('dpkg-deb', ['-x', packages.path(name), root]);
    for (const unit of readdirSync(UNITS))
        if (!unit.startsWith('luxreg') && !unit.startsWith('vexo-kiosk'))
            spawnSync('cp', ['-Pn', join(UNITS, unit), join(root, UNITS)]);
    for (const tool of ['/usr/bin/chgrp', '/usr/bin/chmod', '/usr/bin/true'])
        copyFileSync(tool, join(root, tool));
    extracted = root;
    return root;
}

before(() => {
    dir = mkdtempSync(join(tmpdir(), 'deploy-packages-'));
});
after(() => rmSync(dir, { recursive: true, force: true }));

test('four packages: luxreg, vexo-kiosk and their debug symbols, of the kiosk\'s version', () => {
    const names = packages.files.map((file) => file.replace(/_.*/, '')).sort();
    assert.deepEqual(names, ['luxreg', 'luxreg-dbgsym', 'vexo-kiosk', 'vexo-kiosk-dbgsym']);
    const version = field('vexo-kiosk', 'Version');
    assert.equal(field('luxreg', 'Version'), version);
    const kiosk = join(packageRoot(), 'usr/bin/VexoKiosk');
    assert.equal(execFileSync(kiosk, ['--version'], { encoding: 'utf8' }), `VexoKiosk ${version}\n`);
});

test('luxreg: the daemon, its unit, user, state file entry, module, udev rule and documents', () => {
    assert.deepEqual(files('luxreg'), {
        '/usr/sbin/luxreg': '-rwxr-xr-x',
        [`${UNITS}/luxreg.service`]: '-rw-r--r--',
        '/usr/lib/tmpfiles.d/luxreg.conf': '-rw-r--r--',
        '/usr/lib/sysusers.d/luxreg.conf': '-rw-r--r--',
        '/usr/lib/modules-load.d/luxreg.conf': '-rw-r--r--',
        [`${UDEV_RULES}/90-luxreg.rules`]: '-rw-r--r--',
        '/usr/share/doc/luxreg/README.md': '-rw-r--r--',
        '/usr/share/doc/luxreg/reference.txt': '-rw-r--r--',
        '/usr/share/doc/luxreg/changelog.gz': '-rw-r--r--',
        '/usr/share/doc/luxreg/copyright': '-rw-r--r--',
        '/usr/share/man/man8/luxreg.8.gz': '-rw-r--r--',
    });
    // Linked against the C library alone; its scripts call systemd-sysusers (or another
    // implementation of it) and modprobe.
    assert.match(field('luxreg', 'Depends'),
        /^libc6 \(>= [\d.]+\), systemd \| systemd-standalone-sysusers \| systemd-sysusers, kmod$/);
});

test('vexo-kiosk: the kiosk, the three commands, its unit, user, settings, documents and the application kit; no sudo', () => {
    const kit = '/usr/share/doc/vexo-kiosk/applications';
    assert.deepEqual(files('vexo-kiosk'), {
        '/usr/bin/VexoKiosk': '-rwxr-xr-x',
        '/usr/bin/brightness-control-set-state': '-rwxr-xr-x',
        '/usr/bin/get-ip-address': '-rwxr-xr-x',
        '/usr/bin/satisfy-watchdog': '-rwxr-xr-x',
        [`${UNITS}/vexo-kiosk.service`]: '-rw-r--r--',
        [`${UNITS}/vexo-kiosk-retry.timer`]: '-rw-r--r--',
        [`${UNITS}/vexo-kiosk-retry.service`]: '-rw-r--r--',
        '/usr/lib/sysusers.d/vexo-kiosk.conf': '-rw-r--r--',
        '/etc/vexo-kiosk/settings.json': '-rw-r--r--',
        '/usr/share/doc/vexo-kiosk/README.md': '-rw-r--r--',
        '/usr/share/doc/vexo-kiosk/reference.txt': '-rw-r--r--',
        '/usr/share/doc/vexo-kiosk/changelog.gz': '-rw-r--r--',
        '/usr/share/doc/vexo-kiosk/copyright': '-rw-r--r--',
        [`${kit}/writing-a-cab-application.md`]: '-rw-r--r--',
        [`${kit}/framework.d.ts`]: '-rw-r--r--',
        [`${kit}/framework-standin.js`]: '-rw-r--r--',
        [`${kit}/example/app.js`]: '-rw-r--r--',
        [`${kit}/example/index.html`]: '-rw-r--r--',
        '/usr/share/man/man1/VexoKiosk.1.gz': '-rw-r--r--',
        '/usr/share/man/man1/brightness-control-set-state.1.gz': '-rw-r--r--',
        '/usr/share/man/man1/get-ip-address.1.gz': '-rw-r--r--',
        '/usr/share/man/man1/satisfy-watchdog.1.gz': '-rw-r--r--',
        '/usr/share/lintian/overrides/vexo-kiosk': '-rw-r--r--',
    });
    // Debian 13 renamed libraries built with a 64-bit time_t: libqt6core6t64.
    const depends = field('vexo-kiosk', 'Depends').split(', ').map((d) => d.replace(/ \(.*\)$/, '').replace(/t64$/, ''));
    for (const needed of [
        // linked
        'libc6', 'libqt6core6', 'libqt6gui6', 'libqt6network6', 'libqt6qml6', 'libqt6webenginequick6',
        'libqt6websockets6',
        // loaded at run time: the shell's QML imports and what they import, eglfs, the web engine's
        // process, the public suffix list
        'qml6-module-qtquick', 'qml6-module-qtquick-window', 'qml6-module-qtquick-controls',
        'qml6-module-qtquick-templates', 'qml6-module-qtqml-workerscript', 'qml6-module-qtwebengine',
        'qml6-module-qtwebchannel', 'libqt6opengl6', 'libqt6webenginecore6-bin', 'publicsuffix',
        // the commands (ip, systemd-notify) and the package's scripts (systemd-sysusers)
        'iproute2', 'systemd',
    ])
        assert.ok(depends.includes(needed), `Depends has ${needed}: ${depends.join(', ')}`);
    assert.ok(!depends.includes('luxreg'), 'the kiosk runs without the daemon');
    assert.equal(field('vexo-kiosk', 'Recommends'), 'luxreg');
    assert.ok(!depends.includes('sudo'), 'nothing runs through sudo');
    const control = join(dir, 'control-vexo-kiosk');
    execFileSync('dpkg-deb', ['-e', packages.path('vexo-kiosk'), control]);
    assert.deepEqual(readFileSync(join(control, 'conffiles'), 'utf8').trim().split('\n'), ['/etc/vexo-kiosk/settings.json']);
});

// Each program stripped and without a run path, its debug symbols in the -dbgsym package under its
// build ID.
test('the programs are stripped, without a run path, their debug symbols in the -dbgsym packages', () => {
    for (const [name, program] of [['luxreg', 'usr/sbin/luxreg'], ['vexo-kiosk', 'usr/bin/VexoKiosk']]) {
        const binary = join(packageRoot(), program);
        const sections = execFileSync('readelf', ['-S', '-W', binary], { encoding: 'utf8' });
        assert.doesNotMatch(sections, /\.debug_info|\.symtab/, `${program} is stripped`);
        assert.doesNotMatch(execFileSync('readelf', ['-d', binary], { encoding: 'utf8' }), /RPATH|RUNPATH/, `${program} has no run path`);
        const buildId = /Build ID: ([0-9a-f]+)/.exec(execFileSync('readelf', ['-n', binary], { encoding: 'utf8' }))[1];
        const debugFile = `./usr/lib/debug/.build-id/${buildId.slice(0, 2)}/${buildId.slice(2)}.debug`;
        const listing = execFileSync('dpkg-deb', ['-c', packages.path(`${name}-dbgsym`)], { encoding: 'utf8' });
        assert.ok(listing.split('\n').some((line) => line.endsWith(` ${debugFile}`)), `${debugFile} in ${name}-dbgsym: ${listing}`);
    }
});

// Information tags that have their answer here rather than in an override: Debian 13's lintian
// no longer knows them, and an override of a tag it does not know is an error there.
const ANSWERED_TAGS = {
    // Debian 12's lintian (2.116): the panel runs systemd, and the units' confinement has no
    // counterpart in an init script.
    'package-supports-alternative-init-but-no-init.d-script': 'systemd alone',
};

// lintian on what dpkg-buildpackage made, with every tag shown: nothing but what the packages'
// overrides and ANSWERED_TAGS answer.
test('lintian finds nothing', { skip: !which('lintian') && 'no lintian' }, () => {
    const changes = readdirSync(packages.dir).filter((file) => file.endsWith('.changes'));
    assert.equal(changes.length, 1, changes.join(', '));
    const everyTag = ['--pedantic', '--display-info', '--display-experimental'];
    const result = spawnSync('lintian', [...everyTag, join(packages.dir, changes[0])], { encoding: 'utf8' });
    const tags = result.stdout.split('\n').filter((line) => /^[EWIPX]: /.test(line))
        .filter((line) => !(line.startsWith('I: ') && line.split(' ')[2] in ANSWERED_TAGS));
    assert.deepEqual(tags, [], result.stderr);
    assert.equal(result.status, 0, result.stdout + result.stderr);
});

// Every manual page of the packages, as man finds it: gzipped, and rendered without a warning.
test('the manual pages render without a warning', () => {
    for (const name of MAIN) {
        const pages = Object.keys(files(name)).filter((path) => path.startsWith('/usr/share/man/'));
        assert.ok(pages.length > 0, name);
        for (const page of pages) {
            const result = spawnSync('sh', ['-c', 'dpkg-deb --fsys-tarfile "$1" | tar -xO ".$2" | gzip -d | groff -ww -z -man',
                'sh', packages.path(name), page], { encoding: 'utf8' });
            assert.equal(result.status, 0, `${page}: ${result.stderr}`);
            assert.equal(result.stderr, '', page);
        }
    }
});

test('the units pass systemd-analyze verify', { skip: !which('systemd-analyze') && 'no systemd-analyze' }, () => {
    const root = packageRoot();
    // verify looks up the units' manual pages with man, here in the packages' root alone.
    const env = { ...process.env, MANPATH: join(root, 'usr/share/man') };
    for (const unit of ['luxreg.service', 'vexo-kiosk.service', 'vexo-kiosk-retry.timer', 'vexo-kiosk-retry.service']) {
        const result = spawnSync('systemd-analyze', ['verify', `--root=${root}`, join(root, UNITS, unit)], { encoding: 'utf8', env });
        assert.equal(result.status, 0, `${unit}: ${result.stderr}`);
        assert.equal(result.stdout + result.stderr, '', `${unit} verifies without a warning`);
    }
});

const noBootTools = !(which('systemd-sysusers') && which('systemd-tmpfiles')) && 'no systemd-sysusers or systemd-tmpfiles';

test('at boot, in the packages\' root: the users and groups, and the state file in its folder', { skip: noBootTools }, () => {
    const root = join(dir, 'boot');
    mkdirSync(join(root, 'etc'), { recursive: true });
    for (const name of MAIN)
        execFileSync('dpkg-deb', ['-x', packages.path(name), root]);
    execFileSync('systemd-sysusers', [`--root=${root}`, 'luxreg.conf', 'vexo-kiosk.conf'], { stdio: 'ignore' });
    const users = Object.fromEntries(readFileSync(join(root, 'etc/passwd'), 'utf8').trim().split('\n')
        .map((line) => line.split(':')).map(([name, , uid, , , home, shell]) => [name, { uid: Number(uid), home, shell }]));
    assert.deepEqual(Object.keys(users).sort(), ['luxreg', 'vexo-kiosk']);
    assert.equal(users['vexo-kiosk'].home, '/var/lib/vexo-kiosk');
    assert.equal(users.luxreg.shell, '/usr/sbin/nologin');
    // Every group that the units name beside video (which base-passwd makes), without udev.
    const groups = Object.fromEntries(readFileSync(join(root, 'etc/group'), 'utf8').trim().split('\n')
        .map((line) => line.split(':')).map(([name, , gid]) => [name, Number(gid)]));
    for (const unit of ['luxreg.service', 'vexo-kiosk.service']) {
        const named = /^SupplementaryGroups=(.*)$/m.exec(readFileSync(join(root, UNITS, unit), 'utf8'))[1].split(' ');
        assert.deepEqual(named.filter((group) => group !== 'video' && !(group in groups)), [], unit);
    }

    execFileSync('systemd-tmpfiles', [`--root=${root}`, '--create', 'luxreg.conf']);
    const folder = statSync(join(root, 'run/brightness-control'));
    assert.deepEqual([folder.uid, folder.gid, folder.mode & 0o7777], [0, groups['brightness-control'], 0o2770],
        'only root and the group brightness-control make files in the folder');
    const state = join(root, 'run/brightness-control/brightness-control-state');
    const stat = statSync(state);
    assert.deepEqual([stat.uid, stat.gid, stat.mode & 0o777], [0, groups['brightness-control'], 0o660]);
    assert.equal(readFileSync(state, 'utf8'), '100 1 1', 'the kiosk\'s state at start');
});

// systemd-analyze security rates the installed units from 0 (confined) to 10 (exposed); its
// --threshold takes the limit in tenths.
test('the units stay within their exposure targets', { skip: !which('systemd-analyze') && 'no systemd-analyze' }, () => {
    const root = packageRoot();
    for (const [unit, target] of [['luxreg.service', 2.0], ['vexo-kiosk.service', 5.0]]) {
        const result = spawnSync('systemd-analyze', ['security', '--offline=true', `--root=${root}`,
            `--threshold=${target * 10}`, unit], { encoding: 'utf8' });
        const exposure = /Overall exposure level for \S+: ([\d.]+)/.exec(result.stdout)?.[1];
        assert.ok(exposure, `${unit}: ${result.stdout}${result.stderr}`);
        assert.equal(result.status, 0, `${unit}: exposure ${exposure} above ${target}`);
    }
});

// What dpkg knows of a kiosk of 1.0: a package of that version whose conffile is the sudoers rule
// that its screen-state command needed.
function kioskOfRelease1(folder) {
    const root = join(folder, 'vexo-kiosk-1.0');
    mkdirSync(join(root, 'DEBIAN'), { recursive: true });
    mkdirSync(join(root, 'etc/sudoers.d'), { recursive: true });
    writeFileSync(join(root, 'DEBIAN/control'), 'Package: vexo-kiosk\nVersion: 1.0.0\nArchitecture: amd64\n'
        + 'Maintainer: Cab display team <cab-display@example.invalid>\nDescription: kiosk shell of the cab display\n');
    writeFileSync(join(root, 'DEBIAN/conffiles'), '/etc/sudoers.d/vexo-kiosk\n');
    const rule = 'vexo-kiosk ALL=(root) NOPASSWD: /usr/bin/brightness-control-set-state\n';
    writeFileSync(join(root, 'etc/sudoers.d/vexo-kiosk'), rule, { mode: 0o440 });
    execFileSync('dpkg-deb', ['--root-owner-group', '-b', root, join(folder, 'vexo-kiosk_1.0.0_amd64.deb')], { stdio: 'ignore' });
    return '/release-1/vexo-kiosk_1.0.0_amd64.deb';
}

// systemd-nspawn needs root and the control group file system, which a chroot may lack.
function nspawnSkip() {
    if (process.getuid() !== 0)
        return 'needs root for debootstrap and systemd-nspawn';
    if (!existsSync('/sys/fs/cgroup') || readdirSync('/sys/fs/cgroup').length === 0)
        return 'no control group file system for systemd-nspawn';
    return false;
}

test('on a bare Debian 12, apt upgrades 1.0, reinstalls, removes and purges the packages cleanly', { skip: nspawnSkip() }, async (t) => {
    const bare = copyOfBareDebian();
    t.after(bare.remove);
    const release1 = join(dir, 'release-1');
    mkdirSync(release1);
    const oldKiosk = kioskOfRelease1(release1);
    const run = (command) => runInRoot(bare.root, command, { '/debs': packages.dir, '/release-1': release1 });
    const debs = MAIN.map((name) => `/debs/${packages.path(name).split('/').pop()}`);
    // What the packages depend on is there before, as apt would leave it after a purge.
    apt(run, `satisfy --no-install-recommends '${dependencyFields(MAIN.map(packages.path))}'`);
    const mounted = ['/debs', '/release-1'];
    const filesBefore = systemFiles(run, mounted);

    await t.test('an upgrade from 1.0 removes its sudoers rule', () => {
        sh(run, `dpkg -i ${oldKiosk} && test -f /etc/sudoers.d/vexo-kiosk`);
        apt(run, `install --no-install-recommends ${debs.join(' ')}`);
        assertInstalled(run);
        assert.equal(sh(run, 'ls -A /etc/sudoers.d | grep vexo-kiosk || true'), '', 'neither the rule nor a backup of it');
    });

    await t.test('reinstall', () => {
        apt(run, `install --reinstall ${debs.join(' ')}`);
        assertInstalled(run);
    });

    await t.test('remove: the programs go, the settings stay', () => removePackages(run));

    await t.test('purge: nothing of the packages is left', () => purgePackages(run, filesBefore, mounted));
});
