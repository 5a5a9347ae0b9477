// The director for tests and the demo: a real Socket.IO 2.x server (Engine.IO 3) on 127.0.0.1.
//
// The kiosk asks for "/socket.io?EIO=3&transport=websocket&device-ip=..." without the slash that
// Engine.IO's path check requires; the path is completed here, before Engine.IO sees the request,
// and the kiosk's own address is kept as it came (`connection` events report it). With `path`
// (such as "/vexo") the director is served below it, as behind a gateway's prefix.
//
// A browser sends an Origin header with every WebSocket and cross-origin request; the kiosk's
// link sends none. A connection that carries one comes from a web page (a hosted application,
// or any page that a link reached) and is refused, so that no page can speak as the panel.
//
// Module: `const director = await startDirector({ pingInterval, pingTimeout, tls, path })`, then
// `director.url` (with the path), `director.send(name, data)`, `director.restart()`, `director.stop()`, and the
// events 'connection' {id, url, deviceIp, client}, 'refused' {origin, client}, 'message'
// {id, name, data}, 'disconnect' {id, reason}; client is the common name of the client certificate
// the connection offered (empty without one). With `tls` ({key, cert, ...}: Node's TLS server
// options, requestCert among them) it serves wss:// instead of ws://.
// Command line: see `usage` below; commands arrive on standard input, one JSON object a line.

import http from 'node:http';
import https from 'node:https';
import readline from 'node:readline';
import { fileURLToPath } from 'node:url';
import { EventEmitter } from 'node:events';
import socketIo from 'socket.io';
import { jsonLog } from './json-log.js';

// Refused connections are logged once per origin, for this many origins.
const LOGGED_ORIGINS = 100;
const LOGGED_ORIGIN_LENGTH = 200;

function engineRequestPath(path) {
    const kioskPath = `${path}/socket.io?`;
    return (req) => {
        req.kioskUrl = req.url;
        if (req.url.startsWith(kioskPath)) req.url = `${path}/socket.io/?` + req.url.slice(kioskPath.length);
    };
}

function clientName(req) {
    const peer = typeof req.socket.getPeerCertificate === 'function' ? req.socket.getPeerCertificate() : null;
    return (peer && peer.subject && peer.subject.CN) || '';
}

class Director extends EventEmitter {
    constructor({ port = 0, pingInterval = 25000, pingTimeout = 20000, tls = null, path = '', log = jsonLog('director') } = {}) {
        super();
        this.port = port;
        this.tls = tls;
        this.path = path;
        this.options = { pingInterval, pingTimeout, serveClient: false, path: `${path}/socket.io` };
        this.log = log;
        this.io = null;
        this.tcpSockets = new Set();
        this.refusedOrigins = new Set();
    }

    get url() {
        return `${this.tls ? 'wss' : 'ws'}://127.0.0.1:${this.port}${this.path}`;
    }

    async start() {
        const notFound = (req, res) => {
            res.writeHead(404);
            res.end();
        };
        const server = this.tls ? https.createServer(this.tls, notFound) : http.createServer(notFound);
        this.io = socketIo(server, { ...this.options, allowRequest: (req, answer) => this.allowRequest(req, answer) });
        const completeEnginePath = engineRequestPath(this.path);
        server.prependListener('request', completeEnginePath);
        server.prependListener('upgrade', completeEnginePath);
        server.on('connection', (tcp) => {
            this.tcpSockets.add(tcp);
            tcp.on('close', () => this.tcpSockets.delete(tcp));
        });
        this.io.on('connection', (socket) => this.accept(socket));
        await new Promise((resolve, reject) => {
            server.once('error', reject);
            server.listen(this.port, '127.0.0.1', resolve);
        });
        this.port = server.address().port;
        this.log('listening', { url: this.url, pingInterval: this.options.pingInterval, pingTimeout: this.options.pingTimeout });
        return this;
    }

