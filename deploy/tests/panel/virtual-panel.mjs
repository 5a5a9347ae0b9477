// The virtual panel: QEMU with the panel's disk image (make-image) on a qcow2 overlay of its own,
// booted from the image's kernel, with a 1024 by 768 virtio display, QEMU's user network that
// reaches nothing but the host's loopback ports it forwards, QMP for screen dumps, the guest
// agent for commands and the serial console in a log.
import { spawn } from 'node:child_process';
import { createConnection } from 'node:net';
import { accessSync, constants, existsSync, readFileSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';

// The address at which the guest reaches the forwarded ports of the host's 127.0.0.1.
export const HOST_IN_GUEST = '10.0.2.100';
const GUEST_PATH = '/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin';

// One JSON object a line, both ways, over a Unix socket: QMP and the guest agent alike.
class JsonLines {
    constructor(socket) {
        this.socket = socket;
        this.buffered = '';
        this.waiting = [];
        this.received = [];
        socket.setEncoding('utf8');
        socket.on('data', (text) => {
            this.buffered += text;
            let end;
            while ((end = this.buffered.indexOf('\n')) >= 0) {
                const line = this.buffered.slice(0, end).trim();
                this.buffered = this.buffered.slice(end + 1);
                if (line !== '')
                    this.deliver(JSON.parse(line));
            }
        });
        socket.on('error', () => {});
    }

    static connect(path) {
        return new Promise((resolve, reject) => {
            const socket = createConnection(path);
            socket.once('connect', () => resolve(new JsonLines(socket)));
            socket.once('error', reject);
        });
    }

    deliver(message) {
        const index = this.waiting.findIndex(({ wanted }) => wanted(message));
        if (index < 0)
            return this.received.push(message);
        const [{ resolve }] = this.waiting.splice(index, 1);
        resolve(message);
    }

    // The next message for which `wanted` holds, or null after timeoutMs.
    next(wanted, timeoutMs) {
        const index = this.received.findIndex(wanted);
        if (index >= 0)
            return Promise.resolve(this.received.splice(index, 1)[0]);
        return new Promise((resolve) => {
            const entry = { wanted, resolve };
            this.waiting.push(entry);
            setTimeout(() => {
                const at = this.waiting.indexOf(entry);
                if (at >= 0) {
                    this.waiting.splice(at, 1);
                    resolve(null);
                }
            }, timeoutMs);
        });
    }

    send(message) {
        this.socket.write(JSON.stringify(message) + '\n');
    }

    // Forgets the messages received that no one has waited for.
    dropReceived() {
        this.received.length = 0;
    }

    close() {
        this.socket.destroy();
    }
}

function answerOf(reply, what) {
    if (reply === null)
        throw new Error(`${what}: no answer`);
    if (reply.error)
        throw new Error(`${what}: ${reply.error.class}: ${reply.error.desc}`);
    return reply.return;
}

// KVM where it starts the kernel (its first line on the serial console within KVM_PROBE_MS),
// TCG otherwise; PANEL_ACCEL=kvm or tcg chooses. Tried once a process: later boots keep it.
const KVM_PROBE_MS = 30000;
let chosenAccelerator = process.env.PANEL_ACCEL || null;

function kvmUsable() {
    try {
        accessSync('/dev/kvm', constants.R_OK | constants.W_OK);
        return true;
    } catch {
        return false;
    }
}

async function kernelStarts(serialLog, qemu, timeoutMs) {
    const deadline = performance.now() + timeoutMs;
    while (performance.now() < deadline && qemu.exitCode === null) {
        if (existsSync(serialLog) && readFileSync(serialLog, 'latin1').includes('Linux version'))
            return true;
        await sleep(200);
    }
    return false;
}

// Starts QEMU: { accelerator, startedAt, qmp(command, args), run(shell command), screendump(file),
// waitForAgent(ms), powerOff(ms), cut(), plugNetwork(), kill() }. `forwards`: host ports reached in
// the guest at HOST_IN_GUEST on the same port; `drives`: further raw disk files, read-only;
// `kernelArguments`: added to the kernel's command line; `network` false: no network card until
// plugNetwork().
export async function startPanel({ image, overlay, dir, name, forwards, drives = [], kernelArguments = [], network = true }) {
    const qmpPath = join(dir, `${name}-qmp.sock`);
    const agentPath = join(dir, `${name}-agent.sock`);
    const serialLog = join(dir, `${name}-serial.log`);
    const forwardCommand = (port) => `tcp:${HOST_IN_GUEST}:${port}-cmd:socat - TCP:127.0.0.1:${port}`;
    const guestfwd = forwards.map((port) => `guestfwd=${forwardCommand(port)}`);
    const argsFor = (accel) => [
        '-accel', accel, '-cpu', accel === 'kvm' ? 'host' : 'max', '-smp', '4', '-m', '3072',
        '-nodefaults', '-no-user-config',
        '-kernel', join(image, 'vmlinuz'), '-initrd', join(image, 'initrd.img'),
        '-append', ['root=/dev/vda rw console=ttyS0 panic=10', ...kernelArguments].join(' '),
        '-drive', `file=${overlay},if=virtio,format=qcow2`,
        ...drives.flatMap((file) => ['-drive', `file=${file},if=virtio,format=raw,readonly=on`]),
        '-device', 'virtio-gpu-pci,xres=1024,yres=768', '-display', 'none',
        ...(network ? ['-netdev', ['user,id=net,restrict=on', ...guestfwd].join(','), '-device', 'virtio-net-pci,netdev=net'] : []),
        '-chardev', `socket,id=qmp,path=${qmpPath},server=on,wait=off`, '-mon', 'chardev=qmp,mode=control',
        '-chardev', `socket,id=agent,path=${agentPath},server=on,wait=off`,
        '-device', 'virtio-serial', '-device', 'virtserialport,chardev=agent,name=org.qemu.guest_agent.0',
        '-serial', `file:${serialLog}`,
    ];
    let errors = '';

    function launch(accel) {
        for (const file of [qmpPath, agentPath, serialLog])
            rmSync(file, { force: true });
        const child = spawn('qemu-system-x86_64', argsFor(accel), { stdio: ['ignore', 'ignore', 'pipe'] });
        child.stderr.on('data', (chunk) => { errors += chunk; });
        return { child, exited: new Promise((resolve) => child.on('exit', resolve)), startedAt: performance.now() };
    }

    let accelerator = chosenAccelerator ?? (kvmUsable() ? 'kvm' : 'tcg');
    let { child: qemu, exited, startedAt } = launch(accelerator);
    if (chosenAccelerator === null && accelerator === 'kvm' && !await kernelStarts(serialLog, qemu, KVM_PROBE_MS)) {
        qemu.kill('SIGKILL');
        await exited;
        accelerator = 'tcg';
        ({ child: qemu, exited, startedAt } = launch(accelerator));
    }
    chosenAccelerator = accelerator;

    while (!existsSync(qmpPath)) {
        if (qemu.exitCode !== null)
            throw new Error(`QEMU ended at once (${qemu.exitCode}): ${errors}`);
        await sleep(50);
    }
    const qmpLink = await JsonLines.connect(qmpPath);
    if (await qmpLink.next((message) => 'QMP' in message, 10000) === null)
        throw new Error('QEMU sent no QMP greeting');
    let qmpId = 0;
    async function qmp(execute, args = {}) {
        const id = ++qmpId;
        qmpLink.send({ execute, arguments: args, id });
        return answerOf(await qmpLink.next((message) => message.id === id, 30000), execute);
    }
    await qmp('qmp_capabilities');

    // The guest agent's answers carry no request's id: a command whose answer did not come in
    // time may still be answered later, so the next command first puts the link back in step
    // (guest-sync), dropping what came before the sync's own answer.
    let agent = null;
    let agentInStep = false;
    async function syncAgent(timeoutMs) {
        const token = Math.floor(Math.random() * 2 ** 31);
        agent.send({ execute: 'guest-sync', arguments: { id: token } });
        agentInStep = await agent.next((message) => message.return === token, timeoutMs) !== null;
        agent.dropReceived();
        return agentInStep;
    }

    async function agentCommand(execute, args = {}, timeoutMs = 30000) {
        if (!agentInStep && !await syncAgent(timeoutMs))
            throw new Error(`${execute}: the guest agent does not answer`);
        agent.send({ execute, arguments: args });
        const reply = await agent.next((message) => 'return' in message || 'error' in message, timeoutMs);
        agentInStep = reply !== null;
        return answerOf(reply, execute);
    }

    // The guest agent answers once the guest runs it; until then what is sent is lost or late.
    async function waitForAgent(timeoutMs) {
        const deadline = performance.now() + timeoutMs;
        for (;;) {
            agent?.close();
            agent = await JsonLines.connect(agentPath);
            if (await syncAgent(5000))
                return;
            if (performance.now() > deadline || qemu.exitCode !== null)
                throw new Error(`no guest agent within ${timeoutMs} ms; serial console:\n${serialTail()}`);
        }
    }

    // Starts a shell command as root in the guest; its guest PID.
    async function start(command) {
        const { pid } = await agentCommand('guest-exec', {
            path: '/bin/sh',
            arg: ['-c', command],
            env: [`PATH=${GUEST_PATH}`, 'LANG=C.UTF-8'],
            'capture-output': true,
        });
        return pid;
    }

    // A shell command as root in the guest: { status, stdout, stderr }.
    async function run(command, timeoutMs = 120000) {
        const pid = await start(command);
        const deadline = performance.now() + timeoutMs;
        for (;;) {
            const status = await agentCommand('guest-exec-status', { pid });
            if (status.exited) {
                const text = (data) => Buffer.from(data ?? '', 'base64').toString('utf8');
                return { status: status.exitcode ?? -1, stdout: text(status['out-data']), stderr: text(status['err-data']) };
            }
            if (performance.now() > deadline)
                throw new Error(`${command}: still running after ${timeoutMs} ms`);
            await sleep(100);
        }
    }

    function serialTail() {
        return existsSync(serialLog) ? readFileSync(serialLog, 'utf8').split('\n').slice(-30).join('\n') : '';
    }

    async function kill() {
        if (qemu.exitCode === null && qemu.signalCode === null) {
            qemu.kill('SIGTERM');
            const killer = setTimeout(() => qemu.kill('SIGKILL'), 10000);
            await exited;
            clearTimeout(killer);
        }
        agent?.close();
        qmpLink.close();
    }

    return {
        accelerator,
        startedAt,
        qmp,
        run,
        waitForAgent,
        serialTail,
        screendump: (file) => qmp('screendump', { filename: file }),
        async powerOff(timeoutMs) {
            // The agent itself stops on the way: what it started is not waited for.
            await start('systemctl --no-block poweroff');
            const timer = sleep(timeoutMs).then(() => 'timeout');
            if (await Promise.race([exited, timer]) === 'timeout')
                throw new Error(`the guest did not power off within ${timeoutMs} ms`);
            await kill();
        },
        // A power cut: QEMU ends at once; what the guest had written to its disk stays in the
        // overlay, what it held in memory is lost.
        async cut() {
            qemu.kill('SIGKILL');
            await exited;
            agent?.close();
            qmpLink.close();
        },
        // The network card plugged in, with the same way out as at start.
        async plugNetwork() {
            const guestfwdList = forwards.map((port) => ({ str: forwardCommand(port) }));
            await qmp('netdev_add', { type: 'user', id: 'net', restrict: true, guestfwd: guestfwdList });
            await qmp('device_add', { driver: 'virtio-net-pci', netdev: 'net', id: 'nic' });
        },
        kill,
    };
}
