// The demo's director, all on 127.0.0.1:
// - the real Socket.IO 2.x director of the tests (tools/director), which answers every
//   "signToken" with a "signedToken" of its own and greets each kiosk with the console's
//   current application list, cab state and train numbers;
// - a web console from which a person sends every director message, and sees the kiosks,
//   what went to and came from them, the screen state file and the backlight value, the
//   regulator's last minute as a plot and, with --screenshot-command, the kiosk's screen;
// - the web server of the demo applications;
// - with --own-app, a developer's own application in place of qor, first in every list: an
//   http(s) address, or a folder that a web server of its own serves at its root;
// - with --kiosk-log, the hosted pages' console lines from the kiosk's log, for the console;
// - the light level that the hardware emulator hands luxreg as its sensor measurement;
// - with --screenshots, a screenshot of the display a moment after each stage.
//
// usage: node demo/director/demo-director.js --apps DIR --light-file FILE --state-file FILE
//          --backlight-file FILE [--own-app DIR|URL] [--kiosk-log FILE] [--addresses-file FILE]
//          [--log FILE] [--screenshot-command PROGRAM [--kiosk-pid-file FILE] [--screenshots DIR]]
// It prints "Director console: <address>" once everything listens. With --addresses-file it
// also writes CONSOLE_URL=, DIRECTOR_URL=, APPS_URL= and, with --own-app, OWN_APP_URL= lines
// there (for a shell to source). The console's address holds a secret of this run.
// The screenshot command takes the whole X display, or with --kiosk-pid-file the window of the
// process whose id that file holds once the kiosk runs.

import crypto from 'node:crypto';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { startDirector } from '#director/director.js';
import { jsonLog } from '#director/json-log.js';
import { readText, writeAtomically } from './files.js';
import { KioskLog } from './kiosk-log.js';
import { LiveScreen } from './live-screen.js';
import { presets } from './presets.js';
import { RegulatorSamples } from './regulator-samples.js';
import { Screenshots } from './screenshots.js';
import { serveStatic } from './static-files.js';

const PAGE_DIR = path.join(path.dirname(fileURLToPath(import.meta.url)), 'page');
const SENDABLE = ['applications', 'operatedCab', 'movementNumber', 'rollingStockUnitNumber'];
const LOG_LENGTH = 200;
// Data longer than this as JSON is kept in the log as the start of its text only.
const LOG_DATA_LENGTH = 2000;
const WATCH_INTERVAL_MS = 250;
const BODY_LIMIT = 1 << 20;
// Deeper data is refused: sending and showing it recurses once per level.
const BODY_DEPTH = 32;

const usage = 'usage: node demo/director/demo-director.js --apps DIR --light-file FILE --state-file FILE '
    + '--backlight-file FILE [--own-app DIR|URL] [--kiosk-log FILE] [--addresses-file FILE] [--log FILE] '
    + '[--screenshot-command PROGRAM [--kiosk-pid-file FILE] [--screenshots DIR]]';

// A request that is answered with its status and message, and nothing else done.
class RequestError extends Error {
    constructor(status, message) {
        super(message);
        this.status = status;
    }
}

function listen(server) {
    return new Promise((resolve, reject) => {
        server.once('error', reject);
        server.listen(0, '127.0.0.1', () => resolve(server.address().port));
    });
}

function nestingDepth(value) {
    let deepest = 0;
    const pending = [[value, 0]];
    while (pending.length > 0) {
        const [item, depth] = pending.pop();
        deepest = Math.max(deepest, depth);
        if (item !== null && typeof item === 'object')
            for (const member of Object.values(item)) pending.push([member, depth + 1]);
    }
    return deepest;
}

// What the log keeps of a message's name or data: the value itself, or the start of its JSON text.
function logData(data) {
    let text;
    try {
        text = JSON.stringify(data);
    } catch (error) {
        return `(not shown: ${error.message})`;
    }
    return text !== undefined && text.length > LOG_DATA_LENGTH
        ? `${text.slice(0, LOG_DATA_LENGTH)}… (${text.length} characters)` : data;
}

