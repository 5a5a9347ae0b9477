// The Debian packages of this tree, as the test deploy.build_packages made them
// (scripts/build-packages) in the folder that PACKAGES names: { dir, files, path(name) }, files
// being the .deb files' names, sorted, and path(name) that of the package `name`.
import { execFileSync } from 'node:child_process';
import { readdirSync } from 'node:fs';
import { join } from 'node:path';

export function builtPackages() {
    const dir = process.env.PACKAGES;
    if (!dir)
        throw new Error('PACKAGES must name the folder of the built packages (see deploy/tests/CMakeLists.txt)');
    const files = readdirSync(dir).filter((file) => file.endsWith('.deb')).sort();
    const path = (name) => {
        const file = files.find((candidate) => candidate.startsWith(`${name}_`));
        if (!file)
            throw new Error(`no package ${name} in ${dir}: ${files.join(', ')}`);
        return join(dir, file);
    };
    return { dir, files, path };
}

// The dependency fields of the .deb files, joined as one field ("a (>= 1), b | c, ...").
export function dependencyFields(debs) {
    return debs.map((deb) => execFileSync('dpkg-deb', ['-f', deb, 'Depends'], { encoding: 'utf8' }).trim()).join(', ');
}
