// Starts the real VexoKiosk (KIOSK_BINARY) on the X display in DISPLAY, in a temporary
// directory with its own settings.json (settings as JSON, or a text written as it is), with the
// deployment commands replaced by the recording fakes (FAKE_COMMANDS: their folder), and
// `environment` added to its environment; `binary` may name another build of it. Screen dumps
// come from xwd.

import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { spawn, execFile } from 'node:child_process';
import { readXwd } from './xwd.js';

function requiredEnv(name) {
    const value = process.env[name];
    if (!value)
        throw new Error(`${name} is not set`);
    return value;
}

function startKiosk(settings, environment = {}, binary = requiredEnv('KIOSK_BINARY')) {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'kiosk-startup-'));
    const settingsPath = path.join(dir, 'settings.json');
    const callLogPath = path.join(dir, 'calls.log');
    fs.writeFileSync(settingsPath, typeof settings === 'string' ? settings : JSON.stringify(settings));
    const startedAt = performance.now();
    const child = spawn(binary, [settingsPath], {
        cwd: dir,
        env: {
            ...process.env,
            ...environment,
            PATH: `${requiredEnv('FAKE_COMMANDS')}:${process.env.PATH}`,
            FAKE_COMMAND_LOG: callLogPath,
            QTWEBENGINE_DISABLE_SANDBOX: '1',
        },
        stdio: ['ignore', 'pipe', 'pipe'],
    });
    let output = '';
    child.stdout.on('data', (chunk) => { output += chunk; });
    child.stderr.on('data', (chunk) => { output += chunk; });
    const exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })));

    return {
        binary,
        pid: child.pid,
        settingsPath,
        startedAt,
        output: () => output,
        // { code, signal } once the kiosk has ended.
        exited,
        calls: () => (fs.existsSync(callLogPath) ? fs.readFileSync(callLogPath, 'utf8') : '')
            .split('\n').filter((line) => line !== ''),
        async stop() {
            if (child.exitCode === null && child.signalCode === null) {
                child.kill('SIGTERM');
                const killer = setTimeout(() => child.kill('SIGKILL'), 5000);
                await exited;
                clearTimeout(killer);
            }
            fs.rmSync(dir, { recursive: true, force: true });
        },
    };
}

function dumpScreen() {
    return new Promise((resolve, reject) => {
        execFile('xwd', ['-root', '-silent'], { encoding: 'buffer', maxBuffer: 64 * 1024 * 1024 },
            (error, stdout) => (error ? reject(error) : resolve(readXwd(stdout))));
    });
}

// xwd walks the windows on the screen and fails with BadWindow when one of them goes away
// meanwhile (as happens while the kiosk starts): such a dump is taken again.
async function screenshot() {
    for (let attempt = 1;; ++attempt) {
        try {
            return await dumpScreen();
        } catch (error) {
            if (attempt === 5 || !String(error.message).includes('BadWindow'))
                throw error;
        }
    }
}

export { startKiosk, screenshot };