function sendJson(res, status, body, headers = {}) {
    res.writeHead(status, { 'Content-Type': 'application/json', 'Cache-Control': 'no-store', ...headers });
    res.end(JSON.stringify(body));
}

// A JSON object of at most BODY_LIMIT bytes and BODY_DEPTH levels. Beyond the size limit
// nothing more is read: the request fails with 413 and its connection is closed.
function readJsonBody(req) {
    return new Promise((resolve, reject) => {
        const tooLarge = new RequestError(413, 'request too large');
        if (Number(req.headers['content-length']) > BODY_LIMIT) {
            reject(tooLarge);
            return;
        }
        const chunks = [];
        let size = 0;
        const onData = (chunk) => {
            size += chunk.length;
            if (size > BODY_LIMIT) {
                req.off('data', onData);
                req.pause();
                reject(tooLarge);
                return;
            }
            chunks.push(chunk);
        };
        req.on('data', onData);
        req.on('end', () => {
            let body;
            try {
                body = JSON.parse(Buffer.concat(chunks).toString('utf8'));
            } catch {
                reject(new RequestError(400, 'not JSON'));
                return;
            }
            if (body === null || typeof body !== 'object' || Array.isArray(body))
                reject(new RequestError(400, 'not a JSON object'));
            else if (nestingDepth(body) > BODY_DEPTH)
                reject(new RequestError(400, 'nested too deeply'));
            else
                resolve(body);
        });
        req.on('error', reject);
    });
}

class DemoDirector {
    constructor({ apps, ownApp, kioskLog, lightFile, stateFile, backlightFile, log, screenshots, screen }) {
        this.appsDir = path.resolve(apps);
        this.ownApp = ownApp;
        this.kioskLog = kioskLog ? new KioskLog(kioskLog) : null;
        this.lightFile = lightFile;
        this.stateFile = stateFile;
        this.backlightFile = backlightFile;
        this.logLine = log;
        this.screenshots = screenshots;
        this.screen = screen;
        this.samples = new RegulatorSamples({ lightFile, stateFile, backlightFile });
        this.signingKey = crypto.randomBytes(32);
        // The console's address holds this, and only this process and its run folder know it.
        this.secret = crypto.randomBytes(16).toString('hex');
        this.kiosks = new Map();
        this.log = [];
        this.light = 1000;
        this.screenState = readText(stateFile);
    }

    // A web server of the files below one folder.
    staticServer(folder) {
        return http.createServer((req, res) => {
            try {
                serveStatic(folder, req, res);
            } catch (error) {
                this.failed(req, res, error);
            }
        });
    }

    async start() {
        this.appsServer = this.staticServer(this.appsDir);
        this.appsUrl = `http://127.0.0.1:${await listen(this.appsServer)}/`;
        this.ownAppUrl = this.ownApp;
        if (this.ownApp && !isWebAddress(this.ownApp)) {
            this.ownAppServer = this.staticServer(path.resolve(this.ownApp));
            this.ownAppUrl = `http://127.0.0.1:${await listen(this.ownAppServer)}/`;
        }
        this.presets = presets(this.appsUrl, this.ownAppUrl);
        this.current = {
            applications: this.presets[0].applications,
            movementNumber: '3042',
            rollingStockUnitNumber: '2612',
        };
        this.setLight(this.light);

        this.director = await startDirector({ log: this.logLine });
        this.director.on('connection', (kiosk) => this.onConnection(kiosk));
        this.director.on('disconnect', ({ id, reason }) => {
            this.kiosks.delete(id);
            this.record('from kiosk', 'disconnected', reason);
        });
        this.director.on('message', ({ name, data }) => this.onMessage(name, data));

        this.consoleServer = http.createServer((req, res) =>
            this.handle(req, res).catch((error) => this.failed(req, res, error)));
        const port = await listen(this.consoleServer);
        this.consoleHost = `127.0.0.1:${port}`;
        this.consoleUrl = `http://${this.consoleHost}/${this.secret}/`;
        if (this.screenshots) this.watcher = setInterval(() => this.watchStateFile(), WATCH_INTERVAL_MS);
        return this;
    }

