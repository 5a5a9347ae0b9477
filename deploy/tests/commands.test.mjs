// The reference commands, run as shipped: arguments, exit statuses, output, and the
// atomic replace of the state file with its mode and group, and its clean-up on signals.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import {
    chmodSync,
    chownSync,
    existsSync,
    mkdirSync,
    mkdtempSync,
    readFileSync,
    readdirSync,
    rmSync,
    statSync,
    writeFileSync,
} from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const COMMANDS = join(dirname(fileURLToPath(import.meta.url)), '..', 'commands');
const SET_STATE = join(COMMANDS, 'brightness-control-set-state');

function tempDir(t) {
    const dir = mkdtempSync(join(tmpdir(), 'deploy-'));
    t.after(() => rmSync(dir, { recursive: true, force: true }));
    return dir;
}

// A folder of stand-in programs (name -> sh body) placed first on PATH.
function fakes(dir, programs) {
    const bin = join(dir, 'bin');
    spawnSync('mkdir', ['-p', bin]);
    for (const [name, body] of Object.entries(programs)) {
        writeFileSync(join(bin, name), `#!/bin/sh\n${body}\n`);
        chmodSync(join(bin, name), 0o755);
    }
    return `${bin}:${process.env.PATH}`;
}

function run(command, args, env = {}, options = {}) {
    return spawnSync(command, args, { env: { ...process.env, ...env }, encoding: 'utf8', ...options });
}

function setState(state, args) {
    return run(SET_STATE, args, { BRIGHTNESS_CONTROL_STATE: state });
}

test('brightness-control-set-state refuses anything but three 32-bit integers, file untouched', (t) => {
    const state = join(tempDir(t), 'state');
    const refused = [
        [],
        ['80', '1'],
        ['80', '1', '1', '1'],
        ['', '1', '1'],
        ['x', '1', '1'],
        ['1.5', '1', '1'],
        ['80', 'true', '1'],
        ['+5', '1', '1'],
        ['-', '1', '1'],
        ['5-', '1', '1'],
        ['--5', '1', '1'],
        [' 5', '1', '1'],
        ['80', '1', '1\n'],
        ['2147483648', '1', '1'],
        ['-2147483649', '1', '1'],
        ['99999999999999999999', '1', '1'],
    ];
    writeFileSync(state, 'before');
    for (const args of refused) {
        const result = setState(state, args);
        assert.equal(result.status, 2, JSON.stringify(args));
        assert.match(result.stderr, /^brightness-control-set-state: [^]+\nusage: brightness-control-set-state PERCENTAGE AUTO SCREEN_ENABLED/, JSON.stringify(args));
        assert.equal(result.stdout, '');
        assert.equal(readFileSync(state, 'utf8'), 'before', JSON.stringify(args));
    }
    assert.deepEqual(readdirSync(dirname(state)), ['state'], 'no temporary file left');

    const accepted = [
        [['80', '1', '1'], '80 1 1\n'],
        [['0', '0', '0'], '0 0 0\n'],
        [['100', '2', '-1'], '100 2 -1\n'],
        [['50', '2147483647', '-2147483648'], '50 2147483647 -2147483648\n'],
        [['007', '1', '1'], '007 1 1\n'], // luxreg reads it as decimal 7
    ];
    for (const [args, content] of accepted) {
        const result = setState(state, args);
        assert.equal(result.status, 0, `${JSON.stringify(args)}: ${result.stderr}`);
        assert.equal(result.stderr + result.stdout, '');
        assert.equal(readFileSync(state, 'utf8'), content);
    }
});

