// The packages' life on a Debian system, as a deployer goes through it with apt: install,
// reinstall, remove, purge. Each step succeeds without an error line; after the purge nothing of
// the packages is left: no file of theirs, no file owned by their users or their group, no unit
// enabled. The users and groups stay, as Debian's packages leave the system users they made.
// `run(command)` runs a shell command as root on the system: { status, stdout, stderr }.
import assert from 'node:assert/strict';
import { APT_GET } from './bare-debian.mjs';

const PACKAGES = ['luxreg', 'vexo-kiosk'];
const UNITS_ENABLED = PACKAGES.map((name) => `/etc/systemd/system/multi-user.target.wants/${name}.service`);
// Lines that tell of a failure, from apt, dpkg or a maintainer script.
const ERROR_LINE = /^(E|W): |\b(error|failed|fatal)\b/im;

function sh(run, command) {
    const result = run(command);
    assert.equal(result.status, 0, `${command}: ${result.stdout}${result.stderr}`);
    return result.stdout;
}

function apt(run, args) {
    const output = sh(run, `${APT_GET} ${args} 2>&1`);
    assert.doesNotMatch(output, ERROR_LINE, `apt-get ${args}`);
    return output;
}

function installed(run) {
    assert.equal(sh(run, `dpkg-query -W -f '\${db:Status-Abbrev}\\n' ${PACKAGES.join(' ')}`), 'ii \nii \n');
    assert.match(sh(run, 'getent passwd luxreg vexo-kiosk'), /^luxreg:.*\nvexo-kiosk:.*\n$/);
    assert.equal(sh(run, 'getent group render input brightness-control | cut -d: -f1'), 'render\ninput\nbrightness-control\n');
    assert.equal(sh(run, 'stat -c "%U %G %a" /etc/vexo-kiosk/settings.json'), 'root vexo-kiosk 640\n');
    sh(run, UNITS_ENABLED.map((link) => `test -L ${link}`).join(' && '));
}

export async function packageLifecycle(t, run, debs) {
    await t.test('install with apt', () => {
        apt(run, `install --no-install-recommends ${debs.join(' ')}`);
        installed(run);
    });

    await t.test('reinstall', () => {
        apt(run, `install --reinstall ${debs.join(' ')}`);
        installed(run);
    });

    await t.test('remove: the programs go, the settings stay', () => {
        apt(run, `remove ${PACKAGES.join(' ')}`);
        sh(run, '! test -e /usr/bin/VexoKiosk && ! test -e /usr/sbin/luxreg && test -f /etc/vexo-kiosk/settings.json');
    });

    await t.test('purge: nothing of the packages is left', () => {
        // The ids of what the packages made, before the purge.
        const users = sh(run, 'id -u luxreg; id -u vexo-kiosk').trim().split('\n');
        const groups = sh(run, 'getent group luxreg vexo-kiosk brightness-control | cut -d: -f3').trim().split('\n');
        apt(run, `purge ${PACKAGES.join(' ')}`);
        assert.equal(run(`dpkg-query -W ${PACKAGES.join(' ')} 2>/dev/null`).stdout, '', 'dpkg knows neither package');
        const ids = [...users.map((uid) => `-uid ${uid}`), ...groups.map((gid) => `-gid ${gid}`)].join(' -o ');
        const owned = sh(run, `find / /run /tmp /dev/shm -xdev \\( ${ids} \\) -print`);
        assert.equal(owned, '', 'no file owned by the packages\' users or group');
        const left = sh(run, ['/etc/vexo-kiosk', '/var/lib/vexo-kiosk', '/var/cache/vexo-kiosk', '/run/brightness-control',
            '/var/lib/systemd/deb-systemd-helper-enabled/luxreg.service.dsh-also',
            '/var/lib/systemd/deb-systemd-helper-enabled/vexo-kiosk.service.dsh-also', ...UNITS_ENABLED]
            .map((path) => `if test -e ${path} || test -L ${path}; then echo ${path}; fi`).join('; '));
        assert.equal(left, '', 'nothing left of the packages');
    });
}