    async stop() {
        clearInterval(this.watcher);
        this.screenshots?.cancel();
        this.samples.stop();
        await this.director.stop();
        await Promise.all([this.consoleServer, this.appsServer, this.ownAppServer].filter(Boolean).map((server) =>
            new Promise((resolve) => {
                server.closeAllConnections();
                server.close(resolve);
            })));
    }

    record(direction, name, data) {
        this.log.unshift({ time: new Date().toISOString(), direction, name: logData(name), data: logData(data) });
        this.log.length = Math.min(this.log.length, LOG_LENGTH);
    }

    send(name, data) {
        this.current[name] = data;
        const kiosks = this.director.send(name, data);
        this.record('to kiosk', name, data);
        this.screenshots?.take(typeof data === 'object' || name === 'signedToken' ? name : `${name}-${data}`);
        return kiosks;
    }

    // A new kiosk gets the state that the console has set up so far.
    onConnection({ id, deviceIp }) {
        this.kiosks.set(id, { deviceIp, since: new Date().toISOString() });
        this.record('from kiosk', 'connected', { deviceIp });
        this.screenshots?.take('connected', 0);
        for (const name of SENDABLE)
            if (name in this.current) this.send(name, this.current[name]);
    }

    onMessage(name, data) {
        this.record('from kiosk', name, data);
        this.screenshots?.take(name);
        if (name !== 'signToken') return;
        let token;
        try {
            token = String(data);
        } catch (error) {
            this.logLine('token not signed', { error: error.message });
            return;
        }
        const signature = crypto.createHmac('sha256', this.signingKey).update(token).digest('hex');
        this.send('signedToken', `${token}.${signature}`);
    }

    setLight(level) {
        this.light = level;
        writeAtomically(this.lightFile, `${level}\n`);
    }

    // Each change of the state file (the kiosk's controls) is a stage of its own.
    watchStateFile() {
        const screenState = readText(this.stateFile);
        if (screenState !== this.screenState) {
            this.screenState = screenState;
            this.screenshots.take(`screen-state-${String(screenState).trim().replace(/\s+/g, '-')}`);
        }
    }

    state() {
        return {
            kiosks: [...this.kiosks.values()],
            log: this.log,
            current: this.current,
            presets: this.presets,
            light: this.light,
            screenState: readText(this.stateFile),
            backlight: readText(this.backlightFile),
            pageConsole: this.kioskLog ? this.kioskLog.pageConsole() : { lines: [], skippedBytes: 0 },
        };
    }

    async sendScreen(res) {
        if (!this.screen)
            return sendJson(res, 503, { error: 'no screenshot tool: the kiosk is on no X display' });
        let png;
        try {
            png = await this.screen.picture();
        } catch (error) {
            return sendJson(res, 503, { error: error.message });
        }
        res.writeHead(200, { 'Content-Type': 'image/png', 'Cache-Control': 'no-store' });
        return res.end(png);
    }

    // The part of a path below the console's secret ("/api/state"), or null when the path does
    // not begin with it.
    belowSecret(pathname) {
        const prefix = Buffer.from(`/${this.secret}/`);
        const given = Buffer.from(pathname).subarray(0, prefix.length);
        if (given.length !== prefix.length || !crypto.timingSafeEqual(given, prefix)) return null;
        return pathname.slice(prefix.length - 1);
    }

