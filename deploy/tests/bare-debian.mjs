// A bare Debian 12 for the deployment's tests: debootstrap's minbase, made once by
// scripts/bare-chroot and kept in a cache folder of these tests (scripts/test-in-chroot works
// inside the chroots of its own cache, so it never reaches this one), copied for each run so
// that the cached one stays bare. systemd-nspawn runs commands in a copy; apt's downloads are
// kept in the cache too. Needs root, debootstrap, systemd-nspawn and the package registries.
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { homedir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const REPO = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
const DIST = 'bookworm';
export const CACHE = join(process.env.XDG_CACHE_HOME || join(homedir(), '.cache'), 'vexo-deploy');
const APT_ARCHIVES = join(CACHE, `apt-archives-${DIST}`);

export const PATH = '/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin';

// apt-get inside a copy. Every copy on this machine shares apt's download cache, and apt refuses
// at once, rather than waits, when another run holds that cache's lock: the runs take turns.
export const APT_GET = 'flock /var/cache/apt/archives/.test-runs apt-get -q -y -o Dpkg::Use-Pty=0';

// A copy of the cached bare Debian in a folder of its own, removed with `remove()`.
export function copyOfBareDebian() {
    const bare = execFileSync(join(REPO, 'scripts', 'bare-chroot'), [DIST], {
        encoding: 'utf8',
        env: { ...process.env, XDG_CACHE_HOME: CACHE },
        stdio: ['ignore', 'pipe', 'inherit'],
    }).trim();
    mkdirSync(join(CACHE, 'runs'), { recursive: true });
    const root = mkdtempSync(join(CACHE, 'runs', `${DIST}-`));
    // Under bare-chroot's lock, so that no --fresh removes it meanwhile; on one file system, so
    // that nothing mounted inside is copied.
    execFileSync('flock', [join(dirname(bare), `${DIST}.lock`), 'cp', '-a', '--one-file-system', `${bare}/.`, root]);
    mkdirSync(APT_ARCHIVES, { recursive: true });
    return {
        root,
        remove: () => rmSync(root, { recursive: true, force: true }),
    };
}

// systemd-nspawn's options for a container on `root` with apt's cache and the given
// read-only folders ({ inside: outside }).
export function nspawnOptions(root, readOnly = {}) {
    return ['--quiet', `--directory=${root}`, '--register=no', '--keep-unit',
        `--bind=${APT_ARCHIVES}:/var/cache/apt/archives`,
        ...Object.entries(readOnly).map(([inside, outside]) => `--bind-ro=${outside}:${inside}`)];
}

// Runs a shell command as root in the copy, without booting it: { status, stdout, stderr }.
export function runInRoot(root, command, readOnly = {}) {
    const result = spawnSync('systemd-nspawn', [...nspawnOptions(root, readOnly), '--pipe',
        '/usr/bin/env', '-i', `PATH=${PATH}`, 'HOME=/root', 'LANG=C.UTF-8', 'DEBIAN_FRONTEND=noninteractive',
        '/bin/sh', '-c', command], { encoding: 'utf8', maxBuffer: 64 * 1024 * 1024 });
    // nspawn's own notice about the folder it propagates mounts through, on leaving.
    const stderr = result.stderr.replace(/^Attempted to remove disk file system under .*\n/m, '');
    return { status: result.status, stdout: result.stdout, stderr };
}
