// Runs a command (a QML test of the director link) next to its two peers: a real director and
// the scripted peer, both on 127.0.0.1 with ports of their own. The command drives them through
// a control WebSocket whose address it finds in LINK_CONTROL_URL:
//   on connect       {"event": "hello", "director": <ws url>, "peer": <ws url>}
//   a call           {"id": 1, "target": "director" | "peer" | "test", "call": <name>, "args": [...]}
//   its answer       {"id": 1, "result": ...} or {"id": 1, "error": "..."} (no "event")
//   what the peers see, as it happens: {"event": "director.connection" | "director.message" |
//   "director.disconnect" | "peer.upgrade" | "peer.message" | "peer.close", "time": <ms>, ...}
// The command's exit status is this script's.

import http from 'node:http';
import os from 'node:os';
import { spawn } from 'node:child_process';
import WebSocket from 'ws';
import { startDirector, parseDirectorOptions } from '#director/director.js';
import { startScriptedPeer } from '#support/scripted-peer.js';
import { jsonLog } from '#director/json-log.js';

const usage = 'usage: node kiosk/shell/tests/link/link-peers.js [--ping-interval MS] [--ping-timeout MS] -- <command> [argument...]';

const reportLog = jsonLog('link-test');

// What a test may call; everything else is refused.
const CALLS = {
    'director.send': (peers, name, data) => peers.director.send(name, data),
    'director.restart': (peers, options) => peers.director.restart(options),
    'director.stop': (peers, options) => peers.director.stop(options),
    'director.start': (peers) => peers.director.start().then(() => undefined),
    'peer.answerUpgrades': (peers, answer) => peers.peer.answerUpgrades(answer),
    'peer.answerPings': (peers, on) => peers.peer.answerPings(on),
    'peer.send': (peers, text) => peers.peer.send(text),
    'peer.sendRawFrame': (peers, opcode, base64Payload, options) => peers.peer.sendRawFrame(opcode, base64Payload, options),
    'peer.closeClient': (peers) => peers.peer.closeClient(),
    'peer.fuzz': (peers, count, seed) => peers.peer.fuzz(count, seed),
    // Figures a test measured, as a log line of their own: the runner's output may be cut short.
    'test.report': (peers, what, fields) => reportLog(what, fields),
};

async function startControl(peers) {
    const server = http.createServer();
    const wss = new WebSocket.Server({ server });
    const broadcast = (event, fields) => {
        const text = JSON.stringify({ event, time: Date.now(), ...fields });
        wss.clients.forEach((client) => client.send(text));
    };
    for (const [target, emitter] of Object.entries(peers))
        for (const event of ['connection', 'message', 'disconnect', 'upgrade', 'close'])
            emitter.on(event, (fields) => broadcast(`${target}.${event}`, fields));

    wss.on('connection', (ws) => {
        ws.send(JSON.stringify({ event: 'hello', director: peers.director.url, peer: peers.peer.url }));
        ws.on('message', async (text) => {
            let request = {};
            try {
                request = JSON.parse(text);
                const call = CALLS[`${request.target}.${request.call}`];
                if (!call) throw new Error(`no call ${request.target}.${request.call}`);
                const result = await call(peers, ...(request.args || []));
                ws.send(JSON.stringify({ id: request.id, result: result === undefined ? null : result }));
            } catch (error) {
                ws.send(JSON.stringify({ id: request.id, error: error.message }));
            }
        });
    });
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
    const close = () => {
        wss.clients.forEach((client) => client.terminate());
        server.close();
    };
    return { url: `ws://127.0.0.1:${server.address().port}`, close };
}

async function main() {
    const argv = process.argv.slice(2);
    const end = argv.indexOf('--');
    const options = end >= 0 ? parseDirectorOptions(argv.slice(0, end)) : null;
    const command = argv.slice(end + 1);
    if (!options || options.port !== undefined || command.length === 0) {
        console.error(usage);
        process.exit(2);
    }
    const director = await startDirector(options);
    const peer = await startScriptedPeer();
    const control = await startControl({ director, peer });

    const child = spawn(command[0], command.slice(1), {
        stdio: 'inherit',
        env: { ...process.env, LINK_CONTROL_URL: control.url },
    });
    for (const signal of ['SIGINT', 'SIGTERM']) process.on(signal, () => child.kill(signal));
    const status = await new Promise((resolve) => {
        child.on('error', (error) => {
            console.error(`link-peers: ${error.message}`);
            resolve(127);
        });
        child.on('exit', (code, signal) => resolve(code === null ? 128 + os.constants.signals[signal] : code));
    });
    control.close();
    await Promise.all([director.stop(), peer.stop()]);
    process.exit(status);
}

main();