test('brightness-control-set-state replaces the file by a rename, mode 0660, in the folder\'s group', (t) => {
    const dir = tempDir(t);
    // The state file's folder as the panel has it: set-group-ID, so new files take its group.
    const group = Number(run('id', ['-g', 'nobody']).stdout);
    if (process.getuid() === 0)
        chownSync(dir, 0, group);
    chmodSync(dir, 0o2770);
    const state = join(dir, 'state');
    writeFileSync(state, '10 0 1\n', { mode: 0o644 });
    const before = statSync(state);

    assert.equal(setState(state, ['55', '0', '1']).status, 0);
    const after = statSync(state);
    assert.notEqual(after.ino, before.ino, 'a new file took the old one\'s place');
    assert.equal(after.mode & 0o777, 0o660);
    assert.equal(after.gid, statSync(dir).gid);
    assert.equal(readFileSync(state, 'utf8'), '55 0 1\n');
    assert.deepEqual(readdirSync(dir), ['state'], 'no temporary file left');

    // A folder that cannot take the temporary file: status 1, nothing written.
    const lost = join(dir, 'missing', 'state');
    const result = setState(lost, ['60', '0', '1']);
    assert.equal(result.status, 1);
    assert.deepEqual(readdirSync(dir), ['state']);
});

test('brightness-control-set-state needs only the folder\'s group, no privilege', { skip: process.getuid() !== 0 && 'needs root to become another user' }, (t) => {
    // The folder and the boot-time file as systemd-tmpfiles makes them, for the group of the
    // user daemon; the writer runs as nobody, once with that group and once without it.
    const dir = tempDir(t);
    const group = Number(run('id', ['-g', 'daemon']).stdout);
    chownSync(dir, 0, group);
    chmodSync(dir, 0o2770);
    const state = join(dir, 'state');
    writeFileSync(state, '100 1 1');
    chownSync(state, 0, group);
    chmodSync(state, 0o660);
    const asNobody = (groups) => run('setpriv', ['--reuid=nobody', '--regid=nogroup', `--groups=${groups}`,
        SET_STATE, '30', '0', '1'], { BRIGHTNESS_CONTROL_STATE: state });

    const outsider = asNobody(String(Number(run('id', ['-g', 'nogroup']).stdout)));
    assert.equal(outsider.status, 1, 'a user outside the group cannot write');
    assert.equal(readFileSync(state, 'utf8'), '100 1 1');

    const member = asNobody(String(group));
    assert.equal(member.status, 0, member.stderr);
    const stat = statSync(state);
    assert.equal(stat.uid, Number(run('id', ['-u', 'nobody']).stdout));
    assert.equal(stat.gid, group);
    assert.equal(stat.mode & 0o777, 0o660);
    assert.equal(readFileSync(state, 'utf8'), '30 0 1\n');
    assert.deepEqual(readdirSync(dir), ['state']);
});

// A signal that reaches the command while the temporary file exists: the command removes it,
// leaves the state file as it was and ends by that signal, as its caller sees it. The rename
// is held up by a stand-in `mv` that sleeps; the signal goes to the whole process group, as a
// terminal or systemd sends it.
test('brightness-control-set-state removes its temporary file on every signal it catches', async (t) => {
    const dir = tempDir(t);
    const stateDir = join(dir, 'state-dir');
    mkdirSync(stateDir);
    const state = join(stateDir, 'state');
    writeFileSync(state, 'before');
    const renaming = join(dir, 'renaming');
    const path = fakes(dir, { mv: `: >${renaming}\nexec sleep 30` });

    for (const signal of ['SIGHUP', 'SIGINT', 'SIGQUIT', 'SIGPIPE', 'SIGALRM', 'SIGTERM', 'SIGUSR1', 'SIGUSR2', 'SIGXFSZ']) {
        rmSync(renaming, { force: true });
        const child = spawn(SET_STATE, ['80', '1', '1'], {
            env: { ...process.env, PATH: path, BRIGHTNESS_CONTROL_STATE: state },
            stdio: 'ignore',
            detached: true,
        });
        const exited = new Promise((resolve) => child.on('exit', (status, signal) => resolve({ status, signal })));
        while (!existsSync(renaming))
            await new Promise((resolve) => setTimeout(resolve, 10));
        assert.equal(readdirSync(stateDir).length, 2, `${signal}: the temporary file is there`);
        process.kill(-child.pid, signal);
        assert.deepEqual(await exited, { status: null, signal }, signal);
        assert.deepEqual(readdirSync(stateDir), ['state'], `${signal}: no temporary file left`);
        assert.equal(readFileSync(state, 'utf8'), 'before', signal);
    }
});

