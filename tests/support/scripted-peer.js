// A WebSocket peer on 127.0.0.1 that plays the director's part as a test scripts it: it can refuse
// the HTTP upgrade with an HTTP status, stall it, accept it and then send any text or raw frame,
// withhold its pongs, close the link, and it records everything the kiosk sends.
//
// Module: `const peer = await startScriptedPeer()`, then `peer.url` and the methods below; events
// 'upgrade' {url}, 'message' {text} (or {binary} as base64), 'close' {code}.

import http from 'node:http';
import { EventEmitter } from 'node:events';
import { setTimeout as sleep } from 'node:timers/promises';
import WebSocket from 'ws';
import { jsonLog } from '#director/json-log.js';
import { fuzzFrames } from './fuzz-frames.js';

const REASONS = { 403: 'Forbidden', 404: 'Not Found', 502: 'Bad Gateway' };

// A server-to-client frame (never masked), built byte by byte so that tests can send what the
// ws library itself never would.
function rawFrame(opcode, payload, { fin = true } = {}) {
    const body = Buffer.from(payload);
    let header;
    if (body.length < 126) {
        header = Buffer.from([0, body.length]);
    } else if (body.length < 65536) {
        header = Buffer.alloc(4);
        header[1] = 126;
        header.writeUInt16BE(body.length, 2);
    } else {
        header = Buffer.alloc(10);
        header[1] = 127;
        header.writeBigUInt64BE(BigInt(body.length), 2);
    }
    header[0] = (fin ? 0x80 : 0) | opcode;
    return Buffer.concat([header, body]);
}

class ScriptedPeer extends EventEmitter {
    constructor({ log = jsonLog('scripted-peer') } = {}) {
        super();
        this.log = log;
        this.server = http.createServer((req, res) => {
            res.writeHead(404);
            res.end();
        });
        this.wss = new WebSocket.Server({ noServer: true });
        this.upgradeAnswer = 'accept';
        this.pong = true;
        this.client = null;
        this.tcpSockets = new Set();
        this.server.on('connection', (tcp) => {
            this.tcpSockets.add(tcp);
            tcp.on('close', () => this.tcpSockets.delete(tcp));
        });
        this.server.on('upgrade', (req, tcp, head) => this.upgrade(req, tcp, head));
    }

    get url() {
        return `ws://127.0.0.1:${this.server.address().port}`;
    }

    async start() {
        await new Promise((resolve) => this.server.listen(0, '127.0.0.1', resolve));
        this.log('listening', { url: this.url });
        return this;
    }

    async stop() {
        this.tcpSockets.forEach((tcp) => tcp.destroy());
        await new Promise((resolve) => this.server.close(resolve));
    }

    // How later upgrade requests are answered: 'accept', 'stall' (no answer at all) or an HTTP
    // status code such as 403.
    answerUpgrades(answer) {
        if (answer !== 'accept' && answer !== 'stall' && !Number.isInteger(answer)) throw new Error(`bad upgrade answer ${answer}`);
        this.upgradeAnswer = answer;
    }

    // Whether pings ("2", "2probe") are answered ("3", "3probe").
    answerPings(on) {
        this.pong = Boolean(on);
    }

    upgrade(req, tcp, head) {
        this.log('upgrade', { url: req.url, answer: this.upgradeAnswer });
        this.emit('upgrade', { url: req.url });
        if (this.upgradeAnswer === 'stall') return;
        if (this.upgradeAnswer !== 'accept') {
            const status = this.upgradeAnswer;
            tcp.end(`HTTP/1.1 ${status} ${REASONS[status] || 'Refused'}\r\nConnection: close\r\nContent-Length: 0\r\n\r\n`);
            return;
        }
        this.wss.handleUpgrade(req, tcp, head, (ws) => this.attach(ws, tcp));
    }

    attach(ws, tcp) {
        if (this.client) this.client.ws.terminate();
        const client = { ws, tcp };
        this.client = client;
        ws.on('message', (data) => {
            const record = typeof data === 'string' ? { text: data } : { binary: Buffer.from(data).toString('base64') };
            this.emit('message', record);
            if (this.pong && (record.text === '2' || record.text === '2probe')) ws.send('3' + record.text.slice(1));
        });
        ws.on('close', (code) => {
            if (this.client === client) this.client = null;
            this.log('close', { code });
            this.emit('close', { code });
        });
        ws.on('error', (error) => this.log('error', { error: error.message }));
    }

    connectedClient() {
        if (!this.client) throw new Error('no client connected');
        return this.client;
    }

    send(text) {
        this.connectedClient().ws.send(text);
    }

    // Any frame: opcode (1 text, 2 binary, 8 close, 9 ping, 10 pong, or an invalid one), payload as
    // base64 so that it may hold any bytes.
    sendRawFrame(opcode, base64Payload, options) {
        this.connectedClient().tcp.write(rawFrame(opcode, Buffer.from(base64Payload, 'base64'), options));
    }

    // Ends the link with a WebSocket close frame.
    closeClient() {
        this.connectedClient().ws.close(1000);
    }

    // Sends `count` frames from the fuzz generator, in small batches that wait for the socket to
    // drain so that pongs are not queued behind thousands of frames. Resolves with what was sent.
    async fuzz(count, seed) {
        const { ws } = this.connectedClient();
        const sent = { text: 0, binary: 0, ping: 0, pong: 0 };
        let batch = 0;
        for (const frame of fuzzFrames(count, seed)) {
            if (ws.readyState !== WebSocket.OPEN) throw new Error('link closed during the fuzz run');
            if (frame.kind === 'text') ws.send(frame.data);
            else if (frame.kind === 'binary') ws.send(frame.data, { binary: true });
            else if (frame.kind === 'ping') ws.ping(frame.data);
            else ws.pong(frame.data);
            sent[frame.kind] += 1;
            if (++batch === 50) {
                batch = 0;
                while (ws.bufferedAmount > 0) await sleep(1);
                await sleep(2);
            }
        }
        this.log('fuzzed', { count, seed, ...sent });
        return sent;
    }
}

async function startScriptedPeer(options) {
    return new ScriptedPeer(options).start();
}

export { startScriptedPeer };
