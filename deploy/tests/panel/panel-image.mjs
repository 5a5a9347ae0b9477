// The virtual panel's disk image, made by make-image and kept in
// ${XDG_CACHE_HOME:-~/.cache}/vexo-panel under a name that its inputs give (the builder, the
// modules' sources and the packages' dependency fields): a change of any of them makes a new
// one. Each run boots qcow2 overlays of its own on it, and marks it used; images that no run has
// used for a day are removed, so that runs of other packages on the same machine keep theirs.
import { createHash } from 'node:crypto';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, readdirSync, rmSync, statSync, utimesSync } from 'node:fs';
import { homedir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const HERE = dirname(fileURLToPath(import.meta.url));
export const CACHE = join(process.env.XDG_CACHE_HOME || join(homedir(), '.cache'), 'vexo-panel');
const UNUSED_FOR_MS = 24 * 3600 * 1000;

// The image folder for these dependencies (vmlinuz, initrd.img, panel.raw), made when missing:
// { dir, kernel, made } (made: the seconds it took, or null when it was cached).
export function panelImage(depends) {
    const hash = createHash('sha256');
    for (const file of ['make-image', ...readdirSync(join(HERE, 'modules')).sort().map((name) => join('modules', name))])
        hash.update(`${file}\0`).update(readFileSync(join(HERE, file))).update('\0');
    hash.update(depends);
    const name = `image-${hash.digest('hex').slice(0, 16)}`;
    const dir = join(CACHE, name);
    mkdirSync(CACHE, { recursive: true });
    let made = null;
    // One maker at a time: a second run waits for the first one's image.
    const lock = join(CACHE, 'image.lock');
    if (!existsSync(join(dir, '.complete'))) {
        const startedAt = performance.now();
        execFileSync('flock', [lock, 'sh', '-c', '[ -e "$1/.complete" ] || "$2" "$1" "$3" "$4"', 'make-image',
            dir, join(HERE, 'make-image'), CACHE, depends], { stdio: ['ignore', 'inherit', 'inherit'] });
        made = (performance.now() - startedAt) / 1000;
    }
    const now = new Date();
    utimesSync(dir, now, now);
    for (const old of readdirSync(CACHE).filter((entry) => entry.startsWith('image-') && entry !== name)) {
        if (now - statSync(join(CACHE, old)).mtimeMs > UNUSED_FOR_MS)
            rmSync(join(CACHE, old), { recursive: true, force: true });
    }
    return { dir, kernel: readFileSync(join(dir, '.complete'), 'utf8').trim(), made };
}
