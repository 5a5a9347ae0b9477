// The folders a program keeps its caches, settings, data and web profile in, all under one
// temporary folder: { root, profile, environment }, `environment` holding XDG_CACHE_HOME,
// XDG_CONFIG_HOME and XDG_DATA_HOME. Fresh ones for every start give cold caches (the GL driver
// compiles every shader again, as on a panel's first boot or after an update of Mesa or Qt); one
// set kept across starts gives warm ones.

import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

const XDG = { XDG_CACHE_HOME: 'cache', XDG_CONFIG_HOME: 'config', XDG_DATA_HOME: 'data' };

function userDirectories(name) {
    const root = fs.mkdtempSync(path.join(os.tmpdir(), `${name}-`));
    const environment = {};
    for (const [variable, folder] of Object.entries(XDG)) {
        environment[variable] = path.join(root, folder);
        fs.mkdirSync(environment[variable]);
    }
    return { root, profile: path.join(root, 'profile'), environment };
}

function removeUserDirectories(directories) {
    fs.rmSync(directories.root, { recursive: true, force: true });
}

export { userDirectories, removeUserDirectories };
