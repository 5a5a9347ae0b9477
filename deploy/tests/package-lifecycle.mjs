// The steps of the packages' life on a Debian system, as a deployer goes through it with apt
// (install, upgrade and downgrade, reinstall, remove, purge), and what each leaves. Each step
// succeeds without an error line and without a question (DEBIAN_FRONTEND=noninteractive, no
// terminal); after the purge nothing of the packages is left: the system's files are those it had
// before the install, piuparts-style. The users and groups stay, as Debian's packages leave the
// system users they made.
// `run(command)` runs a shell command as root on the system: { status, stdout, stderr }.
import assert from 'node:assert/strict';
import { APT_GET } from './bare-debian.mjs';

export const PACKAGES = ['luxreg', 'vexo-kiosk'];
const UNITS_ENABLED = PACKAGES.map((name) => `/etc/systemd/system/multi-user.target.wants/${name}.service`);
// Lines that tell of a failure, from apt, dpkg or a maintainer script, and dpkg's question about a
// changed conffile.
const ERROR_LINE = /^(E|W): |\b(error|failed|fatal)\b|^Configuration file '/im;

export function sh(run, command) {
    const result = run(command);
    assert.equal(result.status, 0, `${command}: ${result.stdout}${result.stderr}`);
    return result.stdout;
}

export function apt(run, args) {
    const output = sh(run, `${APT_GET} ${args} </dev/null 2>&1`);
    assert.doesNotMatch(output, ERROR_LINE, `apt-get ${args}`);
    return output;
}

// Where the system's files may differ between two moments without a package's doing: logs,
// apt's, dpkg's and man's own state, systemd's runtime and state (but for the units that
// deb-systemd-helper enabled), the private /tmp of other services, getty's reload mark, the
// backups of the user database that systemd-sysusers keeps.
const VOLATILE = [
    '/proc', '/sys', '/dev', '/var/log', '/var/cache/apt', '/var/lib/apt', '/var/lib/dpkg',
    '/var/cache/debconf', '/var/cache/man', '/run/systemd', '/run/user', '/run/log', '/run/udev',
    '/run/mount', '/run/agetty.reload', '/etc/passwd-', '/etc/group-', '/etc/shadow-', '/etc/gshadow-',
];

// The system's files, folders and links, each as "type owner:group mode path", sorted; `ignored`
// names further paths (with all below them) that the caller's own tools change or mount.
export function systemFiles(run, ignored = []) {
    const prune = [...VOLATILE, ...ignored].map((path) => `-path '${path}'`).join(' -o ');
    const systemd = "-path '/var/lib/systemd/*' ! -path '/var/lib/systemd/deb-systemd-helper-*'";
    const privateTmp = "-path '*/tmp/systemd-private-*' ! -name '*-luxreg.service-*' ! -name '*-vexo-kiosk.service-*'";
    const listing = sh(run, `find / /run /tmp -xdev \\( ${prune} -o \\( ${systemd} \\) -o \\( ${privateTmp} \\) \\) -prune `
        + "-o -printf '%y %u:%g %m %p\\n' | sort -u");
    return listing.trim().split('\n');
}

// The lines of `after` not in `before` (+) and those gone (-), one difference a line.
export function systemDifferences(before, after) {
    const was = new Set(before);
    const is = new Set(after);
    return [...after.filter((line) => !was.has(line)).map((line) => `+ ${line}`),
        ...before.filter((line) => !is.has(line)).map((line) => `- ${line}`)];
}

// Both packages configured, their users and groups made, the settings readable by the kiosk
// alone, both units enabled.
export function assertInstalled(run) {
    assert.equal(sh(run, `dpkg-query -W -f '\${db:Status-Abbrev}\\n' ${PACKAGES.join(' ')}`), 'ii \nii \n');
    assert.match(sh(run, 'getent passwd luxreg vexo-kiosk'), /^luxreg:.*\nvexo-kiosk:.*\n$/);
    assert.equal(sh(run, 'getent group render input brightness-control | cut -d: -f1'), 'render\ninput\nbrightness-control\n');
    assert.equal(sh(run, 'stat -c "%U %G %a" /etc/vexo-kiosk/settings.json'), 'root vexo-kiosk 640\n');
    sh(run, UNITS_ENABLED.map((link) => `test -L ${link}`).join(' && '));
}

// Removed: the programs go, the settings stay.
export function removePackages(run) {
    apt(run, `remove ${PACKAGES.join(' ')}`);
    sh(run, '! test -e /usr/bin/VexoKiosk && ! test -e /usr/sbin/luxreg && test -f /etc/vexo-kiosk/settings.json');
}

// Purged: dpkg knows neither package, no file is owned by their users or group, and the system's
// files are `filesBefore`, those it had before the install.
export function purgePackages(run, filesBefore, ignored = []) {
    const users = sh(run, 'id -u luxreg; id -u vexo-kiosk').trim().split('\n');
    const groups = sh(run, 'getent group luxreg vexo-kiosk brightness-control | cut -d: -f3').trim().split('\n');
    apt(run, `purge ${PACKAGES.join(' ')}`);
    assert.equal(run(`dpkg-query -W ${PACKAGES.join(' ')} 2>/dev/null`).stdout, '', 'dpkg knows neither package');
    const ids = [...users.map((uid) => `-uid ${uid}`), ...groups.map((gid) => `-gid ${gid}`)].join(' -o ');
    assert.equal(sh(run, `find / /run /tmp /dev/shm -xdev \\( ${ids} \\) -print`), '', 'no file owned by the packages\' users or group');
    assert.deepEqual(systemDifferences(filesBefore, systemFiles(run, ignored)), [], 'the files as before the install');
}