test('brightness-control-set-state under a file-size limit leaves no temporary file', (t) => {
    const dir = tempDir(t);
    const state = join(dir, 'state');
    writeFileSync(state, 'before');
    const result = run('sh', ['-c', 'ulimit -f 0; exec "$0" 80 1 1', SET_STATE], { BRIGHTNESS_CONTROL_STATE: state });
    assert.notEqual(result.status, 0);
    assert.deepEqual(readdirSync(dir), ['state']);
    assert.equal(readFileSync(state, 'utf8'), 'before');
});

test('get-ip-address prints the primary IPv4 address without a line end', (t) => {
    const dir = tempDir(t);
    // A stand-in for ip(8) that answers from the files ROUTE_DEFAULT, ROUTE_GET and ADDR.
    const path = fakes(dir, {
        ip: `case "$*" in
    "-4 route show default") cat "$FAKE/default" 2>/dev/null ;;
    "-4 route get "*) [ "$3 $4" = "get 10.0.0.1" ] && cat "$FAKE/get" 2>/dev/null ;;
    "-4 -o addr show scope global") cat "$FAKE/addr" 2>/dev/null ;;
    *) echo "unexpected: ip $*" >&2; exit 1 ;;
esac
exit 0`,
    });
    const addr = '2: eth0    inet 192.168.7.20/24 brd 192.168.7.255 scope global eth0\\       valid_lft forever\n'
        + '3: wlan0    inet 172.16.0.9/16 scope global wlan0\\       valid_lft forever\n';
    const cases = [
        {
            what: 'source address towards the default gateway',
            files: {
                default: 'default via 10.0.0.1 dev eth1 proto dhcp src 10.0.0.50 metric 100\n',
                get: '10.0.0.1 dev eth1 src 10.0.0.50 uid 0 \n    cache \n',
                addr,
            },
            out: '10.0.0.50',
        },
        { what: 'no default route: first global address', files: { addr }, out: '192.168.7.20' },
        {
            what: 'gateway without a route: first global address',
            files: { default: 'default via 10.0.0.1 dev eth1\n', addr },
            out: '192.168.7.20',
        },
        { what: 'no address at all', files: {}, out: '', status: 1 },
    ];
    for (const c of cases) {
        const fake = mkdtempSync(join(dir, 'case-'));
        for (const [name, text] of Object.entries(c.files))
            writeFileSync(join(fake, name), text);
        const result = run(join(COMMANDS, 'get-ip-address'), [], { PATH: path, FAKE: fake });
        assert.equal(result.stdout, c.out, c.what);
        assert.equal(result.status, c.status ?? 0, c.what);
        assert.equal(result.stderr, '', c.what);
    }
});

test('satisfy-watchdog notifies systemd in the kiosk\'s name, and does nothing outside systemd', (t) => {
    const dir = tempDir(t);
    const calls = join(dir, 'calls');
    const path = fakes(dir, { 'systemd-notify': `printf '%s\\n' "$*" >>${calls}` });
    const command = join(COMMANDS, 'satisfy-watchdog');
    writeFileSync(calls, '');

    const service = { PATH: path, NOTIFY_SOCKET: '/run/systemd/notify', WATCHDOG_PID: '4242', WATCHDOG_USEC: '30000000' };
    for (const value of ['0', '1'])
        assert.equal(run(command, [value], service).status, 0);
    assert.equal(readFileSync(calls, 'utf8'), '--pid=4242 WATCHDOG=1\n'.repeat(2));

    const outside = { PATH: path, NOTIFY_SOCKET: '', WATCHDOG_PID: '' };
    const result = run(command, ['0'], outside);
    assert.equal(result.status, 0);
    assert.equal(result.stdout + result.stderr, '');
    assert.equal(readFileSync(calls, 'utf8'), '--pid=4242 WATCHDOG=1\n'.repeat(2), 'no notification outside systemd');
});
