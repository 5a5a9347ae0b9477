// Starts the demo director in a temporary folder of its own and gives its addresses and files.
// args: further arguments; env: further environment variables.
import { spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const DEMO = join(dirname(fileURLToPath(import.meta.url)), '..');

export async function startDemoDirector({ args = [], env = {} } = {}) {
    const dir = mkdtempSync(join(tmpdir(), 'demo-director-'));
    const files = {
        light: join(dir, 'light'),
        state: join(dir, 'state'),
        backlight: join(dir, 'backlight'),
        addresses: join(dir, 'addresses'),
        kioskLog: join(dir, 'kiosk.log'),
    };
    writeFileSync(files.state, '100 1 1\n');
    const child = spawn(process.execPath, [join(DEMO, 'director', 'demo-director.js'),
        '--apps', join(DEMO, 'apps'), '--light-file', files.light, '--state-file', files.state,
        '--backlight-file', files.backlight, '--addresses-file', files.addresses, '--kiosk-log', files.kioskLog, ...args], { stdio: ['ignore', 'pipe', 'inherit'], env: { ...process.env, ...env } });
    const exited = new Promise((resolve) => child.on('exit', (status, signal) => resolve({ status, signal })));
    await new Promise((resolve, reject) => {
        let out = '';
        child.stdout.on('data', (data) => {
            out += data;
            if (out.includes('Director console: ')) resolve();
        });
        exited.then(() => reject(new Error(`the demo director ended: ${out}`)));
    });
    const addresses = Object.fromEntries(readFileSync(files.addresses, 'utf8').trim().split('\n')
        .map((line) => line.split(/=(.*)/s).slice(0, 2)));
    return {
        ...addresses,
        files,
        dir,
        async stop() {
            child.kill('SIGINT');
            const result = await exited;
            rmSync(dir, { recursive: true, force: true });
            return result;
        },
    };
}
