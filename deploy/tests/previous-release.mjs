// The packages of the previous release, 1.1.0, for the system test's upgrade and downgrade: made
// once from its commit as that release made them (CMake and CPack) and kept in the deployment
// tests' cache folder, named after the commit. Its build takes this tree's node_modules (the same
// pinned icon font). Needs git, and what that release's build needed.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, readdirSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { CACHE } from './bare-debian.mjs';

const REPO = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
export const PREVIOUS_RELEASE = { version: '1.1.0', commit: 'd133608' };

// The folder of the previous release's luxreg and vexo-kiosk packages, made when missing:
// { dir, path(name) }.
export function previousReleasePackages() {
    const dir = join(CACHE, `release-${PREVIOUS_RELEASE.version}-${PREVIOUS_RELEASE.commit}`);
    mkdirSync(CACHE, { recursive: true });
    // One maker at a time: a second run waits for the first one's packages.
    const maker = [process.execPath, fileURLToPath(import.meta.url), dir];
    execFileSync('flock', [join(CACHE, 'release.lock'), ...maker], { stdio: ['ignore', 'inherit', 'inherit'] });
    const files = readdirSync(dir).filter((file) => file.endsWith('.deb'));
    return { dir, path: (name) => join(dir, files.find((file) => file.startsWith(`${name}_`))) };
}

// Under the lock: the release's tree from git, configured without its tests' runs, the two
// programs and the packages' other files built, and CPack.
function makePackages(dir) {
    if (existsSync(join(dir, '.complete')))
        return;
    rmSync(dir, { recursive: true, force: true });
    const source = join(dir, 'source');
    const build = join(dir, 'build');
    mkdirSync(source, { recursive: true });
    console.error(`previous-release: building ${PREVIOUS_RELEASE.version} from ${PREVIOUS_RELEASE.commit} (minutes)`);
    execFileSync('sh', ['-c', 'git -C "$1" archive "$2" | tar -x -C "$3"', 'sh', REPO, PREVIOUS_RELEASE.commit, source]);
    symlinkSync(join(REPO, 'node_modules'), join(source, 'node_modules'));
    const quiet = { stdio: ['ignore', 'ignore', 'inherit'] };
    execFileSync('cmake', ['-S', source, '-B', build, '-G', 'Ninja', '-DCMAKE_BUILD_TYPE=RelWithDebInfo',
        '-DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON'], quiet);
    execFileSync('cmake', ['--build', build, '--target', 'VexoKiosk', 'luxreg', 'manual-luxreg.8', 'manual-VexoKiosk.1',
        'kiosk-reference'], quiet);
    execFileSync('cpack', ['-G', 'DEB', '--config', join(build, 'CPackConfig.cmake'), '-B', dir], { ...quiet, cwd: build });
    rmSync(source, { recursive: true, force: true });
    rmSync(build, { recursive: true, force: true });
    rmSync(join(dir, '_CPack_Packages'), { recursive: true, force: true });
    writeFileSync(join(dir, '.complete'), `${PREVIOUS_RELEASE.commit}\n`);
}

if (process.argv[1] === fileURLToPath(import.meta.url))
    makePackages(process.argv[2]);