    // Only this console's own page may call it: the address it was reached by must be the
    // console's (no other host name pointing here), its path must begin with the run's secret
    // (other users of the machine reach 127.0.0.1 too, but do not know it), and a POST must come
    // from its own origin.
    async handle(req, res) {
        if (req.headers.host !== this.consoleHost) return res.writeHead(421).end();
        let pathname;
        try {
            pathname = new URL(req.url, `http://${this.consoleHost}/`).pathname;
        } catch {
            return res.writeHead(400).end();
        }
        if (pathname === `/${this.secret}` && req.method === 'GET')
            return res.writeHead(301, { Location: `/${this.secret}/` }).end();
        const inner = this.belowSecret(pathname);
        if (inner === null) return res.writeHead(404).end();
        const route = `${req.method} ${inner}`;
        if (route === 'GET /api/state') return sendJson(res, 200, this.state());
        if (route === 'GET /api/samples') return this.samples.listen(req, res);
        if (route === 'GET /api/screen') return this.sendScreen(res);
        if (req.method === 'GET') return serveStatic(PAGE_DIR, req, res, inner);
        if (req.method !== 'POST') return res.writeHead(405).end();
        if ((req.headers.origin && req.headers.origin !== `http://${this.consoleHost}`)
            || !String(req.headers['content-type']).startsWith('application/json'))
            return res.writeHead(403).end();
        let body;
        try {
            body = await readJsonBody(req);
        } catch (error) {
            const close = error.status === 413 ? { Connection: 'close' } : {};
            return sendJson(res, error.status || 400, { error: error.message }, close);
        }
        if (route === 'POST /api/send' && SENDABLE.includes(body.name) && 'data' in body)
            return sendJson(res, 200, { kiosks: this.send(body.name, body.data) });
        if (route === 'POST /api/light' && Number.isInteger(body.level) && body.level >= 0 && body.level <= 65535) {
            this.setLight(body.level);
            return sendJson(res, 200, { light: body.level });
        }
        return sendJson(res, 400, { error: 'unknown request' });
    }

    // What no request should meet; the console keeps serving the others.
    failed(req, res, error) {
        this.logLine('request failed', { method: req.method, error: error.message });
        if (res.headersSent) res.destroy();
        else sendJson(res, 500, { error: 'internal error' });
    }
}

// An http: or https: address with a host, as the kiosk hosts it; anything else names a folder.
function isWebAddress(text) {
    return /^https?:\/\/[^/]/i.test(text);
}

function isFolder(name) {
    try {
        return fs.statSync(name).isDirectory();
    } catch {
        return false;
    }
}

function parseArguments(argv) {
    const names = {
        '--apps': 'apps',
        '--light-file': 'lightFile',
        '--state-file': 'stateFile',
        '--backlight-file': 'backlightFile',
        '--own-app': 'ownApp',
        '--kiosk-log': 'kioskLog',
        '--addresses-file': 'addressesFile',
        '--log': 'log',
        '--screenshot-command': 'screenshotCommand',
        '--kiosk-pid-file': 'kioskPidFile',
        '--screenshots': 'screenshots',
    };
    const options = {};
    for (let i = 0; i < argv.length; i += 2) {
        if (!names[argv[i]] || argv[i + 1] === undefined) throw new Error(usage);
        options[names[argv[i]]] = argv[i + 1];
    }
    if (!options.apps || !options.lightFile || !options.stateFile || !options.backlightFile
        || ((options.screenshots || options.kioskPidFile) && !options.screenshotCommand))
        throw new Error(usage);
    if (options.ownApp && !isWebAddress(options.ownApp) && !isFolder(options.ownApp))
        throw new Error(`--own-app: ${options.ownApp} is neither a folder nor an http:// or https:// address`);
    return options;
}

async function main() {
    let options;
    try {
        options = parseArguments(process.argv.slice(2));
    } catch (error) {
        console.error(error.message);
        process.exit(2);
    }
    const log = options.log ? jsonLog('director', fs.createWriteStream(options.log, { flags: 'a' })) : () => {};
    const screenshots = options.screenshots ? new Screenshots(options.screenshots, options.screenshotCommand) : null;
    const screen = options.screenshotCommand ? new LiveScreen(options.screenshotCommand, options.kioskPidFile) : null;
    const demo = await new DemoDirector({ ...options, log, screenshots, screen }).start();
    if (options.addressesFile)
        writeAtomically(options.addressesFile,
            `CONSOLE_URL=${demo.consoleUrl}\nDIRECTOR_URL=${demo.director.url}\nAPPS_URL=${demo.appsUrl}\n`
            + (demo.ownAppUrl ? `OWN_APP_URL=${demo.ownAppUrl}\n` : ''));
    console.log(`Director console: ${demo.consoleUrl}`);

    const stop = async () => {
        await demo.stop();
        process.exit(0);
    };
    process.once('SIGINT', stop);
    process.once('SIGTERM', stop);
}

main();
