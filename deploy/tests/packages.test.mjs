// The Debian packages, built by cpack from this build into a temporary folder: their file
// lists, modes, dependency fields and maintainer scripts; the units they install pass
// systemd-analyze verify and stay within their confinement targets; on a bare Debian 12 they
// install, reinstall, remove and purge cleanly with apt.
import { before, after, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { copyFileSync, existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { copyOfBareDebian, runInRoot } from './bare-debian.mjs';
import { packageLifecycle } from './package-lifecycle.mjs';

const { CPACK, CPACK_CONFIG } = process.env;
if (!CPACK || !CPACK_CONFIG)
    throw new Error('CPACK and CPACK_CONFIG must name cpack and the build\'s CPackConfig.cmake');

const UNITS = '/usr/lib/systemd/system';
let dir;
let debs;

const deb = (name) => debs.find((file) => file.startsWith(`${name}_`));
const field = (name, key) => execFileSync('dpkg-deb', ['-f', join(dir, deb(name)), key], { encoding: 'utf8' }).trim();

// path -> mode text, for the files (not folders) of a package, each owned by root.
function files(name) {
    const listing = execFileSync('dpkg-deb', ['-c', join(dir, deb(name))], { encoding: 'utf8' });
    const result = {};
    for (const line of listing.trim().split('\n')) {
        const [mode, owner, , , , path] = line.split(/\s+/);
        assert.equal(owner, 'root/root', path);
        if (!mode.startsWith('d'))
            result[path.replace(/^\./, '')] = mode;
    }
    return result;
}

const control = (name, file) => readFileSync(join(dir, `control-${name}`, file), 'utf8');

function which(command) {
    return spawnSync('sh', ['-c', `command -v ${command}`], { encoding: 'utf8' }).stdout.trim();
}

before(() => {
    dir = mkdtempSync(join(tmpdir(), 'deploy-packages-'));
    execFileSync(CPACK, ['-G', 'DEB', '--config', CPACK_CONFIG, '-B', dir], { stdio: ['ignore', 'ignore', 'inherit'] });
    debs = readdirSync(dir).filter((file) => file.endsWith('.deb')).sort();
    for (const file of debs)
        execFileSync('dpkg-deb', ['-e', join(dir, file), join(dir, `control-${file.replace(/_.*/, '')}`)]);
});
after(() => rmSync(dir, { recursive: true, force: true }));

test('two packages: luxreg and vexo-kiosk', () => {
    assert.deepEqual(debs.map((file) => file.replace(/_.*/, '')), ['luxreg', 'vexo-kiosk']);
    assert.equal(field('luxreg', 'Package'), 'luxreg');
    assert.equal(field('vexo-kiosk', 'Package'), 'vexo-kiosk');
});

test('luxreg: the daemon, its unit, user, state file entry, module and manual page', () => {
    assert.deepEqual(files('luxreg'), {
        '/usr/sbin/luxreg': '-rwxr-xr-x',
        [`${UNITS}/luxreg.service`]: '-rw-r--r--',
        '/usr/lib/tmpfiles.d/luxreg.conf': '-rw-r--r--',
        '/usr/lib/sysusers.d/luxreg.conf': '-rw-r--r--',
        '/usr/lib/modules-load.d/luxreg.conf': '-rw-r--r--',
        '/usr/lib/udev/rules.d/90-luxreg.rules': '-rw-r--r--',
        '/usr/share/doc/luxreg/README.md': '-rw-r--r--',
        '/usr/share/man/man8/luxreg.8.gz': '-rw-r--r--',
    });
    // Linked against the C library alone; its scripts call systemd-sysusers, systemd-tmpfiles
    // and modprobe.
    assert.match(field('luxreg', 'Depends'), /^systemd, kmod, libc6 \(>= [\d.]+\)$/);
    assert.match(control('luxreg', 'postinst'), /systemd-sysusers luxreg\.conf[^]*systemd-tmpfiles --create luxreg\.conf/);
    assert.match(control('luxreg', 'prerm'), /deb-systemd-invoke stop luxreg\.service/);
    assert.match(control('luxreg', 'postrm'), /deb-systemd-helper purge luxreg\.service[^]*rm -rf \/run\/brightness-control\n/);
});

// Each package's manual page, as man finds it: gzipped, and rendered without a warning.
test('the manual pages render without a warning', () => {
    for (const [name, page] of [['luxreg', 'man8/luxreg.8.gz'], ['vexo-kiosk', 'man1/VexoKiosk.1.gz']]) {
        const result = spawnSync('sh', ['-c', 'dpkg-deb --fsys-tarfile "$1" | tar -xO "$2" | gzip -d | groff -ww -z -man',
            'sh', join(dir, deb(name)), `./usr/share/man/${page}`], { encoding: 'utf8' });
        assert.equal(result.status, 0, `${page}: ${result.stderr}`);
        assert.equal(result.stderr, '', page);
    }
});

test('vexo-kiosk: the kiosk, the three commands, its unit, user, settings and manual page; no sudo', () => {
    assert.deepEqual(files('vexo-kiosk'), {
        '/usr/bin/VexoKiosk': '-rwxr-xr-x',
        '/usr/bin/brightness-control-set-state': '-rwxr-xr-x',
        '/usr/bin/get-ip-address': '-rwxr-xr-x',
        '/usr/bin/satisfy-watchdog': '-rwxr-xr-x',
        [`${UNITS}/vexo-kiosk.service`]: '-rw-r--r--',
        '/usr/lib/sysusers.d/vexo-kiosk.conf': '-rw-r--r--',
        '/etc/vexo-kiosk/settings.json': '-rw-r--r--',
        '/usr/share/doc/vexo-kiosk/README.md': '-rw-r--r--',
        '/usr/share/doc/vexo-kiosk/reference.txt': '-rw-r--r--',
        '/usr/share/man/man1/VexoKiosk.1.gz': '-rw-r--r--',
        '/usr/share/doc/vexo-kiosk/FontAwesome-LICENSE.txt': '-rw-r--r--',
        '/usr/share/doc/vexo-kiosk/OznaSans-LICENSE.txt': '-rw-r--r--',
    });
    // Debian 13 renamed libraries built with a 64-bit time_t: libqt6core6t64.
    const depends = field('vexo-kiosk', 'Depends').split(', ').map((d) => d.replace(/ \(.*\)$/, '').replace(/t64$/, ''));
    for (const needed of [
        // linked
        'libc6', 'libqt6core6', 'libqt6gui6', 'libqt6network6', 'libqt6qml6', 'libqt6webenginequick6',
        'libqt6websockets6',
        // loaded at run time: the shell's QML imports and what they import, eglfs, the web engine's process
        'qml6-module-qtquick', 'qml6-module-qtquick-window', 'qml6-module-qtquick-controls',
        'qml6-module-qtquick-templates', 'qml6-module-qtqml-workerscript', 'qml6-module-qtwebengine',
        'qml6-module-qtwebchannel',
        'libqt6opengl6', 'libqt6webenginecore6-bin',
        // the commands (ip, awk, systemd-notify) and the package's scripts (systemd-sysusers)
        'iproute2', 'mawk | awk', 'systemd',
    ])
        assert.ok(depends.includes(needed), `Depends has ${needed}: ${depends.join(', ')}`);
    assert.ok(!depends.includes('luxreg'), 'the kiosk runs without the daemon');
    assert.equal(field('vexo-kiosk', 'Recommends'), 'luxreg');
    assert.ok(!depends.includes('sudo'), 'nothing runs through sudo');
    assert.deepEqual(control('vexo-kiosk', 'conffiles').trim().split('\n'), ['/etc/vexo-kiosk/settings.json']);
    assert.match(control('vexo-kiosk', 'postinst'), /chmod 0640 \/etc\/vexo-kiosk\/settings\.json/);
    assert.match(control('vexo-kiosk', 'postrm'), /rm -rf \/var\/lib\/vexo-kiosk \/var\/cache\/vexo-kiosk\n/);
    // The sudoers rule of 1.0 goes on upgrade: the same call in all three scripts.
    const rmConffile = 'dpkg-maintscript-helper rm_conffile /etc/sudoers.d/vexo-kiosk 1.1.0~ -- "$@"\n';
    for (const script of ['preinst', 'postinst', 'postrm'])
        assert.ok(control('vexo-kiosk', script).includes(rmConffile), script);
});

let extracted;

// The packages' files in a root of their own, with the host's units and the host tools
// that the units call (and nothing of ours that the host may hold).
function packageRoot() {
    if (extracted)
        return extracted;
    const root = join(dir, 'root');
    for (const file of debs)
        execFileSync('dpkg-deb', ['-x', join(dir, file), root]);
    for (const unit of readdirSync(UNITS))
        if (!unit.startsWith('luxreg') && !unit.startsWith('vexo-kiosk'))
            spawnSync('cp', ['-Pn', join(UNITS, unit), join(root, UNITS)]);
    for (const tool of ['/usr/bin/chgrp', '/usr/bin/chmod'])
        copyFileSync(tool, join(root, tool));
    extracted = root;
    return root;
}

test('the units pass systemd-analyze verify', { skip: !which('systemd-analyze') && 'no systemd-analyze' }, () => {
    const root = packageRoot();
    // verify looks up the units' manual pages with man, here in the packages' root alone.
    const env = { ...process.env, MANPATH: join(root, 'usr/share/man') };
    for (const unit of ['luxreg.service', 'vexo-kiosk.service']) {
        const result = spawnSync('systemd-analyze', ['verify', `--root=${root}`, join(root, UNITS, unit)], { encoding: 'utf8', env });
        assert.equal(result.status, 0, `${unit}: ${result.stderr}`);
        assert.equal(result.stdout + result.stderr, '', `${unit} verifies without a warning`);
    }
});

test('at boot, in the packages\' root: the users and groups, and the state file in its folder', { skip: !(which('systemd-sysusers') && which('systemd-tmpfiles')) && 'no systemd-sysusers or systemd-tmpfiles' }, () => {
    const root = join(dir, 'boot');
    mkdirSync(join(root, 'etc'), { recursive: true });
    for (const file of debs)
        execFileSync('dpkg-deb', ['-x', join(dir, file), root]);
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

// systemd-nspawn needs root and the control group file system, which a chroot may lack.
function nspawnSkip() {
    if (process.getuid() !== 0)
        return 'needs root for debootstrap and systemd-nspawn';
    if (!existsSync('/sys/fs/cgroup') || readdirSync('/sys/fs/cgroup').length === 0)
        return 'no control group file system for systemd-nspawn';
    return false;
}

test('on a bare Debian 12, apt installs, reinstalls, removes and purges the packages cleanly', { skip: nspawnSkip() }, async (t) => {
    const bare = copyOfBareDebian();
    t.after(bare.remove);
    const run = (command) => runInRoot(bare.root, command, { '/debs': dir });
    await packageLifecycle(t, run, debs.map((file) => `/debs/${file}`));
});