    // Engine.IO asks this at each handshake; a text as the error is answered with 403 Forbidden
    // (400 to a WebSocket upgrade), and the connection is closed.
    allowRequest(req, answer) {
        const origin = req.headers.origin;
        if (origin === undefined) return answer(null, true);
        const shown = String(origin).slice(0, LOGGED_ORIGIN_LENGTH);
        if (!this.refusedOrigins.has(shown) && this.refusedOrigins.size < LOGGED_ORIGINS) {
            this.refusedOrigins.add(shown);
            this.log('refused', { origin: shown, reason: 'a web page\'s connection (Origin header)' });
        }
        this.emit('refused', { origin: shown, client: clientName(req) });
        return answer('connections from web pages are refused', false);
    }

    accept(socket) {
        const id = socket.id;
        const url = socket.request.kioskUrl;
        const deviceIp = socket.handshake.query['device-ip'];
        const client = clientName(socket.request);
        this.log('connection', { id, url, deviceIp, client });
        this.emit('connection', { id, url, deviceIp, client });
        socket.use(([name, data], next) => {
            this.log('message', { id, name, data: name === 'signToken' ? '(not logged)' : data });
            this.emit('message', { id, name, data });
            next();
        });
        socket.on('disconnect', (reason) => {
            this.log('disconnect', { id, reason });
            this.emit('disconnect', { id, reason });
        });
    }

    // Sends an event to every connected kiosk; returns how many there are.
    send(name, data) {
        const clients = Object.keys(this.io.sockets.sockets).length;
        this.log('send', { name, clients });
        this.io.emit(name, data);
        return clients;
    }

    // Closes every link (with WebSocket close frames, or abruptly as a crash would) and the port.
    async stop({ abrupt = false } = {}) {
        if (!this.io) return;
        const io = this.io;
        this.io = null;
        if (abrupt)
            for (const tcp of this.tcpSockets) tcp.destroy();
        const closed = new Promise((resolve) => io.close(resolve));
        // A kiosk that does not answer the close frame must not hold the port.
        const timer = setTimeout(() => this.tcpSockets.forEach((tcp) => tcp.destroy()), 1000);
        await closed;
        clearTimeout(timer);
        this.log('stopped', { abrupt });
    }

    // Stops and listens again on the same port; resolves with the time the links were dropped.
    async restart({ abrupt = false } = {}) {
        const droppedAt = Date.now();
        await this.stop({ abrupt });
        await this.start();
        this.log('restarted', { droppedAt });
        return droppedAt;
    }
}

async function startDirector(options) {
    return new Director(options).start();
}

const usage = `usage: node tools/director/director.js [--port N] [--ping-interval MS] [--ping-timeout MS]
Commands on standard input, one JSON object a line:
  {"send": "<event name>", "data": <any JSON>}
  {"restart": true}            (add "abrupt": true to drop the links without close frames)
  {"stop": true}              (or the end of standard input)`;

// The director's options from a command line: {port, pingInterval, pingTimeout}, each given as
// "--port N" and so on; null for anything else.
function parseDirectorOptions(argv) {
    const names = { '--port': 'port', '--ping-interval': 'pingInterval', '--ping-timeout': 'pingTimeout' };
    const options = {};
    for (let i = 0; i < argv.length; i += 2) {
        const name = names[argv[i]];
        const value = Number(argv[i + 1]);
        if (!name || !Number.isInteger(value) || value < (name === 'port' ? 0 : 1)) return null;
        options[name] = value;
    }
    return options;
}

async function main() {
    const options = parseDirectorOptions(process.argv.slice(2));
    if (!options) {
        console.error(usage);
        process.exit(2);
    }
    const director = await startDirector(options);
    const commands = readline.createInterface({ input: process.stdin });
    for await (const line of commands) {
        if (line.trim() === '') continue;
        try {
            const command = JSON.parse(line);
            if (typeof command.send === 'string') director.send(command.send, command.data);
            else if (command.restart) await director.restart({ abrupt: command.abrupt === true });
            else if (command.stop) break;
            else throw new Error('unknown command');
        } catch (error) {
            director.log('command-failed', { line, error: error.message });
        }
    }
    await director.stop();
    process.exit(0);
}

// Run as a program, not imported.
if (process.argv[1] === fileURLToPath(import.meta.url)) main();

export { startDirector, parseDirectorOptions };
